#include "settings/config.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "settings/text.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/fuzzy/fuzzy.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/config/model.hpp"
#include "veltrana-platform/fs_util.hpp"
#include "veltrana-platform/net/http.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-render/renderer/renderer.hpp"

#define LOG_TARGET "veltrana_settings::settings::config"

namespace veltrana::settings::config {

namespace fs = std::filesystem;
namespace toml = base::toml;
namespace pc = platform::config;
namespace log = base::log;

namespace {

std::string joined(std::span<const std::string> items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) out += separator;
        out += items[i];
    }
    return out;
}

std::string char_text(char32_t c) {
    std::string out;
    base::text::append_utf8(out, c);
    return out;
}

render::Renderer preview_renderer(const App& app) {
    return render::theme::library::resolve_theme(app.user_themes, pc::general::theme_id(app.config.general), app.dark());
}

// A failed write changes nothing and is only logged; a successful one is
// followed by a re-read.
bool finish_write(App& app, const base::Result<void, pc::ConfigError>& written, std::string_view section,
                  std::string_view key) {
    if (!written) {
        VLOG_ERROR(LOG_TARGET, "写配置失败", log::field("error", written.error().to_string()),
                   log::field("section", section), log::field("key", key));
        // The page keeps the old value; the banner says why the click did
        // not take, until a later read succeeds.
        app.config_error = written.error().to_string();
        return false;
    }
    reload(app);
    return true;
}

}  // namespace

bool write_value(App& app, std::string_view section, std::string_view key, const toml::Value& value) {
    return finish_write(app, pc::set_toml_value(app.config_path, section, key, value), section, key);
}

bool write_list(App& app, std::string_view section, std::string_view key, std::span<const std::string> items) {
    return finish_write(app, pc::set_list(app.config_path, section, key, items), section, key);
}

void reload(App& app) {
    auto loaded = pc::load(app.config_path);
    if (!loaded) {
        std::string error = loaded.error().to_string();
        VLOG_ERROR(LOG_TARGET, "重读配置失败", log::field("error", error));
        app.config_error = std::move(error);
        return;
    }
    app.config = std::move(*loaded);
    app.config_error.reset();
}

void select_model(App& app, std::optional<LocalModelKind> choice) {
    if (choice) write_value(app, "model", "name", toml::Value(model_config_name(*choice)));
    write_value(app, "model", "enabled", toml::Value(choice.has_value()));
}

void restore_default_shortcuts(App& app) {
    for (const ResetWrite& w : reset_writes()) {
        if (const auto* text = std::get_if<std::string>(&w.value)) {
            write_value(app, w.key.section, w.key.key, toml::Value(*text));
        } else if (const auto* flag = std::get_if<bool>(&w.value)) {
            write_value(app, w.key.section, w.key.key, toml::Value(*flag));
        } else {
            write_list(app, w.key.section, w.key.key, std::get<std::vector<std::string>>(w.value));
        }
    }
    app.capture_slot.reset();
}

void set_trigger_char(App& app, std::string_view key, char32_t character) {
    for (const ModeKeyWrite& w : mode_key_writes(key, character, app.config.shortcut.mode_keys)) {
        write_value(app, "shortcut", w.which, toml::Value(char_text(w.key)));
    }
}

float effective_font_size(const App& app, std::uint8_t which) {
    return effective_font_size(app.config.general, preview_renderer(app), which);
}

std::uint16_t effective_font_weight(const App& app) {
    return effective_candidate_weight(app.config.general, preview_renderer(app));
}

void step_font_size(App& app, std::int32_t step, std::uint8_t which) {
    const float size = std::clamp(effective_font_size(app, which) + static_cast<float>(step), 6.0f, 72.0f);
    write_value(app, "general", which == 0 ? "candidate_font_size" : "annotation_font_size",
                toml::Value(static_cast<double>(size)));
}

void step_font_weight(App& app, std::int32_t step) {
    const std::int64_t weight =
        std::clamp<std::int64_t>(std::int64_t{step} * 100 + effective_font_weight(app), 100, 900);
    write_value(app, "general", "candidate_font_weight", toml::Value(weight));
}

void reset_font_sizes(App& app) {
    write_value(app, "general", "candidate_font_size", toml::Value(0.0));
    write_value(app, "general", "annotation_font_size", toml::Value(0.0));
    write_value(app, "general", "candidate_font_weight", toml::Value(0));
}

std::pair<std::string, std::string> import_code_scheme(const App& app) {
    std::string id = pc::general::code_scheme(app.config.general).value_or("wubi86");
    // The library listing that names the schemes comes with the dictionary
    // jobs; until then the id is its own name.
    std::string name = id;
    return {std::move(id), std::move(name)};
}

// ---- text fields ----------------------------------------------------------------

tessaline::text_field::TextFieldState single_line_state(std::string text) {
    tessaline::text_field::TextFieldState state;
    state.caret = state.anchor = text.size();
    state.text = std::move(text);
    return state;
}

tessaline::text_field::TextFieldState multiline_state(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    tessaline::text_field::TextFieldState state = single_line_state(std::move(out));
    state.multiline = true;
    return state;
}

void reset_text(App& app, TextFieldId field) {
    const pc::Config& c = app.config;
    switch (field) {
        case TextFieldId::CloudBaseUrl: app.text_fields[field] = single_line_state(c.predict.base_url); break;
        case TextFieldId::CloudModel: app.text_fields[field] = single_line_state(c.predict.model); break;
        case TextFieldId::CloudApiKey:
        case TextFieldId::VocabularySearch: app.text_fields[field] = single_line_state(""); break;
        case TextFieldId::HalfWidthSymbols:
            app.text_fields[field] = single_line_state(c.general.half_width_symbols);
            break;
        case TextFieldId::CustomFuzzyRules: app.text_fields[field] = single_line_state(joined(c.fuzzy.custom, " ")); break;
        case TextFieldId::PhraseCode:
        case TextFieldId::PhraseWeight:
        case TextFieldId::PhraseText: break;
    }
}

