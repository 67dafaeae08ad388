/*
 * Builds the text shown while the user composes, as a list of segments plus a cursor counted in
 * Unicode scalars, and scores candidates and words against what was typed. main_segments is the
 * base: preedit_segments puts the held text before it, and preedit_text, segment_cursor and
 * preedit_for_candidate build on these two. The display methods are const and work out their
 * segments anew at each call from the fields of the result, so select_path or update_best_path
 * must run first if another path is to show. The prediction part at the end stands apart and
 * filters answers that repeat a question or ask back.
 */
#include "veltrana-core/engine/query/result.hpp"

#include "veltrana-core/zhuyin/tone.hpp"

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-dictionary/spelling.hpp"
#include "veltrana-dictionary/tones.hpp"

#include <algorithm>
#include <array>

namespace veltrana::core::engine::query {

namespace {

using base::text::count_scalars;

// Both lookups below cast between this index and SegmentKind, so the order here has to follow the
// values of the enumerators.
constexpr std::array<std::string_view, 4> segment_kind_names = {"Typed", "Rest", "Corrected", "AuxCode"};

// Empty text adds no segment. main_segments depends on that when it tests whether the list is
// empty before the rest.
void push_typed(std::vector<PreeditSegment>& out, std::string_view text, SegmentKind kind = SegmentKind::Typed) {
    if (!text.empty()) out.push_back({std::string(text), kind});
}

std::size_t chars_not_rest(const std::vector<PreeditSegment>& segments) {
    std::size_t n = 0;
    for (const auto& s : segments) {
        if (s.kind != SegmentKind::Rest) n += count_scalars(s.text);
    }
    return n;
}

// Empty pieces are kept: "a''b" gives "a", "" and "b", and empty text gives one empty piece. The
// views point into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The separator depends on what `out` already holds, not on a count of pieces, so nothing is put
// before the first text.
void append_joined(std::string& out, std::string_view piece) {
    if (!out.empty()) out += '\'';
    out += piece;
}

}  // namespace

std::string_view segment_kind_name(SegmentKind kind) {
    auto index = static_cast<std::size_t>(kind);
    // A value beyond the table gives an empty view instead of a read past the array.
    return index < segment_kind_names.size() ? segment_kind_names[index] : std::string_view{};
}

std::optional<SegmentKind> segment_kind_from_name(std::string_view name) {
    for (std::size_t i = 0; i < segment_kind_names.size(); ++i) {
        if (segment_kind_names[i] == name) return static_cast<SegmentKind>(i);
    }
    return std::nullopt;
}

// The text before the cursor becomes the tail. As no path, correction or other display source is
// set here, main_segments reaches its last branch and shows that tail as it stands.
QueryResult QueryResult::for_phrase_code(std::string_view composition_text, std::size_t cursor, bool block_cursor,
                                         bool raw_text, bool raw_segments, std::string_view before_cursor,
                                         std::string_view rest) {
    QueryResult r;
    r.composition_text = std::string(composition_text);
    r.tail = std::string(before_cursor);
    r.rest = std::string(rest);
    r.cursor = cursor;
    r.block_cursor = block_cursor;
    r.raw_text = raw_text;
    r.raw_segments = raw_segments;
    return r;
}

// The first source present wins: correction, override_text, reading_display, capital_display, then
// the best path with the tail. The aux code and the rest follow whichever was used. An override
// has no effect beside a correction, so preedit_for_candidate checks for one before it builds an
// override.
std::vector<PreeditSegment> QueryResult::main_segments(std::optional<std::string_view> override_text) const {
    std::vector<PreeditSegment> out;
    if (correction) {
        out = correction->preedit_segments();
    } else {
        std::string main;
        // best_path is 0 even when there are no paths, so the index is checked here, and a null
        // path leaves just the tail to show.
        const parser::SyllablePath* path = best_path < paths.size() ? &paths[best_path] : nullptr;
        if (override_text) {
            main = std::string(*override_text);
        } else if (reading_display) {
            auto pieces = split(*reading_display, '\'');
            // Separators go by index here, so an empty piece keeps its apostrophes, which
            // append_joined would lose at the start.
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                if (i > 0) main += '\'';
                main += parser::display_syllable(pieces[i]);
            }
        } else if (capital_display) {
            // The capitals are cut by the byte lengths of the path's syllables, so both must run
            // in step: for the syllables "ni" and "hao", "NIHAOm" is cut into "NI" and "HAO", and
            // "m" is left for the tail.
            std::string_view capitals = *capital_display;
            std::size_t pos = 0;
            if (path != nullptr) {
                for (const auto& syllable : *path) {
                    std::string_view slice = capitals.substr(pos, std::min(syllable.text.size(), capitals.size() - pos));
                    // Advancing by the slice's own size keeps pos within the capitals even when
                    // they are shorter than the path, so substr(pos) stays valid.
                    pos += slice.size();
                    append_joined(main, parser::display_syllable(slice));
                }
            }
            if (!tail.empty()) append_joined(main, capitals.substr(pos));
        } else {
            if (path != nullptr) main = result::join_syllables(*path);
            if (!tail.empty()) append_joined(main, tail);
        }
        push_typed(out, main);
    }
    // The key counts as typed text and just the code behind it is marked AuxCode; with an empty
    // code the key still shows.
    if (aux_code) {
        std::string key;
        base::text::append_utf8(key, aux_code->key);
        out.push_back({std::move(key), SegmentKind::Typed});
        push_typed(out, aux_code->code, SegmentKind::AuxCode);
    }
    // The apostrophe belongs to the Rest segment, so chars_not_rest leaves it out and the cursor
    // lands before it. Held text is not in this list yet and so does not bring an apostrophe.
    if (!rest.empty()) {
        out.push_back({out.empty() ? rest : "'" + rest, SegmentKind::Rest});
    }
    return out;
}

