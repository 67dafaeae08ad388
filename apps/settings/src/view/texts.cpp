#include "view/texts.hpp"

#include <array>

#include "view/texts_data.hpp"

namespace veltrana::settings::view {

namespace {

constexpr std::array<tessaline::i18n::catalog::LocaleText, 7> locale_table{{
    {"zh-Hans", texts_data::zh_hans},
    {"zh-Hant", texts_data::zh_hant},
    {"en", texts_data::en},
    {"ja", texts_data::ja},
    {"es", texts_data::es},
    {"vi", texts_data::vi},
    {"de", texts_data::de},
}};

}  // namespace

const tessaline::i18n::Catalog& view_catalog() {
    static const tessaline::i18n::Catalog catalog{locale_table};
    return catalog;
}

std::string_view text(std::string_view key) { return tessaline::i18n::lookup_catalog_text(view_catalog(), key); }

std::string text_with(std::string_view key, std::initializer_list<tessaline::i18n::catalog::Arg> args) {
    return tessaline::i18n::catalog::text_with_args(view_catalog(), key, args);
}

}  // namespace veltrana::settings::view
