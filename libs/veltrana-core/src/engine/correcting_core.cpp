/*
 * Decides whether typed pinyin letters hold a slip and which correction to offer. Inputs that are
 * plainly intended are turned away first; the rest are parsed, and the shape of the parse selects
 * which kinds of edit are tried. Each variant is converted to a sentence and ranked by its score,
 * less a penalty that remembered typos reduce. The winner must then beat the letters as typed,
 * where those can be converted. All knowledge of the engine comes in through the SpellingSource.
 */
#include "veltrana-core/engine/correcting.hpp"

#include "veltrana-core/correction/edit.hpp"

#include "veltrana-base/log/log.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace veltrana::core::engine::correcting {

namespace {

// The letters that begin a syllable but are none by themselves: a, e and o are missing because
// they are syllables alone, and i, u and v because they begin none.
constexpr std::string_view lone_initials = "bpmfdtnlgkhjqxrzcsyw";

bool all_lower_letters(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool has_incomplete(const parser::SyllablePath& path) {
    return std::any_of(path.begin(), path.end(), [](const parser::Syllable& s) { return !s.complete; });
}

}  // namespace

bool ends_with_lone_initial(const parser::SyllablePath& path) {
    if (path.size() < 2) return false;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        // Every syllable before the last must be whole; one broken earlier means a slip, not a
        // syllable still being typed.
        if (!path[i].complete) return false;
    }
    const std::string& last = path.back().text;
    return last.size() == 1 && lone_initials.find(last[0]) != std::string_view::npos;
}

bool has_broken_syllable(const parser::SyllablePath& first_path, std::size_t left_over) {
    // Tested before the path's length, so leftover letters count as broken even when the path is
    // empty.
    if (left_over > 0) return true;
    if (first_path.size() < 2) return false;
    // Stops before the last syllable, which may be unfinished simply because typing goes on.
    for (std::size_t i = 0; i + 1 < first_path.size(); ++i) {
        if (!first_path[i].complete) return true;
    }
    return false;
}

