// The dispatch state's own operations: construction and its setters, the
// input scheme, session activation, the end of a composition and what a
// client is told about its key behaviour.

#include "dispatch/state.hpp"

#include "veltrana-base/text/case.hpp"
#include "veltrana-core/shuangpin/layout.hpp"
#include "veltrana-platform/config/apps.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/scheme/engine_target.hpp"
#include "veltrana-platform/scheme/labels.hpp"
#include "veltrana-platform/scheme/real_kinds.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include <algorithm>
#include <utility>

namespace veltrana::server::dispatch {

std::string app_mode_key(std::string_view app) { return base::text::to_ascii_lower(app); }

namespace {

namespace config = platform::config;
namespace scheme = platform::scheme;

// What the scheme slot puts into the engine, in the engine's own types.
class EngineSchemeTarget final : public scheme::EngineTarget {
public:
    explicit EngineSchemeTarget(Engine& engine) : engine_(engine) {}

    void set_shuangpin_scheme(std::optional<std::size_t> index) override {
        // 9 is the engine's number for full pinyin.
        engine_.set_shuangpin_scheme(index && *index <= 8 ? static_cast<std::uint8_t>(*index) : std::uint8_t{9});
    }
    void set_shuangpin_layout(std::shared_ptr<const scheme::ShuangpinLayout> layout) override {
        if (!layout) {
            engine_.set_shuangpin_layout(nullptr);
            return;
        }
        engine_.set_shuangpin_layout(
            std::make_shared<const core::shuangpin::Layout>(core::shuangpin::Layout::from_parts(*layout)));
    }
    void set_zhuyin(bool on) override { engine_.set_zhuyin(on); }
    void set_code_scheme(std::optional<platform::code_schemes::LoadedScheme> loaded) override {
        if (!loaded) {
            engine_.set_code_scheme(std::nullopt);
            return;
        }
        // Only the dictionary library's tables can be searched by the engine;
        // a table of another kind leaves pinyin in force.
        const auto* real = dynamic_cast<const scheme::RealCodeTable*>(loaded->table.get());
        if (real == nullptr) {
            engine_.set_code_scheme(std::nullopt);
            return;
        }
        core::engine::CodeScheme code;
        code.name = loaded->scheme_key;
        // The table stays owned by the loaded scheme's handle.
        code.table = std::shared_ptr<const core::engine::CodeTable>(loaded->table, &real->get());
        code.code_length = loaded->full_code_len;
        code.phrase_codes = loaded->wubi86_phrases;
        code.auto_commit = loaded->auto_commit;
        code.top = loaded->top;
        engine_.set_code_scheme(std::move(code));
    }
    bool has_code_scheme() const override { return engine_.code_scheme.has_value(); }
    void set_code_commit_rules(bool auto_commit, bool top) override {
        if (!engine_.code_scheme) return;
        engine_.code_scheme->auto_commit = auto_commit;
        engine_.code_scheme->top = top;
    }
    void set_phonetic_enabled(bool on) override { engine_.set_phonetic_enabled(on); }

private:
    Engine& engine_;
};

protocol::Shortcut wire_shortcut(const options::Shortcut& s) {
    protocol::Shortcut out;
    out.character = s.ch;
    out.modifiers.alt = s.alt;
    out.modifiers.shift = s.shift;
    out.modifiers.control = s.ctrl;
    out.modifiers.command = s.win;
    return out;
}

// The configuration as the file holds it now; the defaults when it cannot
// be read, as at start-up.
config::Config current_config() {
    const auto path = config::config_path();
    if (!path) return config::Config{};
    auto loaded = config::load(*path);
    if (!loaded) return config::Config{};
    return std::move(*loaded);
}

}  // namespace

ui::Appearance appearance_of(const options::EngineOptions& o) {
    return ui::Appearance{o.font,
                          o.theme,
                          o.candidate_font_size,
                          o.annotation_font_size,
                          o.user_themes_fingerprint,
                          o.candidate_font_weight,
                          o.renderer,
                          o.animations,
                          o.vertical_reverse_above};
}

DispatchState::DispatchState(Engine e, options::EngineOptions o) : engine(std::move(e)), options(std::move(o)) {
    // The worker frees them after each reply (release_retired).
    engine.release_after_reply = true;
    options.page_size = std::max<std::uint64_t>(options.page_size, 1);
    english = options.english_mode && options.default_english;
}

void DispatchState::set_vietnamese_words(std::optional<VietnameseWords> words) { vietnamese_words = std::move(words); }

void DispatchState::set_vietnamese_glossary(std::optional<VietnameseGlossary> glossary) {
    vietnamese_glossary = std::move(glossary);
}

void DispatchState::set_candidate_ui(std::unique_ptr<ui::CandidateUi> handle) {
    candidate_windows = handle != nullptr;
    if (!handle) handle = std::make_unique<ui::NullCandidateUi>();
    handle->apply_appearance(appearance_of(options));
    candidate_ui = std::move(handle);
}

void DispatchState::set_status_ui(std::unique_ptr<ui::StatusUi> handle) {
    if (!handle) handle = std::make_unique<ui::NullStatusUi>();
    status_ui = std::move(handle);
}

void DispatchState::set_scheme_folder(std::optional<std::filesystem::path> folder) {
    scheme_folder = std::move(folder);
    apply_input_scheme();
}

void DispatchState::apply_input_scheme() { apply_input_scheme(current_config()); }

void DispatchState::apply_input_scheme(const platform::config::Config& config) {
    std::optional<std::filesystem::path> custom;
    if (auto dirs = platform::UserDirs::locate()) custom = dirs->custom_dir();
    EngineSchemeTarget target(engine);
    scheme::slot::apply(scheme, target, config, custom, scheme_folder);
}

std::vector<std::string> DispatchState::scheme_labels() const { return {scheme::labels(scheme, options.scheme)}; }

void DispatchState::activate_session(std::uint64_t session) {
    if (active_session == session) return;
    end_composition();
    active_session = session;
    const auto found = sessions.find(session);
    engine.set_app_name(found != sessions.end() ? found->second.app : std::nullopt);
    engine.set_private_mode(found != sessions.end() && found->second.is_private);
}

void DispatchState::end_composition() {
    engine.finish_session();
    engine.reset_composition();
    vietnamese_box = core::vietnamese::TextBox{};
    composed.drop_cloud_request();
    if (engine.prediction_enabled()) engine.cancel_prediction();
    trigger_at.reset();
    requests_sent_at.reset();
    surrounding_text.clear();
    engine.set_surrounding_text(std::nullopt);
    composed = ComposedResult{};
    grid_row.reset();
    selection_translation = SelectionTranslation{};
    selection_request.reset();
    cloud_sentence.reset();
    notice.reset();
    highlight = 0;
    navigated = false;
    panel_grid.reset();
    hide_windows();
}

void DispatchState::hide_windows() {
    anchor.reset();
    shown_frame.reset();
    candidate_ui->hide_candidates();
    if (shown_panel) {
        shown_panel.reset();
        shown_panel_anchor.reset();
        candidate_ui->hide_symbol_panel();
    }
}

std::optional<std::string> DispatchState::active_app_name() const {
    if (!active_session) return std::nullopt;
    const auto found = sessions.find(*active_session);
    if (found == sessions.end()) return std::nullopt;
    return found->second.app;
}

protocol::InputSettings DispatchState::input_settings(std::uint64_t session) const {
    std::optional<std::string_view> app;
    if (auto found = sessions.find(session); found != sessions.end() && found->second.app && !found->second.app->empty()) {
        app = *found->second.app;
    }
    config::AppsConfig apps;
    apps.english_candidates_on = options.english_candidates_on;
    apps.english_candidates_off = options.english_candidates_off;

    protocol::InputSettings s;
    s.toggle_punctuation = wire_shortcut(options.toggle_punctuation);
    s.switch_mode = options.switch_mode;
    s.english_mode = options.english_mode;
    s.double_shift_input = options.double_shift_input;
    s.shift_letter_compose = options.shift_letter == config::ShiftLetter::Compose;
    s.restore_mode = options.default_english || options.remember_mode_per_app;
    s.toggle_traditional = wire_shortcut(options.toggle_traditional);
    s.english_candidates = options.english_candidates && config::apps::matches(apps, app);
    if (options.cloud_enabled && engine.prediction_enabled()) s.predict = wire_shortcut(options.predict);
    s.show_english_pronunciation = options.show_english_pronunciation;
    s.single_chars = wire_shortcut(options.single_chars);
    s.next_word = wire_shortcut(options.next_word);
    return s;
}

}  // namespace veltrana::server::dispatch
