#pragma once
// The in-memory form of config.toml: one record per top-level section. A
// load or reload builds a new Config (root.hpp reads it); readers of a
// snapshot share it read-only.

#include <vector>

#include "veltrana-platform/config/apps.hpp"
#include "veltrana-platform/config/auto_phrase.hpp"
#include "veltrana-platform/config/aux_code.hpp"
#include "veltrana-platform/config/clipboard.hpp"
#include "veltrana-platform/config/code.hpp"
#include "veltrana-platform/config/dictionaries.hpp"
#include "veltrana-platform/config/fuzzy.hpp"
#include "veltrana-platform/config/general.hpp"
#include "veltrana-platform/config/local_model.hpp"
#include "veltrana-platform/config/predict.hpp"
#include "veltrana-platform/config/shortcut.hpp"
#include "veltrana-platform/config/status_bar.hpp"
#include "veltrana-platform/config/stored_phrase.hpp"
#include "veltrana-platform/config/update.hpp"

namespace veltrana::platform::config {

// Fields in the order of the sections (root::section_names).
struct Config {
    AutoPhraseConfig auto_phrase;
    GeneralConfig general;
    std::vector<StoredPhrase> custom_phrases;
    ShortcutConfig shortcut;
    FuzzyRules fuzzy;
    DictionariesConfig dictionaries;
    AuxCodeConfig aux_code;
    AppsConfig apps;
    PredictConfig predict;
    StatusBarConfig status_bar;
    LocalModelConfig model;
    ClipboardConfig clipboard;
    UpdateConfig update;
    CodeRulesMap code;

    // The configuration of a missing file, and of every absent section
    // (Config::default); Config{} is the same.
    static Config defaults() { return {}; }

    friend bool operator==(const Config&, const Config&) = default;
};

}  // namespace veltrana::platform::config
