/*
 * Keeps scores and generated texts between keystrokes, and holds helpers that read parsed input
 * and space mixed text. The scores belong to one context and pinyin, set by reset_for: queue
 * collects texts without a score, take_pending hands them over and insert brings the scores back.
 * Generation is a single request, taken once and answered through store_generated. The input
 * helpers read either zhuyin or pinyin segments and tell shown syllables from separators.
 */
#include "veltrana-core/sentence/rescore_cache.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <unicode/uchar.h>

namespace veltrana::core::sentence {

void RescoreCache::reset_for(std::string_view context, std::string_view pinyin) {
    if (context == context_ && pinyin == pinyin_) {
        // Same key: scores stay useful across keystrokes, but only up to a
        // bound, so a long session cannot grow the map without end.
        if (scores_.size() > max_scores) scores_.clear();
        return;
    }
    context_ = std::string(context);
    pinyin_ = std::string(pinyin);
    // Only the scores and the queue belong to this key; generated texts are matched by their own
    // letters instead.
    scores_.clear();
    pending_.clear();
}

// The size bound is checked in reset_for, not here, so the map can pass max_scores until the next
// reset.
void RescoreCache::insert(std::string_view text, double score) { scores_.insert_or_assign(std::string(text), score); }

// A text that was taken but not yet scored is in neither place, so it can be queued again.
void RescoreCache::queue(std::string_view text) {
    if (scores_.contains(std::string(text))) return;
    if (std::find(pending_.begin(), pending_.end(), text) != pending_.end()) return;
    pending_.emplace_back(text);
}

void RescoreCache::request_generation(std::string_view letters) {
    if (generated_ && generated_->letters == letters) return;
    generation_request_ = std::string(letters);
}

// An empty list means that these letters were stored with no texts; none means that the stored
// texts, if any, are for other letters.
std::optional<std::vector<std::string>> RescoreCache::generated_for(std::string_view letters) const {
    if (!generated_ || generated_->letters != letters) return std::nullopt;
    return generated_->texts;
}

void RescoreCache::store_generated(std::string_view letters, std::vector<std::string> texts) {
    generation_request_.reset();
    generated_ = Generated{std::string(letters), std::move(texts)};
}

std::optional<double> RescoreCache::score_of(std::string_view text) const {
    auto found = scores_.find(std::string(text));
    if (found == scores_.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> RescoreCache::take_pending() { return std::exchange(pending_, {}); }

std::optional<std::string> RescoreCache::take_generation_request() {
    return std::exchange(generation_request_, std::nullopt);
}

// Input with no segments and no rest counts as complete, and separators never make it incomplete.
bool ParsedInput::is_complete() const {
    if (!rest.empty()) return false;
    if (zhuyin) {
        return std::all_of(syllables.begin(), syllables.end(),
                           [](const ZhuyinSyllable& s) { return s.finished || s.text == "'"; });
    }
    return std::none_of(pinyin.begin(), pinyin.end(),
                        [](const PinyinSegment& s) { return !s.syllable.empty() && !s.complete; });
}

}  // namespace veltrana::core::sentence

namespace veltrana::core::sentence::lattice {

correction::typo::TypoRow static_word_lookup(std::string_view syllable) {
    return correction::typo::table_lookup(syllable);
}

}  // namespace veltrana::core::sentence::lattice

namespace veltrana::core::sentence {

namespace {

// (display text, typed bytes) of each segment in order; separators have no
// display text.
struct LaidOut {
    // Not owned: the ParsedInput must outlive its laid-out segments.
    std::string_view text;
    std::size_t typed = 0;
    bool displayed = false;
};

std::vector<LaidOut> lay_out(const ParsedInput& input) {
    std::vector<LaidOut> out;
    if (input.zhuyin) {
        for (const auto& s : input.syllables) out.push_back({s.text, s.key_length, s.text != "'"});
    } else {
        for (const auto& s : input.pinyin) out.push_back({s.syllable, s.raw.size(), !s.syllable.empty()});
    }
    return out;
}

}  // namespace

namespace query {

std::optional<std::vector<std::pair<std::string, bool>>> reading_syllables(const ParsedInput& input) {
    std::vector<std::pair<std::string, bool>> out;
    if (input.zhuyin) {
        for (const auto& s : input.syllables) {
            if (s.text != "'") out.emplace_back(s.text, s.finished);
        }
    } else {
        for (const auto& s : input.pinyin) {
            if (!s.syllable.empty()) out.emplace_back(s.syllable, s.complete);
        }
    }
    // Separators alone give none, so a caller that gets a list can rely on at least one syllable.
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace query

namespace segments {

// Maps a position in the shown text, counted in characters with one space between syllables, to
// the typed bytes before the syllable there. For "ni hao" typed as nihao, the ends are 2 and 2 + 1
// + 3 = 6, so positions 2 to 5 give 2, the space going with hao; 0 and 1 fall in the first
// syllable and give none, and 6 or more gives all 5 bytes.
std::optional<std::size_t> byte_offset_of_syllable(const ParsedInput& input, std::size_t position) {
    std::size_t sum = 0;
    std::size_t end = 0;
    bool any_displayed = false;
    for (const LaidOut& segment : lay_out(input)) {
        if (segment.displayed) {
            std::size_t length = base::text::count_scalars(segment.text);
            end = any_displayed ? end + 1 + length : length;
            if (position < end) {
                if (!any_displayed) return std::nullopt;
                return sum;
            }
            any_displayed = true;
        }
        // Separators add their typed bytes too, though they take no place in the shown text.
        sum += segment.typed;
    }
    if (!any_displayed) return std::nullopt;
    return sum;
}

}  // namespace segments

namespace commit {

namespace {

bool is_ascii_alnum(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'); }

bool is_alphanumeric(char32_t c) {
    if (is_ascii_alnum(c)) return true;
    auto u = static_cast<UChar32>(c);
    // No character between ASCII and U+00AA is alphabetic, and the first number beyond ASCII is
    // U+00B2, so lower values need no lookup.
    if (c > 0xA9 && u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
    if (c > 0xB1) {
        auto type = u_charType(u);
        if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER) return true;
    }
    return false;
}

}  // namespace

// Kana count as well as Han characters; Hangul and CJK punctuation such as 。 do not.
bool is_cjk(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}

bool needs_auto_space(char32_t prev, char32_t next) {
    // Han characters and kana letters are alphabetic to ICU, so both sides need the is_cjk test as
    // well.
    if (!is_alphanumeric(next) || is_cjk(next)) return false;
    if (is_alphanumeric(prev) && !is_cjk(prev)) return true;
    switch (prev) {
        case U'!':
        case U')':
        case U',':
        case U'.':
        case U':':
        case U';':
        case U'?':
            return true;
        default:
            return false;
    }
}

std::string space_mixed_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    std::optional<char32_t> previous;
    for (auto [offset, length, c] : base::text::scalar_indices(text)) {
        // Both directions are checked: 用Qt写 becomes 用 Qt 写. Where a space already stands, neither
        // pair matches, so spacing the result again changes nothing.
        if (previous && ((is_cjk(*previous) && is_ascii_alnum(c)) || (is_ascii_alnum(*previous) && is_cjk(c)))) {
            out += ' ';
        }
        out.append(text.substr(offset, length));
        previous = c;
    }
    return out;
}

}  // namespace commit

}  // namespace veltrana::core::sentence
