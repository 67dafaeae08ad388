#include "veltrana-learning/vocabulary_book/vocabulary_book.hpp"

#include "veltrana-learning/record_file.hpp"
#include "veltrana-learning/vocabulary_book/file.hpp"

#include "merge.hpp"

#include "veltrana-platform/fs_util.hpp"

#include "veltrana-base/log/log.hpp"

#include <algorithm>
#include <limits>

namespace veltrana::learning::vocabulary_book {

namespace fs = std::filesystem;
using base::log::field;

VocabularyBook VocabularyBook::load(const fs::path& path) {
    VocabularyBook book;
    auto text = platform::fs_util::read_bounded(path, record_file::vocabulary_max_bytes);
    if (!text) {
        VLOG_WARN("veltrana_learning::vocabulary_book", "词汇记录读不了，本次只在内存里记", field("path", path.string()),
                  field("error", text.error().to_string()));
        return book;
    }
    book.path_ = path;
    if (*text) book.entries_ = file::parse_book(**text);
    book.fingerprint_ = file::fingerprint_of(path);
    book.baseline_ = file::key_hashes(book.entries_);
    book.synced_ = book.entries_;
    return book;
}

std::optional<fs::path> VocabularyBook::timeline_path() const {
    if (!path_) return std::nullopt;
    fs::path out = *path_;
    out.replace_filename("vocab-log.tsv");
    return out;
}

const VocabEntry* VocabularyBook::get(Language language, std::string_view word) const {
    const auto it = entries_.find(VocabKey{std::string(encounter_log::language_code(language)), std::string(word)});
    return it == entries_.end() ? nullptr : &it->second;
}

std::uint32_t VocabularyBook::seen_rounds(Language language, std::string_view word) const {
    const VocabEntry* entry = get(language, word);
    if (!entry) return 0;
    if (entry->known != 0) return std::numeric_limits<std::uint32_t>::max();
    return entry->seen_rounds;
}

VocabularyBook& VocabularyBook::with_level_table(Language language, std::shared_ptr<const LevelClassifier> table) {
    std::erase_if(level_tables_, [&](const auto& held) { return held.first == language; });
    level_tables_.emplace_back(language, std::move(table));
    return *this;
}

bool VocabularyBook::set_known(Language language, std::string_view word, std::uint8_t known) {
    const auto it = entries_.find(VocabKey{std::string(encounter_log::language_code(language)), std::string(word)});
    if (it == entries_.end()) return false;
    if (it->second.known != known) {
        it->second.known = known;
        dirty_ = true;
    }
    return true;
}

void VocabularyBook::remove(Language language, std::string_view word) {
    if (entries_.erase(VocabKey{std::string(encounter_log::language_code(language)), std::string(word)}) > 0) {
        dirty_ = true;
    }
}

void VocabularyBook::clear_language(Language language) {
    const std::string_view code = encounter_log::language_code(language);
    const auto removed = std::erase_if(entries_, [&](const auto& item) { return item.first.language == code; });
    if (removed > 0) dirty_ = true;
    std::erase_if(timeline_queue_, [&](const TimelineRecord& r) { return r.language == language; });
    languages_to_clear_.push_back(language);
}

VocabularyStats VocabularyBook::stats(Language language, LocalDate today) const {
    VocabularyStats out;
    const date::sys_days today_days{today};
    const LocalDate window_start{today_days - date::days{6}};
    const LevelClassifier* table = nullptr;
    for (const auto& [held_language, held] : level_tables_) {
        if (held_language == language) {
            table = held.get();
            break;
        }
    }
    if (table) {
        const auto names = table->levels();
        const auto sizes = table->level_sizes();
        for (std::size_t i = 0; i < names.size(); ++i) {
            out.levels.push_back(LevelStats{names[i], i < sizes.size() ? sizes[i] : 0, 0, 0, 0});
        }
    }
    const std::string_view code = encounter_log::language_code(language);
    for (const auto& [key, e] : entries_) {
        if (key.language != code) continue;
        ++out.total;
        const std::uint64_t mastered = e.seen_rounds > 2 ? 1 : e.known;
        out.mastered += mastered;
        if (e.commits > 0) ++out.committed;
        if (e.uses > 0) ++out.used;
        if (!(e.first_seen < window_start) && !(today < e.first_seen)) ++out.recent;
        if (table) {
            const auto level = table->level_of(key.word);
            if (level && *level < out.levels.size()) {
                LevelStats& stats = out.levels[*level];
                ++stats.total;
                stats.mastered += mastered;
                if (e.commits > 0) ++stats.committed;
            }
        }
    }
    return out;
}

void VocabularyBook::merge_locked() {
    if (!path_) return;
    const auto now = file::fingerprint_of(*path_);
    if (!now && !fingerprint_) return;
    if (now && fingerprint_ && *now == *fingerprint_) return;

    auto text = platform::fs_util::read_bounded(*path_, record_file::vocabulary_max_bytes);
    if (!text) {
        VLOG_WARN("veltrana_learning::vocabulary_book", "词汇记录重读失败，先不合并",
                  field("error", text.error().to_string()));
        return;
    }
    const Entries on_disk = *text ? file::parse_book(**text) : Entries{};
    std::set<std::uint64_t> on_disk_keys = file::key_hashes(on_disk);

    // Held at the last sync and gone from the file: deleted by the other
    // program.
    std::erase_if(entries_, [&](const auto& item) {
        const std::uint64_t h = file::key_hash(item.first);
        return baseline_.contains(h) && !on_disk_keys.contains(h);
    });
    for (const auto& [key, entry] : on_disk) {
        const auto held = entries_.find(key);
        if (held != entries_.end()) {
            held->second.known = entry.known;
            // Another engine of the user counts too; what it added since the
            // last sync is added here. Counts only ever grow: a file with
            // fewer (written by a program that had read it earlier) takes
            // nothing away.
            const auto then = synced_.find(key);
            const VocabEntry none;
            const VocabEntry& before = then == synced_.end() ? none : then->second;
            const auto add = [](std::uint32_t& ours, std::uint32_t theirs, std::uint32_t base) {
                const std::int64_t added = learning::detail::count_delta(&theirs, &base);
                ours = learning::detail::moved_count(ours, std::max<std::int64_t>(added, 0));
            };
            add(held->second.seen_rounds, entry.seen_rounds, before.seen_rounds);
            add(held->second.commits, entry.commits, before.commits);
            add(held->second.uses, entry.uses, before.uses);
            held->second.first_seen = std::min(held->second.first_seen, entry.first_seen);
            held->second.last_seen = std::max(held->second.last_seen, entry.last_seen);
            if (held->second.chinese.empty()) held->second.chinese = entry.chinese;
            if (held->second.example.empty()) held->second.example = entry.example;
        } else if (!baseline_.contains(file::key_hash(key))) {
            // New in the file; a key of the baseline missing here was
            // removed by this program since the last sync.
            entries_.emplace(key, entry);
        }
    }
    fingerprint_ = now;
    baseline_ = std::move(on_disk_keys);
    synced_ = on_disk;
    dirty_ = true;
}

}  // namespace veltrana::learning::vocabulary_book
