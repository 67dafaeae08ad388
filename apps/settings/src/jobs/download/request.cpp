/*
 * Turns an index entry or a model row into a DownloadRequest and works out the paths it uses below
 * the downloads folder. target_path gives the install place, staging_parent the folder around it
 * and temp_dir a folder inside that one, each built on the one before. model_installed and
 * remove_model go by the same install_dir that request_for_model puts into the payload, so a
 * change of that path has to reach all three.
 */
#include "jobs/download/request.hpp"

#include <system_error>

#include "library/files.hpp"
#include "settings/text.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

namespace veltrana::settings::jobs::download {

const ModelDownload& model_download(LocalModelKind kind) {
    for (const ModelDownload& row : model_downloads) {
        if (row.kind == kind) return row;
    }
    // A kind without a row gets the first row, so the caller receives a valid reference for
    // whatever value it passes.
    return model_downloads.front();
}

DownloadRequest request_for_entry(const DictEntry& entry) {
    const std::string name = dict_index::install_name(entry);
    const bool glossary = entry.kind == dict_index::DictKind::glossary && name != entry.id;
    // Kind and path are chosen together: a glossary installed as "law" becomes kind 3 at
    // glossaries/law.vt, an ordinary dictionary with the id "law" kind 1 at dicts/law.vt.
    DownloadPayload payload = glossary ? FilePayload{3, "glossaries/" + name + ".vt"}
                                       : FilePayload{1, "dicts/" + entry.id + ".vt"};
    return DownloadRequest{entry.tag, DownloadTarget(std::in_place_type<std::string>, entry.id), std::move(payload),
                           true};
}

DownloadRequest request_for_model(const ModelDownload& row) {
    return DownloadRequest{std::string(row.tag), DownloadTarget(std::in_place_type<LocalModelKind>, row.kind),
                           ModelPayload{std::string(row.archive_dir), std::string(row.install_dir)}, false};
}

std::optional<std::filesystem::path> downloads_dir() {
    auto dirs = platform::UserDirs::locate();
    if (!dirs) return std::nullopt;
    return dirs->downloads_dir();
}

std::filesystem::path target_path(const DownloadPayload& payload, const std::filesystem::path& downloads) {
    if (const auto* file = std::get_if<FilePayload>(&payload)) return downloads / file->path;
    return downloads / std::get<ModelPayload>(payload).install_dir;
}

std::filesystem::path staging_parent(const DownloadPayload& payload, const std::filesystem::path& downloads) {
    const std::filesystem::path target = target_path(payload, downloads);
    return target.has_parent_path() ? target.parent_path() : target;
}

std::filesystem::path temp_dir(const DownloadRequest& request, const std::filesystem::path& downloads) {
    // For the Tavun row this is models/.download-tavun-onnx-v1.0.0 below the downloads folder,
    // right beside models/tavun-onnx. The tag keeps the folders of different releases apart.
    return staging_parent(request.payload, downloads) / (".download-" + request.tag);
}

void hex_digest(std::string_view bytes, std::string& out) {
    static constexpr char digits[] = "0123456789abcdef";
    for (char c : bytes) {
        // char may be signed, and a byte such as 0xe9 would then shift to a negative index. As
        // unsigned it gives 14 and 9, so "e9".
        const auto b = static_cast<unsigned char>(c);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xf]);
    }
}

bool model_installed(const ModelDownload& row) {
    auto downloads = downloads_dir();
    if (!downloads) return false;
    std::error_code ec;
    // The overload with an error code does not throw; a missing or unreadable path counts as not
    // installed.
    return std::filesystem::is_regular_file(*downloads / row.install_dir / row.model_file, ec);
}

base::Result<void, std::string> remove_model(const ModelDownload& row) {
    auto downloads = downloads_dir();
    if (!downloads) return base::err(settings::text("common.no_data_dir"));
    const std::filesystem::path folder = *downloads / row.install_dir;
    // Has to come before the recursive delete, so that a path leading out of the downloads folder
    // ends in an error and not in lost files.
    if (!library::files::is_inside(folder, *downloads)) {
        return base::err(text("download.cant_remove", {{"error", text("download.outside_downloads")}}));
    }
    std::error_code ec;
    const auto removed = std::filesystem::remove_all(folder, ec);
    if (ec) return base::err(text("download.cant_remove", {{"error", ec.message()}}));
    // remove_all sees a missing folder as success with a count of 0; here that is reported as an
    // error.
    if (removed == 0) {
        return base::err(text("download.cant_remove", {{"error", std::make_error_code(std::errc::no_such_file_or_directory).message()}}));
    }
    return {};
}

}  // namespace veltrana::settings::jobs::download
