#pragma once
// The frequency learner: what the user chose, typed, mistyped, demoted and
// taught, kept in memory for the candidate ranking and saved to the learning
// files of the folder "learning".
//
// Counts saturate at the largest 32-bit value instead of wrapping. The counts
// of chosen words and typos fade with their age (exponentially, 90 days by
// default) when they are asked for and when the files are ordered. Texts that
// could not be written to a learning file and read back unchanged (see
// tsv_text.hpp) are refused by every recording operation.
//
// The learner is used by one thread at a time and holds no lock of its own.
// Its files may be shared with another engine of the same user (a desktop
// session and a remote login each run one): a save takes the lock of the
// learning folder and, for every file another engine replaced since this
// learner read or wrote it, adds what that engine learned before writing
// (see save_learning_files).

#include "veltrana-learning/frequency_learner/tables.hpp"
#include "veltrana-learning/record_file.hpp"
#include "veltrana-learning/user_tables/code_word_table.hpp"
#include "veltrana-learning/user_tables/english_table.hpp"
#include "veltrana-learning/user_tables/user_word_table.hpp"

#include "veltrana-core/sentence/user_ngram.hpp"
#include "veltrana-core/sentence/viterbi_context.hpp"

#include "veltrana-dictionary/code_table.hpp"
#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/word_list.hpp"

#include "veltrana-base/function_ref.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veltrana::learning::frequency_learner {

template <class V>
using TextMap = core::sentence::NgramMap<V>;

struct WordUse {
    std::uint32_t count = 0;
    std::uint64_t last_day = 0;
    friend bool operator==(const WordUse&, const WordUse&) = default;
};

using user_tables::CodeWordTable;
using user_tables::EnglishEntry;

struct Forgotten {
    bool user_word = false;
    bool learning = false;
    friend bool operator==(const Forgotten&, const Forgotten&) = default;
};

// The text committing the typed letters themselves is recorded under.
inline constexpr std::string_view raw_text = "<raw>";
// More (input, text) pairs than this halve every input-choice count.
inline constexpr std::size_t input_choice_pair_limit = 50'000;
inline constexpr std::uint32_t demotion_cap = 99;
// What a learner last read from, or wrote to, one of its files: the file's
// identity then and its bytes. The bytes are what another engine's change
// is measured against, and what is kept aside when the file had lines that
// could not be read.
struct SyncedFile {
    std::optional<record_file::Fingerprint> stamp;
    std::string text;
    // Lines of `text` that were left out when it was read.
    std::uint64_t unreadable = 0;
};

// Entries not used for more than this many days are dropped by the save.
inline constexpr std::uint64_t keep_days = 365;
inline constexpr double default_decay_days = 90.0;

// Whole days since 1970-01-01 UTC of the current clock; 0 before 1970.
std::uint64_t current_day();
// c · e^(−age/decay_days) rounded half away from zero; c when decay_days ≤ 0.
// A last day after today is age 0.
std::uint32_t decayed_count(std::uint32_t count, std::uint64_t last_day, std::uint64_t today, double decay_days);

class FrequencyLearner {
public:
    // Empty, no path (nothing is ever saved), decay 90 days.
    FrequencyLearner();
    // Empty, saving to `user_tsv` and its siblings.
    explicit FrequencyLearner(std::filesystem::path user_tsv);

