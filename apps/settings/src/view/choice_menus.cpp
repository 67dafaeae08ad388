#include "view/choice_menus.hpp"

#include <algorithm>

#include "library/library.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/config/model.hpp"
#include "veltrana-platform/scheme/labels.hpp"
#include "view/menus.hpp"
#include "view/parts/sections.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::menus {

namespace cfg = platform::config;
namespace toml = base::toml;

namespace {

std::optional<std::size_t> index_of(const std::vector<MenuOption>& options, const toml::Value& value) {
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i].value.to_toml() == value.to_toml()) return i;
    }
    return std::nullopt;
}

toml::Value word(std::string_view w) { return toml::Value(std::string(w)); }

ChoiceMenu count_menu(std::string_view button, std::string_view key, std::uint8_t count) {
    ChoiceMenu m{button, "general", key, {}, std::nullopt, std::nullopt};
    for (std::uint8_t n = 0; n <= 3; ++n) m.options.push_back({count_label(n), toml::Value(std::int64_t{n})});
    m.current = index_of(m.options, toml::Value(std::int64_t{count}));
    return m;
}

// Every pinyin scheme: full pinyin, the built-in layouts, the user's own
// schemes, zhuyin, and off.
ChoiceMenu schemes(const App& app) {
    const cfg::GeneralConfig& g = app.config.general;
    ChoiceMenu m{"scheme", "general", "scheme", {}, std::nullopt, std::nullopt};
    m.options.push_back({platform_text("scheme.pinyin"), word("pinyin")});
    for (std::uint8_t layout = 0; layout < std::size(cfg::shuangpin_names::names); ++layout) {
        m.options.push_back({platform::scheme::label_entry(static_cast<cfg::SchemeChoice>(layout)),
                             word(cfg::shuangpin_names::names[layout])});
    }
    if (app.library) {
        for (const auto& s : app.library->shuangpin_schemes) m.options.push_back({s.name, word(s.id)});
    }
    m.options.push_back({platform_text("scheme.zhuyin"), word("zhuyin")});
    m.options.push_back({platform_text("scheme.off"), word("none")});
    m.current = index_of(m.options, word(base::text::trim(g.scheme)));
    if (!m.current) m.current = index_of(m.options, word(scheme_id(cfg::general::pinyin_scheme(g))));
    if (!cfg::general::code_scheme(g)) m.disabled = m.options.size() - 1;
    return m;
}

ChoiceMenu codes(const App& app) {
    const cfg::GeneralConfig& g = app.config.general;
    ChoiceMenu m{"code", "general", "code", {{own("common.off"), word("off")}}, std::nullopt, std::nullopt};
    if (app.library) {
        for (const auto& s : app.library->code_schemes) m.options.push_back({s.name, word(s.id)});
    }
    m.current = index_of(m.options, word(cfg::general::code_scheme(g).value_or("off")));
    if (cfg::general::pinyin_scheme(g) == cfg::SchemeChoice::Off) m.disabled = 0;
    return m;
}

ChoiceMenu aux_menu(const App& app) {
    ChoiceMenu m{"aux-scheme", "aux_code", "scheme", {}, std::nullopt, std::nullopt};
    if (!app.library) return m;
    std::vector<std::string> names;
    for (const library::LibraryEntry& t : library::unique_code_tables(*app.library)) {
        m.options.push_back({code_table_label(t), word(t.id)});
        names.push_back(t.id);
    }
    const cfg::AuxCodeConfig& aux = app.config.aux_code;
    if (auto chosen = parts::pick_code_table(aux.scheme, aux.disabled, names)) m.current = index_of(m.options, word(*chosen));
    return m;
}

ChoiceMenu ui_languages(const App& app) {
    ChoiceMenu m{"ui-language", "general", "ui_language", {{own("appearance.follow_system"), word("system")}},
                 std::nullopt, std::nullopt};
    for (const auto& [locale, name] : view_catalog().languages()) m.options.push_back({std::string(name), word(locale)});
    const std::string_view stored = base::text::trim(app.config.general.ui_language);
    m.current = index_of(m.options, word(stored.empty() ? "zh-Hans" : stored));
    return m;
}

}  // namespace

std::string count_label(std::uint8_t count) {
    if (count == 0) return platform_text("emoji_count.off");
    return platform::catalog::text_with_args("emoji_count.at_most", {{"n", std::to_string(count)}});
}

const std::vector<std::string_view>& translation_codes() {
    static const std::vector<std::string_view> codes{"en", "ja", "es", "vi", "de", "off"};
    return codes;
}

