#pragma once
// Collects committed text until a sentence is complete, with the
// learning-language words committed inside it. When the sentence is finished
// every recorded word whose committed text is still part of it gets the
// sentence as an example, and a sentence typed in several commits with enough
// Chinese in it is handed back (for translation).

#include "veltrana-base/function_ref.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::sentence_buffer {

struct SentenceEntry {
    std::string word;           // the learning-language word
    std::uint8_t language = 0;  // the learning-language code of the vocabulary recorder
    std::string text;           // the committed text that carried the word

    friend bool operator==(const SentenceEntry&, const SentenceEntry&) = default;
};

// The vocabulary recorder as far as the buffer needs it; the engine session
// holds the real one. The default records nothing.
class VocabularyBook {
public:
    virtual ~VocabularyBook() = default;
    // Stores `sentence` as an example of `word` (with today's date).
    virtual void record_example(std::uint8_t /*language*/, std::string_view /*word*/, std::string_view /*text*/,
                                std::string_view /*sentence*/) {}
};

// sink(language, word, text, sentence); the texts are borrowed for the call.
using ExampleSink = base::FunctionRef<void(std::uint8_t, std::string_view, std::string_view, std::string_view)>;

class SentenceBuffer {
public:
    // The buffer keeps at most this many characters of a sentence that has not
    // ended; with recorded words it is finished as a sentence instead.
    static constexpr std::size_t max_sentence_chars = 80;

    const std::string& sentence() const { return sentence_; }
    const std::vector<SentenceEntry>& entries() const { return entries_; }
    std::size_t commit_count() const { return commit_count_; }

    void push_entry(std::uint8_t language, std::string_view word, std::string_view text);

    // Appends one commit: counts it when it holds a CJK ideograph, finishes a
    // sentence after each sentence end (… 。 ！ ？ line feed ! ?), and when more
    // than max_sentence_chars are left, finishes them too if words are
    // recorded, else keeps only the last max_sentence_chars. Returns the
    // qualifying sentences that were finished.
    std::vector<std::string> append_commit(std::string_view text, ExampleSink sink);
    std::vector<std::string> append_commit(std::string_view text, VocabularyBook& book);

    // Empties the buffer, gives `sink` every recorded word whose text is part
    // of the sentence (white space around it removed), and returns that
    // sentence when it was typed in at least two commits holding Chinese and
    // has more than 3 CJK ideographs.
    std::optional<std::string> flush(ExampleSink sink);
    std::optional<std::string> flush(VocabularyBook& book);

private:
    std::string sentence_;
    std::vector<SentenceEntry> entries_;
    std::size_t commit_count_ = 0;
};

}  // namespace veltrana::core::sentence_buffer
