/*
 * Loads themes from folders and from the builtin table, and gathers both into a ThemeLibrary from
 * which a renderer is picked by id. scan_user_themes puts the builtin renderers first, then adds
 * the user folders that load and pass the id checks; a bad user theme is logged and skipped,
 * whereas a bad builtin one ends the process. The library also carries a fingerprint of the
 * folder, built from the same sorted listing as the scan. Renderers in the list are built with
 * dark set to false, and resolve_theme applies the wanted value when it hands one out.
 */
#include "veltrana-render/theme/library.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "veltrana-base/file/digest.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::render::theme {

namespace fs = std::filesystem;
namespace log = veltrana::base::log;

namespace {

// A theme file is text a person writes; far below this.
constexpr std::size_t max_theme_bytes = 16u << 20;

const BuiltinTheme* find_builtin(std::string_view id) {
    for (const BuiltinTheme& row : builtin_themes()) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

// The bytes are taken by shifting, lowest first, so the digest input does not depend on the byte
// order of the machine. For example, 0x0102 is fed in as 02 01 followed by six zero bytes.
void append_u64(base::file::Digest& digest, std::uint64_t v) {
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(v >> (8 * i));
    digest.update(std::string_view(bytes, 8));
}

}  // namespace

ThemeResult<Renderer> load_theme_dir(const fs::path& folder, bool dark) {
    auto text = base::file::read_regular(folder / "theme.json", max_theme_bytes);
    // The warning that reports a failure names the file; the error says why.
    if (!text) return base::err(ThemeError::read(text.error().os_message));
    // The text is checked before it is parsed, so from_theme_text and parent_theme_id below work
    // only on valid UTF-8.
    if (!base::text::validate_utf8(*text)) return base::err(ThemeError::read("stream did not contain valid UTF-8"));
    auto renderer = Renderer::from_theme_text(*text, dark);
    if (!renderer) return base::err(std::move(renderer).error());
    EmbeddedFiles fallback;
    // A theme that names a parent gets that parent's embedded files as the fallback for its
    // assets. If there is no parent, or the parent is not a builtin theme, the fallback stays
    // empty.
    if (auto parent = parent_theme_id(*text)) fallback = library::builtin_embedded_files(*parent);
    return renderer->with_assets(assets::load_assets(renderer->theme(), folder, fallback));
}

namespace library {

std::optional<std::string_view> builtin_theme_text(std::string_view id) {
    const BuiltinTheme* row = find_builtin(id);
    if (row == nullptr) return std::nullopt;
    return row->text;
}

// An unknown id gives an empty set rather than an error, so a caller cannot tell it from a builtin
// theme without embedded files. builtin_theme_text does make the difference, by returning nullopt.
EmbeddedFiles builtin_embedded_files(std::string_view id) {
    const BuiltinTheme* row = find_builtin(id);
    return row == nullptr ? EmbeddedFiles{} : row->embedded;
}

const std::vector<Renderer>& builtin_renderers() {
    static std::once_flag once;
    // The vector is allocated once and not freed, so the returned reference stays usable even
    // while other static objects are being destroyed at exit.
    static std::vector<Renderer>* list = nullptr;
    std::call_once(once, [] {
        auto* built = new std::vector<Renderer>();
        for (const BuiltinTheme& row : builtin_themes()) {
            auto renderer = Renderer::from_theme_text(row.text, false);
            if (!renderer) {
                std::string message =
                    "内置主题 " + std::string(row.id) + " 解析失败：" + renderer.error().display();
                VLOG_ERROR("veltrana_render::theme::library", message);
                // abort() skips the normal shutdown, so the log is flushed first to get the
                // message out.
                log::flush();
                std::abort();
            }
            built->push_back(renderer->with_embedded(row.embedded));
        }
        // Published only after the whole table has been built, so the pointer is not set to a
        // half-filled list.
        list = built;
    });
    return *list;
}

// Lists the subfolders by name. A folder that cannot be opened gives an empty list, and an error
// partway through keeps what was gathered so far. Links to directories count as directories,
// because is_directory follows them.
std::vector<std::pair<std::string, fs::path>> sorted_dir_entries(const fs::path& folder) {
    std::vector<std::pair<std::string, fs::path>> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return out;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code kind_error;
        if (!it->is_directory(kind_error) || kind_error) continue;
        std::string name = it->path().filename().string();
        if (!base::text::validate_utf8(name)) continue;
        out.emplace_back(std::move(name), it->path());
    }
    // Directory iteration has no specified order. Sorting keeps the fingerprint the same for the
    // same content and gives the scan a stable theme order.
    std::sort(out.begin(), out.end());
    return out;
}

std::uint64_t themes_fingerprint(const fs::path& folder) {
    base::file::Digest digest;
    for (const auto& [name, path] : sorted_dir_entries(folder)) {
        digest.update(name);
        // The names were checked to be UTF-8, where the byte 0xff cannot occur, so it marks the
        // end of a name without ambiguity.
        digest.update(std::string_view("\xff", 1));
        std::error_code ec;
        fs::path file = path / "theme.json";
        std::uintmax_t size = fs::file_size(file, ec);
        // A folder whose theme.json is absent or unreadable still adds its name to the digest, so
        // creating or removing such a folder changes the fingerprint.
        if (ec) continue;
        auto modified = fs::last_write_time(file, ec);
        if (ec) continue;
        append_u64(digest, size);
        append_u64(digest, 1);
        append_u64(digest, static_cast<std::uint64_t>(modified.time_since_epoch().count()));
    }
    return digest.value();
}

ThemeLibrary scan_user_themes(const std::optional<fs::path>& folder) {
    ThemeLibrary library;
    // Taken before the themes are read. If a theme.json is edited during the scan, a later
    // fingerprint differs from this stored one, and the change can be noticed.
    library.fingerprint = folder ? themes_fingerprint(*folder) : 0;
    library.themes = builtin_renderers();
    if (!folder) return library;
    for (const auto& [name, path] : sorted_dir_entries(*folder)) {
        fs::path file = path / "theme.json";
        // A subfolder without a regular theme.json is passed over without a warning, unlike one
        // whose theme fails to load.
        if (!base::file::is_regular(file)) continue;
        auto renderer = load_theme_dir(path, false);
        if (!renderer) {
            VLOG_WARN("veltrana_render::theme::library", "用户主题读不进来，跳过", log::field("path", file.string()),
                      log::field("error", renderer.error().display()));
            continue;
        }
        const std::string& id = renderer->id();
        std::string_view reason;
        // The first matching reason wins: a folder "night" with id "dark" is reported as a
        // mismatch, not as a reserved word. Since an accepted id equals its folder name and
        // differs from the builtin ids, ids in the list do not collide.
        if (id != name) {
            reason = "meta.id 与目录名不一致";
        } else if (id == "dark" || id == "light" || id == "system") {
            reason = "外观词不能当主题 id";
        } else if (find_builtin(id) != nullptr) {
            reason = "与内置主题重名";
        }
        if (!reason.empty()) {
            std::string message = "用户主题" + std::string(reason) + "，跳过";
            VLOG_WARN("veltrana_render::theme::library", message, log::field("path", file.string()),
                      log::field("id", id));
            continue;
        }
        // `id` refers into this renderer, so the move has to come after its last use.
        library.themes.push_back(std::move(*renderer));
    }
    library.dir = folder;
    return library;
}

// An unknown id is not an error for the caller: it is logged, and the default theme is returned
// with the same dark setting.
Renderer resolve_theme(const ThemeLibrary& library, std::string_view id, bool dark) {
    for (const Renderer& renderer : library.themes) {
        if (renderer.id() == id) return renderer.with_dark(dark);
    }
    VLOG_WARN("veltrana_render::theme::library", "没有这个主题，用缺省主题", log::field("id", id));
    return Renderer::default_theme().with_dark(dark);
}

}  // namespace library
}  // namespace veltrana::render::theme
