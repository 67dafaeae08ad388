#pragma once
// The vocabulary book as the engine's vocabulary recorder. The engine names
// languages by their one-byte value; a byte that names no language is
// treated as a word already known everywhere and records nothing.

#include "veltrana-learning/vocabulary_book/vocabulary_book.hpp"

#include "veltrana-core/engine/collaborators.hpp"

#include <utility>

namespace veltrana::learning::vocabulary_book {

class VocabularyBookRecorder final : public core::engine::VocabularyRecorder {
public:
    // The base class is the engine's own VocabularyBook; this one is ours.
    using Book = ::veltrana::learning::vocabulary_book::VocabularyBook;

    explicit VocabularyBookRecorder(Book book) : book_(std::move(book)) {}

    std::uint32_t seen_rounds(std::uint8_t language, std::string_view word) const override;
    void record_seen(std::uint8_t language, std::string_view word) override;
    void record_commit(std::uint8_t language, std::string_view word, bool used) override;
    void record_example(std::uint8_t language, std::string_view word, std::string_view text,
                        std::string_view sentence) override;
    // The committed text with the chosen sense's text and reading.
    void append_timeline(const core::engine::TimelineRecord& record) override;
    void save() override { book_.save_or_warn(); }
    bool unsaved() const override {
        return book_.path() &&
               (book_.dirty() || !book_.timeline_queue().empty() || !book_.languages_to_clear().empty());
    }
    // Every entry of a known language with its rounds and uses.
    core::engine::VocabularyStatistics statistics() const override;

    const Book& book() const { return book_; }
    Book& book() { return book_; }

private:
    Book book_;
};

}  // namespace veltrana::learning::vocabulary_book
