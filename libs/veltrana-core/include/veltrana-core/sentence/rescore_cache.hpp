#pragma once
// The store through which the sentence conversion and the neural rescoring
// worker exchange scores and generated sentences, and small helpers the
// query, the composing edits and the commit apply to parsed input and to
// committed text.

#include "veltrana-core/correction/typo.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace veltrana::core::sentence {

class RescoreCache {
public:
    // The generated sentences and the typed letters they were made for.
    struct Generated {
        std::string letters;
        std::vector<std::string> texts;

        friend bool operator==(const Generated&, const Generated&) = default;
    };

    // Above this many scores a reset for the same key empties the map.
    static constexpr std::size_t max_scores = 1024;

    // Same key: only an oversized score map is emptied (pending texts stay).
    // New key: stored, scores and pending texts emptied. The generated entry
    // and the generation request are never touched.
    void reset_for(std::string_view context, std::string_view pinyin);
    // Sets or replaces the score of `text`.
    void insert(std::string_view text, double score);
    // Queues `text` for scoring unless it has a score or is queued already.
    void queue(std::string_view text);
    // Asks for generation for `letters` unless the generated entry is for
    // exactly these letters; replaces an earlier request.
    void request_generation(std::string_view letters);
    // The generated texts when they were made for `letters`.
    std::optional<std::vector<std::string>> generated_for(std::string_view letters) const;
    // Clears the request and replaces the generated entry.
    void store_generated(std::string_view letters, std::vector<std::string> texts);

    // The neural score of exactly this text under the current key.
    std::optional<double> score_of(std::string_view text) const;

    // Hands the pending texts and the generation request to the worker
    // exchange, leaving both empty.
    std::vector<std::string> take_pending();
    std::optional<std::string> take_generation_request();

    const std::string& context() const { return context_; }
    const std::string& pinyin() const { return pinyin_; }
    const std::vector<std::string>& pending() const { return pending_; }
    const std::optional<Generated>& generated() const { return generated_; }
    const std::optional<std::string>& generation_request() const { return generation_request_; }
    std::size_t score_count() const { return scores_.size(); }

private:
    std::string context_;
    std::string pinyin_;
    std::vector<std::string> pending_;
    std::optional<Generated> generated_;
    std::optional<std::string> generation_request_;
    std::unordered_map<std::string, double> scores_;
};

// Parsed input as the parser delivers it: pinyin segments or zhuyin
// syllables, and the typed text left over after the last syllable.
struct PinyinSegment {
    std::string raw;
    // Empty for a separator such as an apostrophe.
    std::string syllable;
    bool complete = true;

    friend bool operator==(const PinyinSegment&, const PinyinSegment&) = default;
};

struct ZhuyinSyllable {
    // A separator is the single character "'".
    std::string text;
    std::size_t key_length = 0;
    bool finished = true;

    friend bool operator==(const ZhuyinSyllable&, const ZhuyinSyllable&) = default;
};

struct ParsedInput {
    bool zhuyin = false;
    std::vector<PinyinSegment> pinyin;     // when !zhuyin
    std::vector<ZhuyinSyllable> syllables; // when zhuyin
    std::string rest;

    // Nothing left over and every syllable complete (pinyin) or finished or a
    // separator (zhuyin).
    bool is_complete() const;
};

// An entry of the syllable typo table: the alternative syllable and the
// kind of slip (0 to 3), as the typo corrector lists them.
using SyllableTypo = correction::typo::TypoSlip;

}  // namespace veltrana::core::sentence

namespace veltrana::core::sentence::lattice {

// The keyboard-typo alternatives of one of the built-in syllables, each with
// its kind; empty for any other text.
correction::typo::TypoRow static_word_lookup(std::string_view syllable);

}  // namespace veltrana::core::sentence::lattice

namespace veltrana::core::sentence::query {

// The syllables in order without separators, each with its complete flag;
// none when there is none.
std::optional<std::vector<std::pair<std::string, bool>>> reading_syllables(const ParsedInput& input);

}  // namespace veltrana::core::sentence::query

namespace veltrana::core::sentence::segments {

// The typed byte offset of the segment under display position `position`,
// the display texts being joined by one character each. None when no
// displayed segment precedes it (or none exists).
std::optional<std::size_t> byte_offset_of_syllable(const ParsedInput& input, std::size_t position);

}  // namespace veltrana::core::sentence::segments

namespace veltrana::core::sentence::commit {

// U+3040–U+30FF, U+3400–U+4DBF, U+4E00–U+9FFF, U+F900–U+FAFF, U+20000–U+3134F.
bool is_cjk(char32_t c);
// A space goes before the next text: `next` is alphanumeric and not CJK, and
// `prev` is too or is one of ! ) , . : ; ?
bool needs_auto_space(char32_t prev, char32_t next);
// One space between a CJK character and an adjacent ASCII letter or digit.
std::string space_mixed_text(std::string_view text);

}  // namespace veltrana::core::sentence::commit
