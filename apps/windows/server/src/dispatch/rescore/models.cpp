#include "dispatch/rescore/models.hpp"

#include "veltrana-base/log/log.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace veltrana::server::dispatch::rescore::models {

namespace fs = std::filesystem;

namespace {

bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

std::optional<fs::path> locate_model(const fs::path& folder) {
    std::vector<fs::path> containers;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".vtm" && is_file(it->path())) containers.push_back(it->path());
    }
    if (!containers.empty()) {
        return *std::min_element(containers.begin(), containers.end(), [](const fs::path& a, const fs::path& b) {
            return a.filename().native() < b.filename().native();
        });
    }
    if (is_file(folder / "model.safetensors")) return folder;
    return std::nullopt;
}

std::optional<fs::path> locate_serradel(const ModelPaths& paths) {
    std::vector<fs::path> folders;
    if (paths.downloads) folders.push_back(*paths.downloads / "peltaris-serradel");
    folders.push_back(paths.resources / "data" / "models" / "peltaris-serradel");
    for (const fs::path& folder : folders) {
        if (auto found = locate_model(folder)) return found;
    }
    VLOG_WARN("veltrana_server::dispatch::rescore::models", "选了珀岩·栖纹但没下载，不用模型");
    return std::nullopt;
}

std::optional<ModelSpec> select_model(const ModelPaths& paths, platform::config::LocalModel name) {
    if (name == platform::config::LocalModel::Serradel) {
        auto found = locate_serradel(paths);
        if (!found) return std::nullopt;
        return ModelSpec(PeltarisSpec{std::move(*found)});
    }
    std::optional<fs::path> folder;
    if (paths.downloads && is_file(*paths.downloads / "tavun-onnx" / "mova.int8g.onnx")) {
        folder = *paths.downloads / "tavun-onnx";
    }
    std::optional<fs::path> runtime;
    for (const fs::path& candidate : {paths.resources / "onnxruntime.dll",
                                      paths.resources / "target" / "installer" / "onnxruntime" / "onnxruntime.dll"}) {
        if (is_file(candidate)) {
            runtime = candidate;
            break;
        }
    }
    if (folder && runtime) return ModelSpec(TavunSpec{std::move(*folder), std::move(*runtime)});
    if (folder) {
        // Downloaded but unusable: not the same advice as a missing model.
        VLOG_WARN("veltrana_server::dispatch::rescore::models", "找不到 onnxruntime.dll，澄舟不可用，不用模型");
    } else {
        VLOG_WARN("veltrana_server::dispatch::rescore::models", "选了澄舟但没下载，不用模型");
    }
    return std::nullopt;
}

}  // namespace veltrana::server::dispatch::rescore::models
