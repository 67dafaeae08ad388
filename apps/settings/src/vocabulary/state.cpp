/*
 * Builds the vocabulary page's state from the book, the timeline file, the typing statistics and
 * the gloss table, and answers the page's questions from it. load locates and opens the sources;
 * create sets up what follows from the book alone, and load then adds the active days, the
 * glossary and the timeline. Edits share one order: reload_and_merge, the change, then
 * save_message. sorted_entries returns pointers to the book's entries, so its result must not be
 * used once those entries are gone.
 */
#include "vocabulary/state.hpp"

#include <algorithm>
#include <array>

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-learning/encounter_log.hpp"
#include "veltrana-learning/usage_stats/usage_stats.hpp"
#include "veltrana-platform/config/model.hpp"
#include "veltrana-platform/resources.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "view/texts.hpp"
#include "vocabulary/timeline.hpp"

#define LOG_TARGET "veltrana_settings::vocabulary"

namespace veltrana::settings::vocabulary {

namespace fs = std::filesystem;
namespace log = base::log;
namespace encounter_log = learning::encounter_log;

namespace {

// The position is the number language_at decodes: 0 is Chinese, 2 Japanese, 5 German, and 6 gives
// none. Reordering the list changes what an index means.
constexpr std::array<Language, 6> all_languages{Language::Chinese,  Language::English,    Language::Japanese,
                                                Language::Spanish,  Language::Vietnamese, Language::German};

std::string lower(std::string_view text) { return base::text::to_lower(text); }

// "Words compare bytewise": std::string's operator< on char may be signed.
bool bytes_less(std::string_view a, std::string_view b) {
    // The casts matter where char is signed: the UTF-8 byte 0xC3 would then be -61 and sort before
    // 'a' (97), while as unsigned it is 195 and sorts after it.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// An empty result means the save succeeded. A failure undoes nothing in `book`; it only becomes a
// text for the user.
std::optional<std::string> save_message(VocabularyBook& book) {
    auto saved = book.save();
    if (saved) return std::nullopt;
    return view::text_with("vocabulary.cant_save", {{"error", saved.error().to_string()}});
}

std::set<std::chrono::sys_days> input_days(const std::optional<fs::path>& records) {
    const auto stats = learning::usage_stats::UsageStats::load(records.value_or(fs::path{}));
    std::set<std::chrono::sys_days> out;
    // Only the dates are kept: a day is active once daily_totals lists it, whatever its counts.
    // They are stored as sys_days so that the streak can step back one day at a time.
    for (const auto& [date, counts] : learning::usage_stats::daily_totals(stats.legacy_daily(), stats.hourly())) {
        out.insert(std::chrono::sys_days{day_of(date)});
    }
    return out;
}

}  // namespace

// Goes through sys_days because year_month_day has no arithmetic in days: 2025-03-01 gives
// 2025-02-28, and 2024-03-01 gives 2024-02-29.
Day day_before(Day day) { return Day{std::chrono::sys_days{day} - std::chrono::days{1}}; }

// The statistics use the date library's types and the page those of std::chrono, so the fields are
// carried over one by one; book_date is the way back.
Day day_of(learning::usage_stats::LocalDate date) {
    return Day{std::chrono::year{static_cast<int>(date.year())}, std::chrono::month{static_cast<unsigned>(date.month())},
               std::chrono::day{static_cast<unsigned>(date.day())}};
}

learning::usage_stats::LocalDate book_date(Day day) {
    return learning::usage_stats::LocalDate{date::year{static_cast<int>(day.year())},
                                            date::month{static_cast<unsigned>(day.month())},
                                            date::day{static_cast<unsigned>(day.day())}};
}

std::string language_name(Language language) {
    return std::string(view::text("languages." + std::string(encounter_log::language_code(language))));
}

std::optional<Language> language_at(std::uint8_t index) {
    if (index >= all_languages.size()) return std::nullopt;
    return all_languages[index];
}

Folders Folders::locate() {
    Folders out;
    // When the user folders cannot be located, both stay empty; the resource folder is looked up
    // independently of them.
    if (auto dirs = platform::UserDirs::locate()) {
        out.records = dirs->records_dir();
        out.downloads = dirs->downloads_dir();
    }
    out.resources = platform::resources::resource_folder();
    return out;
}

fs::path Folders::book_path() const {
    const fs::path name = "user-vocab.tsv";
    return records ? *records / name : name;
}

std::optional<fs::path> Folders::glossary_path() const {
    // A downloads folder without the table is no dead end: the search goes on to the shipped one.
    // When both exist, the downloaded one wins.
    if (downloads) {
        fs::path downloaded = translate::glossary::glossary_path(*downloads, Language::Chinese);
        if (base::file::is_regular(downloaded)) return downloaded;
    }
    if (resources) {
        fs::path shipped = *resources / "data" / "generated" / "glossary-zh.vt";
        if (base::file::is_regular(shipped)) return shipped;
    }
    return std::nullopt;
}

VocabularyState VocabularyState::create(VocabularyBook book, Language language, Day today) {
    VocabularyState state;
    // The book is moved in first; from here on it has to be read through `state`, since the
    // parameter has been emptied.
    state.book = std::move(book);
    state.language = language;
    state.today = today;
    state.selected_day = today;
    // Added before the book is read, so the selector has a choice even for an empty book. The sort
    // at the end starts after this element: with Japanese shown and Spanish and English in the
    // book, the order is Japanese, English, Spanish.
    state.languages.push_back(language);
    std::string_view last;
    for (const auto& [key, entry] : state.book.entries()) {
        // Skips runs of the same code without parsing each key. `last` borrows from the book's
        // key, which holds because the loop does not change the book.
        if (key.language == last) continue;
        last = key.language;
        auto parsed = core::language::parse(key.language);
        // A code that does not parse gets no place in the selector; its entries stay in the book.
        if (!parsed) continue;
        // Catches what the run check lets through: the shown language itself, and a language that
        // turns up again later.
        if (std::find(state.languages.begin(), state.languages.end(), *parsed) == state.languages.end()) {
            state.languages.push_back(*parsed);
        }
    }
    // The book's keys hold what the file held: sort the parsed ones by code.
    std::sort(state.languages.begin() + 1, state.languages.end(), [](Language a, Language b) {
        return encounter_log::language_code(a) < encounter_log::language_code(b);
    });
    return state;
}

// Cleared before the path check, so a book without a timeline path leaves the list empty, queued
// records included.
void VocabularyState::reload_timeline() {
    timeline.clear();
    const auto path = book.timeline_path();
    if (!path) return;
    for (auto& record : encounter_log::read_timeline(*path)) {
        if (record.language == language) timeline.push_back(std::move(record));
    }
    // Queued records are copied because the book still has to write them; those read from the file
    // are temporary and can be moved.
    for (const auto& record : book.timeline_queue()) {
        if (record.language == language) timeline.push_back(record);
    }
}

// `language` must change before reload_timeline, which filters by it. The sort, the filter and the
// view stay as chosen.
void VocabularyState::set_language(Language next) {
    language = next;
    selected_day = today;
    page = 0;
    reload_timeline();
}

// The merge comes before the clearing so that words the engine wrote in the meantime are cleared
// as well. The save's message is held back because the page and the timeline are refreshed even
// when saving failed.
std::optional<std::string> VocabularyState::clear_language() {
    book.reload_and_merge();
    book.clear_language(language);
    auto failed = save_message(book);
    page = 0;
    reload_timeline();
    return failed;
}

// Neither this nor set_known touches `page` or the timeline, and pointers from an earlier
// sorted_entries call to the removed word must not be used afterwards.
std::optional<std::string> VocabularyState::remove_word(std::string_view word) {
    book.reload_and_merge();
    book.remove(language, word);
    return save_message(book);
}

std::optional<std::string> VocabularyState::set_known(std::string_view word, bool known) {
    book.reload_and_merge();
    book.set_known(language, word, known ? 1 : 0);
    return save_message(book);
}

std::optional<VocabularyState> load(const platform::config::Config& config, const Folders& folders, Day today) {
    // Checked before any file is opened, so a hidden page costs no reading.
    if (platform::config::general::learning_language_off(config.general)) return std::nullopt;
    VocabularyBook book = VocabularyBook::load(folders.book_path());
    const Language language = core::language::parse(config.general.learning_language).value_or(Language::English);
    VocabularyState state = VocabularyState::create(std::move(book), language, today);
    state.active_days = input_days(folders.records);
    if (auto path = folders.glossary_path()) {
        auto glossary = translate::Glossary::open_file(Language::Chinese, *path);
        // The glossary is optional: if it cannot be opened, the page still loads and chinese_of
        // merely loses its fallback.
        if (glossary) {
            state.glossary = std::move(*glossary);
        } else {
            VLOG_WARN(LOG_TARGET, "英→中释义表读不了", log::field("error", glossary.error().to_string()));
        }
    }
    // create leaves the timeline empty; it can be read now that the book and the language are in
    // place.
    state.reload_timeline();
    return state;
}

std::optional<VocabularyState> load(const platform::config::Config& config) {
    return load(config, Folders::locate(), timeline::local_today());
}

// The entry's own text wins over the glossary, which is asked for English words only. Senses "跑"
// and "运行" give "跑；运行"; a word without either source gives an empty string.
std::string chinese_of(const VocabularyState& state, std::string_view word, const VocabEntry& entry) {
    if (!entry.chinese.empty()) return entry.chinese;
    if (!state.glossary || state.language != Language::English) return {};
    auto found = state.glossary->lookup(word);
    if (!found) return {};
    std::string out;
    for (const auto& sense : found->senses) {
        if (!out.empty()) out += "；";
        out += sense.text;
    }
    return out;
}

// The language and the filter are checked first, then the search, and only the rows left are
// sorted. The words returned are copies, but the entries are pointers into `state`'s book. A query
// that is empty after trimming keeps every row.
std::vector<std::pair<std::string, const VocabEntry*>> sorted_entries(const VocabularyState& state,
                                                                      std::string_view query) {
    const std::string needle = lower(base::text::trim(query));
    const std::string_view code = encounter_log::language_code(state.language);
    // "First seen in the last 7 days": today and the six days before it, as
    // the statistics count new words.
    const auto recent_from = std::chrono::sys_days{state.today} - std::chrono::days{6};

    // Keeps the lowered word beside the original so that it is made once per row and not at each
    // comparison of the sort.
    struct Row {
        std::string word;
        std::string lowered;
        const VocabEntry* entry;
    };
    std::vector<Row> rows;
    for (const auto& [key, entry] : state.book.entries()) {
        if (key.language != code) continue;
        bool keep = true;
        // With today at 2025-03-07, Recent keeps words first seen on 2025-03-01 or later. New
        // needs both conditions: a word marked known is left out even if it was seen only once.
        switch (state.filter) {
            case VocabularyFilter::All: break;
            case VocabularyFilter::New: keep = entry.known == 0 && entry.seen_rounds <= 2; break;
            case VocabularyFilter::Recent: keep = std::chrono::sys_days{day_of(entry.first_seen)} >= recent_from; break;
            case VocabularyFilter::Known: keep = entry.known != 0; break;
        }
        if (!keep) continue;
        std::string lowered = lower(key.word);
        // A row is dropped only when all three searches miss. The word is tried first, so
        // chinese_of and its possible glossary lookup run only when the word does not match.
        if (!needle.empty() && lowered.find(needle) == std::string::npos &&
            chinese_of(state, key.word, entry).find(needle) == std::string::npos &&
            lower(entry.example).find(needle) == std::string::npos) {
            continue;
        }
        rows.push_back({key.word, std::move(lowered), &entry});
    }

    // Words that differ only in case, such as "Apple" and "apple", compare equal here; the stable
    // sorts then keep them in the book's order.
    auto by_word = [](const Row& a, const Row& b) { return bytes_less(a.lowered, b.lowered); };
    switch (state.sort) {
        case VocabularySort::Recent:
            // The operands are swapped to put the newest first: last_seen decides, then
            // first_seen, then the word.
            std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
                if (a.entry->last_seen != b.entry->last_seen) return b.entry->last_seen < a.entry->last_seen;
                if (a.entry->first_seen != b.entry->first_seen) return b.entry->first_seen < a.entry->first_seen;
                return by_word(a, b);
            });
            break;
        case VocabularySort::Count:
            std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
                // Widened before adding so that large counts cannot wrap: in 32 bits, 4294967295 +
                // 1 would be 0 and sort last.
                const std::uint64_t sa = std::uint64_t{a.entry->seen_rounds} + a.entry->commits;
                const std::uint64_t sb = std::uint64_t{b.entry->seen_rounds} + b.entry->commits;
                if (sa != sb) return sa > sb;
                return by_word(a, b);
            });
            break;
        case VocabularySort::Alphabetical: std::stable_sort(rows.begin(), rows.end(), by_word); break;
    }

    std::vector<std::pair<std::string, const VocabEntry*>> out;
    out.reserve(rows.size());
    for (auto& row : rows) out.emplace_back(std::move(row.word), row.entry);
    return out;
}

}  // namespace veltrana::settings::vocabulary

namespace veltrana::settings::vocabulary::timeline {

std::uint64_t first_seen_count(const VocabularyState& state) {
    const std::string_view code = encounter_log::language_code(state.language);
    std::uint64_t n = 0;
    for (const auto& [key, entry] : state.book.entries()) {
        // Counts the book's entries and not timeline records, so a word met several times that day
        // counts once.
        if (key.language == code && day_of(entry.first_seen) == state.selected_day) ++n;
    }
    return n;
}

std::array<std::uint32_t, 24> hour_counts(const VocabularyState& state) {
    std::array<std::uint32_t, 24> out{};
    for (const auto& record : state.timeline) {
        // `timeline` already holds the shown language only, so just the day is compared. The hour
        // check keeps the index inside the 24 slots, and the next line stops a full counter from
        // wrapping to 0.
        if (day_of(record.time.date) != state.selected_day || record.time.hour > 23) continue;
        if (out[record.time.hour] < UINT32_MAX) ++out[record.time.hour];
    }
    return out;
}

// The active days come from the typing statistics, so the shown language plays no part in the
// streak.
std::uint32_t streak(const VocabularyState& state) { return streak(state.selected_day, state.active_days); }

}  // namespace veltrana::settings::vocabulary::timeline
