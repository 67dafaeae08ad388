// The candidate window's events: clicks, page moves and the editor's
// result; the menu's are in menu.cpp.

#include "dispatch/key/click.hpp"

#include "dispatch/key/input.hpp"
#include "dispatch/key/menu.hpp"
#include "dispatch/key/shortcut.hpp"

#include "veltrana-base/log/log.hpp"

#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "veltrana-base/overloaded.hpp"

namespace veltrana::server::dispatch::key {

namespace log = base::log;

namespace {

using base::Overloaded;

// The array follows the order of the alternatives in `ui::CandidateHit`, since the variant's index
// picks the name. A new or moved alternative needs the same change here, or the lookup names the
// wrong target or reads past the end. The names go only into log lines.
std::string_view target_name(const ui::CandidateHit& target) {
    static constexpr std::string_view names[] = {"candidate", "translation", "page", "preedit", "notice"};
    return names[target.index()];
}

// Serves both a click on a page target and the window's page-step event. Without an active
// session, or while `window_accepts` refuses, the step is dropped and nothing is redrawn.
void move_page(DispatchState& state, std::int64_t step) {
    if (!state.active_session || !click::window_accepts(state)) return;
    state.move_page(step);
    state.present();
}

// The editor's text becomes the user's own translation of the candidate.
void store_edited_translation(DispatchState& state, const std::string& text, std::uint64_t position,
                              const std::optional<std::string>& opened_on) {
    if (!click::window_accepts(state)) return;
    // The lookup gets the text the editor was opened on as well as the position. When it yields no
    // candidate, the edit is dropped without a notice.
    const std::optional<core::Candidate> candidate = menu::candidate_on_page(state, position, opened_on);
    if (!candidate) return;
    if (state.engine.set_candidate_translation(*candidate, text)) {
        state.notice = "已更新「" + candidate->text + "」的译文";
        state.refresh_translations(candidate->text);
    } else {
        state.notice = "译文不能为空，或当前未启用学习语言";
    }
    // Both outcomes set a notice, so the frame is presented after a refused edit too.
    state.present();
}

}  // namespace

namespace click {

bool window_accepts(const DispatchState& state) {
    return state.selection_translation.closed() && input::composing(state);
}

void click_candidate(DispatchState& state, const ui::CandidateHit& target) {
    // Page targets are handled before the commit checks because turning a page commits no text.
    if (const auto* page = std::get_if<ui::hit::Page>(&target)) {
        move_page(state, page->step);
        return;
    }
    const input::MouseCommit allowed = input::mouse_commit_allowed(state);
    // The session is tested here because it is dereferenced when the text is queued at the end.
    if (!allowed.allowed || !allowed.session || !window_accepts(state)) return;
    const std::optional<std::string> text = std::visit(
        Overloaded{
            [&](const ui::hit::Candidate& hit) -> std::optional<std::string> {
                // Hit positions count from 0 and page slots from 1, so a hit at position 0 asks
                // for slot 1.
                const input::PageSlot slot = input::page_slot(state, hit.position + 1);
                if (hit.position == std::numeric_limits<std::uint64_t>::max() || !slot.valid) return std::nullopt;
                return state.commit_at(slot.index);
            },
            [&](const ui::hit::Translation& hit) -> std::optional<std::string> {
                // The largest position would wrap to 0 when 1 is added, so it is refused before
                // the lookup.
                if (hit.position == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
                const std::optional<core::Candidate> candidate = shortcut::page_candidate(state, hit.position + 1);
                if (!candidate) return std::nullopt;
                return state.engine.commit_translation(*candidate, hit.sense);
            },
            [](const auto&) -> std::optional<std::string> { return std::nullopt; },
        },
        target);
    // Blank slots, failed lookups and targets with nothing to commit all end here, leaving no text
    // queued for the session.
    if (!text) {
        VLOG_DEBUG("veltrana_server::dispatch::key::click", "点中的格子没有可上屏的",
                   log::field("target", target_name(target)));
        return;
    }
    VLOG_DEBUG("veltrana_server::dispatch::key::click", "点击上屏", log::field("target", target_name(target)));
    state.queue_commit(*allowed.session, *text);
}

}  // namespace click

// There is no catch-all handler, so a new event alternative fails to compile until it is given one
// here.
void handle_window_event(DispatchState& state, const ui::CandidateWindowEvent& event) {
    std::visit(Overloaded{
                   [&](const ui::window::Click& e) { click::click_candidate(state, e.target); },
                   [&](const ui::window::ContextMenu& e) { menu::open_candidate_menu(state, e.position, e.x, e.y); },
                   [&](const ui::window::MenuAction& e) { menu::run_menu_action(state, e.position, e.action, e.candidate); },
                   [&](const ui::window::EditorResult& e) { store_edited_translation(state, e.text, e.position, e.candidate); },
                   [&](const ui::window::PageStep& e) { move_page(state, e.step); },
               },
               event);
}

}  // namespace veltrana::server::dispatch::key