std::string translation_label(std::string_view stored) {
    for (std::string_view code : translation_codes()) {
        if (stored == code) return platform_text("languages." + std::string(code));
    }
    return std::string(stored);
}

const std::vector<std::string_view>& traditional_variants() {
    static const std::vector<std::string_view> variants{"off", "taiwan", "hongkong", "standard"};
    return variants;
}

std::string code_table_label(const library::LibraryEntry& entry) { return entry.name.empty() ? entry.id : entry.name; }

std::optional<std::string> chosen_code_table(const cfg::AuxCodeConfig& aux, const library::Library* library) {
    if (library == nullptr) return std::nullopt;
    const auto tables = library::unique_code_tables(*library);
    const auto chosen = parts::pick_code_table(aux.scheme, aux.disabled, tables);
    if (!chosen) return std::nullopt;
    for (const library::LibraryEntry& t : tables) {
        if (t.id == *chosen) return code_table_label(t);
    }
    return std::nullopt;
}

std::optional<ChoiceMenu> choice_menu(MenuId menu, const App& app) {
    const cfg::GeneralConfig& g = app.config.general;
    switch (menu) {
        case font_menu: {
            ChoiceMenu m{"font", "general", "font", {{own("common.system_font"), word("")}}, std::nullopt, std::nullopt};
            if (app.font_families) {
                for (const std::string& family : *app.font_families) m.options.push_back({family, word(family)});
            }
            m.current = index_of(m.options, word(g.font));
            return m;
        }
        case scheme_menu: return schemes(app);
        case code_menu: return codes(app);
        case auto_phrase_length_menu: {
            ChoiceMenu m{"auto-phrase-length", "auto_phrase", "max_chars", {}, std::nullopt, std::nullopt};
            const std::vector<std::string> labels = phrase_length_labels();
            for (std::size_t i = 0; i < labels.size(); ++i) {
                m.options.push_back({labels[i], toml::Value(static_cast<std::int64_t>(i + 2))});
            }
            m.current = phrase_length_index(app.config.auto_phrase.max_chars);
            return m;
        }
        case learning_language_menu: {
            ChoiceMenu m{"learning-language", "general", "learning_language", {}, std::nullopt, std::nullopt};
            for (std::string_view code : translation_codes()) {
                m.options.push_back({platform_text("languages." + std::string(code)), word(code)});
            }
            m.current = index_of(m.options, word(g.learning_language));
            return m;
        }
        case traditional_menu: {
            ChoiceMenu m{"traditional", "general", "traditional_variant", {}, std::nullopt, std::nullopt};
            for (std::string_view v : traditional_variants()) {
                m.options.push_back({platform_text("traditional." + std::string(v)), word(v)});
            }
            m.current = static_cast<std::size_t>(cfg::general::traditional_variant(g));
            return m;
        }
        case emoji_menu: return count_menu("emoji", "emoji", g.emoji);
        case kaomoji_menu: return count_menu("kaomoji", "kaomoji", g.kaomoji);
        case symbols_menu: return count_menu("symbols", "symbols", g.symbols);
        case key_hint_menu: {
            ChoiceMenu m{"key-hint", "general", "key_hint", {}, std::nullopt, std::nullopt};
            for (std::string_view mode : {"off", "auto", "always"}) {
                m.options.push_back({platform_text("key_hint." + std::string(mode)), word(mode)});
            }
            m.current = static_cast<std::size_t>(g.key_hint);
            return m;
        }
        case aux_scheme_menu: return aux_menu(app);
        case ui_language_menu: return ui_languages(app);
        case third_input_menu: {
            ChoiceMenu m{"third-input", "general", "double_shift_input",
                         {{own("third_input.off"), word("off")}, {own("third_input.vietnamese"), word("vietnamese")}},
                         std::nullopt, std::nullopt};
            m.current = g.double_shift_input == cfg::ThirdInputMethod::Vietnamese ? 1 : 0;
            return m;
        }
        default: return std::nullopt;
    }
}

Placement place_menu(float x, float y, float w, float h, float window_width, float window_height, float s) {
    Placement p;
    const float below = window_height - (y + h + 4 * s) - 12 * s;
    const float above = y - 4 * s - 12 * s;
    if (below >= 160 * s) {
        p.max_height = std::max(std::min(below, 320 * s), 80 * s);
    } else {
        p.max_height = std::max(std::min(std::max(above, below), 320 * s), 80 * s);
        p.upwards = above > below;
    }
    p.offset = p.upwards ? window_height - y + 4 * s : y + h + 4 * s;
    p.width = std::max(w, 200 * s);
    p.left = std::max(0.0f, std::min(x, window_width - p.width - 12 * s));
    return p;
}

}  // namespace veltrana::settings::view::menus
