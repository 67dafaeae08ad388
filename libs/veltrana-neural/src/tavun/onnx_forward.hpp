#pragma once
// The choice model's ONNX Runtime session behind its lock. A pass that ends
// by an exception inside the lock marks the session failed, and every later
// pass of this model is refused.

#include "veltrana-neural/error.hpp"
#include "veltrana-neural/tavun/choice_model.hpp"

#include "tavun/ort.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace veltrana::neural::tavun {

class ChoiceForward {
public:
    static base::Result<std::unique_ptr<ChoiceForward>, ModelError> open_session(const std::filesystem::path& folder,
                                                                               const std::string& runtime_library,
                                                                               unsigned intra_threads);
    ~ChoiceForward();

    base::Result<std::vector<float>, ModelError> logits(const ChoiceInputs& inputs);
    base::Result<std::vector<std::vector<float>>, ModelError> char_logits(const ChoiceInputs& inputs);

    bool poisoned() const;

private:
    struct Output {
        std::vector<float> data;
        std::vector<std::int64_t> shape;
    };
    ChoiceForward() = default;
    base::Result<Output, ModelError> run(const ChoiceInputs& inputs, std::string_view output);

    const ort::Api* api_ = nullptr;
    ort::OrtSession* session_ = nullptr;
    std::vector<std::string> output_names_;
    mutable std::mutex mutex_;
    bool poisoned_ = false;
};

}  // namespace veltrana::neural::tavun
