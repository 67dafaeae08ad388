#pragma once
// Reads of the document for the engine: the text before the caret at the
// start of an input (never in private fields), and the selection the
// engine's translate-selection command asks for.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/state.hpp"

namespace veltrana::tsf {

namespace surrounding {

inline constexpr std::size_t units_before_caret = 64;

// Password and PIN fields: IS_PASSWORD, IS_PRIVATE, IS_NUMERIC_PASSWORD,
// IS_NUMERIC_PIN, IS_ALPHANUMERIC_PIN.
inline constexpr std::array<std::int32_t, 5> private_input_scopes = {31, 61, 63, 64, 65};

struct SurroundingRead {
    std::optional<std::string> text;
    bool is_private = false;
};

// "[InputScope(31), InputScope(1)]".
std::string describe_scopes(const std::vector<std::int32_t>& scopes);

SurroundingRead read_text_before_caret(host::Edit& edit);

}  // namespace surrounding

namespace selection {

inline constexpr std::size_t max_selection_units = 500;

// Reads the selection in a read-only session and answers the engine's
// request with it; the error is the refused request's.
host::Status request_selection_read(const host::ContextPtr& context, const std::shared_ptr<CompositionState>& state,
                                    std::uint64_t request);

}  // namespace selection
}  // namespace veltrana::tsf
