/*
 * Converts custom phrases to and from file text and combines imported ones with the current list.
 * parse_file tries TOML first, the form export_text writes, and falls back to tab-separated lines.
 * Both readers check phrases one at a time and return the accepted ones next to a message for each
 * refused one, so a bad entry does not stop the rest. merge then adds what is new, and
 * import_notice turns the counts and refusals into one sentence for the user.
 */
#include "view/pages/phrases/transfer.hpp"

#include <charconv>
#include <set>
#include <utility>

#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-base/toml/document.hpp"
#include "veltrana-base/toml/edit.hpp"
#include "veltrana-platform/config/file.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::phrase_file {

namespace toml = base::toml;
namespace catalog = platform::catalog;

namespace {

constexpr std::string_view bom = "\xEF\xBB\xBF";

// The validator takes a list, so the phrase is passed as a span of one. A fault then belongs to
// this phrase alone and can be reported with its line or entry number.
std::optional<std::string> validate_one(const CustomPhrase& phrase) {
    return platform::custom_phrase::validate(std::span<const CustomPhrase>(&phrase, 1));
}

// The first ten characters of a refused line, with "…" when it is longer.
std::string quote_start(std::string_view text) {
    // `pos` counts bytes while n counts characters, so the cut falls between characters.
    // "abcdefghijkl" gives "abcdefghij…", and a text of ten characters is returned whole.
    std::size_t pos = 0;
    for (int n = 0; n < 10 && pos < text.size(); ++n) {
        pos += base::text::decode_utf8(text, pos).length;
    }
    if (pos >= text.size()) return std::string(text);
    return std::string(text.substr(0, pos)) + "…";
}

std::string skipped_line(std::size_t line, std::string_view text, std::string_view reason) {
    const std::string number = std::to_string(line);
    const std::string quoted = quote_start(text);
    return catalog::text_with_args("phrase_file.skipped_line",
                                   {{"line", number}, {"text", quoted}, {"reason", reason}});
}

std::string skipped_entry(std::size_t entry, std::string_view reason) {
    const std::string number = std::to_string(entry);
    return catalog::text_with_args("phrase_file.skipped_entry", {{"entry", number}, {"reason", reason}});
}

Parsed read_tables(const toml::Node& array) {
    Parsed out;
    std::size_t number = 0;
    for (const toml::Node& table : array) {
        // Counted before the checks, so the number in a message is the entry's place in the file
        // starting at 1, refused entries included.
        ++number;
        auto phrase = platform::config::phrases::read_entry(table);
        if (!phrase) {
            out.rejected.push_back(skipped_entry(number, phrase.error()));
            continue;
        }
        if (auto fault = validate_one(*phrase)) {
            out.rejected.push_back(skipped_entry(number, *fault));
            continue;
        }
        out.accepted.push_back(std::move(*phrase));
    }
    return out;
}

}  // namespace

std::string export_text(std::span<const CustomPhrase> phrases) {
    std::string body;
    auto doc = toml::parse("");
    if (doc.ok()) {
        for (const CustomPhrase& p : phrases) {
            auto index = toml::append_table(*doc, {"custom_phrases"});
            if (!index) break;
            const std::string i = std::to_string(*index);
            (void)toml::set(*doc, {"custom_phrases", i, "code"}, toml::Value(p.code));
            (void)toml::set(*doc, {"custom_phrases", i, "text"}, toml::Value(p.text));
            (void)toml::set(*doc, {"custom_phrases", i, "weight"}, toml::Value(p.weight));
            (void)toml::set(*doc, {"custom_phrases", i, "enabled"}, toml::Value(p.enabled));
        }
        body = doc->to_string();
    }
    std::string out;
    out.reserve(header_line.size() + 2 + body.size());
    out.append(header_line);
    out.append("\n\n");
    out.append(body);
    return out;
}

// Turns the field into a weight from 1 to 999: "+5" gives 5, "0" gives 1 and "1500" gives 999.
// Empty fields, "-3", "12abc" and numbers too large for 64 bits all give 10.
std::uint32_t line_weight(std::string_view field) {
    std::string_view digits = base::text::trim(field);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return 10;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return 10;
    if (value == 0) return 1;
    if (value > 999) return 999;
    return static_cast<std::uint32_t>(value);
}

