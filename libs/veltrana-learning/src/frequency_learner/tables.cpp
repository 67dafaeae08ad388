#include "veltrana-learning/frequency_learner/tables.hpp"

#include "veltrana-platform/fs_util.hpp"

#include <charconv>

namespace veltrana::learning::frequency_learner::tables {

namespace {

WriteResult write_text(const std::filesystem::path& path, std::string text) {
    auto done = platform::fs_util::write_atomically(path, text);
    if (!done) return base::err(LearningFileError(done.error()));
    return text;
}

// Rows are put together in memory and handed to the one atomic replacement
// every user file goes through.
class RowText {
public:
    explicit RowText(std::string_view header) {
        text_.reserve(8192);
        text_ += header;
        text_ += '\n';
    }
    RowText& field(std::string_view f) {
        if (!first_) text_ += '\t';
        text_ += f;
        first_ = false;
        return *this;
    }
    RowText& number(std::uint64_t n) {
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
        return field(std::string_view(buf, static_cast<std::size_t>(end - buf)));
    }
    void end_row() {
        text_ += '\n';
        first_ = true;
    }
    WriteResult write(const std::filesystem::path& path) { return write_text(path, std::move(text_)); }

private:
    std::string text_;
    bool first_ = true;
};

WriteResult write_counts(const std::filesystem::path& path, std::string_view header, std::span<const CountRow> rows) {
    RowText out(header);
    for (const CountRow& r : rows) {
        out.field(r.text).number(r.value);
        out.end_row();
    }
    return out.write(path);
}

WriteResult write_pairs(const std::filesystem::path& path, std::string_view header, std::span<const PairRow> rows) {
    RowText out(header);
    for (const PairRow& r : rows) {
        out.field(r.first).field(r.second).number(r.value);
        out.end_row();
    }
    return out.write(path);
}

}  // namespace

WriteResult write_user_frequencies(const std::filesystem::path& path, std::span<const CountRow> rows) {
    return write_counts(path, user_frequencies_header, rows);
}
WriteResult write_user_days(const std::filesystem::path& path, std::span<const CountRow> rows) {
    return write_counts(path, user_days_header, rows);
}
WriteResult write_english(const std::filesystem::path& path, std::span<const CountRow> rows) {
    return write_counts(path, english_header, rows);
}
WriteResult write_english_days(const std::filesystem::path& path, std::span<const CountRow> rows) {
    return write_counts(path, english_days_header, rows);
}
WriteResult write_typos(const std::filesystem::path& path, std::span<const PairRow> rows) {
    return write_pairs(path, typos_header, rows);
}
WriteResult write_typo_days(const std::filesystem::path& path, std::span<const PairRow> rows) {
    return write_pairs(path, typo_days_header, rows);
}
WriteResult write_input_choices(const std::filesystem::path& path, std::span<const PairRow> rows) {
    return write_pairs(path, input_choices_header, rows);
}
WriteResult write_demoted(const std::filesystem::path& path, std::span<const PairRow> rows) {
    return write_pairs(path, demoted_header, rows);
}

WriteResult write_code_words(const std::filesystem::path& path, std::span<const CodeWordRow> rows) {
    RowText out(code_words_header);
    for (const CodeWordRow& r : rows) {
        out.field(r.scheme).field(r.word).field(r.code);
        out.end_row();
    }
    return out.write(path);
}

WriteResult write_user_words(const std::filesystem::path& path, std::span<const UserWordRow> rows) {
    RowText out(user_words_header);
    for (const UserWordRow& r : rows) {
        out.field(r.word).field(r.pinyin).field("100");
        out.end_row();
    }
    return out.write(path);
}

WriteResult write_ngram(const std::filesystem::path& path, std::string_view text) {
    std::string bytes;
    bytes.reserve(ngram_header.size() + 1 + text.size());
    bytes += ngram_header;
    bytes += '\n';
    bytes += text;
    return write_text(path, std::move(bytes));
}

}  // namespace veltrana::learning::frequency_learner::tables
