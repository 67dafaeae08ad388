#pragma once
// [predict]: cloud prediction through an OpenAI-compatible chat-completions
// service, and the translation of committed sentences for the vocabulary book.
//
// `api_key` is a secret: it is never logged, and nothing here writes it
// anywhere; the loader registers the resolved key for masking in the logs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "veltrana-base/toml/de.hpp"

namespace veltrana::platform::config {

namespace predict {

// The keys in declared order; element i of the positional form is key i.
inline constexpr std::string_view field_names[] = {
    "enabled",         "automatic", "base_url",  "model", "api_key",  "api_key_env",            "timeout_ms",
    "debounce_ms",     "min_interval_ms", "lookback", "lookahead", "slots", "sentence", "vocabulary_translation",
    "reasoning_effort",
    };

// The default provider, whose model "deepseek-flash" is the default model.
inline constexpr std::string_view default_base_url = "https://api.deepseek.com/v1";
inline constexpr std::string_view default_model = "deepseek-flash";
inline constexpr std::string_view default_api_key_env = "VELTRANA_API_KEY";

}  // namespace predict

// PredictConfig{} is the default record (PredictConfig::default).
struct PredictConfig {
    bool enabled = false;
    // False: a request only on the `predict` shortcut of [shortcut].
    bool automatic = true;
    std::string base_url{predict::default_base_url};
    std::string model{predict::default_model};
    // Stored as written: present-but-empty is not absent, though the key
    // rule treats both alike.
    std::optional<std::string> api_key;
    // The environment variable that supplies the key when `api_key` is blank.
    std::string api_key_env{predict::default_api_key_env};
    std::uint64_t timeout_ms = 5000;
    std::uint64_t debounce_ms = 300;
    // Between the starts of two network requests; failed ones count too.
    std::uint64_t min_interval_ms = 3000;
    // Characters of context before and after the caret that may leave the
    // machine.
    std::uint64_t lookback = 64;
    std::uint64_t lookahead = 32;
    // Cells at the end of the first page filled by cloud words; 0 for none.
    std::uint64_t slots = 2;
    bool sentence = true;
    // Off until the user turns it on: it sends every committed sentence.
    bool vocabulary_translation = false;
    // "none" switches thinking off; an empty text leaves the parameter out.
    // Any text reads; the chat client checks it when it is used.
    std::string reasoning_effort{"none"};

    // The key to send: `api_key` trimmed when that is not blank; else the
    // value of the variable named by `api_key_env`, untrimmed, when it is set,
    // valid UTF-8 and not blank; else none.
    std::optional<std::string> resolve_api_key() const;

    friend bool operator==(const PredictConfig&, const PredictConfig&) = default;
};

namespace predict {

// The value of the root key `predict`: a table, or an array of the fifteen
// keys by position. Reads the kinds only; ranges and words are the cloud
// client's business.
base::toml::de::Read<PredictConfig> reader(const base::toml::Node& node);

}  // namespace predict

}  // namespace veltrana::platform::config
