#pragma once
// Catalogs the lookup tests share: sample_catalog is embedded from data/
// (zh-Hans, en and a "de" whose text is broken), empty_file_catalog from an
// empty file.

#include "tessaline-i18n/catalog.hpp"

namespace tessaline::i18n::testing {

const catalog::Catalog& sample_catalog();
const catalog::Catalog& empty_file_catalog();

}  // namespace tessaline::i18n::testing
