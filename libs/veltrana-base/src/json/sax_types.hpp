#pragma once
// The types nlohmann's SAX parser hands to the handlers of this library.

#include <nlohmann/json.hpp>

namespace veltrana::base::json::detail {

struct SaxTypes {
    using json_t = nlohmann::json;
    using number_integer_t = json_t::number_integer_t;
    using number_unsigned_t = json_t::number_unsigned_t;
    using number_float_t = json_t::number_float_t;
    using string_t = json_t::string_t;
    using binary_t = json_t::binary_t;
};

}  // namespace veltrana::base::json::detail
