/*
 * Binds both lookups to clipboard_catalog(), so callers pass just a key and, for texts that need
 * them, named arguments.
 */
#include "clipboard_app/text.hpp"

namespace veltrana::clipboard_app {

std::string text(std::string_view key) {
    return std::string(tessaline::i18n::lookup_catalog_text(clipboard_catalog(), key));
}

std::string text(std::string_view key, std::initializer_list<tessaline::i18n::catalog::Arg> args) {
    return tessaline::i18n::catalog::text_with_args(clipboard_catalog(), key, args);
}

}  // namespace veltrana::clipboard_app
