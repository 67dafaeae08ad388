#include "veltrana-core/engine/vocabulary/example_collector.hpp"

namespace veltrana::core::engine::vocabulary {

namespace {

// The recorder behind a guard: a sentence that is only white space would
// otherwise be stored as the example of a word.
struct ExampleSink {
    VocabularyBook& book;
    void operator()(std::uint8_t language, std::string_view word, std::string_view chinese,
                    std::string_view sentence) const {
        if (sentence.empty()) return;
        book.record_example(language, word, chinese, sentence);
    }
};

}  // namespace

bool ExampleCollector::add_pending(std::uint8_t language, std::string_view word, std::string_view chinese) {
    if (private_mode_ || word.empty() || chinese.empty()) return false;
    buffer_.push_entry(language, word, chinese);
    return true;
}

std::vector<std::string> ExampleCollector::collect(std::string_view text, VocabularyBook& book) {
    if (private_mode_) return {};
    ExampleSink sink{book};
    return buffer_.append_commit(text, sentence_buffer::ExampleSink(sink));
}

std::optional<std::string> ExampleCollector::finish_sentence(VocabularyBook& book) {
    ExampleSink sink{book};
    return buffer_.flush(sentence_buffer::ExampleSink(sink));
}

void ExampleCollector::set_private_mode(bool on) {
    if (on && !private_mode_) clear();
    private_mode_ = on;
}

}  // namespace veltrana::core::engine::vocabulary
