/*
 * Forwards each lookup to the i18n library with the settings catalog filled in; platform_text
 * alone asks the platform's catalog. text hands out a view, while text_with and platform_text
 * return strings of their own.
 */
#include "view/texts.hpp"

#include "settings/text.hpp"
#include "veltrana-platform/config/file.hpp"

namespace veltrana::settings::view {

const tessaline::i18n::Catalog& view_catalog() { return settings::catalog(); }

std::string_view text(std::string_view key) { return tessaline::i18n::lookup_catalog_text(view_catalog(), key); }

std::string text_with(std::string_view key, std::initializer_list<tessaline::i18n::catalog::Arg> args) {
    return tessaline::i18n::catalog::text_with_args(view_catalog(), key, args);
}

std::string platform_text(std::string_view key) { return platform::catalog::lookup_catalog_text(key); }

}  // namespace veltrana::settings::view
