#pragma once
// The engine's records of what was committed: edit snapshots of the last
// commits (so that deleting the text can take its learning back), the
// committed-text history, the commit chain and the small records they carry.
// The commit fills them; the query only reads the history.

#include "veltrana-core/candidate/candidate.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::core::engine {

// A word transition recorded by a commit: the two words before it (empty for
// none) and how often it was recorded.
struct TransitionRecord {
    std::optional<std::string> prev;
    std::optional<std::string> prev2;
    std::string word;
    std::uint32_t times = 0;

    friend bool operator==(const TransitionRecord&, const TransitionRecord&) = default;
};

// A typing error recorded by a commit: the typed part and the syllable meant.
struct TypoPair {
    std::string typed;
    std::string intended;

    friend bool operator==(const TypoPair&, const TypoPair&) = default;
};

// The keys under which a commit recorded its word.
struct InputChoiceRecord {
    std::string pinyin_key;
    std::string word;
    std::string abbreviation_key;

    friend bool operator==(const InputChoiceRecord&, const InputChoiceRecord&) = default;
};

// What the phrase buffer made of a commit.
struct PhraseBufferRecord {
    std::string text;
    std::vector<std::string> syllables;

    friend bool operator==(const PhraseBufferRecord&, const PhraseBufferRecord&) = default;
};

struct EditSnapshot {
    std::string text;
    std::string input;
    std::vector<TransitionRecord> transitions;
    std::vector<TypoPair> typos;
    std::optional<std::string> chosen_word;
    std::optional<InputChoiceRecord> input_choice;
    std::optional<PhraseBufferRecord> phrase_buffer;
    std::size_t char_count = 0;
    std::size_t deleted_chars = 0;
    std::uint64_t commit_id = 0;
    std::optional<char32_t> last_char;

    // A plain snapshot: the text, its character count and last character;
    // everything else empty, absent or 0.
    static EditSnapshot create(std::string_view text);

    friend bool operator==(const EditSnapshot&, const EditSnapshot&) = default;
};

// How many snapshots the engine keeps.
inline constexpr std::size_t max_edit_snapshots = 4;

// The last `chars` characters of a text (all of it when shorter).
std::string last_chars(std::string_view text, std::size_t chars);

// The committed text, newest last.
class History {
public:
    // Characters kept; older ones drop out.
    static constexpr std::size_t max_chars = 512;

    void push(std::string_view text);
    void clear() { text_.clear(); }
    // The last `limit` characters of what was committed.
    std::string recent_text(std::size_t limit) const;
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The chain of commits that one typed input produced.
struct CommitChain {
    struct Piece {
        std::string text;
        std::vector<std::string> syllables;

        friend bool operator==(const Piece&, const Piece&) = default;
    };

    std::string start_input;
    std::vector<Piece> pieces;
    std::optional<Piece> previous;
    std::optional<std::string> before_previous;
    bool continues = false;
    std::uint32_t edits = 0;
    // Texts of code-table commits waiting to form a phrase.
    std::vector<std::string> code_texts;

    friend bool operator==(const CommitChain&, const CommitChain&) = default;
};

// A selection held in the composition while the rest is still typed.
struct HeldSelection {
    Candidate candidate;
    // The typed letters it consumed.
    std::string input;
};

// Spellings the user pinned on nine-key digits.
struct NineKeyPins {
    std::string digits;
    // (digit offset where it starts, spelling)
    std::vector<std::pair<std::size_t, std::string>> pins;

    friend bool operator==(const NineKeyPins&, const NineKeyPins&) = default;
};

// The pending input-log session record.
struct SessionRecord {
    std::string text;
    std::vector<std::string> entries;

    friend bool operator==(const SessionRecord&, const SessionRecord&) = default;
};

}  // namespace veltrana::core::engine
