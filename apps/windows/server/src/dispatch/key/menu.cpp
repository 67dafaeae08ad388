// The candidate menu. The items and the actions that change settings or
// learning data are the configuration layer's (candidate_menu); this side
// hands it the engine, shows the items, and carries out the two translation
// items, which need the window or the cloud.

#include "dispatch/key/menu.hpp"

#include "dispatch/key/click.hpp"
#include "dispatch/key/input.hpp"
#include "dispatch/vietnamese/keys.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-core/engine/learning.hpp"
#include "veltrana-core/engine/menu_actions.hpp"
#include "veltrana-core/engine/prediction/request.hpp"
#include "veltrana-platform/candidate_menu.hpp"
#include "veltrana-platform/config/file.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

namespace veltrana::server::dispatch {

namespace log = base::log;
namespace cm = platform::candidate_menu;
using cm::MenuItemKind;

namespace {

// The target language of the Vietnamese input's translations.
constexpr core::Language vietnamese_target = core::Language::Chinese;

// The engine as the menu sees it, for one candidate: the menu hands back
// the slim record it was given, and every question goes to the engine with
// the full candidate.
class EngineMenu final : public cm::MenuEngine {
public:
    // Holds references only. Engine and candidate must outlive the object, which is why callers
    // build it on the stack around the menu call.
    EngineMenu(Engine& engine, const core::Candidate& candidate) : engine_(engine), candidate_(candidate) {}

    std::optional<cm::TranslationKey> translation_key_for(const platform::Candidate&) const override {
        auto key = engine_.translation_key_for(candidate_);
        if (!key) return std::nullopt;
        // The menu layer knows languages by their code string, so the engine's enum value is
        // translated here.
        return cm::TranslationKey{std::move(key->first),
                                  std::string(core::engine::prediction::language_code(key->second))};
    }
    bool prediction_enabled() const override { return engine_.prediction_enabled(); }
    std::optional<cm::PhraseCode> code_for_phrase(const platform::Candidate&) const override {
        auto code = engine_.code_for_phrase(candidate_);
        if (!code) return std::nullopt;
        return cm::PhraseCode{std::move(code->first), std::move(code->second)};
    }
    bool candidate_takes_input_actions(const platform::Candidate&) const override {
        return engine_.candidate_takes_input_actions(candidate_);
    }
    std::uint32_t candidate_demotion_count(const platform::Candidate&) const override {
        return engine_.candidate_demotion_count(candidate_);
    }
    base::Result<void, std::string> demote_candidate(const platform::Candidate&) override {
        // The parameter is unnamed because the full candidate held here is used in its place. The
        // interface wants a Result, and this side always reports success.
        engine_.demote_candidate(candidate_);
        return {};
    }
    base::Result<void, std::string> undemote_candidate(const platform::Candidate&) override {
        engine_.undemote_candidate(candidate_);
        return {};
    }
    std::uint32_t demotion_count(std::string_view key, std::string_view word) const override {
        return engine_.demotion_count(key, word);
    }
    base::Result<void, std::string> demote_and_save(std::string_view key, std::string_view word) override {
        engine_.demote_and_save(key, word);
        return {};
    }
    base::Result<void, std::string> undemote_and_save(std::string_view key, std::string_view word) override {
        engine_.undemote_and_save(key, word);
        return {};
    }
    base::Result<void, std::string> promote_and_save(std::string_view key, std::string_view word) override {
        engine_.promote_and_save(key, word);
        return {};
    }
    cm::Forgotten delete_candidate(const platform::Candidate&) override {
        // The two records have the same meaning but separate types, since the menu layer does not
        // use the engine's.
        const core::engine::Forgotten forgotten = core::engine::learning::delete_candidate(engine_, candidate_);
        return cm::Forgotten{forgotten.user_word, forgotten.learning};
    }

private:
    Engine& engine_;
    const core::Candidate& candidate_;
};

// Only kind and text cross over. Whatever needs the rest of the candidate goes through EngineMenu.
platform::Candidate slim(const core::Candidate& candidate) { return platform::Candidate{candidate.kind, candidate.text}; }

// Opening a menu and running its action both branch on this test, so an item is carried out by the
// same side that offered it, as long as the box has not changed in between.
bool box_holds_text(const DispatchState& state) { return key::vietnamese::holds_text(state.vietnamese_box); }

// The Vietnamese input's menu context: its choices are counted under
// "vi:" and the typed letters.
cm::SecondarySubject vietnamese_subject(const DispatchState& state) {
    // The letters are read at the time of the call, so the subject has to be built before anything
    // changes the box.
    return cm::SecondarySubject{"vi", state.vietnamese_box.letters(),
                                std::string(core::engine::prediction::language_code(vietnamese_target))};
}

std::optional<std::filesystem::path> config_path(const DispatchState& state) { return state.reload.config_path; }

std::string item_names(const std::vector<MenuItemKind>& items) {
    // Indexed by the numeric value of MenuItemKind: the order must match the enum, and a new kind
    // needs its name here or the lookup runs past the end.
    static constexpr std::string_view names[] = {"EditTranslation", "RegenerateTranslation", "Pin",    "Unpin",
                                                 "Demote",          "Undemote",              "Delete", "Promote"};
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += names[static_cast<std::size_t>(items[i])];
    }
    out += "]";
    return out;
}

void vietnamese_action(DispatchState& state, MenuItemKind kind, const core::Candidate& candidate) {
    EngineMenu engine(state.engine, candidate);
    std::optional<cm::SecondaryMenuOutcome> outcome =
        cm::run_secondary(kind, engine, slim(candidate), vietnamese_subject(state));
    // No outcome means that the menu layer did not handle this kind, so notice and window stay as
    // they are.
    if (!outcome) return;
    // Set first, so that a failed translation request below can replace it with its own message.
    state.notice = std::move(outcome->message);
    if (kind == MenuItemKind::RegenerateTranslation) {
        const auto sent = state.engine.request_translation_to(candidate.text, vietnamese_target);
        if (sent.sent) {
            // The sequence number ties a later answer to this candidate. The target language is
            // stored with it as a plain byte.
            state.pending_translation =
                PendingTranslation{candidate, sent.sequence, static_cast<std::uint8_t>(vietnamese_target)};
        } else {
            // Also drops the wait for an earlier request, so no old entry stays pending beside the
            // failure notice.
            state.pending_translation.reset();
            state.notice = "模型生成不可用";
        }
    }
    // The action may have changed the ranking, so the list is rebuilt before the window is shown
    // again.
    key::vietnamese::refresh_candidates(state);
    state.present();
}

void regenerate(DispatchState& state, const core::Candidate& candidate) {
    const auto sent = state.engine.regenerate_translation(candidate.text);
    if (sent.sent) {
        // Language 6: the answer is in the learning language.
        state.pending_translation = PendingTranslation{candidate, sent.sequence, 6};
        state.notice = "模型正在重新生成译文…";
    } else {
        state.pending_translation.reset();
        state.notice = "模型生成不可用";
    }
    // Only the notice has changed so far, so the window is presented without composing the
    // candidates again.
    state.present();
}

void configuration_action(DispatchState& state, MenuItemKind kind, const core::Candidate& candidate) {
    EngineMenu engine(state.engine, candidate);
    // The phrases are read from the file for each action, so the menu layer works on the stored
    // list and not on the engine's copy.
    const std::vector<platform::CustomPhrase> stored = key::menu::load_pinned_phrases(state);
    cm::MenuOutcome outcome = cm::pin_to_config(kind, engine, slim(candidate), config_path(state), stored);
    if (outcome.phrases_changed) {
        // Read again after the change, so the engine gets what the file now holds. A returned
        // value is the problem; it is logged, and the notice and the new list still follow.
        if (auto problem = state.engine.set_custom_phrases(key::menu::load_pinned_phrases(state))) {
            VLOG_WARN("veltrana_server::dispatch::key::menu", "置顶后的自定义短语未应用", log::field("error", *problem));
        }
    }
    VLOG_INFO("veltrana_server::dispatch::key::menu", "候选右键菜单",
              log::field("action", cm::item_id(kind)), log::field("notice", outcome.message));
    // The message is moved only after it has been logged, as the move may leave it empty.
    state.notice = std::move(outcome.message);
    // Pinning, demoting or deleting can change the order, so the candidates are composed again
    // before they are shown.
    state.recompose();
    state.present();
}

}  // namespace