std::vector<PreeditSegment> QueryResult::preedit_segments() const {
    std::vector<PreeditSegment> out;
    push_typed(out, held);
    auto main = main_segments();
    out.insert(out.end(), std::make_move_iterator(main.begin()), std::make_move_iterator(main.end()));
    return out;
}

std::string QueryResult::preedit_text() const {
    // Raw text skips the segments, so no apostrophes are added. preedit_cursor branches on the
    // same flag, which keeps the cursor in step with this text.
    if (raw_text) return held + composition_text;
    std::string out;
    for (const auto& s : preedit_segments()) out += s.text;
    return out;
}

std::size_t QueryResult::preedit_cursor() const {
    if (!raw_text) return segment_cursor();
    // `cursor` is a byte offset into composition_text, while the result counts scalars: the prefix
    // is cut first and counted afterwards. The clamp keeps substr in range.
    std::size_t at = std::min(cursor, composition_text.size());
    return count_scalars(held) + count_scalars(std::string_view(composition_text).substr(0, at));
}

// Finds the cursor's place in the shown text by counting characters other than apostrophes,
// because the display may add separators that were not typed. With "nihao", cursor 3 and "ni'hao"
// shown, k is 3, the third such character is "h" at index 3, and the position is 4.
std::size_t QueryResult::segment_cursor() const {
    std::size_t h = count_scalars(held);
    auto main = main_segments();
    // A block cursor has two places: right behind the held text, or behind everything but the
    // rest.
    if (block_cursor) return cursor == 0 ? h : h + chars_not_rest(main);
    // A correction or an aux code shows text that cannot be matched to composition_text by
    // counting, so the cursor goes straight before the rest.
    if (correction || aux_code) return h + chars_not_rest(main);

    std::string_view before = std::string_view(composition_text).substr(0, std::min(cursor, composition_text.size()));
    std::size_t k = 0;
    char32_t last = 0;
    for (char32_t c : base::text::scalars(before)) {
        if (c != U'\'') ++k;
        last = c;
    }
    bool after_apostrophe = !before.empty() && last == U'\'';

    std::vector<char32_t> shown;
    for (const auto& s : main) {
        for (char32_t c : base::text::scalars(s.text)) shown.push_back(c);
    }
    std::size_t position = 0;
    if (k > 0) {
        // Stays at the end if the shown text has fewer than k characters to count.
        position = shown.size();
        std::size_t seen = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] == U'\'') continue;
            if (++seen == k) {
                position = i + 1;
                break;
            }
        }
    }
    // A typed apostrophe carries the cursor over the shown one: "ni'" with cursor 3 gives k = 2
    // and position 2, then 3. For "ni" alone it stays at 2, before the separator.
    if (after_apostrophe && position < shown.size() && shown[position] == U'\'') ++position;
    return h + position;
}

