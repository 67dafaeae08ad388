/*
 * Turns the text of an evaluation set into numbered pairs, all or nothing: the first bad line ends
 * the parse with a message, and the pairs collected before it are dropped. The file reader loads
 * the whole file and hands it to the parser, so text from memory and from disk meets the same
 * checks; it then puts the path before the parser's message. A pair's number is its place in the
 * file, which differs from its index in the result once a blank or '#' line was skipped.
 */
#include "eval_set.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <fstream>
#include <sstream>

namespace veltrana::tools::eval {

namespace {

std::string at_line(std::size_t number, std::string_view what) {
    return "line " + std::to_string(number) + ": " + std::string(what);
}

}  // namespace

base::Result<std::vector<EvalLine>, std::string> parse_eval_set(std::string_view text) {
    std::vector<EvalLine> lines;
    std::size_t number = 0;
    std::size_t start = 0;
    // A final line break adds no empty line: for "a\n" the find gives end = 1, start becomes 2,
    // the size, and the loop stops. Without that break, end is the size and start passes it by
    // one.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // Dropped before the blank test and the column checks, so a CRLF file reads like an LF
        // one. Left in, the CR would end up in the expected text, which no candidate would then
        // equal.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return base::err(at_line(number, "no TAB between the pinyin and the text"));
        const std::string_view pinyin = line.substr(0, tab);
        const std::string_view expected = line.substr(tab + 1);
        if (expected.find('\t') != std::string_view::npos) return base::err(at_line(number, "more than two columns"));
        if (pinyin.empty()) return base::err(at_line(number, "the pinyin is empty"));
        if (pinyin.size() > max_pinyin_letters) {
            return base::err(at_line(number, "the pinyin is longer than " + std::to_string(max_pinyin_letters) +
                                                 " letters"));
        }
        for (std::size_t i = 0; i < pinyin.size(); ++i) {
            if (pinyin[i] < 'a' || pinyin[i] > 'z') {
                return base::err(at_line(number, "the pinyin holds something other than the letters a-z at column " +
                                                     std::to_string(i + 1)));
            }
        }
        if (expected.empty()) return base::err(at_line(number, "the expected text is empty"));
        if (expected.size() > max_expected_bytes) {
            return base::err(at_line(number, "the expected text is longer than " +
                                                 std::to_string(max_expected_bytes) + " bytes"));
        }
        if (!base::text::is_valid_utf8(expected)) return base::err(at_line(number, "the expected text is not UTF-8"));
        lines.push_back(EvalLine{number, std::string(pinyin), std::string(expected)});
    }
    if (lines.empty()) return base::err(std::string("no sentences"));
    return lines;
}

base::Result<std::vector<EvalLine>, std::string> read_eval_set(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return base::err("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return base::err("cannot read " + path.string());
    auto lines = parse_eval_set(text.str());
    if (!lines) return base::err(path.string() + ": " + lines.error());
    return lines;
}

}  // namespace veltrana::tools::eval
