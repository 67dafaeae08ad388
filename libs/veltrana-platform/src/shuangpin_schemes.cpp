/*
 * Turns folders holding a scheme.toml into shuangpin layouts ready for use. load_dir hands each
 * folder of the custom and builtin places to read_scheme, which parses the descriptor, takes the
 * id from the folder name and has build_layout assemble and validate the keys. A folder that fails
 * at some step is left out, so one bad scheme does not stop the others from loading. find searches
 * the same list by id.
 */
#include "veltrana-platform/shuangpin_schemes.hpp"

#include "scheme/files.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/debug.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-platform/config/model.hpp"
#include "veltrana-platform/scheme/id.hpp"

// The log macros take the target as a literal.
#define LOG_TARGET "veltrana_platform::shuangpin_schemes"

namespace veltrana::platform::shuangpin_schemes {

namespace fs = std::filesystem;
namespace log = base::log;
namespace files = scheme::files;
using base::err;

namespace {

// The key names one keyboard key: one character once trimmed.
base::Result<char32_t, std::string> key_character(std::string_view key) {
    if (auto c = base::text::single_scalar(base::text::trim(key))) return *c;
    return err(base::text::debug_quote(key) + " 不是一个键");
}

// A single text gives a list of that text (none when it trims to nothing);
// a list keeps every text trimmed, empty ones included.
std::vector<std::string> trimmed_list(const scheme_file::OneOrMany& value) {
    std::vector<std::string> out;
    if (const auto* one = std::get_if<std::string>(&value.value)) {
        std::string_view t = base::text::trim(*one);
        if (!t.empty()) out.emplace_back(t);
        return out;
    }
    for (const auto& text : std::get<std::vector<std::string>>(value.value)) out.emplace_back(base::text::trim(text));
    return out;
}

std::string joined(const std::vector<std::string>& syllables) {
    std::string out;
    for (const auto& s : syllables) {
        if (!out.empty()) out += ' ';
        out += s;
    }
    return out;
}

}  // namespace

// Starts from an empty layout or a copy of a builtin one, adds the file's initials, finals and
// zero-initial entries in that order, then validates the whole. The first bad key or unknown base
// ends it with an error text meant for the log.
base::Result<std::shared_ptr<const scheme::ShuangpinLayout>, std::string> build_layout(
    std::string_view id, const scheme_file::ShuangpinSchemeFile& file) {
    auto service = scheme::layout_service();
    std::string_view base_name = base::text::trim(file.base);
    scheme::LayoutBuilder builder{std::string(id)};
    // A blank base means the file describes the layout alone; a name that is not builtin is an
    // error, not a blank start.
    if (!base_name.empty()) {
        auto index = config::shuangpin_names::from_name(base_name);
        if (!index) return err("base = " + base::text::debug_quote(base_name) + " 不是内置双拼方案");
        builder = scheme::LayoutBuilder(std::string(id), service->builtin(*index));
    }
    for (const auto& [key, value] : file.initials) {
        auto c = key_character(key);
        if (!c) return err(std::move(c).error());
        std::string_view initial = base::text::trim(value);
        // A value that trims to nothing is passed as nullopt, not as an empty string.
        builder.add_initial(*c, initial.empty() ? std::nullopt : std::optional<std::string>(initial));
    }
    for (const auto& [key, value] : file.finals) {
        auto c = key_character(key);
        if (!c) return err(std::move(c).error());
        builder.add_final(*c, trimmed_list(value));
    }
    for (const auto& [key, value] : file.zero) {
        // Keys here are trimmed text of any length, so they skip the one-character check used for
        // initials and finals.
        builder.add_zero_initial(std::string(base::text::trim(key)), trimmed_list(value));
    }
    auto layout = std::make_shared<const scheme::ShuangpinLayout>(std::move(builder).take());
    // Two outcomes are kept apart: an error rejects the layout, while a list of syllables that
    // cannot be typed is only logged and the layout is still returned.
    auto unreachable = service->validate(*layout);
    if (!unreachable) return err(std::move(unreachable).error());
    if (!unreachable->empty()) {
        VLOG_WARN(LOG_TARGET, "双拼方案里这些音节打不出来", log::field("id", id),
                  log::field("unreachable", joined(*unreachable)));
    }
    return layout;
}

// Gives nullopt for whatever cannot be used. An unreadable or unparsable file, another type or a
// folder name that is not UTF-8 is skipped silently; a bad id or a bad layout is logged, since by
// then the file is known to be a shuangpin scheme.
std::optional<SchemeEntry> read_scheme(const fs::path& folder) {
    fs::path file = folder / "scheme.toml";
    auto text = files::read_utf8(file, files::scheme_file_limit);
    if (!text) return std::nullopt;
    auto descriptor = scheme_file::parse_shuangpin(*text);
    if (!descriptor || descriptor->type != "shuangpin") return std::nullopt;
    auto id = files::utf8_name(folder);
    if (!id) return std::nullopt;
    // wubi86 passes the id rule for the shape-code scheme it belongs to.
    if (!scheme::is_valid_id(*id) || *id == "wubi86") {
        VLOG_WARN(LOG_TARGET, "双拼方案的目录名不能当 id，跳过", log::field("dir", folder.string()));
        return std::nullopt;
    }
    // A view into the descriptor, which must outlive it; the return below moves only the meta out.
    std::string_view name = base::text::trim(descriptor->name);
    auto layout = build_layout(*id, *descriptor);
    if (!layout) {
        VLOG_WARN(LOG_TARGET, "双拼方案写得不对，跳过", log::field("file", file.string()),
                  log::field("error", layout.error()));
        return std::nullopt;
    }
    // A blank name falls back to the id, so an entry is not shown without a label.
    return SchemeEntry{*id, name.empty() ? *id : std::string(name), std::move(descriptor->meta), std::move(*layout)};
}

std::vector<SchemeEntry> load_dir(const std::optional<fs::path>& custom, const std::optional<fs::path>& builtin) {
    return files::scheme_catalogue<SchemeEntry>(custom, builtin,
                                                [](const fs::directory_entry& e, bool) -> std::optional<SchemeEntry> {
                                                    // Plain files beside the scheme folders are passed
                                                    // over without a log line.
                                                    if (!files::is_folder(e.path())) return std::nullopt;
                                                    return read_scheme(e.path());
                                                });
}

std::optional<SchemeEntry> find(std::string_view id, const std::optional<fs::path>& custom,
                                const std::optional<fs::path>& builtin) {
    // Goes through load_dir, so a lookup follows the same custom and builtin rules as the listing.
    return files::first_with_id(load_dir(custom, builtin), id);
}

}  // namespace veltrana::platform::shuangpin_schemes
