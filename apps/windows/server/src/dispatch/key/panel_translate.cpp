/*
 * Handles keys while the translation group is shown, splitting them between the composition and
 * the draft above it. handle_key first sorts out modifiers and editing keys, whose meaning depends
 * on whether a composition is open, and leaves printable characters to character_rule. Candidates
 * enter the draft through insert_candidate, and only Enter with a finished translation sends text
 * to the host. A commit result without text still matters: the message handler recomposes on it,
 * while a keep result skips that.
 */
#include "dispatch/key/panel_translate.hpp"
#include "veltrana-base/text/case.hpp"
#include "dispatch/key/virtual_keys.hpp"

#include "dispatch/key/input.hpp"
#include "dispatch/panel/panel.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-platform/config/key_spec.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

namespace veltrana::server::dispatch::key::panel::translate {

namespace log = base::log;

namespace {

using base::text::is_ascii_letter;

// At least 1, because the digit rule divides by it and the paging keys need a step that moves.
std::int64_t page_size(const DispatchState& state) {
    return static_cast<std::int64_t>(std::max<std::uint64_t>(state.options.page_size, 1));
}

// Enter: the finished translation goes to the host and the panel's life
// ends; before it is ready nothing is committed and the next edit or pause
// asks again.
KeyHandling commit_rule(DispatchState& state, bool composing) {
    if (std::optional<std::string> translation = state.engine.take_panel_translation()) {
        VLOG_DEBUG("veltrana_server::dispatch::key::panel::translate", "panel translation committed",
                   log::field("chars", static_cast<std::uint64_t>(base::text::count_scalars(*translation))));
        state.panel_grid.reset();
        return KeyHandling::commit(std::move(*translation));
    }
    state.engine.panel_clear_pending();
    // While composing, Enter has already put the highlighted candidate into the draft, so the
    // result has to be recomposed; otherwise nothing changed and keep is enough.
    return composing ? KeyHandling::commit() : KeyHandling::keep();
}

std::optional<KeyHandling> character_rule(DispatchState& state, const protocol::KeyEvent& key, bool composing) {
    const std::optional<char32_t> c = dispatch::panel::printable_char(key);
    if (!c) return std::nullopt;
    // The brackets switch category before any other rule, so they are not typed into the draft
    // from here, even in English mode.
    if (*c == U'[' || *c == U']') {
        dispatch::panel::step_category(state, *c == U'[' ? -1 : 1);
        return KeyHandling::keep();
    }
    if (key.modifiers.caps || key.modifiers.english_mode) {
        // The open composition is settled first, so that its candidate stands in the draft before
        // the character typed after it.
        if (composing) insert_candidate(state, state.highlight);
        state.engine.panel_insert_text(base::text::encode_utf8(*c));
        return KeyHandling::commit();
    }
    if (!composing) {
        // With no composition, a letter is left for the composition rules to start one. Everything
        // else, space and digits included, goes straight into the draft, since there is no
        // candidate to pick.
        if (is_ascii_letter(*c)) return std::nullopt;
        state.engine.panel_type_key(*c);
        return KeyHandling::commit();
    }
    if (*c == U' ') {
        insert_candidate(state, state.highlight);
        return KeyHandling::commit();
    }
    if (*c >= U'1' && *c <= U'9') {
        const std::uint64_t size = static_cast<std::uint64_t>(page_size(state));
        // Digits count from the start of the highlighted page: with a page size of 5 and the
        // highlight at 7, "3" gives 7 - 2 + 2 = 7, the third candidate of the second page.
        insert_candidate(state, state.highlight - state.highlight % size + (*c - U'1'));
        return KeyHandling::commit();
    }
    if (*c == state.options.page_keys.first) return move_highlight(state, -page_size(state));
    if (*c == state.options.page_keys.second) return move_highlight(state, page_size(state));
    if (const std::optional<int> direction = platform::config::page_keys::direction(
            platform::config::ExtraPageKeys{state.options.extra_page_keys}, *c)) {
        return move_highlight(state, *direction * page_size(state));
    }
    // The apostrophe and letters extend the composition, so they are handed on.
    if (*c == U'\'' || is_ascii_letter(*c)) return std::nullopt;
    // Any other character, such as a comma, ends the composition: the highlighted candidate goes
    // in first and the character follows it.
    insert_candidate(state, state.highlight);
    state.engine.panel_type_key(*c);
    return KeyHandling::commit();
}

}  // namespace

bool insert_candidate(DispatchState& state, std::uint64_t index) {
    const std::optional<core::Candidate> candidate = state.candidate_at(index);
    if (!candidate) return false;
    return state.engine.commit_into_panel_text(*candidate);
}

KeyHandling move_highlight(DispatchState& state, std::int64_t count) {
    const std::uint64_t candidates = input::candidate_count(state);
    if (candidates == 0) return KeyHandling::keep();
    const std::uint64_t last = candidates - 1;
    const std::uint64_t current = std::min(state.highlight, last);
    // Saturating at both ends; the magnitude is taken unsigned so that the
    // most negative count cannot overflow.
    const std::uint64_t magnitude =
        count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    if (count >= 0) {
        // With 10 candidates and the highlight at 7, a step of 5 exceeds the 2 places left and
        // stops at 9. Comparing with the remaining distance first keeps the addition from
        // overflowing.
        state.highlight = magnitude > last - current ? last : current + magnitude;
    } else {
        state.highlight = magnitude > current ? 0 : current - magnitude;
    }
    state.navigated = true;
    return KeyHandling::keep();
}

KeyHandling escape(DispatchState& state) {
    const bool draft_has_text = state.engine.panel && !state.engine.panel->draft().text.empty();
    if (draft_has_text) {
        state.engine.reset_composition();
    } else {
        state.engine.close_panel();
    }
    // present() draws the panel only while both the engine's panel and panel_grid exist, so
    // clearing the grid covers both branches.
    state.panel_grid.reset();
    return KeyHandling::commit();
}

std::optional<KeyHandling> handle_key(DispatchState& state, const protocol::KeyEvent& key) {
    const protocol::KeyModifiers& m = key.modifiers;
    const bool composing = !state.engine.composition.empty();
    // Ctrl combinations belong to the host, except Ctrl+A outside a composition, which selects the
    // draft. Shift is not tested, so Ctrl+Shift+A does the same.
    if (m.ctrl) {
        if (!composing && key.virtual_key == vk::a && !m.alt && !m.win) {
            state.engine.panel_select_all();
            return KeyHandling::keep();
        }
        return KeyHandling::pass();
    }
    if (m.alt || m.win) return KeyHandling::pass();

    switch (key.virtual_key) {
        case vk::back:
            if (composing) {
                // Backspace shortens the composition while there is one, then the draft; when
                // panel_backspace reports false, the panel closes.
                state.engine.backspace();
            } else if (!state.engine.panel_backspace()) {
                dispatch::panel::close_panel(state);
            }
            return KeyHandling::commit();
        case vk::tab: dispatch::panel::cycle_group(state, m.shift ? -1 : 1); return KeyHandling::keep();
        case vk::enter:
            if (composing) insert_candidate(state, state.highlight);
            return commit_rule(state, composing);
        case vk::escape: return escape(state);
        case vk::prior:
        case vk::up: return move_highlight(state, -page_size(state));
        case vk::next:
        case vk::down: return move_highlight(state, page_size(state));
        case vk::home:
        case vk::end:
            // Home, End and Delete edit the draft only outside a composition; during one they fall
            // through to character_rule.
            if (composing) break;
            state.engine.move_panel_cursor(key.virtual_key == vk::home ? 0 : std::numeric_limits<std::size_t>::max(),
                                           m.shift);
            return KeyHandling::keep();
        case vk::left:
        case vk::right: {
            const std::int64_t step = key.virtual_key == vk::left ? -1 : 1;
            // Left and Right choose a candidate while composing and move the draft's cursor
            // otherwise; Shift counts only for the cursor.
            if (composing) return move_highlight(state, step);
            state.engine.panel_move_cursor_by(step, m.shift);
            return KeyHandling::keep();
        }
        case vk::delete_key:
            if (composing) break;
            state.engine.panel_delete_forward();
            return KeyHandling::commit();
        default: break;
    }
    return character_rule(state, key, composing);
}

}  // namespace veltrana::server::dispatch::key::panel::translate
