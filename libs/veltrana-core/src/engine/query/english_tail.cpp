#include "veltrana-core/engine/query/english_tail.hpp"

#include "veltrana-core/parser/parser.hpp"

#include "veltrana-base/log/log.hpp"

#include <algorithm>
#include <numbers>

namespace veltrana::core::engine::query::english_tail {

namespace {

bool has_ascii_capital(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool all_lower_letters(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

double log_prob_of(const english::WordList* builtin, std::string_view tail) {
    if (builtin) {
        if (auto weight = builtin->frequency_of(tail)) {
            double x = *weight / 1000.0;
            if (x > 0) return (std::max(x, weight_floor) - weight_offset) * std::numbers::ln10;
        }
    }
    return unknown_log_prob;
}

// No incomplete syllable before the last, and not a run of syllables that
// ends in a one-letter one (an initial waiting for its final).
bool is_sound(const parser::SyllablePath& path) {
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        if (!path[i].complete) return false;
    }
    return !(path.size() >= 2 && path.back().text.size() == 1);
}

// The word of one source for `tail`, which starts after `head_length` bytes;
// the built-in list's tails that begin no code are noted in `dead`.
std::optional<std::string_view> source_word(const english::WordList& list, const TailContext& context,
                                            std::string_view tail, std::size_t head_length, DeadTails* dead) {
    if (dead == nullptr || &list != context.builtin) return list.word_text(tail);
    if (dead->dead[head_length]) return std::nullopt;
    const english::CodeLookup found = english::look_up_code(list, tail);
    if (!found.begins_a_code) dead->dead[head_length] = true;
    return found.word;
}

// The tail test once the head is known to be whole syllables.
std::optional<TailMatch> tail_after_syllables(std::string_view typed, const TailContext& context,
                                              std::size_t tail_length, DeadTails* dead = nullptr) {
    const std::size_t head_length = typed.size() - tail_length;
    const std::string_view tail = typed.substr(head_length);
    // Asked first: a short tail of whole syllables (de, shi) ends most
    // pinyin, and the word lists need not be searched for it.
    if (tail_length <= 3 && parser::is_fully_syllabic(tail)) return std::nullopt;

    std::optional<std::string_view> word;
    for (const english::WordList* list : context.sources) {
        if ((word = source_word(*list, context, tail, head_length, dead))) break;
    }
    if (!word) return std::nullopt;
    // Two lowercase letters are too often an accident; only an acronym or a
    // word the user keeps counts.
    if (tail_length == 2 && !has_ascii_capital(*word) && !(context.personal && context.personal->word_text(tail))) {
        return std::nullopt;
    }

    return TailMatch{std::string(*word), head_length, log_prob_of(context.builtin, tail), context.whole_parses};
}

}  // namespace

void DeadTails::follow(std::string_view next) {
    // Only a tail that grew keeps its start: one cut short by a deletion or
    // changed may begin a code again.
    if (!next.starts_with(input)) dead.clear();
    input.assign(next);
    dead.resize(next.size(), false);
}

std::optional<TailMatch> find_tail(std::string_view typed, const TailContext& context, std::size_t tail_length) {
    if (tail_length < min_tail || tail_length + min_head > typed.size()) return std::nullopt;
    if (!parser::is_fully_syllabic(typed.substr(0, typed.size() - tail_length))) return std::nullopt;
    return tail_after_syllables(typed, context, tail_length);
}

std::optional<TailMatch> split(std::string_view input, const SplitSettings& settings,
                               ProposesCorrection proposes_correction) {
    if (!settings.english_in_chinese || input.size() < 4 || !all_lower_letters(input) || settings.shuangpin_layout) {
        return std::nullopt;
    }
    TailContext context{query::present_sources(settings.personal, settings.builtin), settings.personal,
                        settings.builtin, false};
    if (context.sources.empty()) return std::nullopt;

    // The word lists first: most inputs end in no English word, and then
    // neither the parse of the whole input nor the spelling correction,
    // which converts it, need run. They are asked only where a head of
    // whole syllables ends, all found by one walk over the input.
    const std::vector<bool> syllabic_heads = parser::fully_syllabic_prefixes(input);
    if (settings.dead_tails != nullptr) settings.dead_tails->follow(input);
    std::optional<TailMatch> match;
    for (std::size_t k = input.size() - min_head; k >= min_tail && !match; --k) {
        if (syllabic_heads[input.size() - k]) match = tail_after_syllables(input, context, k, settings.dead_tails);
    }
    if (!match) return std::nullopt;
    // The input is English as a whole. Asked once a tail is found, which
    // few inputs have: either way there is no split.
    if (settings.builtin && settings.builtin->word_text(input)) return std::nullopt;
    const auto kept = parser::parse_pinyin_shared(input);
    const parser::PinyinParse& parsed = *kept;
    match->whole_parses = parsed.ok();
    const bool sound = parsed.ok() && !parsed->empty() && is_sound(parsed->front());
    if (!sound) {
        // Mistyped pinyin, or an English word still being typed.
        if (english::has_word_beginning_with(context.sources, input)) return std::nullopt;
        if (proposes_correction(input)) return std::nullopt;
    }
    return match;
}

std::optional<sentence::viterbi::Sentence> unmarked_sentence(std::optional<sentence::viterbi::Sentence> sentence) {
    if (sentence && std::any_of(sentence->segments.begin(), sentence->segments.end(),
                                [](const sentence::viterbi::SentenceSegment& word) { return word.raw; })) {
        return std::nullopt;
    }
    return sentence;
}

bool mixed_reading_wins(std::string_view text, const TailMatch& match, ConvertText convert) {
    if (!match.whole_parses) return true;
    const std::size_t head_length = std::min(match.head_length, text.size());
    // Both are converted before either is judged: a conversion may leave
    // work for the rescoring worker, for both texts alike.
    std::optional<SentenceScore> head = convert(text.substr(0, head_length), false);
    std::optional<SentenceScore> whole = convert(text, true);
    if (!head || !whole || head->marked) return false;
    const double head_score = head->lm_score - head->correction_cost;
    const double mixed = head_score + match.tail_log_prob - mixed_penalty;
    const double plain = whole->lm_score - whole->correction_cost;
    namespace log = base::log;
    // The field names head and plain each name a text and then its score.
    VLOG_DEBUG("engine::query::english_tail", "混输比分", log::field("word", match.word), log::field("head", head->text),
               log::field("head", head_score), log::field("plain", whole->text), log::field("plain", plain),
               log::field("tail_log_prob", match.tail_log_prob), log::field("mixed", mixed),
               log::field("wins", mixed > plain));
    return plain < mixed;
}

}  // namespace veltrana::core::engine::query::english_tail
