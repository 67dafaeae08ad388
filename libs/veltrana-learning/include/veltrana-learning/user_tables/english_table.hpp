#pragma once
// The English words the user typed, one entry per spelling that differs only
// in ASCII case, and the personal English word list built from them, which
// the engine searches like the installed English list. Each entry enters the
// list weighted by its decayed count (the learner's decay rule, passed in as
// `Weigh`), at least 1, so that an old word is still offered.
//
// As with the user dictionary, a row the list parser refuses is skipped with
// a warning instead of failing the build, and a build that fails even so
// keeps the previous list.

#include "veltrana-dictionary/word_list.hpp"

#include "veltrana-base/function_ref.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::learning::user_tables {

struct EnglishEntry {
    // The spelling the user last wrote.
    std::string word;
    // Day number of the last use.
    std::uint64_t last_day = 0;
    // Never 0; stops at 4294967295.
    std::uint32_t count = 0;

    friend bool operator==(const EnglishEntry&, const EnglishEntry&) = default;
};

// The decayed count of an entry as the learner computes it with its current
// day and decay constant.
using Weigh = base::FunctionRef<std::uint32_t(const EnglishEntry&)>;

class EnglishTable {
public:
    using WordList = dictionary::word_list::WordList;
    // key (the word with A-Z lowered to a-z) → entry, by key bytes.
    using Entries = std::map<std::string, EnglishEntry, std::less<>>;

    static std::string key_of(std::string_view word);

    // One more use of the word today: the entry of its key is created when
    // missing, takes this spelling, counts one more (stopping at the largest
    // count) and keeps the later of its day and `today`; then the list is
    // rebuilt. Returns the new count; none, with nothing changed, when the
    // word is empty or cannot be stored (see tsv_text::storable).
    std::optional<std::uint32_t> record(std::string_view word, std::uint64_t today, Weigh weigh);
    // Removes the entry of the word's key and rebuilds; whether there was one.
    bool remove(std::string_view word, Weigh weigh);

    // Reads the body of "user-english.tsv" (word TAB count): no TAB or a
    // bad count is a bad line; a count of 0 skips the line. The entry of the word's key gets
    // this spelling, the count and `default_day`, replacing an earlier one.
    // Returns the number of bad lines. Does not rebuild: the days file comes
    // next, and the list is built once after it.
    std::uint64_t load_tsv(std::string_view text, std::uint64_t default_day);
    // Reads the body of "user-english-days.tsv" (word TAB day): the entry of
    // the word's key, when there is one, takes the day. A row for a word the
    // table does not hold is ignored; returns the number of lines that do
    // not read.
    std::uint64_t load_days_tsv(std::string_view text);

    // Adds what another program counted since this table was read or
    // written (`base`: the file then, `theirs`: now) and keeps the later day
    // of each word; a word new to this table comes with its spelling.
    // Rebuilds when anything changed; whether anything did.
    bool merge_from(const EnglishTable& theirs, const EnglishTable& base, Weigh weigh);

    // Builds the list from the table (none when it is empty).
    void rebuild(Weigh weigh);
    // What the rebuild parses: word as written TAB key TAB weight LF per
    // entry, in key order; the weight is the decayed count, at least 1.
    std::string list_text(Weigh weigh) const;

    // The personal English word list as last built, or null.
    const WordList* list() const { return list_ ? &*list_ : nullptr; }

    const Entries& entries() const { return entries_; }
    // For the save's pruning; call rebuild after changing it.
    Entries& entries() { return entries_; }
    const EnglishEntry* find(std::string_view word) const;
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

private:
    Entries entries_;
    std::optional<WordList> list_;
};

}  // namespace veltrana::learning::user_tables
