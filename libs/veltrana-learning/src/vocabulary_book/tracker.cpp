// What the engine records into the vocabulary book, and how the book and
// its timeline reach their files.

#include "veltrana-learning/vocabulary_book/file.hpp"
#include "veltrana-learning/vocabulary_book/vocabulary_book.hpp"

#include "veltrana-learning/tsv_text.hpp"

#include "veltrana-platform/fs_util.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <limits>
#include <system_error>

namespace veltrana::learning::vocabulary_book {

namespace fs = std::filesystem;
using base::err;
using base::log::field;
using platform::IoError;

namespace {

// Stops at the maximum, since wrapping round to 0 would make a familiar word look new.
void bump(std::uint32_t& count) {
    if (count < std::numeric_limits<std::uint32_t>::max()) ++count;
}

// Bad UTF-8 is repaired first so that the later steps work on valid text, and trimming comes last
// so that blanks left at the ends by the control step go too.
std::string cleaned(std::string_view text) {
    const std::string blanked = encounter_log::blank_controls(base::text::from_utf8_lossy(text));
    return std::string(base::text::trim(blanked));
}

// The lock of the book's folder, or none (logged) when it cannot be taken:
// the write then goes ahead unguarded rather than not at all.
std::optional<file::FileLock> take_lock(const fs::path& book_path) {
    auto lock = file::FileLock::acquire(file::lock_path(book_path));
    if (!lock) {
        VLOG_WARN("veltrana_learning::vocabulary_book::tracker", "词汇记录文件锁拿不到，不加锁写入",
                  field("error", lock.error().to_string()));
        return std::nullopt;
    }
    return std::move(*lock);
}

}  // namespace

// Finds or creates the word's entry and dates it today; the record methods build on it. Returns
// null when the word cannot be stored as a TSV field, so callers must check. first_seen is set on
// creation alone.
VocabEntry* VocabularyBook::touch(Language language, std::string_view word, LocalDate today) {
    if (!tsv_text::storable(word)) {
        VLOG_DEBUG("veltrana_learning::vocabulary_book::tracker", "词汇记录不收这个词",
                   base::log::debug_field("word", word));
        return nullptr;
    }
    // Set after the refusal above, so a word that is turned away does not cause a write of the
    // book.
    dirty_ = true;
    VocabKey key{std::string(encounter_log::language_code(language)), std::string(word)};
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        VocabEntry fresh;
        fresh.first_seen = today;
        fresh.last_seen = today;
        it = entries_.emplace(std::move(key), std::move(fresh)).first;
    }
    it->second.last_seen = today;
    return &it->second;
}

void VocabularyBook::record_seen(Language language, std::string_view word) {
    if (VocabEntry* e = touch(language, word, usage_stats::local_today())) bump(e->seen_rounds);
}

void VocabularyBook::record_commit(Language language, std::string_view word, bool used) {
    VocabEntry* e = touch(language, word, usage_stats::local_today());
    if (!e) return;
    bump(e->commits);
    // uses rises only along with commits: three commits of which one was used give 3 and 1.
    if (used) bump(e->uses);
}

void VocabularyBook::record_example(Language language, std::string_view word, std::string_view chinese,
                                    std::string_view sentence) {
    VocabEntry* e = touch(language, word, usage_stats::local_today());
    if (!e) return;
    // Both texts are replaced together, so the Chinese text and the sentence come from the same
    // occasion.
    e->chinese = cleaned(chinese);
    e->example = cleaned(sentence);
}

// Queues the record and tries to write it at once. If that fails the record stays queued, and the
// next append or save tries again, which is why the result can be ignored here.
void VocabularyBook::append_timeline(std::string_view phrase, std::string_view translation,
                                     std::optional<std::string_view> reading, Language language) {
    TimelineRecord record;
    record.time = encounter_log::local_now();
    record.language = language;
    record.phrase = phrase;
    record.translation = translation;
    if (reading) record.reading = *reading;
    auto storable = encounter_log::storable_record(std::move(record));
    if (!storable) {
        VLOG_DEBUG("veltrana_learning::vocabulary_book::tracker", "生词本时间线不收空的译文");
        return;
    }
    timeline_queue_.push_back(std::move(*storable));
    (void)flush_timeline();
}

base::Result<void, LearningFileError> VocabularyBook::flush_timeline() {
    if (!path_ || timeline_queue_.empty()) return {};
    // Held until the function returns, so it covers the append below.
    const auto lock = take_lock(*path_);
    return flush_timeline_locked();
}

