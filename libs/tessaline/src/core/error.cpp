/*
 * Turns an Error into readable text by trying its alternatives in turn.
 */
#include "tessaline/error.hpp"

#include <fmt/format.h>

#include "veltrana-base/text/debug.hpp"

namespace tessaline {

std::string Error::describe() const {
    if (const auto* e = get<Layout>()) return "layout failed: " + e->message;
    if (const auto* e = get<InvalidBitmapSize>()) return fmt::format("invalid bitmap size {}x{}", e->width, e->height);
    // The list as a debug listing shows it: quoted, backslashes doubled.
    const auto& tried = get<NoUiFont>()->tried;
    // Getting this far means NoUiFont, whose pointer is used without a test, so a new kind of
    // error needs its own branch above. Entries a and b end as (tried ["a", "b"]), an empty list
    // as (tried []).
    std::string out = "no UI font could be loaded (tried [";
    for (std::size_t i = 0; i < tried.size(); ++i) {
        if (i > 0) out += ", ";
        out += veltrana::base::text::debug_quote(tried[i]);
    }
    return out + "])";
}

}  // namespace tessaline