void DispatchState::refresh_translations(const std::string& text) {
    // Looked up once and given to every candidate with this text. If nothing is found, the old
    // translation is cleared.
    const std::optional<core::Translation> translation = engine.lookup_translation(text);
    const auto refresh = [&](std::vector<core::Candidate>& list) {
        for (core::Candidate& candidate : list) {
            if (candidate.text == text) candidate.translation = translation;
        }
    };
    if (composed.kind == ComposedResult::Kind::List) {
        refresh(composed.candidates);
        return;
    }
    if (!composed.has_layout()) return;
    // The layout hands out its lists read-only: it is laid out again over
    // the refreshed copies, with the same page size and extra cells.
    CandidateLayout& layout = composed.query->layout;
    std::vector<core::Candidate> candidates = layout.candidates();
    std::vector<core::Candidate> extras = layout.extras();
    refresh(candidates);
    // Extra cells can show the same text as a regular candidate, so both lists are refreshed.
    refresh(extras);
    // Page size, extra limit and extras_first are read from the old layout, so it may be replaced
    // only once the new one is complete.
    CandidateLayout refreshed(std::move(candidates), layout.page_size(), layout.extra_limit());
    refreshed.set_extras(extras, layout.extras_first());
    layout = std::move(refreshed);
}

void DispatchState::store_vietnamese_translation(const std::string& word, const std::string& answer) {
    const std::optional<core::engine::menu_actions::SenseLine> line =
        core::engine::menu_actions::parse_sense_line(core::engine::menu_actions::trim(answer));
    // An answer that cannot be read as a sense line is dropped, and the glossary and the shown
    // list stay unchanged.
    if (!line || !vietnamese_glossary) return;
    const core::Language language = vietnamese_glossary->personal().language();
    // Stored under the glossary's own language, with the part of speech and text of the parsed
    // line as the only sense.
    vietnamese_glossary->set_personal(
        word, glossary::make_translation(
                  language, {core::Sense{line->part_of_speech, line->text, std::nullopt, std::nullopt, false}}));
    vietnamese_glossary->save_personal();
    // Read back through the glossary after storing, so the window shows what a later lookup would
    // give and not the raw answer.
    const std::optional<core::Translation> translation = vietnamese_glossary->lookup(word);
    if (composed.kind != ComposedResult::Kind::List) return;
    for (core::Candidate& candidate : composed.candidates) {
        if (candidate.text == word) candidate.translation = translation;
    }
}

