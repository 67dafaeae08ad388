#include "veltrana-core/sentence_buffer/sentence_buffer.hpp"

#include "veltrana-core/text/script.hpp"

#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <utility>

namespace veltrana::core::sentence_buffer {

namespace text = base::text;

namespace {

bool ends_sentence(char32_t c) {
    return c == U'\u2026' || c == U'\u3002' || c == U'\uFF01' || c == U'\uFF1F' || c == U'\n' || c == U'!' ||
           c == U'?';
}

bool holds_ideograph(std::string_view s) {
    auto all = text::scalars(s);
    return std::any_of(all.begin(), all.end(), core::text::is_cjk_ideograph);
}

// The vocabulary recorder as an example sink.
struct BookSink {
    VocabularyBook& book;
    void operator()(std::uint8_t language, std::string_view word, std::string_view text,
                    std::string_view sentence) const {
        book.record_example(language, word, text, sentence);
    }
};

}  // namespace

void SentenceBuffer::push_entry(std::uint8_t language, std::string_view word, std::string_view text) {
    entries_.push_back(SentenceEntry{std::string(word), language, std::string(text)});
}

std::optional<std::string> SentenceBuffer::flush(ExampleSink sink) {
    std::string taken = std::exchange(sentence_, std::string());
    std::vector<SentenceEntry> entries = std::exchange(entries_, {});
    std::size_t commits = std::exchange(commit_count_, 0);

    std::string_view s = text::trim(taken);
    for (const SentenceEntry& e : entries) {
        if (s.find(e.text) != std::string_view::npos) sink(e.language, e.word, e.text, s);
    }
    if (s.empty()) return std::nullopt;
    auto all = text::scalars(s);
    auto ideographs = std::count_if(all.begin(), all.end(), core::text::is_cjk_ideograph);
    if (commits >= 2 && ideographs > 3) return std::string(s);
    return std::nullopt;
}

std::optional<std::string> SentenceBuffer::flush(VocabularyBook& book) {
    BookSink record{book};
    return flush(ExampleSink(record));
}

std::vector<std::string> SentenceBuffer::append_commit(std::string_view text, ExampleSink sink) {
    std::vector<std::string> finished;
    if (holds_ideograph(text)) ++commit_count_;
    for (auto [offset, length, c] : text::scalar_indices(text)) {
        sentence_.append(text.substr(offset, length));
        if (ends_sentence(c)) {
            if (auto s = flush(sink)) finished.push_back(std::move(*s));
        }
    }
    std::size_t chars = text::count_scalars(sentence_);
    if (chars > max_sentence_chars) {
        if (!entries_.empty()) {
            if (auto s = flush(sink)) finished.push_back(std::move(*s));
        } else {
            std::size_t drop = chars - max_sentence_chars;
            std::size_t cut = 0;
            for (auto at : text::scalar_indices(sentence_)) {
                if (drop-- == 0) break;
                cut = at.offset + at.length;
            }
            sentence_.erase(0, cut);
        }
    }
    return finished;
}

std::vector<std::string> SentenceBuffer::append_commit(std::string_view text, VocabularyBook& book) {
    BookSink record{book};
    return append_commit(text, ExampleSink(record));
}

}  // namespace veltrana::core::sentence_buffer
