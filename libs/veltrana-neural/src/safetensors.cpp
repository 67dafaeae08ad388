/*
 * Reads and writes the safetensors layout: an 8-byte header length, a JSON header describing each
 * tensor, then the raw values. Reader::parse checks every entry against the data section and
 * stores views into the caller's bytes, without copying values, so those bytes must outlive the
 * Reader. read_f32 relies on these checks when it converts a tensor to floats. write builds the
 * same layout in memory, with 32-bit or half-precision values.
 */
#include "veltrana-neural/safetensors.hpp"

#include "veltrana-neural/half.hpp"

#include "veltrana-base/json/read.hpp"

#include <array>
#include <cstring>
#include <limits>

namespace veltrana::neural::safetensors {

namespace json = base::json;

namespace {

// F16 and BF16 both take two bytes; a new element type needs its own case here, in parse and in
// read_f32.
std::size_t dtype_size(Dtype d) { return d == Dtype::F32 ? 4 : 2; }

// Gives text such as "[2, 3]", or "[]" for a scalar. write puts it into the header as well, so it
// has to stay a valid JSON array.
std::string shape_text(std::span<const std::uint64_t> shape) {
    std::string s = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (i) s += ", ";
        s += std::to_string(shape[i]);
    }
    return s + "]";
}

// Copies the bytes because a tensor may start at any offset, where reading through a cast pointer
// could be misaligned.
std::uint16_t load_u16(const std::byte* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

}  // namespace

base::Result<Reader, std::string> Reader::parse(std::span<const std::byte> bytes) {
    if (bytes.size() < 8) return base::err(std::string("safetensors file is shorter than its header length"));
    std::uint64_t header_len = 0;
    // The length is stored low byte first, so the loop starts at the highest byte: 10 01 followed
    // by six zero bytes gives 0x0110, which is 272.
    for (int i = 7; i >= 0; --i) header_len = (header_len << 8) | std::to_integer<std::uint64_t>(bytes[i]);
    if (header_len > max_header_bytes) return base::err("safetensors header of " + std::to_string(header_len) +
                                                        " bytes is too large");
    // The subtraction cannot wrap, since at least 8 bytes were required above. Passing this check
    // also keeps both the header view and the subspan inside the input.
    if (header_len > bytes.size() - 8) return base::err(std::string("safetensors header runs past the end of the file"));
    const std::string_view header(reinterpret_cast<const char*>(bytes.data() + 8), header_len);
    const std::span<const std::byte> data = bytes.subspan(8 + header_len);

    auto content = json::parse(header);
    if (!content) return base::err("safetensors header: " + content.error().to_string());
    if (!content->is_object()) return base::err(std::string("safetensors header is not a JSON object"));

    Reader reader;
    static constexpr std::array<std::string_view, 3> fields = {"dtype", "shape", "data_offsets"};
    static constexpr json::RecordShape shape_of{"TensorInfo", fields, 3};
    for (const json::Member& m : content->members()) {
        // This entry holds free-form notes and not a tensor, so it must be skipped before the
        // record reader asks for tensor fields.
        if (m.key == "__metadata__") continue;
        std::string dtype;
        std::vector<std::uint64_t> shape;
        std::vector<std::uint64_t> offsets;
        auto seen = json::read_record(m.value, shape_of, [&](std::size_t i, const json::Content& v) -> json::Status {
            switch (i) {
                case 0: return json::assign(dtype, json::read_string(v));
                case 1: return json::assign(shape, json::read_vec(v, json::read_u64));
                default: return json::assign(offsets, json::read_vec(v, json::read_u64));
            }
        });
        // All three fields are required; without this check a missing shape would look like the
        // empty shape of a scalar.
        if (seen) {
            if (auto st = seen->require({0, 1, 2}); !st) seen = base::err(std::move(st).error());
        }
        if (!seen) return base::err("safetensors tensor " + m.key + ": " + seen.error().to_string());
        TensorView view;
        if (dtype == "F32") {
            view.dtype = Dtype::F32;
        } else if (dtype == "F16") {
            view.dtype = Dtype::F16;
        } else if (dtype == "BF16") {
            view.dtype = Dtype::BF16;
        } else {
            return base::err("safetensors tensor " + m.key + " has the unsupported element type " + dtype);
        }
        // Start must not exceed end, or the length computed from them below would wrap. Equal
        // offsets are fine and describe a tensor without values.
        if (offsets.size() != 2 || offsets[0] > offsets[1]) {
            return base::err("safetensors tensor " + m.key + " has bad data offsets");
        }
        // Offsets count from the start of the data section, not of the file. As the start is no
        // larger than the end, this one comparison bounds both.
        if (offsets[1] > data.size()) return base::err("safetensors tensor " + m.key + " lies past the end of the file");
        // Starting at 1 makes an empty shape count as one value, so an F32 scalar needs 4 bytes.
        std::uint64_t count = 1;
        for (std::uint64_t d : shape) {
            // Keeps the product at or below an eighth of the 64-bit range, so multiplying by the
            // element size afterwards cannot wrap either. The zero test avoids dividing by zero; a
            // zero dimension then makes the count 0.
            if (d != 0 && count > std::numeric_limits<std::uint64_t>::max() / 8 / d) {
                return base::err("safetensors tensor " + m.key + " has a shape too large");
            }
            count *= d;
        }
        // An F16 tensor of shape [2, 3] must span exactly 12 bytes. read_f32 takes its element
        // count from the byte length and depends on this equality.
        if (count * dtype_size(view.dtype) != offsets[1] - offsets[0]) {
            return base::err("safetensors tensor " + m.key + " holds " + std::to_string(offsets[1] - offsets[0]) +
                             " bytes, not the " + std::to_string(count * dtype_size(view.dtype)) + " its shape needs");
        }
        view.shape = std::move(shape);
        view.bytes = data.subspan(offsets[0], offsets[1] - offsets[0]);
        // emplace leaves the first entry in place and reports false for a repeated name, which is
        // treated as an error.
        if (!reader.tensors_.emplace(m.key, std::move(view)).second) {
            return base::err("safetensors tensor " + m.key + " is listed twice");
        }
    }
    return reader;
}

// The pointer refers to an entry in the Reader's own map and is null for an unknown name; do not
// keep it beyond the Reader.
const TensorView* Reader::find(std::string_view name) const {
    auto it = tensors_.find(std::string(name));
    return it == tensors_.end() ? nullptr : &it->second;
}

base::Result<std::vector<float>, std::string> Reader::read_f32(std::string_view name,
                                                               std::span<const std::uint64_t> shape) const {
    const TensorView* t = find(name);
    if (!t) return base::err("cannot find tensor " + std::string(name));
    // Rank and order count as well as size: a stored [6] does not satisfy an expected [2, 3],
    // though both hold six values.
    if (!std::equal(t->shape.begin(), t->shape.end(), shape.begin(), shape.end())) {
        return base::err("shape mismatch for " + std::string(name) + ", expected " + shape_text(shape) + ", got " +
                         shape_text(t->shape));
    }
    const std::size_t n = t->bytes.size() / dtype_size(t->dtype);
    std::vector<float> out(n);
    const std::byte* p = t->bytes.data();
    switch (t->dtype) {
        case Dtype::F32: std::memcpy(out.data(), p, n * 4); break;
        case Dtype::F16: {
            // The aligned copy is needed because the view's bytes may start at an odd address.
            std::vector<std::uint16_t> h(n);
            std::memcpy(h.data(), p, n * 2);
            half::to_f32(h, out);
            break;
        }
        case Dtype::BF16:
            for (std::size_t i = 0; i < n; ++i) {
                // A BF16 value is the upper half of a 32-bit float, so shifting is the whole
                // conversion: 0x3F80 becomes 0x3F800000, which is 1.0.
                const std::uint32_t bits = std::uint32_t(load_u16(p + 2 * i)) << 16;
                std::memcpy(&out[i], &bits, 4);
            }
            break;
    }
    return out;
}

std::string write(std::span<const TensorData> tensors, bool half_precision) {
    std::string header = "{";
    std::string data;
    for (std::size_t i = 0; i < tensors.size(); ++i) {
        const TensorData& t = tensors[i];
        // Offsets are relative to the data section, as parse expects. Two F32 tensors of 3 and 2
        // values get [0,12] and [12,20].
        const std::size_t begin = data.size();
        if (half_precision) {
            std::vector<std::uint16_t> h(t.values.size());
            half::from_f32_soft(t.values, h);
            data.append(reinterpret_cast<const char*>(h.data()), h.size() * 2);
        } else {
            data.append(reinterpret_cast<const char*>(t.values.data()), t.values.size() * 4);
        }
        if (i) header += ",";
        header += "\"" + t.name + "\":{\"dtype\":\"" + (half_precision ? "F16" : "F32") + "\",\"shape\":" +
                  shape_text(t.shape) + ",\"data_offsets\":[" + std::to_string(begin) + "," +
                  std::to_string(data.size()) + "]}";
    }
    // The header is then padded with spaces so that the data starts at a multiple of 8: 61 bytes
    // of JSON get 3 spaces. The padding is part of the stored length, and JSON allows trailing
    // white space.
    header += "}";
    while ((8 + header.size()) % 8 != 0) header += ' ';
    std::string out(8, '\0');
    std::uint64_t len = header.size();
    // Writes the low byte first, the order that parse reads back.
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((len >> (8 * i)) & 0xff);
    return out + header + data;
}

}  // namespace veltrana::neural::safetensors
