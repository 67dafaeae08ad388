/*
 * Builds the readable message of a model error from its kind: file and JSON errors name the path,
 * the others carry just the detail.
 */
#include "veltrana-neural/error.hpp"

namespace veltrana::neural {

std::string ModelError::to_string() const {
    switch (kind) {
        case Kind::Io: return "io error reading " + path + ": " + detail;
        case Kind::Json: return "bad json in " + path + ": " + detail;
        case Kind::NoModel: return "no model in " + path + ": neither a .vtm file nor model.safetensors";
        case Kind::BadContainer: return "bad .vtm container: " + detail;
        case Kind::Tensor: return "model error: " + detail;
        case Kind::Runtime: return "onnx runtime: " + detail;
        case Kind::Corrupt: return "corrupt model: " + detail;
    }
    // Reached when `kind` holds a value without a case above.
    return detail;
}

}  // namespace veltrana::neural
