/*
 * Reads input files, splits tab-separated text and toned pinyin, and reports errors for the
 * subcommands. The error helpers print to standard error and return the exit code, 2 for wrong
 * usage and 1 for other failures, so a command can return their result directly. The Checker
 * methods instead count failures and carry on, which lets one run report many of them; they all
 * end in Checker::fail, the one place here that raises the count.
 */
#include "common.hpp"

#include <cstdarg>
#include <fstream>
#include <sstream>

namespace veltrana::tools::data {

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    // Binary mode keeps CR LF as it stands, which callers that check line ends depend on.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(buf).str();
}

int usage_error(std::string_view usage) {
    std::fprintf(stderr, "usage: veltrana-data %.*s\n", int(usage.size()), usage.data());
    return 2;
}

// Takes a printf format and adds the newline itself. A string_view has to be passed as %.*s with
// its length, as it need not end in a null.
int fail(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
    return 1;
}

std::optional<std::size_t> parse_count(std::string_view text) {
    // Eighteen digits stay below 10^18, so the sum cannot overflow a 64-bit size_t. Signs and
    // spaces are refused by the digit test.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::size_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + std::size_t(c - '0');
    }
    return n;
}

void for_each_tsv_row(std::string_view text,
                      base::FunctionRef<void(std::size_t, const std::vector<std::string_view>&)> row) {
    std::size_t line_no = 0;
    std::vector<std::string_view> cols;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // Counted before blank and # lines are skipped, so the number given to the callback is the
        // line's place in the file.
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        // One vector is reused for every row, so a callback must copy the columns it wants to
        // keep.
        cols.clear();
        std::size_t start = 0;
        while (true) {
            std::size_t tab = line.find('\t', start);
            cols.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
            if (tab == std::string_view::npos) break;
            start = tab + 1;
        }
        row(line_no, cols);
    }
}

void split_toned(std::string_view pinyin, std::vector<std::string>& syllables, std::vector<int>& tones) {
    syllables.clear();
    tones.clear();
    std::size_t i = 0;
    while (i < pinyin.size()) {
        while (i < pinyin.size() && pinyin[i] == ' ') ++i;
        std::size_t j = i;
        while (j < pinyin.size() && pinyin[j] != ' ') ++j;
        if (j > i) {
            std::string s(pinyin.substr(i, j - i));
            int tone = 0;
            // "ni3 hao" gives ni with tone 3 and hao with tone 0, meaning no digit. A lone digit
            // stays a syllable, since stripping it would leave nothing.
            if (s.size() > 1 && s.back() >= '1' && s.back() <= '5') {
                tone = s.back() - '0';
                s.pop_back();
            }
            syllables.push_back(std::move(s));
            tones.push_back(tone);
        }
        i = j;
    }
}

std::size_t join_size(const std::vector<std::string>& syllables) {
    // One byte for each gap between syllables: ni and hao need 1 + 2 + 3 = 6. The empty list is
    // handled apart, as size() - 1 would wrap around.
    std::size_t n = syllables.empty() ? 0 : syllables.size() - 1;
    for (const auto& s : syllables) n += s.size();
    return n;
}

void Checker::fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", command_.c_str(), message.c_str());
    ++failures_;
}

// Hands the condition back so that a caller can stop where later steps depend on it.
bool Checker::expect(bool ok, const std::string& message) {
    if (!ok) fail(message);
    return ok;
}

void Checker::at_least(std::size_t value, std::size_t minimum, const std::string& what) {
    expect(value >= minimum, what + ": " + std::to_string(value) + ", expected at least " + std::to_string(minimum));
}

void Checker::equal(std::size_t value, std::size_t expected, const std::string& what) {
    expect(value == expected, what + ": " + std::to_string(value) + ", expected " + std::to_string(expected));
}

}  // namespace veltrana::tools::data
