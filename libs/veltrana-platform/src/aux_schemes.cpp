/*
 * Turns scheme folders whose scheme.toml has type "aux" into catalogue entries. scan() hands every
 * folder to read_scheme(), which reads the descriptor, checks the id and the code table's name,
 * and lets word_rules() turn the word-code table into a list sorted by word length. A folder that
 * fails one check yields no entry, and the others are still read. The code table itself is only
 * checked to be a file here; its contents are not read.
 */
#include "veltrana-platform/aux_schemes.hpp"

#include <algorithm>
#include <charconv>

#include "scheme/files.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/debug.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-platform/scheme/id.hpp"

// The log macros take the target as a literal.
#define LOG_TARGET "veltrana_platform::aux_schemes"

namespace veltrana::platform::aux_schemes {

namespace fs = std::filesystem;
namespace log = base::log;
namespace files = scheme::files;
using base::err;

namespace {

// Decimal digits only: a sign is no part of a word length as people write it.
std::optional<std::size_t> word_length(std::string_view key) {
    // Blanks around the key are allowed, so " 3 " gives 3, while "+3", "3a" and an empty key give
    // none.
    key = base::text::trim(key);
    if (key.empty() || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
    // A digit string too large for 64 bits passes the check above and is refused here.
    if (ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
    return static_cast<std::size_t>(value);
}

}  // namespace

// Works in two passes: every key is checked before the first rule is parsed, so a bad key is
// reported ahead of a bad rule. The first error ends the work and no partial list is returned. The
// pointers in `lengths` borrow the rule texts from `words`, which outlives them.
base::Result<scheme::WordRules, std::string> word_rules(const scheme_file::TextTable& words) {
    std::vector<std::pair<std::size_t, const std::string*>> lengths;
    for (const auto& [key, rule] : words) {
        auto length = word_length(key);
        if (!length) return err(base::text::debug_quote(key) + " 不是词长");
        lengths.emplace_back(*length, &rule);
    }
    auto kinds = scheme::dictionary_kinds();
    scheme::WordRules out;
    for (const auto& [length, text] : lengths) {
        // Lengths 0 and 1 never reach the parser and fail like a malformed rule.
        auto rule = length >= 2 ? kinds->parse_word_rule(*text) : std::nullopt;
        if (!rule) return err(std::to_string(length) + " = " + base::text::debug_quote(*text));
        out.emplace_back(length, std::move(*rule));
    }
    // Different keys can give the same length, as "2" and "02" do. The stable sort keeps them in
    // table order and unique() keeps the first, so the key that comes earlier in `words` wins.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.erase(std::unique(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              out.end());
    return out;
}

std::optional<SchemeEntry> read_scheme(const fs::path& folder, bool builtin) {
    fs::path file = folder / "scheme.toml";
    auto text = files::read_utf8(file, files::scheme_file_limit);
    if (!text) {
        // A folder without one is some other kind of folder; one that is
        // there and cannot be read (a FIFO, a device, too large) is said.
        if (!text.error().is_not_found()) {
            VLOG_WARN(LOG_TARGET, "辅码方案的 scheme.toml 读不了，跳过", log::field("file", file.string()),
                      log::field("error", text.error().to_string()));
        }
        return std::nullopt;
    }
    auto descriptor = scheme_file::parse_aux(*text);
    // A file that does not parse and a scheme of another type are both passed over without a
    // warning. This has to come before the id check, or folders of other scheme types would be
    // warned about as aux schemes.
    if (!descriptor || descriptor->type != "aux") return std::nullopt;
    auto id = files::utf8_name(folder);
    if (!id) return std::nullopt;
    if (!scheme::is_valid_id(*id)) {
        VLOG_WARN(LOG_TARGET, "辅码方案的目录名不能当 id，跳过", log::field("dir", folder.string()));
        return std::nullopt;
    }
    // The name is joined to the folder next, so anything but a plain file name could lead out of
    // it.
    if (!scheme::is_plain_file_name(descriptor->table)) {
        VLOG_WARN(LOG_TARGET, "辅码方案的码表只能是方案目录里的文件名，跳过", log::field("file", file.string()),
                  log::debug_field("table", descriptor->table));
        return std::nullopt;
    }
    fs::path table = folder / descriptor->table;
    if (!files::is_file(table)) {
        VLOG_WARN(LOG_TARGET, "辅码方案的码表不在，跳过", log::field("file", table.string()));
        return std::nullopt;
    }
    auto rules = word_rules(descriptor->words);
    if (!rules) {
        VLOG_WARN(LOG_TARGET, "辅码方案的词码规则写得不对，跳过", log::field("file", file.string()),
                  log::field("error", rules.error()));
        return std::nullopt;
    }
    // A view into descriptor->name, which stays in place while the other members are moved out
    // below.
    std::string_view name = base::text::trim(descriptor->name);
    return SchemeEntry{*id,  name.empty() ? *id : std::string(name), std::move(descriptor->meta), std::move(table),
                       std::move(*rules), builtin};
}

std::vector<SchemeEntry> scan(const std::optional<fs::path>& custom, const std::optional<fs::path>& builtin) {
    return files::scheme_catalogue<SchemeEntry>(
        custom, builtin, [](const fs::directory_entry& e, bool is_builtin) -> std::optional<SchemeEntry> {
            if (!files::is_folder(e.path())) return std::nullopt;
            return read_scheme(e.path(), is_builtin);
        });
}

}  // namespace veltrana::platform::aux_schemes