// Tries the raw composition, then the candidate's own reading, and falls back on the ordinary
// preedit. Each way sets the cursor in scalars from the start of the held text.
CandidatePreedit QueryResult::preedit_for_candidate(std::optional<std::span<const std::string>> reading) const {
    CandidatePreedit out;
    if (raw_segments) {
        std::size_t at = std::min(cursor, composition_text.size());
        std::string_view text = composition_text;
        push_typed(out.segments, held);
        push_typed(out.segments, text.substr(0, at));
        if (aux_code) {
            std::string key;
            base::text::append_utf8(key, aux_code->key);
            out.segments.push_back({std::move(key), SegmentKind::Typed});
            push_typed(out.segments, aux_code->code, SegmentKind::AuxCode);
        }
        // Summed before the rest is added, so the cursor stands between the two.
        for (const auto& s : out.segments) out.cursor += count_scalars(s.text);
        push_typed(out.segments, text.substr(at), SegmentKind::Rest);
        return out;
    }
    if (reading && !reading->empty() && best_path < paths.size() && !correction) {
        const parser::SyllablePath& path = paths[best_path];
        std::size_t n = std::min(reading->size(), path.size());
        bool fits = true;
        for (std::size_t i = 0; i < n && fits; ++i) {
            std::string plain = dictionary::pinyin::strip_tone_marks((*reading)[i]);
            // The reading fits if each syllable, without its tone marks, begins with what was
            // typed in its place: a typed "zh" fits "zhōng", a typed "zhe" does not. Places that
            // only one side has are not compared.
            fits = std::string_view(plain).starts_with(dictionary::pinyin::normalize_syllable(path[i].text));
        }
        if (fits) {
            std::string override_text;
            for (const auto& s : *reading) append_joined(override_text, s);
            // Typed syllables beyond the reading's end still have to show, so they follow in their
            // display form.
            for (std::size_t i = reading->size(); i < path.size(); ++i) {
                append_joined(override_text, parser::display_syllable(path[i].text));
            }
            if (!tail.empty()) append_joined(override_text, tail);
            push_typed(out.segments, held);
            auto main = main_segments(override_text);
            out.segments.insert(out.segments.end(), std::make_move_iterator(main.begin()),
                                std::make_move_iterator(main.end()));
            // The segments already include the held text, so nothing is added for it as
            // segment_cursor does.
            out.cursor = chars_not_rest(out.segments);
            return out;
        }
    }
    out.segments = preedit_segments();
    out.cursor = segment_cursor();
    return out;
}

void QueryResult::update_best_path(const Candidate* candidate) {
    select_path(result::best_matching_path(paths, candidate));
}

// main_segments prefers reading_display to the path itself, so it is replaced together with
// best_path when the path has a reading.
void QueryResult::select_path(std::size_t path) {
    best_path = path;
    if (path < path_readings.size()) reading_display = path_readings[path];
}

namespace result {

// An equal syllable scores 2, a typed beginning of the wanted one 1, anything else 0. For the
// candidate syllables "xi" and "an", the path "xi", "an" scores 4, "xi", "a" scores 3 and "xian"
// 0. The strict comparison lets the earlier path win a tie.
std::size_t best_matching_path(std::span<const parser::SyllablePath> paths, const Candidate* candidate) {
    // 0 is also the answer when `paths` is empty, so callers must check the index before they use
    // it.
    if (candidate == nullptr || candidate->syllables.empty()) return 0;
    std::size_t best = 0;
    std::size_t best_sum = 0;
    for (std::size_t p = 0; p < paths.size(); ++p) {
        const auto& path = paths[p];
        std::size_t sum = 0;
        // The list is read alongside the path: it finds a syllable by its
        // position only by reading those before it.
        auto syllable = candidate->syllables.begin();
        const auto last = candidate->syllables.end();
        for (std::size_t i = 0; i < path.size() && syllable != last; ++i, ++syllable) {
            std::string_view typed = path[i].text;
            std::string_view wanted = *syllable;
            if (typed == wanted) {
                sum += 2;
            } else if (typed.size() < wanted.size() && wanted.starts_with(typed)) {
                sum += 1;
            }
        }
        if (p == 0 || sum > best_sum) {
            best = p;
            best_sum = sum;
        }
    }
    return best;
}

// Joins the syllables as stored, where join_syllables passes each through display_syllable.
std::string join_path_syllables(const parser::SyllablePath& path, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 0) out += separator;
        out += path[i].text;
    }
    return out;
}

std::string join_syllables(const parser::SyllablePath& path) {
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 0) out += '\'';
        out += parser::display_syllable(path[i].text);
    }
    return out;
}

namespace {

std::string joined_with(std::string head, std::string_view text) {
    if (!text.empty()) append_joined(head, text);
    return head;
}

}  // namespace

// Reads the first path, not the best one; joined_parse_text does the same in display form.
std::string joined_syllables(std::span<const parser::SyllablePath> paths, std::string_view text) {
    return joined_with(paths.empty() ? std::string() : join_path_syllables(paths.front(), "'"), text);
}

std::string joined_parse_text(std::span<const parser::SyllablePath> paths, std::string_view text) {
    return joined_with(paths.empty() ? std::string() : join_syllables(paths.front()), text);
}

}  // namespace result

