#pragma once
// A bounds-checked reader of the safetensors format: an 8-byte little-endian
// header length, a JSON header naming each tensor with its element type,
// shape and byte range, then the data. Tensors are read in place from the
// bytes given (a file mapping or a container section), which must outlive
// the reader; nothing is copied until a tensor is converted.

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltrana::neural::safetensors {

enum class Dtype { F32, F16, BF16 };

struct TensorView {
    Dtype dtype = Dtype::F32;
    std::vector<std::uint64_t> shape;
    std::span<const std::byte> bytes;
};

// Headers above this are refused before a byte of them is read.
inline constexpr std::uint64_t max_header_bytes = 64u << 20;

class Reader {
public:
    // Checks the whole layout: header length and JSON, every tensor's element
    // type, shape, and data range inside the data area with exactly the bytes
    // its shape needs. The error text names the fault (and the tensor).
    static base::Result<Reader, std::string> parse(std::span<const std::byte> bytes);

    const TensorView* find(std::string_view name) const;
    std::size_t size() const { return tensors_.size(); }

    // The tensor `name` as 32-bit floats, checked to have exactly `shape`.
    base::Result<std::vector<float>, std::string> read_f32(std::string_view name,
                                                           std::span<const std::uint64_t> shape) const;

private:
    std::unordered_map<std::string, TensorView> tensors_;
};

// One tensor to write, for tools and tests that make model files.
struct TensorData {
    std::string name;
    std::vector<std::uint64_t> shape;
    std::vector<float> values;
};
// The file's bytes with every tensor stored as F32 (or F16 when `half`).
std::string write(std::span<const TensorData> tensors, bool half = false);

}  // namespace veltrana::neural::safetensors
