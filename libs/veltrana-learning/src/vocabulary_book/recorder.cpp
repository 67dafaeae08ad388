/*
 * Adapts the engine's recording calls to the vocabulary book. The engine names languages by
 * number; language_of() checks the number before the call is passed on to book_, and records with
 * an unknown one are dropped without a message. statistics() goes the other way and turns the
 * book's language codes back into numbers.
 */
#include "veltrana-learning/vocabulary_book/recorder.hpp"

#include <optional>

namespace veltrana::learning::vocabulary_book {

namespace {

// Valid numbers are 0 to 5. Both the range check and the search in statistics() use this, so it
// has to grow together with the Language values.
constexpr std::uint8_t language_count = 6;

std::optional<Language> language_of(std::uint8_t value) {
    if (value >= language_count) return std::nullopt;
    return static_cast<Language>(value);
}

}  // namespace

std::uint32_t VocabularyBookRecorder::seen_rounds(std::uint8_t language, std::string_view word) const {
    const auto lang = language_of(language);
    // An unknown language has no entry to look up, so it reports unlimited_rounds instead of zero,
    // which would read as a word not yet seen.
    return lang ? book_.seen_rounds(*lang, word) : unlimited_rounds;
}

void VocabularyBookRecorder::record_seen(std::uint8_t language, std::string_view word) {
    if (const auto lang = language_of(language)) book_.record_seen(*lang, word);
}

void VocabularyBookRecorder::record_commit(std::uint8_t language, std::string_view word, bool used) {
    if (const auto lang = language_of(language)) book_.record_commit(*lang, word, used);
}

void VocabularyBookRecorder::record_example(std::uint8_t language, std::string_view word, std::string_view text,
                                            std::string_view sentence) {
    if (const auto lang = language_of(language)) book_.record_example(*lang, word, text, sentence);
}

void VocabularyBookRecorder::append_timeline(const core::engine::TimelineRecord& record) {
    std::optional<std::string_view> reading;
    // The view borrows from the record, which outlives the call below.
    if (record.sense.reading) reading = *record.sense.reading;
    book_.append_timeline(record.text, record.sense.text, reading, record.language);
}

core::engine::VocabularyStatistics VocabularyBookRecorder::statistics() const {
    core::engine::VocabularyStatistics out;
    for (const auto& [key, entry] : book_.entries()) {
        for (std::uint8_t value = 0; value < language_count; ++value) {
            // Entries store a code text, so each number is tried until its code matches; an entry
            // whose code matches none is left out of the result.
            if (key.language != encounter_log::language_code(static_cast<Language>(value))) continue;
            out.words.push_back({value, key.word, entry.seen_rounds, entry.uses});
            break;
        }
    }
    return out;
}

}  // namespace veltrana::learning::vocabulary_book
