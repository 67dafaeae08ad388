#pragma once
// One download as the queue and the download thread see it, the requests
// built from an index entry or a model row, and the places it uses under
// the downloads folder.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "jobs/dict_index/index.hpp"
#include "settings/message.hpp"
#include "veltrana-base/result.hpp"

namespace veltrana::settings::jobs::download {

using dict_index::DictEntry;

struct ModelPayload {
    // The folder inside the unpacked archive that holds the model.
    std::string archive_dir;
    // The folder, relative to the downloads folder, that receives it.
    std::string install_dir;

    friend bool operator==(const ModelPayload&, const ModelPayload&) = default;
};

struct FilePayload {
    // The container data kind the unpacked file must have (1 dictionary, 3 glossary).
    std::uint16_t kind = 1;
    // Relative to the downloads folder.
    std::string path;

    friend bool operator==(const FilePayload&, const FilePayload&) = default;
};

using DownloadPayload = std::variant<ModelPayload, FilePayload>;

struct DownloadRequest {
    std::string tag;
    DownloadTarget target;
    DownloadPayload payload;
    bool dictionary_repository = true;

    friend bool operator==(const DownloadRequest&, const DownloadRequest&) = default;
};

// A downloadable local model.
struct ModelDownload {
    LocalModelKind kind;
    std::string_view tag;
    std::string_view archive_dir;
    std::string_view install_dir;
    std::string_view model_file;
    std::string_view size_label;
};

inline constexpr std::array<ModelDownload, 2> model_downloads = {{
    {LocalModelKind::Tavun, "tavun-onnx-v1.0.0", "tavun-onnx", "models/tavun-onnx", "mova.int8g.onnx", "70 MB"},
    {LocalModelKind::Serradel, "peltaris-serradel-v1.0.0", "peltaris/serradel", "models/peltaris-serradel",
     "peltaris-serradel-small.vtm", "43 MB"},
}};

const ModelDownload& model_download(LocalModelKind kind);

DownloadRequest request_for_entry(const DictEntry& entry);
DownloadRequest request_for_model(const ModelDownload& row);

// The folder "downloads" of the local user folder; none without user folders.
std::optional<std::filesystem::path> downloads_dir();

// The place the payload installs to, under `downloads`.
std::filesystem::path target_path(const DownloadPayload& payload, const std::filesystem::path& downloads);
// The folder holding the target (the target itself without a parent).
std::filesystem::path staging_parent(const DownloadPayload& payload, const std::filesystem::path& downloads);
// The staging parent joined with ".download-" and the tag.
std::filesystem::path temp_dir(const DownloadRequest& request, const std::filesystem::path& downloads);

// Appends each byte as two lowercase hexadecimal digits.
void hex_digest(std::string_view bytes, std::string& out);

bool model_installed(const ModelDownload& row);
// Removes the model's install folder with everything in it; the error text
// ("common.no_data_dir", "download.cant_remove") otherwise.
base::Result<void, std::string> remove_model(const ModelDownload& row);

}  // namespace veltrana::settings::jobs::download
