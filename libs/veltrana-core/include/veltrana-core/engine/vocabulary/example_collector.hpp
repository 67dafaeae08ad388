#pragma once
// Example sentences for the vocabulary book. The engine feeds every committed
// text in; the running text is cut into sentences, each finished sentence
// becomes the example of the pending words whose Chinese text it contains,
// and a sentence typed over several commits with enough Chinese in it is
// handed back for translation.
//
// The cutting and the example test are the sentence buffer's; this adds the
// engine's side: what may wait for a sentence, and private mode, in which
// nothing typed is kept.

#include "veltrana-core/sentence_buffer/sentence_buffer.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::engine::vocabulary {

using sentence_buffer::SentenceEntry;
using sentence_buffer::VocabularyBook;

class ExampleCollector {
public:
    static constexpr std::size_t max_sentence_chars = sentence_buffer::SentenceBuffer::max_sentence_chars;

    // Lets `word` (of `language`) wait for the next finished sentence that
    // contains `chinese`. Refused (false) without a word or a Chinese text,
    // which every sentence would contain, and in private mode.
    bool add_pending(std::uint8_t language, std::string_view word, std::string_view chinese);

    // One committed text: every sentence end in it finishes a sentence, and
    // more than max_sentence_chars left over are finished too when words are
    // waiting, else cut to the last max_sentence_chars. Answers the finished
    // sentences worth translating. Nothing is kept in private mode.
    std::vector<std::string> collect(std::string_view text, VocabularyBook& book);

    // Finishes the buffered text as a sentence now: the waiting words whose
    // Chinese text it holds get it as their example (an empty sentence is no
    // example), all waiting words are dropped, and the sentence comes back
    // when it was typed in at least two commits holding Chinese and has more
    // than three CJK ideographs.
    std::optional<std::string> finish_sentence(VocabularyBook& book);

    // Switching private mode on forgets everything collected so far.
    void set_private_mode(bool on);
    bool private_mode() const { return private_mode_; }

    // Buffer, waiting words and commit count emptied.
    void clear() { buffer_ = {}; }

    const std::string& buffer() const { return buffer_.sentence(); }
    const std::vector<SentenceEntry>& pending() const { return buffer_.entries(); }
    std::size_t cjk_commits() const { return buffer_.commit_count(); }

private:
    sentence_buffer::SentenceBuffer buffer_;
    bool private_mode_ = false;
};

}  // namespace veltrana::core::engine::vocabulary
