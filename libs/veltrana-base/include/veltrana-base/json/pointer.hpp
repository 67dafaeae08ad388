#pragma once
// JSON pointers (RFC 6901) into a read value: "/meta/id", "/items/0".

#include <string_view>

#include "veltrana-base/json/content.hpp"

namespace veltrana::base::json {

// The value the pointer names, or nullptr when it names nothing (a missing
// key, an index out of range or not written as a plain decimal, a step into
// a scalar, a pointer that is neither empty nor starts with "/"). The empty
// pointer names the value itself. "~1" stands for "/" and "~0" for "~" in a
// key; in an object with a repeated key the first member counts.
const Content* pointer(const Content& root, std::string_view path);

}  // namespace veltrana::base::json
