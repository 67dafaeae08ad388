#pragma once
// The anchor of a heading on the documentation site: blanks and the URL's
// reserved characters become one "-", then everything but letters, digits
// and "-._~" is percent-encoded byte by byte.

#include <string>
#include <string_view>

namespace veltrana::settings::docs {

std::string slug(std::string_view heading);

}  // namespace veltrana::settings::docs