// Adds 1 for each marked character whose tone is allowed and 16 for each whose tone is not, so one
// of each gives 17. A result of 0 means that no character was judged.
std::uint8_t tone_agreement(std::string_view word, std::string_view reading,
                            std::span<const sentence::viterbi::ToneMark> tones) {
    if (std::none_of(tones.begin(), tones.end(), [](const auto& t) { return t.present; })) return 0;
    std::vector<std::string_view> syllables;
    for (std::string_view s : split(reading, ' ')) {
        if (!s.empty()) syllables.push_back(s);
    }
    // Characters and syllables are paired by position, which makes no sense when their counts
    // differ.
    if (count_scalars(word) != syllables.size()) return 0;

    auto table = zhuyin::tone::shared_table();
    unsigned sum = 0;
    std::size_t i = 0;
    for (char32_t c : base::text::scalars(word)) {
        // Advances before the skips below, so `at` remains the character's position in the word.
        std::size_t at = i++;
        if (at >= tones.size() || !tones[at].present) continue;
        std::uint8_t tone = tones[at].tone;
        // A neutral tone is easily typed on a later syllable by habit.
        if (tone == 5 && at > 0) continue;
        std::string_view syllable = dictionary::pinyin::normalize_syllable(syllables[at]);
        const zhuyin::tone::ToneEntry* entry = table ? table->find(c) : nullptr;
        const std::pair<std::string, std::uint8_t>* known = nullptr;
        if (entry != nullptr) {
            for (const auto& r : entry->readings) {
                if (dictionary::pinyin::normalize_syllable(r.first) == syllable) {
                    known = &r;
                    break;
                }
            }
        }
        // A tone counts against the word only if the table knows this reading. The mask has bits 0
        // to 7: a mask of 20 has bits 2 and 4 set, so tone 4 adds 1 and tone 3 adds 16.
        bool allowed = known == nullptr || tone > 7 || (known->second & (1u << tone)) != 0;
        sum += allowed ? 1 : 16;
    }
    // Capped before narrowing: sixteen disallowed tones make 256, which would wrap to 0 and read
    // as nothing judged.
    return static_cast<std::uint8_t>(std::min(sum, 255u));
}

}  // namespace veltrana::core::engine::query

namespace veltrana::core::engine::prediction {

namespace {

bool is_space(char32_t c) {
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim(std::string_view text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    for (auto it = base::text::scalars(text).begin(); it != base::text::scalars(text).end(); ++it) {
        if (!is_space(*it)) break;
        start = it.offset() + it.length();
    }
    while (end > start) {
        // Steps back over UTF-8 continuation bytes to the lead byte, so that a three-byte space
        // such as U+3000 is tested and removed whole.
        std::size_t back = end - 1;
        while (back > start && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
        if (!is_space(base::text::decode_utf8(text, back).scalar)) break;
        end = back;
    }
    return text.substr(start, end - start);
}

// The first `chars` characters of `text`.
std::string_view prefix_chars(std::string_view text, std::size_t chars) {
    std::size_t n = 0;
    for (auto it = base::text::scalars(text).begin(); it != base::text::scalars(text).end(); ++it) {
        // Cuts at the byte offset of a character, so none is split; a shorter text comes back
        // whole.
        if (n++ == chars) return text.substr(0, it.offset());
    }
    return text;
}

}  // namespace

// True means the answer is to be dropped. Only the answer is trimmed, and the question is compared
// as given.
bool question_check(std::string_view answer, std::string_view question) {
    std::string_view a = trim(answer);
    if (a.empty() || a == question) return true;
    std::size_t an = base::text::count_scalars(a);
    std::size_t qn = base::text::count_scalars(question);
    // For a question of six characters, an answer of six or more is dropped here, while one of
    // five goes on to the next tests.
    if (qn >= 4 && an >= qn) return true;
    // Looks for the first half of the question anywhere in the answer: three characters for a
    // question of seven. The minimum of four keeps that half at two or more, as an empty one would
    // be found in every answer.
    if (qn >= 4 && a.find(prefix_chars(question, qn / 2)) != std::string_view::npos) return true;
    // Answers of one or two characters are exempt, so "什么" alone passes this test.
    if (an >= 3) {
        static constexpr std::array<std::string_view, 5> asking_back = {"什么", "怎么", "哪个", "是不是", "吗"};
        for (std::string_view word : asking_back) {
            if (a.find(word) != std::string_view::npos) return true;
        }
    }
    return false;
}

std::vector<std::string> drop_failing_answers(std::vector<std::string> answers, std::string_view question) {
    std::erase_if(answers, [&](const std::string& a) { return question_check(a, question); });
    return answers;
}

}  // namespace veltrana::core::engine::prediction