// Reads lines of text, Tab, code and an optional Tab and weight: "hello\thi\t50" is the text
// "hello" under the code "hi" with weight 50. The code is trimmed, the text is kept as written.
base::Result<Parsed, std::string> parse_tab_lines(std::string_view text) {
    Parsed out;
    bool any_line = false;
    bool in_header = false;
    std::size_t number = 0;
    std::size_t start = 0;
    // With <= a last line without a line break is still read, and after a final line break one
    // empty line is seen and skipped as blank.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        // Position and line number move on before any check, because the `continue` statements
        // below would otherwise read the same line again.
        start = end + 1;
        ++number;
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Everything from "---" to "..." is skipped. Without the closing "..." the rest of the
        // text is skipped too.
        if (in_header) {
            if (line == "...") in_header = false;
            continue;
        }
        if (line == "---") {
            in_header = true;
            continue;
        }
        if (base::text::trim(line).empty() || line.starts_with('#')) continue;
        // Set before the line is checked, so a file with only faulty lines returns its refusals,
        // while one with nothing but blanks, comments or a header is an error.
        any_line = true;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            out.rejected.push_back(skipped_line(number, line, catalog::lookup_catalog_text("phrase_file.no_tab")));
            continue;
        }
        const std::string_view first = line.substr(0, tab);
        std::string_view rest = line.substr(tab + 1);
        const std::size_t tab2 = rest.find('\t');
        const std::string_view code = base::text::trim(rest.substr(0, tab2));
        // In "a\tb\t5\tc" the weight field is "5\tc", which is not a plain number and therefore
        // becomes 10.
        const std::string_view third = tab2 == std::string_view::npos ? std::string_view{} : rest.substr(tab2 + 1);
        // A third Tab would start a fourth field, which the format does not have: it stays in the weight.
        CustomPhrase phrase{std::string(code), std::string(first), line_weight(third), true};
        if (auto fault = validate_one(phrase)) {
            out.rejected.push_back(skipped_line(number, first, *fault));
            continue;
        }
        out.accepted.push_back(std::move(phrase));
    }
    if (!any_line) return base::err(catalog::lookup_catalog_text("phrase_file.unreadable"));
    return out;
}

base::Result<Parsed, std::string> parse_file(std::string_view bytes) {
    // Removed first, since the mark would otherwise stick to the first line and keep a "#" or
    // "---" there from being recognised.
    if (bytes.starts_with(bom)) bytes.remove_prefix(bom.size());
    if (auto doc = toml::parse(bytes)) {
        const toml::Node& root = doc->root();
        const toml::Node* item = root.find("custom_phrases");
        // Other top-level entries tell a settings file from a phrase file: phrases beside other
        // keys are refused as a configuration, and other keys alone are refused as holding no
        // phrases.
        const std::size_t others = root.entries().size() - (item != nullptr ? 1 : 0);
        if (item != nullptr && item->is_array_of_tables()) {
            if (others > 0) return base::err(catalog::lookup_catalog_text("phrase_file.is_config"));
            return read_tables(*item);
        }
        if (others > 0) return base::err(catalog::lookup_catalog_text("phrase_file.empty"));
    }
    return parse_tab_lines(bytes);
}

// Code and text together identify a phrase. The current entry wins over an imported one, so a
// different weight or enabled state in the file changes nothing.
Merged merge(std::span<const CustomPhrase> current, std::span<const CustomPhrase> imported) {
    Merged out;
    out.phrases.assign(current.begin(), current.end());
    std::set<std::pair<std::string, std::string>> present;
    for (const CustomPhrase& p : current) present.emplace(p.code, p.text);
    for (const CustomPhrase& p : imported) {
        // emplace also records the new pair, so a phrase repeated within the imported list is
        // added once.
        if (!present.emplace(p.code, p.text).second) continue;
        out.phrases.push_back(p);
        ++out.added;
    }
    return out;
}

std::string import_notice(std::size_t accepted, std::size_t added, std::span<const std::string> rejected) {
    std::string notice = view::text_with("phrases.added", {{"n", added}});
    // The comparison keeps the unsigned subtraction from wrapping. With 5 accepted and 3 added it
    // reports 2 as existing, and repeats within the file count among them.
    if (added < accepted) notice += view::text_with("phrases.existing", {{"n", accepted - added}});
    if (!rejected.empty()) {
        notice += view::text_with("phrases.skipped", {{"n", rejected.size()}, {"first", rejected.front()}});
    }
    return notice;
}

}  // namespace veltrana::settings::phrase_file