namespace detail {

// With a code length of 4, four letters are still a possible code and are refused, while five go
// on if phonetic input is enabled. Shuangpin is refused outright, as its letters are keys and not
// spelled pinyin.
bool gate_allows(const Gate& gate, std::size_t input_length) {
    if (gate.shuangpin) return false;
    if (gate.code_length) return gate.phonetic_enabled && input_length > *gate.code_length;
    return true;
}

std::optional<correction::Correction> compute(std::string_view input, const SpellingSource& source) {
    if (input.size() < min_letters || input.size() > max_letters || !all_lower_letters(input)) return std::nullopt;
    if (!source.enabled()) return std::nullopt;
    // A single earlier commit of these same letters as raw text is enough to leave them alone.
    if (source.raw_commit_count(input) != 0) return std::nullopt;
    if (source.is_english_word(input)) return std::nullopt;

    // The query parsed the input just before: its kept parse is read in
    // place, and only an input that does not parse whole is shortened.
    const auto whole = parser::parse_pinyin_shared(input);
    std::optional<parser::PrefixParse> shortened;
    if (!whole->ok()) {
        shortened = parser::parse_longest_prefix(input);
        if (!shortened) return std::nullopt;
    }
    // The whole parse is dereferenced only when it succeeded, since a failure has set shortened or
    // returned. The reference points into one of these two locals, and both live to the end of the
    // function.
    const std::vector<parser::SyllablePath>& paths = shortened ? shortened->paths : **whole;
    const std::size_t left_over = shortened ? shortened->left_over : 0;
    if (left_over == 0) {
        const bool some_empty =
            std::any_of(paths.begin(), paths.end(), [](const parser::SyllablePath& p) { return p.empty(); });
        // One reading made of complete syllables is enough to take the input as proper pinyin.
        const bool some_complete = std::any_of(paths.begin(), paths.end(), [](const parser::SyllablePath& p) {
            return !has_incomplete(p);
        });
        if (some_empty || some_complete) return std::nullopt;
    }

    static const parser::SyllablePath no_path;
    // Whole syllables and then the first letter of the next one ("gai bian
    // de r", 的 and the start of 人) is input still being typed, not a
    // misspelling, even where the parse ranks a broken reading ("gai bian d
    // er") first: that reading is the one examined, as a lone initial.
    const auto typing_on = left_over == 0 ? std::find_if(paths.begin(), paths.end(), ends_with_lone_initial)
                                          : paths.end();
    // All three choices are existing objects, so the reference binds to one of them without a
    // copy; the static empty path stands in when there are no readings.
    const parser::SyllablePath& first = typing_on != paths.end() ? *typing_on
                                        : paths.empty()          ? no_path
                                                                 : paths.front();
    const bool lone_initial = !paths.empty() && ends_with_lone_initial(first);
    std::vector<correction::Correction> variants;
    // A broken reading gets the full set of edits, a lone initial gets swaps that leave no
    // syllable incomplete, and another one-letter ending gets plain swaps. Any other shape leaves
    // the list empty and ends with no correction.
    if (has_broken_syllable(first, left_over)) {
        variants = correction::edit::corrections(input);
    } else if (lone_initial) {
        variants = correction::edit::complete_transposition_corrections(input);
    } else if (first.size() >= 2 && first.back().text.size() == 1) {
        variants = correction::edit::transposition_corrections(input);
    }

    const correction::Correction* best = nullptr;
    double best_rank = 0.0;
    double best_plain = 0.0;
    for (const correction::Correction& c : variants) {
        // Skips removal of the final letter: with 6 letters typed, that is a Delete at position 5.
        if (c.edit.kind == correction::EditKind::Delete && c.edit.position + 1 == input.size()) continue;
        if (lone_initial && has_incomplete(c.syllables)) continue;
        auto sentence = source.convert(c.syllables, false);
        if (!sentence || sentence->marked) continue;
        double memory = 0.0;
        if (auto pair = c.typo_pair(c.corrected.size())) {
            // Adding 1 keeps the logarithm defined and makes an unseen typo worth 0; one seen 3
            // times gives ln 4, about 1.39, before the cap.
            memory = std::log(static_cast<double>(source.typo_count(pair->first, pair->second)) + 1.0);
        }
        const double bonus = std::min(memory, typo_bonus_cap);
        const double penalty =
            c.edit.kind == correction::EditKind::Transpose ? base_penalty - transposition_discount : base_penalty;
        // The swap discount counts among the variants but not against the typed letters. Were the
        // penalty 5 and the discount 1, a swap scoring -20 without a bonus would rank at -24 yet
        // be weighed later at -25.
        const double rank = sentence->score - (penalty - bonus);
        const double plain = sentence->score - (base_penalty - bonus);
        // The null test is needed because best_rank starts at 0, which a negative rank could not
        // beat. On a tie the earlier variant stays.
        if (best == nullptr || rank > best_rank) {
            best = &c;
            best_rank = rank;
            best_plain = plain;
        }
    }
    if (best == nullptr) return std::nullopt;

    // Only a variant that converts is weighed against the letters as typed.
    std::optional<double> raw;
    // Leftover letters mean that the reading does not cover the whole input, so there is no fair
    // score to compare and the best variant stands.
    if (left_over == 0 && !paths.empty()) {
        if (auto typed = source.convert(first, true)) raw = typed->score;
    }

    namespace log = base::log;
    const log::Field raw_field =
        raw ? log::Field{"raw", log::Value::floating(*raw)} : log::Field{"raw", log::Value::text("None")};
    // A tie goes to the letters as typed.
    if (raw && *raw >= best_plain) {
        VLOG_DEBUG("veltrana_core::engine::correcting", "原样已经说得通，不纠", log::field("original", best->typed),
                   log::field("corrected", best->corrected), log::field("score", best_plain), raw_field);
        return std::nullopt;
    }
    VLOG_DEBUG("veltrana_core::engine::correcting", "拼写纠正", log::field("original", best->typed),
               log::field("corrected", best->corrected), log::field("score", best_plain), raw_field);
    return *best;
}

}  // namespace detail

}  // namespace veltrana::core::engine::correcting
