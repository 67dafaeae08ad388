#pragma once
// The one error of every neural-model operation. Each kind has a fixed
// English display text; callers log it and go on without the model.

#include <string>
#include <utility>

namespace veltrana::neural {

struct ModelError {
    enum class Kind { Io, Json, NoModel, BadContainer, Tensor, Runtime, Corrupt };

    Kind kind = Kind::Corrupt;
    // Io, Json: the file or container path; NoModel: the folder.
    std::string path;
    // Io: the system's words; Json: the reader's message; BadContainer: the
    // container error; Tensor, Runtime, Corrupt: the message.
    std::string detail;

    static ModelError io(std::string path, std::string error) { return {Kind::Io, std::move(path), std::move(error)}; }
    static ModelError json(std::string path, std::string error) {
        return {Kind::Json, std::move(path), std::move(error)};
    }
    static ModelError no_model(std::string folder) { return {Kind::NoModel, std::move(folder), {}}; }
    static ModelError bad_container(std::string error) { return {Kind::BadContainer, {}, std::move(error)}; }
    static ModelError tensor(std::string error) { return {Kind::Tensor, {}, std::move(error)}; }
    static ModelError runtime(std::string error) { return {Kind::Runtime, {}, std::move(error)}; }
    static ModelError corrupt(std::string sentence) { return {Kind::Corrupt, {}, std::move(sentence)}; }

    // "io error reading {}: {}", "bad json in {}: {}", "no model in {}: ...",
    // "bad .vtm container: {}", "model error: {}", "onnx runtime: {}",
    // "corrupt model: {}".
    std::string to_string() const;

    friend bool operator==(const ModelError&, const ModelError&) = default;
};

}  // namespace veltrana::neural