    // ---- recording and queries ----
    void record_choice(std::string_view text);
    // Asked for nearly every word of every keystroke, and few words were
    // ever chosen: those nobody chose are told apart here, without a call.
    std::uint32_t choice_count(std::string_view text) const {
        if (frequencies_.empty() || !counted_.may_hold(text)) return 0;
        return counted_choice_count(text);
    }
    // Whether choice_count can answer anything but 0.
    bool has_choice_counts() const { return !frequencies_.empty(); }
    // At least choice_count of any word: a decayed count is never above the
    // count itself.
    std::uint32_t choice_count_bound() const { return choice_count_bound_; }
    // Changes whenever some choice_count may have risen; no two learners of
    // the process share a value.
    std::uint64_t choice_count_generation() const { return choice_count_generation_; }
    void record_input_choice(std::string_view input, std::string_view reading, std::string_view text);
    std::uint32_t input_choice_count(std::string_view input, std::string_view text) const;
    // Whether input_choice_count can answer anything but 0.
    bool has_input_choices() const { return !input_choices_.empty(); }
    // Whether input_choice_count can answer anything but 0 for this input.
    bool has_choices_under(std::string_view input) const { return input_choices_.find(input) != input_choices_.end(); }
    void record_raw_choice(std::string_view input);
    std::uint32_t raw_choice_count(std::string_view input) const;
    void undo_choice(std::string_view text);
    void undo_input_choice(std::string_view input, std::string_view reading, std::string_view text);
    void forget_transition(const core::sentence::NgramContext& context, std::string_view word, std::uint32_t times);
    void record_user_word(std::string_view text, std::span<const std::string> syllables);
    void record_code_word(std::string_view scheme, std::string_view word, std::string_view code);
    const dictionary::code_table::CodeTable* user_code_table(std::string_view scheme) const;
    const dictionary::Dictionary* user_dictionary() const;
    void record_english_word(std::string_view word);
    const dictionary::word_list::WordList* english_list() const;
    void record_transition(const core::sentence::NgramContext& context, std::string_view word, std::uint32_t times);
    // The personal n-gram when it holds counts.
    const core::sentence::UserNgram* user_ngram() const;
    void record_typo(std::string_view typed, std::string_view intended);
    void undo_typo(std::string_view typed, std::string_view intended);
    std::uint32_t typo_count(std::string_view typed, std::string_view intended) const;
    // Whether typo_count can answer anything but 0: every path that drops a
    // typo's last use drops its typed part too.
    bool has_typos() const { return !typos_.empty(); }
    Forgotten delete_word(std::string_view text);
    bool delete_english_word(std::string_view word);
    void demote(std::string_view input, std::string_view text);
    bool undemote(std::string_view input, std::string_view text);
    std::uint32_t demotion_count(std::string_view input, std::string_view text) const;
    // Whether demotion_count can answer anything but 0 for this input.
    bool has_demotions_under(std::string_view input) const {
        return !demotions_.empty() && demotions_.find(input) != demotions_.end();
    }
    // Writes every changed table's files, under the lock of the learning
    // folder. A file another engine replaced since this learner read or
    // wrote it is read again first, and what the other engine learned since
    // (its counts minus those the file held then; words it added, changed or
    // removed) is merged in. A file with lines that could not be read is
    // kept aside once before it is replaced (record_file::keep_bad_copy).
    // Failures are logged and the table stays changed for the next save; so
    // does a table whose file can no longer be read.
    void save_learning_files();
    void set_decay_days(double days);

    // Whether a table changed since it was last written, so that a timer or
    // the shutdown can save only when there is something to save.
    bool is_dirty() const;
    // save_learning_files when dirty; whether it saved.
    bool save_if_dirty();

    // ---- the per-file readers; each returns its bad-line count (the days
    // readers do not count rows of words the table does not hold) ----
    std::uint64_t load_frequencies(std::string_view text, std::uint64_t default_day);
    std::uint64_t load_days(std::string_view text);
    std::uint64_t load_user_words(std::string_view text);
    std::uint64_t load_code_words(std::string_view text);
    // The bad line count of the n-gram text; the model replaces the learner's.
    std::uint64_t load_ngram(std::string_view text);
    std::uint64_t load_choices(std::string_view text);
    // Leaves the English list as it was: call rebuild_english_list once the
    // days are read too.
    std::uint64_t load_english(std::string_view text, std::uint64_t default_day);
    std::uint64_t load_english_days(std::string_view text);
    std::uint64_t load_typos(std::string_view text, std::uint64_t default_day);
    std::uint64_t load_typo_days(std::string_view text);
    std::uint64_t load_demoted(std::string_view text);
    // Clears every changed flag; the loading ends with it.
    void mark_clean();

    // Reads the named learning file's text (as `file` holds it) into the
    // tables, lines that are not UTF-8 left out and counted; the file's
    // bad-line count. `path` gives the default day of the count files.
    std::uint64_t load_file(std::string_view name, const SyncedFile& file, const std::filesystem::path& path);
    // Remembers what was read from a file, for the merge of a later save.
    void note_synced(std::string_view name, SyncedFile file);
    const SyncedFile* synced(std::string_view name) const;

