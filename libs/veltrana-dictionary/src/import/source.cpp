/*
 * Helpers that the importers share for naming, reading and reshaping a source. A source is read
 * whole under a size limit, checked for UTF-8 where text is needed, and tested for a YAML header.
 * If it has one, it is flattened to rows of word, code and weight. The text tests look at lines
 * and columns, not at the file extension.
 */
#include "veltrana-dictionary/import/source.hpp"

#include "detail/text_lines.hpp"

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/numbers/parse.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <array>
#include <system_error>

namespace veltrana::dictionary::import {

namespace {

using base::text::trim;
using base::text::trim_end;

constexpr std::string_view no_file_name = "source has no usable file name";

bool is_ascii_letters(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

// Takes off every quote at either end, matched or not, so both "ab" in quotes and ab with a single
// trailing quote give ab.
std::string_view strip_quotes(std::string_view s) {
    while (!s.empty() && s.front() == '"') s.remove_prefix(1);
    while (!s.empty() && s.back() == '"') s.remove_suffix(1);
    return s;
}

}  // namespace

// The longer ".dict.yaml" must come before ".yaml", or "a.dict.yaml" would give "a.dict" and not
// "a". One extension at most is removed, and case matters. The result is a view of the argument.
std::string_view strip_known_extension(std::string_view file_name) {
    static constexpr std::array<std::string_view, 8> known = {".dict.yaml", ".yaml", ".yml", ".tsv",
                                                              ".txt",       ".scel", ".vtz", ".vt"};
    for (std::string_view ext : known) {
        if (file_name.ends_with(ext)) return file_name.substr(0, file_name.size() - ext.size());
    }
    return file_name;
}

// Gives the base name from which the importers build their output file names. It is returned as a
// copy because name views the local file string.
base::Result<std::string, DictionaryError> source_name(const std::filesystem::path& path) {
    const std::string file = path.filename().string();
    if (file.empty() || file == "." || file == ".." || !base::text::is_valid_utf8(file)) {
        return base::err(DictionaryError::corrupt(no_file_name));
    }
    std::string_view name = strip_known_extension(file);
    // A file called just ".tsv" is all extension and leaves no name to write to.
    if (name.empty()) return base::err(DictionaryError::corrupt(no_file_name));
    return std::string(name);
}

base::Result<std::string, DictionaryError> read_source(const std::filesystem::path& path) {
    auto bytes = base::file::read_regular(path, max_source_bytes);
    if (!bytes) {
        const base::file::ReadError& e = bytes.error();
        // A system error number is kept as an error code, so fmt() can show the system's message
        // and number; other failures carry the reader's own description.
        if (e.os_code != 0) return base::err(DictionaryError::io(std::error_code(e.os_code, std::system_category())));
        return base::err(DictionaryError::io(e.describe()));
    }
    return std::move(*bytes);
}

// Adds the UTF-8 check to read_source(). A byte order mark is valid UTF-8 and stays in the text.
base::Result<std::string, DictionaryError> read_source_text(const std::filesystem::path& path) {
    auto bytes = read_source(path);
    if (!bytes) return bytes;
    if (!base::text::is_valid_utf8(*bytes)) {
        return base::err(DictionaryError::io("stream did not contain valid UTF-8"));
    }
    return bytes;
}

// A folder that already exists is no error.
base::Result<void, DictionaryError> create_output_dir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return base::err(DictionaryError::io(ec));
    return {};
}

bool looks_like_dict_yaml(std::string_view text) {
    bool decided = false;
    bool yes = false;
    base::text::for_each_line(text, [&](std::size_t, std::string_view raw) {
        std::string_view line = trim(raw);
        if (line.empty() || line.starts_with('#')) return true;
        // The first line that is neither blank nor a comment decides alone, so a later "name:"
        // among the rows has no effect. Text without such a line counts as not YAML.
        yes = line == "---" || (line.size() >= 5 && line.starts_with("name:"));
        decided = true;
        return false;
    });
    return decided && yes;
}

// Drops the header, keeping just its name, and writes three columns per row. Blank lines, comments
// and lines without a tab are left out.
DictYamlText dict_yaml_to_tsv(std::string_view text) {
    DictYamlText out;
    out.text.reserve(text.size());
    bool in_header = true;
    bool front_matter = false;
    base::text::for_each_line(text, [&](std::size_t, std::string_view raw) {
        std::string_view line = trim_end(raw);
        if (in_header) {
            std::string_view t = trim(line);
            if (t == "---") {
                front_matter = true;
                return;
            }
            if (t == "...") {
                in_header = false;
                return;
            }
            // Without a "---" line, the first line with a tab ends the header. That line is
            // already a row, so it falls through to the row code below instead of returning. After
            // "---", only "..." ends the header, and tabs before it are ignored.
            if (!front_matter && line.find('\t') != std::string_view::npos) {
                in_header = false;
            } else {
                if (t.starts_with("name:")) out.name = std::string(strip_quotes(trim(t.substr(5))));
                return;
            }
        }
        if (line.empty() || line.starts_with('#')) return;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return;
        const std::string_view word = line.substr(0, tab);
        std::string_view rest = line.substr(tab + 1);
        const std::size_t tab2 = rest.find('\t');
        // If there is no second tab, tab2 is npos and substr takes the whole rest as the code.
        const std::string_view code = rest.substr(0, tab2);
        std::string_view weight;
        if (tab2 != std::string_view::npos) {
            weight = rest.substr(tab2 + 1);
            weight = weight.substr(0, weight.find('\t'));
        }
        out.text += trim(word);
        out.text += '\t';
        out.text += trim(code);
        out.text += '\t';
        weight = trim(weight);
        auto number = base::numbers::parse_int<std::uint32_t>(weight, base::numbers::PlusSign::Allowed);
        // A missing or unreadable weight becomes 1. The columns "w", "c", "5", "x" give "w", "c",
        // "5", while "w", "c" alone gives "w", "c", "1".
        out.text += weight.empty() || !number ? std::string("1") : std::to_string(*number);
        out.text += '\n';
    });
    return out;
}

// Guesses by majority whether the second column holds codes or spaced readings. A tie, including
// text with no countable rows, answers false.
bool second_column_holds_codes(std::string_view text) {
    std::size_t codes = 0;
    std::size_t readings = 0;
    base::text::for_each_line(text, [&](std::size_t, std::string_view raw) {
        std::string_view line = trim(raw);
        if (line.empty() || line.starts_with('#')) return;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return;
        // Words of one character say nothing here: their reading is a single syllable without a
        // space and would look like a code.
        if (base::text::count_scalars(line.substr(0, tab)) < 2) return;
        std::string_view second = line.substr(tab + 1);
        second = trim(second.substr(0, second.find('\t')));
        if (second.empty()) return;
        // For a longer word, "ni hao" counts as a reading and "nhao" as a code. Values with
        // neither white space nor letters alone, such as "ni3", count for neither side.
        if (detail::contains_white_space(second)) {
            ++readings;
        } else if (is_ascii_letters(second)) {
            ++codes;
        }
    });
    return codes > readings;
}

}  // namespace veltrana::dictionary::import
