#pragma once
// Character models with random weights in the folder form, for tests and
// benchmarks: no trained weights ship with the sources.

#include "veltrana-neural/config.hpp"
#include "veltrana-neural/safetensors.hpp"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace veltrana::neural::peltaris {

struct RandomModel {
    ModelConfig config;
    // Ids 0-2 special, then letters and characters, "<sep>" last when asked.
    std::vector<std::string> tokens;
    std::map<std::string, safetensors::TensorData> tensors;
};

// Every tensor the forward pass reads, normally distributed with `spread`.
RandomModel make_random_model(const ModelConfig& config, unsigned seed, bool with_sep, float spread = 0.5f);

std::string config_json(const ModelConfig& config);
std::string vocab_json(const std::vector<std::string>& tokens);
std::string safetensors_bytes(const RandomModel& model, bool half = false);

// config.json, vocab.json and model.safetensors in `folder` (created).
void write_model_folder(const RandomModel& model, const std::filesystem::path& folder);

}  // namespace veltrana::neural::peltaris