namespace key::menu {

std::optional<core::Candidate> candidate_on_page(const DispatchState& state, std::uint64_t position,
                                                 const std::optional<std::string>& expected) {
    // A position past the page names no shown candidate (and would wrap the
    // index arithmetic for the largest positions).
    if (position >= std::max<std::uint64_t>(state.options.page_size, 1)) return std::nullopt;
    std::optional<core::Candidate> candidate = input::candidate_on_page(state, position);
    // The list can change while a menu is open. If the menu was opened on "A" and the position now
    // holds "B", the action is dropped instead of hitting the wrong word. Without an expected text
    // there is no such check.
    if (candidate && expected && candidate->text != *expected) {
        VLOG_DEBUG("veltrana_server::dispatch::key::menu", "候选已变，菜单操作作废", log::field("offset", position));
        return std::nullopt;
    }
    return candidate;
}

std::vector<platform::CustomPhrase> load_pinned_phrases(const DispatchState& state) {
    const std::optional<std::filesystem::path> path = config_path(state);
    // No configured path and a file that cannot be loaded both give an empty list, so a caller
    // cannot tell them from a file without phrases.
    if (!path) return {};
    auto loaded = platform::config::load(*path);
    if (!loaded) return {};
    return platform::config::phrases::custom_phrases(*loaded);
}

void open_candidate_menu(DispatchState& state, std::uint64_t position, std::int32_t x, std::int32_t y) {
    // The menu is driven by the mouse, so it needs a session that may take mouse commits as well
    // as a window that accepts clicks.
    if (!input::mouse_commit_allowed(state).allowed || !click::window_accepts(state)) return;
    const std::optional<core::Candidate> candidate = candidate_on_page(state, position);
    if (!candidate) return;
    EngineMenu engine(state.engine, *candidate);
    const std::vector<MenuItemKind> items =
        box_holds_text(state) ? cm::items_for_secondary(engine, slim(*candidate), vietnamese_subject(state))
                              : cm::items_for(engine, slim(*candidate), load_pinned_phrases(state));
    // An empty menu is never shown.
    if (items.empty()) return;
    ui::CandidateMenu menu;
    menu.position = position;
    menu.x = x;
    menu.y = y;
    menu.candidate = candidate->text;
    // Each entry carries the item id, and run_menu_action turns such an id back into a kind. The
    // menu also keeps the candidate's text, because its position alone may come to mean another
    // word.
    for (MenuItemKind kind : items) menu.entries.push_back(ui::MenuEntry{cm::label(kind), cm::item_id(kind), true});
    VLOG_DEBUG("veltrana_server::dispatch::key::menu", "候选右键菜单", log::field("offset", position),
               log::field("items", item_names(items)));
    state.candidate_ui->show_candidate_menu(menu);
}

void run_menu_action(DispatchState& state, std::uint64_t position, std::uint32_t action,
                     const std::optional<std::string>& opened_on) {
    // An unknown id is ignored without a notice.
    const std::optional<MenuItemKind> kind = cm::kind_of_id(action);
    if (!kind || !click::window_accepts(state)) return;
    const std::optional<core::Candidate> candidate = candidate_on_page(state, position, opened_on);
    if (!candidate) return;
    // Tested before the kind, so with text in the Vietnamese box even the two translation items
    // take the Vietnamese path.
    if (box_holds_text(state)) {
        vietnamese_action(state, *kind, *candidate);
        return;
    }
    switch (*kind) {
        case MenuItemKind::EditTranslation: {
            std::string current;
            // The editor starts with the first sense, or empty when there is no translation.
            // Nothing is stored here; the window only gets the position, that text and the word.
            if (candidate->translation && !candidate->translation->senses.empty()) {
                current = candidate->translation->senses.front().text;
            }
            state.candidate_ui->edit_candidate(ui::CandidateEdit{position, std::move(current), candidate->text});
            return;
        }
        case MenuItemKind::RegenerateTranslation: regenerate(state, *candidate); return;
        // The remaining kinds change settings or learning data and share one path.
        default: configuration_action(state, *kind, *candidate); return;
    }
}

}  // namespace key::menu

}  // namespace veltrana::server::dispatch
