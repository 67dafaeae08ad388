// The ASCII case helpers, apart from the Unicode ones so that they build
// without ICU.

#include <algorithm>

#include "veltrana-base/text/case.hpp"

namespace veltrana::base::text {
namespace {

template <class Fold>
std::string fold_ascii(std::string_view text, Fold fold) {
    std::string out(text);
    for (char& c : out) c = fold(c);
    return out;
}

}  // namespace

std::string to_ascii_lower(std::string_view text) { return fold_ascii(text, ascii_lower); }
std::string to_ascii_upper(std::string_view text) { return fold_ascii(text, ascii_upper); }

bool eq_ignore_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace veltrana::base::text