// The part of flush_timeline() for callers that already hold the lock, such as save_locked(). The
// check is repeated because they come here directly.
base::Result<void, LearningFileError> VocabularyBook::flush_timeline_locked() {
    if (!path_ || timeline_queue_.empty()) return {};
    std::string lines;
    // All waiting records go out as one block, oldest first.
    for (const TimelineRecord& r : timeline_queue_) lines += encounter_log::format_line(r);
    auto appended = encounter_log::append_lines(*timeline_path(), lines);
    if (!appended) {
        VLOG_WARN("veltrana_learning::vocabulary_book::tracker", "生词本时间线追加失败，落盘时再试",
                  field("error", appended.error().to_string()));
        return appended;
    }
    // Cleared only after a successful append; the early return above keeps the records for another
    // try.
    timeline_queue_.clear();
    return {};
}

// Rewrites the timeline without the given language's lines. Needs path_ to be set, because the
// timeline path is dereferenced unchecked; save_locked() makes sure of that first.
base::Result<void, LearningFileError> VocabularyBook::clear_timeline_language(Language language) {
    const fs::path timeline = *timeline_path();
    std::error_code ec;
    const auto status = fs::status(timeline, ec);
    // With no timeline there is nothing to clear, which counts as success.
    if (ec || !fs::exists(status)) return {};
    // A timeline that exists but cannot be read must not be taken for an
    // empty one: rewriting it would lose every other language's lines.
    auto records = encounter_log::read_timeline_checked(timeline);
    if (!records) {
        VLOG_WARN("veltrana_learning::encounter_log", "生词本时间线读不了", field("error", records.error().to_string()));
        return err(LearningFileError(records.error()));
    }
    std::string text;
    for (const TimelineRecord& r : *records) {
        if (r.language != language) text += encounter_log::format_line(r);
    }
    // Replaces the file as a whole with the lines kept, so a failed write is reported and does not
    // pass for a finished clearing.
    auto written = platform::fs_util::write_atomically(timeline, text);
    if (!written) return err(LearningFileError(written.error()));
    return {};
}

void VocabularyBook::reload_and_merge() {
    if (!path_) return;
    const auto lock = take_lock(*path_);
    merge_locked();
}

// Writes what memory holds without first merging in the file; save_or_warn() is the variant that
// merges.
base::Result<void, LearningFileError> VocabularyBook::save() {
    if (!path_) return {};
    const auto lock = take_lock(*path_);
    return save_locked();
}

// Expects the caller to hold the lock. The timeline is dealt with first and the book after it, and
// the first failure ends the save with its error.
base::Result<void, LearningFileError> VocabularyBook::save_locked() {
    if (!path_) return {};
    const std::vector<Language> clearing = std::exchange(languages_to_clear_, {});
    for (Language language : clearing) {
        auto cleared = clear_timeline_language(language);
        if (!cleared) return cleared;
    }
    // Runs after the clearing, so records still waiting in the queue are not removed by it. In the
    // reverse order a queued line of a cleared language would be written and at once wiped.
    if (auto flushed = flush_timeline_locked(); !flushed) return flushed;
    // dirty_ speaks for the book alone, so it is tested only after the timeline work, which may be
    // pending while the book is unchanged.
    if (!dirty_) return {};
    auto written = platform::fs_util::write_atomically(*path_, file::format_book(entries_));
    if (!written) return err(LearningFileError(written.error()));
    // Reached only when the write succeeded; after a failure dirty_ stays set and the next save
    // writes the book again.
    dirty_ = false;
    // The fingerprint, key hashes and copy of the entries all describe the file just written. They
    // are renewed together, so that they refer to the same state of the book.
    fingerprint_ = file::fingerprint_of(*path_);
    baseline_ = file::key_hashes(entries_);
    synced_ = entries_;
    return {};
}

void VocabularyBook::save_or_warn() {
    if (!path_) return;
    // One lock spans both merge and save. If it were released in between, another process using
    // the same lock could write the book after our merge, and our save would then overwrite its
    // entries.
    const auto lock = take_lock(*path_);
    merge_locked();
    if (auto saved = save_locked(); !saved) {
        VLOG_WARN("veltrana_learning::vocabulary_book::tracker", "词汇记录保存失败",
                  field("error", saved.error().to_string()));
    }
}

}  // namespace veltrana::learning::vocabulary_book
