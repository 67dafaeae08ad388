#pragma once
// The vocabulary page's model of the engine's vocabulary book: the book
// itself, the gloss table that supplies Chinese texts to English words
// recorded without one, the timeline of the shown language and the days with
// input (for the typing streak), and the page's choices. Rebuilt each time
// the page opens; the engine keeps writing the same files meanwhile, so every
// change merges the file before it saves.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltrana-learning/vocabulary_book/vocabulary_book.hpp"
#include "veltrana-platform/config/config.hpp"
#include "veltrana-translate/glossary.hpp"

namespace veltrana::settings::vocabulary {

using core::Language;
using learning::encounter_log::TimelineRecord;
using learning::vocabulary_book::VocabEntry;
using learning::vocabulary_book::VocabularyBook;
using Day = std::chrono::year_month_day;

enum class VocabularyView : std::uint8_t { Words = 0, Timeline = 1 };
enum class VocabularySort : std::uint8_t { Recent = 0, Count = 1, Alphabetical = 2 };
enum class VocabularyFilter : std::uint8_t { All = 0, New = 1, Recent = 2, Known = 3 };

inline constexpr std::size_t words_per_page = 50;

// The calendar day before `day` (Gregorian: 2100 is no leap year).
Day day_before(Day day);
// The book's dates in the page's calendar type, and back.
Day day_of(learning::usage_stats::LocalDate date);
learning::usage_stats::LocalDate book_date(Day day);

// "languages.en" and so on: the language's name in the UI language.
std::string language_name(Language language);
// The language of a message's number (0 zh … 5 de); none past the end.
std::optional<Language> language_at(std::uint8_t index);

// Where the page's files lie. A missing records folder means the bare file
// names in the working folder; the others are simply not searched.
struct Folders {
    std::optional<std::filesystem::path> records;
    std::optional<std::filesystem::path> downloads;
    std::optional<std::filesystem::path> resources;

    // From the user folders and the installation's resource folder.
    static Folders locate();
    // "user-vocab.tsv" in the records folder.
    std::filesystem::path book_path() const;
    // The downloaded gloss table when it is a regular file, else the shipped
    // one when it is; none otherwise.
    std::optional<std::filesystem::path> glossary_path() const;
};

struct VocabularyState {
    VocabularyBook book;
    std::optional<translate::Glossary> glossary;
    // The shown language's timeline: the file's records in file order, then
    // the book's records not yet written.
    std::vector<TimelineRecord> timeline;
    // The selector's choices: the shown language first, then every other
    // language the book holds words of, in code order.
    std::vector<Language> languages;
    std::set<std::chrono::sys_days> active_days;
    std::uint64_t page = 0;
    Day selected_day{};
    Day today{};
    VocabularyView view = VocabularyView::Words;
    bool clear_armed = false;
    VocabularySort sort = VocabularySort::Recent;
    VocabularyFilter filter = VocabularyFilter::All;
    Language language = Language::English;

    // A state on a loaded book: today selected, first page of the word list,
    // no glossary and an empty timeline.
    static VocabularyState create(VocabularyBook book, Language language, Day today);

    // Shows another language: back to today and the first page, its timeline.
    void set_language(Language next);
    // Each returns the notice text of a failed save; the change then stays in
    // memory only.
    std::optional<std::string> clear_language();
    std::optional<std::string> remove_word(std::string_view word);
    std::optional<std::string> set_known(std::string_view word, bool known);

    void reload_timeline();
};

// None when translation is set to hidden ("off" in any ASCII case); a
// learning language that is no language code shows English.
std::optional<VocabularyState> load(const platform::config::Config& config, const Folders& folders, Day today);
std::optional<VocabularyState> load(const platform::config::Config& config);

// The shown Chinese text of a word: its own, else for English words the
// glossary's senses joined with "；".
std::string chinese_of(const VocabularyState& state, std::string_view word, const VocabEntry& entry);

// The shown language's words that pass the filter and the search, sorted.
std::vector<std::pair<std::string, const VocabEntry*>> sorted_entries(const VocabularyState& state,
                                                                      std::string_view query);

}  // namespace veltrana::settings::vocabulary

namespace veltrana::settings::vocabulary::timeline {

// Words of the shown language first met on the selected day.
std::uint64_t first_seen_count(const VocabularyState& state);
// Timeline records on the selected day, per hour.
std::array<std::uint32_t, 24> hour_counts(const VocabularyState& state);
// The typing streak at the selected day.
std::uint32_t streak(const VocabularyState& state);

}  // namespace veltrana::settings::vocabulary::timeline
