/*
 * Builds the text that names the input schemes in force, from the slot and the configured choice.
 * Some names are fixed here and others are looked up by key in a replaceable text service.
 * status_label leaves out plain pinyin when it stands alone, and labels fills that gap so that it
 * still names the scheme.
 */
#include "veltrana-platform/scheme/labels.hpp"

#include <vector>

#include "scheme/installed.hpp"
#include "veltrana-platform/config/file.hpp"

namespace veltrana::platform::scheme {

using config::SchemeChoice;

std::string CatalogTexts::text(std::string_view key) const { return catalog::lookup_catalog_text(key); }

namespace {

Installed<CatalogTexts>& installed_texts() {
    static Installed<CatalogTexts> texts;
    return texts;
}

std::string catalog(std::string_view key) { return installed_texts().get()->text(key); }

// The label of the pinyin scheme itself: a user scheme's name, or full
// pinyin when no user scheme is in force.
std::string pinyin_part(const SchemeSlot& slot, SchemeChoice& choice) {
    if (choice != SchemeChoice::UserShuangpin) return label_entry(choice);
    if (slot.shuangpin) return slot.shuangpin->name;
    // Changes the caller's variable as well: status_label then sees FullPinyin and shows nothing
    // for a user scheme that is not loaded.
    choice = SchemeChoice::FullPinyin;
    return catalog("scheme.pinyin");
}

}  // namespace

std::shared_ptr<const CatalogTexts> catalog_texts() { return installed_texts().get(); }

std::shared_ptr<const CatalogTexts> install_catalog_texts(std::shared_ptr<const CatalogTexts> texts) {
    return installed_texts().install(std::move(texts));
}

std::string label_entry(SchemeChoice choice) {
    switch (choice) {
        case SchemeChoice::Xiaohe: return "小鹤双拼";
        case SchemeChoice::Ziranma: return "自然码";
        case SchemeChoice::Microsoft: return "微软双拼";
        case SchemeChoice::Sogou: return "搜狗双拼";
        case SchemeChoice::Abc: return "智能ABC";
        case SchemeChoice::Xiaolang: return "小浪双拼";
        case SchemeChoice::Shoudao: return "首道双拼";
        case SchemeChoice::Jiajia: return "拼音加加";
        case SchemeChoice::Ziguang: return "紫光双拼";
        case SchemeChoice::UserShuangpin: return catalog("scheme.custom");
        case SchemeChoice::Zhuyin: return catalog("scheme.zhuyin");
        case SchemeChoice::Off: return catalog("scheme.off");
        // Leaves the switch for the shared return below. Without a default label, a compiler can
        // warn when a new enumerator is not handled.
        case SchemeChoice::FullPinyin: break;
    }
    return catalog("scheme.pinyin");
}

std::string status_label(const SchemeSlot& slot, SchemeChoice choice) {
    // Must come before the tests on choice, because pinyin_part may change it.
    std::string text = pinyin_part(slot, choice);
    std::vector<std::string> parts;
    if (slot.code) {
        parts.push_back(slot.code->name);
        // With a shape code named "A", Xiaohe gives "A + 小鹤双拼" and Off gives just "A". Full pinyin
        // is named here too, though it is left out when no shape code is loaded.
        if (choice != SchemeChoice::Off) parts.push_back(std::move(text));
    } else if (choice != SchemeChoice::FullPinyin && choice != SchemeChoice::Off) {
        parts.push_back(std::move(text));
    }
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += " + ";
        out += part;
    }
    return out;
}

std::string labels(const SchemeSlot& slot, SchemeChoice choice) {
    std::string status = status_label(slot, choice);
    if (!status.empty()) return status;
    // Reached for full pinyin or Off without a shape code. status_label worked on its own copy, so
    // choice still has the configured value here.
    return pinyin_part(slot, choice);
}

}  // namespace veltrana::platform::scheme
