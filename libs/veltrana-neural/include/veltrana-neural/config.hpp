#pragma once
// The records of a character model as stored in its JSON files and as held
// once loaded: the configuration and the vocabulary.

#include "veltrana-neural/error.hpp"

#include "veltrana-base/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltrana::neural {

struct ModelConfig {
    std::uint64_t vocab_size = 0;
    std::uint64_t n_layer = 0;
    std::uint64_t n_embd = 0;
    std::uint64_t n_head = 0;
    // The longest sequence the model accepts, in tokens.
    std::uint64_t context = 0;

    friend bool operator==(const ModelConfig&, const ModelConfig&) = default;
};

// The vocabulary as loaded. Ids 0 (padding), 1 (any character not in
// char_ids) and 2 (end of sequence, also the start of every row) have a
// fixed meaning whatever their token text.
struct CharVocab {
    std::vector<std::string> tokens;
    // Every one-character token; a repeated character keeps its later id.
    std::unordered_map<char32_t, std::uint32_t> char_ids;
    bool has_sep = false;
    std::uint32_t sep_id = 0;

    static constexpr std::uint32_t pad_id = 0;
    static constexpr std::uint32_t unknown_id = 1;
    static constexpr std::uint32_t end_id = 2;

    std::uint32_t id_of(char32_t c) const {
        auto it = char_ids.find(c);
        return it == char_ids.end() ? unknown_id : it->second;
    }
    // One id per character of the text.
    std::vector<std::uint32_t> encode(std::string_view text) const;
};

// The JSON text of config.json (or the CONF section): an object of the five
// fields, or an array of them in order. The error is the reader's message.
base::Result<ModelConfig, std::string> parse_model_config(std::string_view json);

// The JSON text of vocab.json (or the VOCB section). A reader error comes back
// as Json with an empty path (the caller fills it in); an empty token is
// Corrupt "empty vocab token".
base::Result<CharVocab, ModelError> parse_char_vocab(std::string_view json);

}  // namespace veltrana::neural
