#include "settings/text.hpp"

#include <array>

// The TOML texts sit beside the pages, which show most of them.
#include "view/texts_data.hpp"

namespace veltrana::settings {

namespace {

namespace texts_data = view::texts_data;

// zh-Hans first: the last resort of every lookup.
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

const tessaline::i18n::Catalog& catalog() {
    static const tessaline::i18n::Catalog one{locale_table};
    return one;
}

std::string text(std::string_view key) { return std::string(tessaline::i18n::lookup_catalog_text(catalog(), key)); }

std::string text(std::string_view key, std::initializer_list<tessaline::i18n::catalog::Arg> args) {
    return tessaline::i18n::catalog::text_with_args(catalog(), key, args);
}

}  // namespace veltrana::settings