std::string filter_half_width_symbols(std::string_view text) {
    constexpr std::string_view kept = "!\"$'(),.:;<>?[\\]^_`{}~";
    std::string out;
    for (char c : text) {
        if (kept.find(c) != std::string_view::npos && out.find(c) == std::string::npos) out += c;
    }
    return out;
}

namespace {

bool api_key_text_ok(std::string_view key) {
    return std::all_of(key.begin(), key.end(), [](char c) { return c >= '!' && c <= '~'; });
}

}  // namespace

void commit_text(App& app, TextFieldId field) {
    auto it = app.text_fields.find(field);
    if (it == app.text_fields.end()) return;
    const std::string typed(base::text::trim(it->second.text));
    const pc::Config& c = app.config;
    switch (field) {
        case TextFieldId::CloudBaseUrl:
            if (!typed.empty() && typed != c.predict.base_url) {
                if (platform::net::may_carry_secret(typed)) {
                    write_value(app, "predict", "base_url", toml::Value(typed));
                } else {
                    app.notice.set("cloud", text("cloud.bad_url"));
                }
            }
            reset_text(app, field);
            break;
        case TextFieldId::CloudModel:
            if (!typed.empty() && typed != c.predict.model) write_value(app, "predict", "model", toml::Value(typed));
            reset_text(app, field);
            break;
        case TextFieldId::CloudApiKey:
            if (!typed.empty()) {
                if (!api_key_text_ok(typed)) {
                    app.notice.set("cloud", text("cloud.bad_key"));
                } else {
                    pc::register_redacted_secret(typed);
                    const fs::path env_file = app.config_path.parent_path() / ".env";
                    if (auto stored = pc::store_api_key(env_file, c.predict.api_key_env, typed); !stored) {
                        app.notice.set("cloud", text("cloud.key_not_saved", {{"error", stored.error()}}));
                    } else {
                        // A key that an older file keeps in config.toml would
                        // still win over the new one; it goes.
                        if (c.predict.api_key) {
                            finish_write(app, pc::remove_key(app.config_path, "predict", "api_key"), "predict",
                                         "api_key");
                        }
                        app.notice.set("cloud", text("cloud.key_saved"));
                    }
                }
            }
            reset_text(app, field);
            break;
        case TextFieldId::HalfWidthSymbols: {
            std::string kept = filter_half_width_symbols(typed);
            if (kept != c.general.half_width_symbols) write_value(app, "general", "half_width_symbols", toml::Value(kept));
            reset_text(app, field);
            break;
        }
        case TextFieldId::CustomFuzzyRules: {
            FuzzyRuleList rules = parse_fuzzy_rule_list(typed);
            if (rules.accepted != c.fuzzy.custom) {
                std::vector<std::string> off;
                for (const std::string& rule : c.fuzzy.custom_off) {
                    if (std::find(rules.accepted.begin(), rules.accepted.end(), rule) != rules.accepted.end()) {
                        off.push_back(rule);
                    }
                }
                const bool off_changed = off != c.fuzzy.custom_off;
                write_list(app, "fuzzy", "custom", rules.accepted);
                if (off_changed) write_list(app, "fuzzy", "custom_off", off);
            }
            if (!rules.rejected.empty()) {
                app.notice.set("fuzzy-custom", text("input.fuzzy_custom_bad", {{"rules", joined(rules.rejected, " ")}}));
            }
            reset_text(app, field);
            break;
        }
        case TextFieldId::PhraseCode:
        case TextFieldId::PhraseWeight:
        case TextFieldId::PhraseText:
        case TextFieldId::VocabularySearch: break;
    }
}

FuzzyRuleList parse_fuzzy_rule_list(std::string_view typed) {
    // Full-width equals signs read as "=", and blanks around "=" go.
    std::string text;
    for (std::size_t i = 0; i < typed.size();) {
        if (typed.substr(i).starts_with("\xEF\xBC\x9D")) {
            text += '=';
            i += 3;
        } else {
            text += typed[i++];
        }
    }
    for (;;) {
        std::size_t at = text.find(" =");
        if (at == std::string::npos) at = text.find("= ");
        if (at == std::string::npos) break;
        text.erase(text[at] == ' ' ? at : at + 1, 1);
    }
    FuzzyRuleList out;
    auto take = [&](std::string_view piece) {
        if (piece.empty()) return;
        if (auto rule = core::fuzzy::custom::parse_rule(piece)) {
            std::string canonical = rule->left + "=" + rule->right;
            if (std::find(out.accepted.begin(), out.accepted.end(), canonical) == out.accepted.end()) {
                out.accepted.push_back(std::move(canonical));
            }
        } else {
            out.rejected.emplace_back(piece);
        }
    };
    // Pieces end at white space and at , ; and the full-width 、，；.
    constexpr std::string_view wide_separators[] = {"\xE3\x80\x81", "\xEF\xBC\x8C", "\xEF\xBC\x9B",
                                                    "\xE3\x80\x80", "\xC2\xA0"};
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        std::size_t width = 0;
        const char ch = text[i];
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f' || ch == ',' || ch == ';') {
            width = 1;
        } else {
            for (std::string_view sep : wide_separators) {
                if (std::string_view(text).substr(i).starts_with(sep)) width = sep.size();
            }
        }
        if (width == 0) {
            ++i;
            continue;
        }
        take(std::string_view(text).substr(start, i - start));
        i += width;
        start = i;
    }
    take(std::string_view(text).substr(start));
    return out;
}

}  // namespace veltrana::settings::config
