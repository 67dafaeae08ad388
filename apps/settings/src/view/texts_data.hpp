#pragma once
// The TOML texts of the view catalog, one header per locale, kept as text so
// that translators edit plain TOML.

#include "view/i18n/de.hpp"
#include "view/i18n/en.hpp"
#include "view/i18n/es.hpp"
#include "view/i18n/ja.hpp"
#include "view/i18n/vi.hpp"
#include "view/i18n/zh_hans.hpp"
#include "view/i18n/zh_hant.hpp"
