#pragma once
// The vocabulary book: the foreign-language words the user met while typing
// Chinese (shown beside candidates, committed, used in a sentence), one entry
// per (language, word), kept in "user-vocab.tsv"; beside it the timeline
// "vocab-log.tsv" of phrases the cloud service translated.
//
// Two programs write the book: the engine process records into its copy and
// the settings application marks words known, deletes words and clears
// languages in its own. Before the engine saves it re-reads the file when it
// changed on disk and merges: deletions and known marks made elsewhere win,
// the engine's counts stay. Every read-merge-write and every timeline write
// runs under an exclusive lock on "user-vocab.lock" beside the book, so
// that a write of one program cannot slip between the read and the write of
// the other and be lost.
//
// Within a process the book is owned by one thread; nothing is locked there.

#include "veltrana-learning/record_file.hpp"
#include "veltrana-learning/encounter_log.hpp"
#include "veltrana-learning/usage_stats/usage_stats.hpp"

#include "veltrana-learning/frequency_learner/learning_file_error.hpp"

#include "veltrana-base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::learning::vocabulary_book {

using core::Language;
using encounter_log::TimelineRecord;
using usage_stats::LocalDate;

struct VocabKey {
    // The two-letter code ("en"); any text when read from the file.
    std::string language;
    std::string word;

    friend auto operator<=>(const VocabKey&, const VocabKey&) = default;
    friend bool operator==(const VocabKey&, const VocabKey&) = default;
};

struct VocabEntry {
    std::string chinese;
    std::string example;
    std::uint32_t seen_rounds = 0;
    std::uint32_t commits = 0;
    std::uint32_t uses = 0;
    LocalDate first_seen{date::year{1970}, date::month{1}, date::day{1}};
    LocalDate last_seen{date::year{1970}, date::month{1}, date::day{1}};
    std::uint8_t known = 0;

    friend bool operator==(const VocabEntry&, const VocabEntry&) = default;
};

using Entries = std::map<VocabKey, VocabEntry>;

// What the book needs of a vocabulary level table: its level names, how
// many words it lists per level and the level of a word.
class LevelClassifier {
public:
    virtual ~LevelClassifier() = default;
    virtual std::span<const std::string> levels() const = 0;
    // In the order of levels(); a level without a size counts 0.
    virtual std::span<const std::uint64_t> level_sizes() const = 0;
    virtual std::optional<std::size_t> level_of(std::string_view word) const = 0;
};

struct LevelStats {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t total = 0;
    std::uint64_t mastered = 0;
    std::uint64_t committed = 0;

    friend bool operator==(const LevelStats&, const LevelStats&) = default;
};

struct VocabularyStats {
    std::vector<LevelStats> levels;
    std::uint64_t total = 0;
    // Shown in more than 2 rounds, or marked known.
    std::uint64_t mastered = 0;
    std::uint64_t committed = 0;
    std::uint64_t used = 0;
    // First seen today or in the six days before.
    std::uint64_t recent = 0;

    friend bool operator==(const VocabularyStats&, const VocabularyStats&) = default;
};

// (last-write time, size) of the book's file, and which file it is. File
// times are only as fine as the kernel's coarse clock, so a replacement of
// the same size written within one tick would pass for the old file; every
// replacement is a new file, though, so its identity gives it away.
// The identity of "user-vocab.tsv" at the last load, merge or save.
using Fingerprint = record_file::Fingerprint;

class VocabularyBook {
public:
    // Memory only: never reads or writes a file.
    VocabularyBook() = default;

    // From the path of "user-vocab.tsv". A file that cannot be read gives
    // an empty memory-only book (logged), so that it is never overwritten
    // with less than it holds; a missing file an empty book with the path.
    static VocabularyBook load(const std::filesystem::path& path);

    const std::optional<std::filesystem::path>& path() const { return path_; }
    // "vocab-log.tsv" beside the book; none without a path.
    std::optional<std::filesystem::path> timeline_path() const;

    const Entries& entries() const { return entries_; }
    const VocabEntry* get(Language language, std::string_view word) const;
    bool dirty() const { return dirty_; }
    const std::vector<TimelineRecord>& timeline_queue() const { return timeline_queue_; }
    const std::vector<Language>& languages_to_clear() const { return languages_to_clear_; }
    const std::optional<Fingerprint>& fingerprint() const { return fingerprint_; }

    // ---- Recording (the engine) ----

    // 0 when unknown, the largest value when marked known.
    std::uint32_t seen_rounds(Language language, std::string_view word) const;
    // A word that no record file could hold and read back as itself (see
    // tsv_text::storable) is not recorded.
    void record_seen(Language language, std::string_view word);
    void record_commit(Language language, std::string_view word, bool used);
    // The texts are stored with control characters as spaces, trimmed.
    void record_example(Language language, std::string_view word, std::string_view chinese,
                        std::string_view sentence);
    // Stamps the current local time and appends the record to the timeline
    // at once; a record whose phrase or translation is empty is dropped.
    void append_timeline(std::string_view phrase, std::string_view translation,
                         std::optional<std::string_view> reading, Language language);

    // ---- The settings application ----

    VocabularyBook& with_level_table(Language language, std::shared_ptr<const LevelClassifier> table);
    // Whether the entry exists.
    bool set_known(Language language, std::string_view word, std::uint8_t known);
    void remove(Language language, std::string_view word);
    // Removes the language's entries and queued timeline records; its
    // timeline lines go at the next save.
    void clear_language(Language language);

    VocabularyStats stats(Language language, LocalDate today) const;
    VocabularyStats stats(Language language) const { return stats(language, usage_stats::local_today()); }

    // ---- Saving ----

    // Takes over what another program changed in the file since the last
    // load, merge or save.
    void reload_and_merge();
    // Clears the timeline languages, appends the queued timeline and writes
    // the book when it changed.
    base::Result<void, LearningFileError> save();
    base::Result<void, LearningFileError> flush_timeline();
    // reload_and_merge, then save; a failure is logged.
    void save_or_warn();

private:
    void merge_locked();
    base::Result<void, LearningFileError> save_locked();
    base::Result<void, LearningFileError> flush_timeline_locked();
    base::Result<void, LearningFileError> clear_timeline_language(Language language);
    // The entry of a storable word, inserted as new when missing; null for a
    // word that is refused. Marks the book changed.
    VocabEntry* touch(Language language, std::string_view word, LocalDate today);

    std::optional<Fingerprint> fingerprint_;
    std::vector<std::pair<Language, std::shared_ptr<const LevelClassifier>>> level_tables_;
    std::vector<TimelineRecord> timeline_queue_;
    std::vector<Language> languages_to_clear_;
    std::optional<std::filesystem::path> path_;
    std::set<std::uint64_t> baseline_;
    // The entries as the file held them at the last load, merge or save:
    // what another engine counted since is the file's counts minus these.
    Entries synced_;
    Entries entries_;
    bool dirty_ = false;
};

}  // namespace veltrana::learning::vocabulary_book
