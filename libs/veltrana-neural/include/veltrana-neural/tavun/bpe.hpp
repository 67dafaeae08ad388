#pragma once
// The choice model's byte-pair tokenizer, read from its "tokenizer.json":
// added tokens matched first (leftmost, then longest), the stretches between
// them cut into pieces that begin with "▁" (which also replaces every space),
// each piece turned into character tokens with a byte fallback and an
// unknown token, then merged by rank.

#include "veltrana-neural/error.hpp"

#include "veltrana-base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltrana::neural::tavun::bpe {

struct AddedToken {
    std::string content;
    std::uint32_t id = 0;
    bool lstrip = false;
};

class Tokenizer {
public:
    static base::Result<Tokenizer, ModelError> from_file(const std::filesystem::path& path);
    // The same from the file's text; `path` names it in errors.
    static base::Result<Tokenizer, ModelError> from_json(std::string_view json, const std::string& path);

    std::vector<std::uint32_t> encode(std::string_view text) const;

    // A text without added tokens, and one piece, appended to `out`.
    void encode_segment(std::string_view segment, std::vector<std::uint32_t>& out) const;
    void encode_piece(std::string_view piece, std::vector<std::uint32_t>& out) const;

    std::optional<std::uint32_t> unknown() const { return unknown_; }

private:
    struct Merge {
        std::uint32_t rank;
        std::uint32_t merged;
    };
    static std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) { return std::uint64_t(a) << 32 | b; }
    bool byte_fallback(std::string_view bytes, std::vector<std::uint32_t>& out) const;

    std::optional<std::uint32_t> unknown_;
    std::unordered_map<std::string, std::uint32_t> vocab_;
    std::unordered_map<std::uint64_t, Merge> merges_;
    std::unordered_map<char32_t, std::vector<AddedToken>> added_;
};

// Files larger than this are refused before they are read.
inline constexpr std::size_t max_tokenizer_bytes = 256u << 20;

}  // namespace veltrana::neural::tavun::bpe
