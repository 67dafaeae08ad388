#pragma once
// The engine's records of what was committed: edit snapshots of the last
// commits (so that deleting the text can take its learning back), the
// committed-text history, the commit chain and the small records they carry.
// The commit fills them; the query only reads the history.

#include "veltrana-core/candidate/candidate.hpp"

#include "veltrana-base/clock/clock.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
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

// What the phrase buffer made of a commit: the keys it recorded the whole
// word under and whether the word became a user word.
struct PhraseBufferRecord {
    std::string input;
    // The syllables concatenated.
    std::string pinyin;
    // The pieces concatenated.
    std::string word;
    // Possibly empty.
    std::string abbreviation;
    bool learned = false;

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

// What the user committed recently in each application, the left context
// for hosts that cannot tell the text before the caret. Each application's
// text is bounded and forgotten after a pause in typing.
class History {
public:
    struct Entry {
        std::string text;
        base::clock::SteadyTime last_commit{};
    };

    static constexpr std::size_t max_apps = 16;
    static constexpr std::size_t default_limit = 256;
    static constexpr std::chrono::seconds default_expiry{60};

    // Appends to the current application's text; nothing for an empty text.
    void push(std::string_view text);
    // The last `limit` characters of the current application's text; empty
    // when there is none or it expired.
    std::string recent_text(std::size_t limit) const;

    // The application in front; empty when unknown.
    void set_app(std::string_view app) { app_ = std::string(app); }
    const std::string& app() const { return app_; }
    // None: never expires (the setting 0).
    void set_expiry(std::optional<std::chrono::nanoseconds> expiry) { expiry_ = expiry; }
    std::optional<std::chrono::nanoseconds> expiry() const { return expiry_; }
    void clear() { entries_.clear(); }
    const std::map<std::string, Entry>& entries() const { return entries_; }

private:
    bool expired(const Entry& entry, base::clock::SteadyTime now) const;

    std::string app_;
    std::optional<std::chrono::nanoseconds> expiry_ = default_expiry;
    std::map<std::string, Entry> entries_;
    std::size_t limit_ = default_limit;
};

// The engine's memory of recent commits: the pieces one composition was
// committed in (for the phrase buffer), the last two words (the context of
// the next transition) and a run of shape-code commits (for code words).
struct CommitChain {
    struct Piece {
        std::string text;
        std::vector<std::string> syllables;

        friend bool operator==(const Piece&, const Piece&) = default;
    };

    // Full pinyin of the composition when the chain began, no apostrophes.
    std::string start_input;
    std::vector<Piece> pieces;
    // The last recorded commit and the text of the one before it.
    std::optional<Piece> previous;
    std::optional<std::string> before_previous;
    // The last piece said more of the same composition follows.
    bool continues = false;
    // Edits of the typed input since the chain began; a buffered phrase is
    // not formed while this is not 0.
    std::uint32_t edits = 0;
    // Texts of shape-code commits waiting to form a phrase, oldest first.
    std::vector<std::string> code_texts;

    // A new composition: its pieces start afresh; the last words stay.
    void begin(std::string input);
    // The composition was cleared: no more pieces follow.
    void clear_links();
    // Appends a shape-code text, drops the oldest while all exceed `budget`
    // characters, and answers the runs ending in the newest, longest first.
    std::vector<std::string> push_recent(std::string_view text, std::size_t budget);
    // Forgets everything but the start input.
    void reset();
    // One more committed piece; a phonetic one breaks a shape-code run.
    void record(std::string_view text, std::span<const std::string> syllables, bool continuing);

    // The same operations under the commit pipeline's names.
    void start(std::string input) { begin(std::move(input)); }
    void push_word(std::string_view text, std::span<const std::string> syllables, bool more_follows) {
        record(text, syllables, more_follows);
    }
    std::vector<std::string> push_code_text(std::string_view text, std::size_t budget) {
        return push_recent(text, budget);
    }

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
