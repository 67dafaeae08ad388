#pragma once
// The name of the scheme in force, for menus and the status bar. The nine
// built-in layout names are the same in every UI language; the other labels
// come from the UI text catalog, section [scheme].

#include <memory>
#include <string>
#include <string_view>

#include "veltrana-platform/config/model.hpp"
#include "veltrana-platform/scheme/slot.hpp"

namespace veltrana::platform::scheme {

// The UI text catalog as the labels use it: a key ("scheme.pinyin") looked up
// in the current UI language with the catalog's fall-backs, the key itself
// when nothing has it. The default asks the process's catalog
// (catalog::lookup_catalog_text); tests install their own.
class CatalogTexts {
public:
    virtual ~CatalogTexts() = default;
    virtual std::string text(std::string_view key) const;
};

std::shared_ptr<const CatalogTexts> catalog_texts();
std::shared_ptr<const CatalogTexts> install_catalog_texts(std::shared_ptr<const CatalogTexts> texts);

// "小鹤双拼" ... "紫光双拼" for 0..8; the catalog's "scheme.pinyin",
// "scheme.custom", "scheme.zhuyin", "scheme.off" for 9, 11, 12, 13.
std::string label_entry(config::SchemeChoice choice);

// The shape-code scheme's name and the pinyin scheme, joined by " + ";
// empty for full pinyin (or shape code only) without a shape-code scheme.
std::string status_label(const SchemeSlot& slot, config::SchemeChoice choice);

// status_label, or the pinyin scheme's own label when that is empty; never empty.
std::string labels(const SchemeSlot& slot, config::SchemeChoice choice);

}  // namespace veltrana::platform::scheme
