/*
 * Answers a word from the personal entries first and asks the glossary only when they have none.
 * Saving touches the personal entries alone; a failed save is logged and returned as false, which
 * save_personal drops.
 */
#include "veltrana-translate/layered_translator.hpp"

#include "veltrana-base/log/log.hpp"

namespace veltrana::translate {

namespace log = base::log;

std::optional<Translation> LayeredTranslator::lookup(std::string_view word) const {
    if (auto personal = personal_.get(word)) return personal;
    return glossary_.lookup(word);
}

void LayeredTranslator::save_personal() { (void)save_personal_entries(); }

bool LayeredTranslator::save_personal_entries() {
    auto saved = personal_.save();
    if (!saved) {
        VLOG_WARN("veltrana_translate::layered_translator", "个人释义表保存失败",
                  log::field("error", saved.error().to_string()));
        return false;
    }
    return true;
}

}  // namespace veltrana::translate
