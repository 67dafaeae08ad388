/*
 * Maps the configured model name to the paths a loader needs, or to none after logging a warning.
 * One model is looked for in the downloads and then in the resources; any other name takes its
 * folder from the downloads only and also needs a runtime library from the resources. The
 * resulting spec goes to the loader thread through DispatchState::request_model_load.
 */
#include "dispatch/rescore/models.hpp"

#include "veltrana-neural/peltaris/char_model.hpp"

#include "veltrana-base/log/log.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace veltrana::server::dispatch::rescore::models {

namespace fs = std::filesystem;

namespace {

// A path that is missing or cannot be examined counts as no file instead of throwing.
bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

std::optional<fs::path> locate_model(const fs::path& folder) { return neural::peltaris::locate_model(folder); }

std::optional<fs::path> locate_serradel(const ModelPaths& paths) {
    // The order is the precedence, since the first folder with a model ends the search. Without a
    // downloads folder only the resources are tried.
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
    // One file stands for the whole download; the spec carries its folder.
    if (paths.downloads && is_file(*paths.downloads / "tavun-onnx" / "mova.int8g.onnx")) {
        folder = *paths.downloads / "tavun-onnx";
    }
    std::optional<fs::path> runtime;
    // The Windows installation's library, then the one the set-up script
    // fetches beside the sources for Linux.
    for (const fs::path& candidate :
         {paths.resources / "onnxruntime.dll", paths.resources / "target" / "installer" / "onnxruntime" / "onnxruntime.dll",
          paths.resources / "third_party" / "onnxruntime-node" / "bin" / "napi-v6" / "linux" / "x64" /
              "libonnxruntime.so.1"}) {
        if (is_file(candidate)) {
            runtime = candidate;
            // Stops at the first hit: with both the first and the third candidate present, the
            // first is used.
            break;
        }
    }
    // Both halves are needed, and the branches below only choose which warning explains the
    // missing one.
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
