/*
 * Loads the user's learning data from a folder of TSV files into a FrequencyLearner and writes
 * changed tables back. Loading reads the files one after another under one lock, and a single
 * failed read gives up the whole load for a learner without a path. Counts and last-used days lie
 * in separate files, so a days loader only dates entries that the count loader has already made.
 * Saving refreshes the day, takes the lock, then syncs and writes the groups whose changed flag is
 * set. A flag is cleared only once its whole group is written, so a failed save is tried again
 * later.
 */
#include "veltrana-learning/frequency_learner/files.hpp"

#include "veltrana-learning/tsv_text.hpp"

#include "veltrana-platform/fs_util.hpp"

#include "veltrana-base/log/log.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <tuple>
#include <vector>

namespace veltrana::learning::frequency_learner {

namespace fs = std::filesystem;
namespace log = base::log;
using tsv_text::parse_number;

namespace {

// Only the folder of user_tsv counts: data/user.tsv with the name user-words.tsv gives
// data/user-words.tsv.
fs::path sibling(const fs::path& user_tsv, std::string_view name) { return user_tsv.parent_path() / name; }

// The word before the first TAB and the number after it; none for a line
// without TAB or with a number that does not read.
template <class T>
std::optional<std::pair<std::string_view, T>> word_and_number(std::string_view line) {
    // The word handed back is a view into the line, so a caller that keeps it has to copy it into
    // a string, as the loaders do.
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    auto n = parse_number<T>(line.substr(tab + 1));
    if (!n) return std::nullopt;
    return std::make_pair(line.substr(0, tab), *n);
}

// Fields 1 and 2 and the number of field 3, which ends at a further TAB.
template <class T>
std::optional<std::tuple<std::string_view, std::string_view, T>> parse_three_fields(std::string_view line) {
    const std::size_t a = line.find('\t');
    if (a == std::string_view::npos) return std::nullopt;
    const std::size_t b = line.find('\t', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    // The third TAB is optional. With the fields ab, cd, 7 and x, a is 2, b is 5 and c is 7, so
    // the number is the single character at 6. Without c everything after b has to read as the
    // number.
    const std::size_t c = line.find('\t', b + 1);
    auto n = parse_number<T>(line.substr(b + 1, c == std::string_view::npos ? std::string_view::npos : c - b - 1));
    if (!n) return std::nullopt;
    return std::make_tuple(line.substr(0, a), line.substr(a + 1, b - a - 1), *n);
}

// Finds the inner map of an outer key, making an empty one when there is none. The string is built
// only for a new key. Callers put an entry in right away, since the maps are otherwise kept free
// of empty inner maps.
template <class Map, class Key>
auto& inner_of(Map& map, Key key) {
    auto it = map.find(key);
    if (it == map.end()) it = map.try_emplace(std::string(key)).first;
    return it->second;
}

// Calls add(first, second, count) for every row of a three-field file
// whose count is not 0; gives the number of rows that do not read.
template <class Add>
std::uint64_t load_counted_pairs(std::string_view text, Add&& add) {
    std::uint64_t bad = 0;
    tsv_text::for_each_record(text, [&](std::size_t, std::string_view line) {
        auto row = parse_three_fields<std::uint32_t>(line);
        if (!row) {
            // A bad row is counted and passed over; the rows after it still load.
            ++bad;
            return;
        }
        auto [first, second, count] = *row;
        // A count of 0 reads well, so it is dropped without being counted as bad. Keeping zeros
        // out of the maps matters to the undo methods, which lower a stored unsigned count by one
        // before they compare it with 0.
        if (count != 0) add(first, second, count);
    });
    return bad;
}

}  // namespace

// The save methods repeat these file names as literals for sync_group and replace_file, so a
// renamed file has to change in both places.
fs::path user_days_path(const fs::path& p) { return sibling(p, "user-days.tsv"); }
fs::path user_code_words_path(const fs::path& p) { return sibling(p, "user-code-words.tsv"); }
fs::path user_words_path(const fs::path& p) { return sibling(p, "user-words.tsv"); }
fs::path user_ngram_path(const fs::path& p) { return sibling(p, "user-ngram.tsv"); }
fs::path user_choices_path(const fs::path& p) { return sibling(p, "user-choices.tsv"); }
fs::path user_english_path(const fs::path& p) { return sibling(p, "user-english.tsv"); }
fs::path user_english_days_path(const fs::path& p) { return sibling(p, "user-english-days.tsv"); }
fs::path user_typos_path(const fs::path& p) { return sibling(p, "user-typos.tsv"); }
fs::path user_typos_days_path(const fs::path& p) { return sibling(p, "user-typos-days.tsv"); }
fs::path user_demoted_path(const fs::path& p) { return sibling(p, "user-demoted.tsv"); }

void warn_skipped_lines(const fs::path& path, std::uint64_t skipped) {
    if (skipped == 0) return;
    VLOG_WARN("veltrana_learning::frequency_learner", "学习数据里有格式不对的行，已跳过",
              log::field("path", path.string()), log::field("skipped", skipped));
}

// ---- readers ----

std::uint64_t FrequencyLearner::load_frequencies(std::string_view text, std::uint64_t default_day) {
    std::uint64_t bad = 0;
    // The number of line breaks is a cheap guess at the number of words, made once so that the map
    // need not grow step by step during a long load.
    frequencies_.reserve(frequencies_.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    tsv_text::for_each_record(text, [&](std::size_t, std::string_view line) {
        auto row = word_and_number<std::uint32_t>(line);
        if (!row) {
            ++bad;
            return;
        }
        if (row->second == 0) return;
        // A later row for the same word replaces the earlier one; the counts are not added up. The
        // day is only provisional and stands for words that load_days finds no row for.
        frequencies_.insert_or_assign(std::string(row->first), WordUse{row->second, default_day});
    });
    // The rows went straight into the map, past counted_ and choice_count_bound_, which
    // record_choice keeps up word by word. Both are derived afresh here, once for the whole file.
    rebuild_counted();
    return bad;
}

// Has to run after load_frequencies, because it only dates words that are already in the map.
std::uint64_t FrequencyLearner::load_days(std::string_view text) {
    std::uint64_t bad = 0;
    tsv_text::for_each_record(text, [&](std::size_t, std::string_view line) {
        auto row = word_and_number<std::uint64_t>(line);
        if (!row) {
            ++bad;
            return;
        }
        // A day for a word without a count is ignored and not reported as bad: the row is well
        // formed, there is just nothing to date.
        if (auto it = frequencies_.find(row->first); it != frequencies_.end()) it->second.last_day = row->second;
    });
    return bad;
}

std::uint64_t FrequencyLearner::load_code_words(std::string_view text) { return code_words_.load_tsv(text); }

std::uint64_t FrequencyLearner::load_user_words(std::string_view text) { return user_words_.load_tsv(text); }

std::uint64_t FrequencyLearner::load_ngram(std::string_view text) {
    auto parsed = core::sentence::UserNgram::parse(text);
    // The parsed model takes the place of the present one, unlike the loaders that put their rows
    // into a map and leave its other entries standing.
    ngram_ = std::move(parsed.model);
    return parsed.bad_lines.size();
}

std::uint64_t FrequencyLearner::load_choices(std::string_view text) {
    return load_counted_pairs(text, [&](std::string_view input, std::string_view word, std::uint32_t count) {
        // A repeated pair overwrites its count and adds nothing to input_choice_pairs_. That
        // number has to equal the pairs in all inner maps, since it decides when
        // record_input_choice halves the counts.
        auto [it, created] = inner_of(input_choices_, input).insert_or_assign(std::string(word), count);
        if (created) ++input_choice_pairs_;
    });
}

// The default day goes in with the counts here; load_english_days brings the days from the second
// file afterwards.
std::uint64_t FrequencyLearner::load_english(std::string_view text, std::uint64_t default_day) {
    return english_.load_tsv(text, default_day);
}

std::uint64_t FrequencyLearner::load_english_days(std::string_view text) { return english_.load_days_tsv(text); }

std::uint64_t FrequencyLearner::load_typos(std::string_view text, std::uint64_t default_day) {
    return load_counted_pairs(text, [&](std::string_view typed, std::string_view intended, std::uint32_t count) {
        // Each typo starts with the default day, which load_typo_days replaces where it has a row
        // for the same pair.
        inner_of(typos_, typed).insert_or_assign(std::string(intended), WordUse{count, default_day});
    });
}

std::uint64_t FrequencyLearner::load_typo_days(std::string_view text) {
    std::uint64_t bad = 0;
    tsv_text::for_each_record(text, [&](std::size_t, std::string_view line) {
        auto row = parse_three_fields<std::uint64_t>(line);
        if (!row) {
            ++bad;
            return;
        }
        auto [typed, intended, day] = *row;
        auto outer = typos_.find(typed);
        // Looked up with find and not with inner_of, so that a day for an unknown typo leaves no
        // empty inner map behind.
        if (outer == typos_.end()) return;
        if (auto it = outer->second.find(intended); it != outer->second.end()) it->second.last_day = day;
    });
    return bad;
}

std::uint64_t FrequencyLearner::load_demoted(std::string_view text) {
    return load_counted_pairs(text, [&](std::string_view input, std::string_view word, std::uint32_t times) {
        // The cap that demote keeps is applied to the file's number as well, so a larger one in
        // the file cannot get past it.
        inner_of(demotions_, input).insert_or_assign(std::string(word), std::min(times, demotion_cap));
    });
}

// ---- save ----

namespace {

// The first test keeps the unsigned subtraction from wrapping when last_day lies in the future;
// such an entry is kept. An age of exactly keep_days is kept too, and one day more is too old.
bool too_old(std::uint64_t last_day, std::uint64_t today) { return last_day < today && today - last_day > keep_days; }

// Whether the file was written; warns when it was not.
bool written(const tables::WriteResult& done, std::string_view message, const fs::path& path) {
    if (done) return true;
    VLOG_WARN("veltrana_learning::frequency_learner::learner_impl", message, log::field("path", path.string()),
              log::field("error", done.error().to_string()));
    return false;
}

// The word is a view of a string held by the learner's maps, so these must not lose entries
// between filling the list and the end of the write.
struct DecayedCount {
    std::string_view word;
    std::uint32_t count;
    std::uint32_t decayed;
};

// The rows, most used first by their decayed count, then by word.
std::vector<tables::CountRow> by_decayed_count(std::vector<DecayedCount> ranked) {
    // Equal decayed counts fall back to the word, which makes the order the same from one save to
    // the next whatever order the map yields.
    std::sort(ranked.begin(), ranked.end(), [](const DecayedCount& a, const DecayedCount& b) {
        return a.decayed != b.decayed ? a.decayed > b.decayed : a.word < b.word;
    });
    std::vector<tables::CountRow> rows;
    rows.reserve(ranked.size());
    // The file gets the plain count, the decayed one only sets the order. Writing the decayed
    // count would weaken it again after each load. A word with count 10 decayed to 4 comes after
    // one with 5 and 5, yet is written as 10.
    for (const DecayedCount& r : ranked) rows.push_back({r.word, r.count});
    return rows;
}

void saved(std::string_view message, const fs::path& path, std::string_view what, std::uint64_t n) {
    VLOG_INFO("veltrana_learning::frequency_learner::learner_impl", message, log::field("path", path.string()),
              log::field(what, n));
}

}  // namespace

void FrequencyLearner::save_learning_files() {
    // A learner without a path lives in memory only and has nowhere to save to.
    if (!path_) return;
    // The pruning and the ranking below both measure age from today_, which may be days old in a
    // long-running process.
    refresh_today();
    if (!is_dirty()) return;
    const fs::path user_tsv = *path_;
    auto lock = record_file::lock_records(user_tsv.parent_path(), "学习数据文件锁拿不到，这次先不存");
    // No flag has been touched yet, so everything stays due for the next save.
    if (lock.busy) return;
    using G = std::initializer_list<std::string_view>;
    // The names are used only during the call, while the list behind the span still exists. A
    // false result skips the save of that group and leaves its flag set, and the other groups
    // still get their turn.
    const auto sync = [&](G names, std::string_view failed) {
        return sync_group(std::span(names.begin(), names.size()), user_tsv, failed);
    };
    // Syncing comes before the save method, which gathers its rows from the maps as they stand
    // afterwards. The counts and the days are synced as one group because they are written
    // together.
    if (frequencies_changed_ && sync({"user.tsv", "user-days.tsv"}, "failed to save user frequencies")) {
        save_frequencies(user_tsv);
    }
    if (code_words_.changed() && sync({"user-code-words.tsv"}, "failed to save user code words")) {
        save_code_words(user_tsv);
    }
    if (user_words_changed_ && sync({"user-words.tsv"}, "failed to save user words")) save_user_words(user_tsv);
    if (english_changed_ && sync({"user-english.tsv", "user-english-days.tsv"}, "failed to save user English words")) {
        save_english(user_tsv);
    }
    if (ngram_changed_ && sync({"user-ngram.tsv"}, "failed to save user n-gram")) save_ngram(user_tsv);
    if (input_choices_changed_ && sync({"user-choices.tsv"}, "failed to save input choices")) save_choices(user_tsv);
    if (demotions_changed_ && sync({"user-demoted.tsv"}, "failed to save demoted words")) save_demotions(user_tsv);
    if (typos_changed_ && sync({"user-typos.tsv", "user-typos-days.tsv"}, "failed to save user typos")) {
        save_typos(user_tsv);
    }
}

void FrequencyLearner::save_frequencies(const fs::path& user_tsv) {
    // Words unused for more than keep_days leave the memory as well as the file, and they do so
    // before the rows are gathered.
    std::erase_if(frequencies_, [&](const auto& e) { return too_old(e.second.last_day, today_); });
    std::vector<DecayedCount> ranked;
    ranked.reserve(frequencies_.size());
    for (const auto& [word, use] : frequencies_) ranked.push_back({word, use.count, decayed(use)});
    std::vector<tables::CountRow> rows = by_decayed_count(std::move(ranked));
    constexpr std::string_view failed = "failed to save user frequencies";
    if (!written(replace_file("user.tsv", [&](const fs::path& p) { return tables::write_user_frequencies(p, rows); }),
                 failed, user_tsv))
        return;
    // The row list is used again, now with the day in the place of the count. Its order does not
    // matter, since load_days looks each word up.
    rows.clear();
    for (const auto& [word, use] : frequencies_) rows.push_back({word, use.last_day});
    if (!written(replace_file("user-days.tsv", [&](const fs::path& p) { return tables::write_user_days(p, rows); }),
                 failed, user_tsv))
        return;
    // Reached only when both files are written. Had the days file failed, the flag would still be
    // set and the next save would write the pair again.
    frequencies_changed_ = false;
    saved("user frequencies saved", user_tsv, "entries", frequencies_.size());
}

// Code words carry no day, so none are dropped for age. The path is not needed, as replace_file
// goes by the name.
void FrequencyLearner::save_code_words(const fs::path&) {
    std::vector<tables::CodeWordRow> rows;
    rows.reserve(code_words_.row_count());
    for (const auto& [scheme, words] : code_words_.rows()) {
        for (const auto& [word, code] : words) rows.push_back({scheme, word, code});
    }
    if (auto done =
            replace_file("user-code-words.tsv", [&](const fs::path& p) { return tables::write_code_words(p, rows); });
        !done) {
        VLOG_WARN("veltrana_learning::frequency_learner::learner_impl", "failed to save user code words",
                  log::field("error", done.error().to_string()));
        return;
    }
    // The code word table keeps its own changed flag, which is why there is no member of the
    // learner to reset here.
    code_words_.clear_changed();
}

void FrequencyLearner::save_user_words(const fs::path& user_tsv) {
    const fs::path path = user_words_path(user_tsv);
    std::vector<tables::UserWordRow> rows;
    rows.reserve(user_words_.size());
    for (const auto& [word, pinyin] : user_words_.words()) rows.push_back({word, pinyin});
    if (!written(replace_file("user-words.tsv", [&](const fs::path& p) { return tables::write_user_words(p, rows); }),
                 "failed to save user words", path))
        return;
    // User words have neither count nor day: the table is written whole, and only its flag has to
    // be cleared.
    user_words_changed_ = false;
    saved("user words saved", path, "entries", user_words_.size());
}

void FrequencyLearner::save_english(const fs::path& user_tsv) {
    const fs::path path = user_english_path(user_tsv);
    // Erases directly in the table's entries, past its remove method; the list built from them is
    // brought up to date further down.
    std::erase_if(english_.entries(), [&](const auto& e) { return too_old(e.second.last_day, today_); });
    std::vector<DecayedCount> ranked;
    ranked.reserve(english_.size());
    for (const auto& [key, e] : english_.entries()) ranked.push_back({e.word, e.count, decayed(WordUse{e.count, e.last_day})});
    std::vector<tables::CountRow> rows = by_decayed_count(std::move(ranked));
    constexpr std::string_view failed = "failed to save user English words";
    if (!written(replace_file("user-english.tsv", [&](const fs::path& p) { return tables::write_english(p, rows); }),
                 failed, path))
        return;
    rows.clear();
    // The days are filed under the entry's key, while the counts file above holds e.word.
    for (const auto& [key, e] : english_.entries()) rows.push_back({key, e.last_day});
    if (!written(replace_file("user-english-days.tsv",
                              [&](const fs::path& p) { return tables::write_english_days(p, rows); }),
                 failed, path))
        return;
    // Words dropped for age would otherwise stay in the list that english_list hands out.
    rebuild_english_list();
    english_changed_ = false;
    saved("user English words saved", path, "entries", english_.size());
}

void FrequencyLearner::save_ngram(const fs::path& user_tsv) {
    const fs::path path = user_ngram_path(user_tsv);
    if (!written(
            replace_file("user-ngram.tsv", [&](const fs::path& p) { return tables::write_ngram(p, ngram_.to_tsv()); }),
            "failed to save user n-gram", path))
        return;
    // A failed write returns before this, so the model stays marked as changed.
    ngram_changed_ = false;
    saved("user n-gram saved", path, "transitions", ngram_.entry_count());
}

void FrequencyLearner::save_choices(const fs::path& user_tsv) {
    const fs::path path = user_choices_path(user_tsv);
    std::vector<tables::PairRow> rows;
    // The running pair count gives the exact size without walking the inner maps first.
    rows.reserve(input_choice_pairs_);
    for (const auto& [input, inner] : input_choices_) {
        for (const auto& [word, count] : inner) rows.push_back({input, word, count});
    }
    // Groups the rows by input, puts the most chosen word first in each group and settles equal
    // counts by the word. Under one input, counts 2, 5 and 5 come out as 5, 5, 2.
    std::sort(rows.begin(), rows.end(), [](const tables::PairRow& a, const tables::PairRow& b) {
        if (a.first != b.first) return a.first < b.first;
        if (a.value != b.value) return a.value > b.value;
        return a.second < b.second;
    });
    if (!written(
            replace_file("user-choices.tsv", [&](const fs::path& p) { return tables::write_input_choices(p, rows); }),
            "failed to save input choices", path))
        return;
    input_choices_changed_ = false;
    saved("input choices saved", path, "entries", rows.size());
}

void FrequencyLearner::save_demotions(const fs::path& user_tsv) {
    const fs::path path = user_demoted_path(user_tsv);
    std::vector<tables::PairRow> rows;
    for (const auto& [input, inner] : demotions_) {
        for (const auto& [word, times] : inner) rows.push_back({input, word, times});
    }
    // Ordered by input and then word alone; the number of demotions plays no part. The fixed order
    // keeps the file the same when nothing has changed.
    std::sort(rows.begin(), rows.end(), [](const tables::PairRow& a, const tables::PairRow& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    if (!written(replace_file("user-demoted.tsv", [&](const fs::path& p) { return tables::write_demoted(p, rows); }),
                 "failed to save demoted words", path))
        return;
    demotions_changed_ = false;
    saved("demoted words saved", path, "entries", rows.size());
}

void FrequencyLearner::save_typos(const fs::path& user_tsv) {
    const fs::path path = user_typos_path(user_tsv);
    // Prunes by age in both levels. An inner map that loses its last entry goes with its outer
    // key, and erase gives the next iterator, so the loop must not step on again.
    for (auto outer = typos_.begin(); outer != typos_.end();) {
        std::erase_if(outer->second, [&](const auto& e) { return too_old(e.second.last_day, today_); });
        outer = outer->second.empty() ? typos_.erase(outer) : std::next(outer);
    }
    // Pairs each row with its decayed count for sorting only; the row itself keeps the stored
    // count for the file.
    struct Ranked {
        tables::PairRow row;
        std::uint32_t decayed;
    };
    std::vector<Ranked> ranked;
    for (const auto& [typed, inner] : typos_) {
        for (const auto& [intended, use] : inner) ranked.push_back({{typed, intended, use.count}, decayed(use)});
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.decayed != b.decayed) return a.decayed > b.decayed;
        if (a.row.first != b.row.first) return a.row.first < b.row.first;
        return a.row.second < b.row.second;
    });
    std::vector<tables::PairRow> rows;
    rows.reserve(ranked.size());
    for (const Ranked& r : ranked) rows.push_back(r.row);
    constexpr std::string_view failed = "failed to save user typos";
    if (!written(replace_file("user-typos.tsv", [&](const fs::path& p) { return tables::write_typos(p, rows); }),
                 failed, path))
        return;
    const std::size_t entries = rows.size();
    // The same list now takes the days, in map order, because load_typo_days finds its entries by
    // the two words.
    rows.clear();
    for (const auto& [typed, inner] : typos_) {
        for (const auto& [intended, use] : inner) rows.push_back({typed, intended, use.last_day});
    }
    if (!written(
            replace_file("user-typos-days.tsv", [&](const fs::path& p) { return tables::write_typo_days(p, rows); }),
            failed, path))
        return;
    // Clearing the flag waits for both typo files, as with the word counts.
    typos_changed_ = false;
    saved("user typos saved", path, "entries", entries);
}

// ---- the load sequence ----

FrequencyLearner load_learning_files(const fs::path& folder) {
    const fs::path user_tsv = folder / "user.tsv";
    FrequencyLearner learner(user_tsv);
    // Another engine of the user may be saving right now; reading without
    // the lock is still better than not reading at all.
    const auto lock = record_file::lock_records(folder, "学习数据文件锁拿不到，不加锁读");
    // The list has to name each main file before its days file, or the days would find no entries
    // to date.
    for (std::string_view name : learning_file_names) {
        const fs::path path = folder / name;
        auto file = read_synced(path);
        if (!file) {
            VLOG_ERROR("veltrana_learning::frequency_learner", "学习数据读取失败，本次只在内存里学习",
                       log::field("path", user_tsv.string()), log::field("error", file.error().to_string()));
            // Drops whatever was already loaded. The new learner has no path, so it cannot save
            // and thereby replace files that could not be read with nearly empty ones.
            return FrequencyLearner();
        }
        // The number of skipped lines is noted in the file record before that record is moved into
        // note_synced; it cannot be read from there afterwards.
        file->unreadable = learner.load_file(name, *file, path);
        warn_skipped_lines(path, file->unreadable);
        learner.note_synced(name, std::move(*file));
    }
    // The English list weighs its words by their age, known only once the
    // days file is read, so it is built here rather than after its main file.
    learner.rebuild_english_list();
    // What has just been read is already on disk. Without this, any flag set while loading would
    // cause a save with nothing new in it.
    learner.mark_clean();
    return learner;
}

}  // namespace veltrana::learning::frequency_learner

namespace veltrana::learning {

// Gives the day a file was last changed, counted from 1970. The error_code form reports a missing
// file through ec instead of throwing.
std::uint64_t file_day(const std::filesystem::path& path) {
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(path, ec);
    if (!ec) {
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(modified).time_since_epoch())
                .count();
        // Whole days are cut off, not rounded: 86399 seconds is day 0 and 86400 is day 1. A time
        // before 1970 is refused, because the unsigned cast would turn it into a huge day.
        if (seconds >= 0) return static_cast<std::uint64_t>(seconds) / 86400;
    }
    // With no usable file time the data counts as used today, so it starts out without any loss
    // for age.
    return frequency_learner::current_day();
}

}  // namespace veltrana::learning