    void rebuild_user_dictionary();
    void rebuild_english_list();
    // The text the English rebuild parses.
    std::string english_list_text() const;

    // ---- the tables as they stand ----
    const TextMap<WordUse>& frequencies() const { return frequencies_; }
    const TextMap<TextMap<std::uint32_t>>& input_choices() const { return input_choices_; }
    const TextMap<TextMap<WordUse>>& typos() const { return typos_; }
    const TextMap<TextMap<std::uint32_t>>& demotions() const { return demotions_; }
    const user_tables::UserWordTable::Words& user_words() const { return user_words_.words(); }
    const user_tables::EnglishTable::Entries& english() const { return english_.entries(); }
    const core::sentence::UserNgram& ngram() const { return ngram_; }
    const CodeWordTable& code_words() const { return code_words_; }
    const std::optional<std::filesystem::path>& path() const { return path_; }
    std::uint64_t today() const { return today_; }
    double decay_days() const { return decay_days_; }

private:
    void refresh_today();
    // choice_count of a word the presence filter lets through.
    std::uint32_t counted_choice_count(std::string_view text) const;
    // Indexes frequencies_ afresh after a load or a merge.
    void rebuild_counted();
    std::uint32_t decayed(const WordUse& use) const {
        return decayed_count(use.count, use.last_day, today_, decay_days_);
    }
    std::uint32_t weigh(const EnglishEntry& e) const { return decayed_count(e.count, e.last_day, today_, decay_days_); }
    void add_input_choice(std::string_view input, std::string_view text);
    bool take_input_choice(std::string_view input, std::string_view text);
    void halve_input_choices();

    // Under the lock, before the files of the group holding `names` are
    // replaced: merges in what another engine saved to them since; false,
    // warned with the group's `failed` message, when one of them can no
    // longer be read (it must then not be replaced).
    bool sync_group(std::span<const std::string_view> names, const std::filesystem::path& user_tsv,
                    std::string_view failed);
    void merge_group(std::string_view first_name, const FrequencyLearner& theirs, const FrequencyLearner& base);
    // Runs the writer of the named file (given its path), keeping a copy of
    // the file first when it had unreadable lines; remembers the text
    // written.
    tables::WriteResult replace_file(std::string_view name,
                                     base::FunctionRef<tables::WriteResult(const std::filesystem::path&)> write);

    void save_frequencies(const std::filesystem::path& user_tsv);
    void save_code_words(const std::filesystem::path& user_tsv);
    void save_user_words(const std::filesystem::path& user_tsv);
    void save_english(const std::filesystem::path& user_tsv);
    void save_ngram(const std::filesystem::path& user_tsv);
    void save_choices(const std::filesystem::path& user_tsv);
    void save_demotions(const std::filesystem::path& user_tsv);
    void save_typos(const std::filesystem::path& user_tsv);

    TextMap<WordUse> frequencies_;
    // Which words frequencies_ may hold: choice_count is asked for nearly
    // every word of every keystroke, and few of them were ever chosen.
    core::sentence::WordPresence counted_;
    // The largest count frequencies_ held since it was last loaded or
    // merged; an undone choice leaves it, which keeps it a bound.
    std::uint32_t choice_count_bound_ = 0;
    std::uint64_t choice_count_generation_ = 0;
    void next_choice_count_generation();
    TextMap<TextMap<std::uint32_t>> input_choices_;
    std::size_t input_choice_pairs_ = 0;
    TextMap<TextMap<WordUse>> typos_;
    TextMap<TextMap<std::uint32_t>> demotions_;
    user_tables::UserWordTable user_words_;
    CodeWordTable code_words_;
    user_tables::EnglishTable english_;
    core::sentence::UserNgram ngram_;
    std::optional<std::filesystem::path> path_;
    std::map<std::string, SyncedFile, std::less<>> synced_;
    double decay_days_ = default_decay_days;
    std::uint64_t today_ = 0;

    bool frequencies_changed_ = false;
    bool user_words_changed_ = false;
    bool ngram_changed_ = false;
    bool input_choices_changed_ = false;
    bool english_changed_ = false;
    bool typos_changed_ = false;
    bool demotions_changed_ = false;
};

}  // namespace veltrana::learning::frequency_learner
