/*
 * Matches key events against configured shortcuts, turns a digit held with modifiers into a
 * candidate's translation, and restores the input mode of a session. The translation path finds
 * the candidate on the highlighted page, converts it to the output variant and asks the engine for
 * its first or second sense. Mode restoration reads what earlier mode changes stored, by
 * application name where there is one and otherwise on the session itself.
 */
#include "dispatch/key/shortcut.hpp"

#include "veltrana-base/log/log.hpp"

#include <cctype>
#include <vector>

namespace veltrana::server::dispatch {

namespace log = base::log;

namespace key::shortcut {

namespace {

bool same_modifiers(const options::Shortcut& shortcut, const protocol::KeyModifiers& m) {
    return shortcut.ctrl == m.ctrl && shortcut.shift == m.shift && shortcut.alt == m.alt && shortcut.win == m.win;
}

bool same_modifiers(const options::ModifierSet& set, const protocol::KeyModifiers& m) {
    return set.ctrl == m.ctrl && set.shift == m.shift && set.alt == m.alt && set.win == m.win;
}

// Virtual keys for letters equal the capital letters' codes, so "a" in a shortcut has to become
// "A" before the comparison.
char32_t upper_ascii(char32_t c) { return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c; }

}  // namespace

bool matches_key(const options::Shortcut& shortcut, const protocol::KeyEvent& key) {
    if (!shortcut.is_set()) return false;
    return upper_ascii(shortcut.ch) == key.virtual_key && same_modifiers(shortcut, key.modifiers);
}

bool matches_predict_key(const options::Shortcut& shortcut, const protocol::KeyEvent& key) {
    if (!shortcut.is_set()) return false;
    const char32_t vk = shortcut.ch == U'.' ? 0xBE : upper_ascii(shortcut.ch);
    return vk == key.virtual_key && same_modifiers(shortcut, key.modifiers);
}

std::optional<core::Candidate> page_candidate(const DispatchState& state, std::uint64_t n) {
    const std::uint64_t page_size = state.options.page_size == 0 ? 1 : state.options.page_size;
    // A digit past the page would name a candidate the window does not show.
    if (n == 0 || n > page_size) return std::nullopt;
    // With a page size of 5 and the highlight at 8, n = 2 gives 8 - 3 + 2 - 1 = 6, the second slot
    // of the second page.
    const std::uint64_t index = state.highlight - state.highlight % page_size + n - 1;
    std::optional<core::Candidate> found;
    if (state.composed.kind == ComposedResult::Kind::List) {
        if (index < state.composed.candidates.size()) found = state.composed.candidates[index];
    } else if (state.composed.has_layout()) {
        if (const core::Candidate* c = state.composed.query->layout.candidate_at(index)) found = *c;
    }
    if (!found) return std::nullopt;
    // The converter works on a list, so the single candidate is wrapped in one and taken out
    // again.
    std::vector<core::Candidate> one{std::move(*found)};
    state.engine.traditional.convert_candidates(one);
    return std::move(one.front());
}

std::optional<KeyHandling> commit_translation(DispatchState& state, std::uint32_t digit,
                                              const protocol::KeyModifiers& modifiers) {
    // A bare digit leaves here, so a modifier set configured with nothing in it cannot capture
    // plain digits.
    if (!modifiers.ctrl && !modifiers.shift && !modifiers.alt && !modifiers.win) return std::nullopt;
    std::size_t sense = 0;
    // When both sets are configured alike, the first one wins and the second sense is out of
    // reach.
    if (same_modifiers(state.options.translation_modifiers, modifiers)) {
        sense = 0;
    } else if (same_modifiers(state.options.translation_second_modifiers, modifiers)) {
        sense = 1;
    } else {
        return std::nullopt;
    }
    const std::optional<core::Candidate> candidate = page_candidate(state, digit);
    if (!candidate) {
        VLOG_DEBUG("veltrana_server::dispatch::key::shortcut", "这一格没有候选", log::field("digit", digit));
        // Once the modifiers match, the key is kept even with nothing to commit, so it does not
        // fall through to another rule.
        return KeyHandling::keep();
    }
    std::optional<std::string> text = state.engine.commit_translation(*candidate, sense);
    if (!text) {
        VLOG_DEBUG("veltrana_server::dispatch::key::shortcut", "这个候选没有这条译文", log::field("digit", digit),
                   log::field("sense", static_cast<std::uint64_t>(sense)));
        return KeyHandling::keep();
    }
    return KeyHandling::commit(std::move(*text));
}

}  // namespace key::shortcut

void DispatchState::restore_mode(std::uint64_t session) {
    // Recorded before any early return, because the indicator commands use mode_session right
    // after this call.
    mode_session = session;
    AppMode next;
    if (!options.english_mode) {
        next = AppMode{false, false};
    } else if (!options.remember_mode_per_app) {
        // Without per-application memory the current mode simply carries over between sessions.
        return;
    } else if (auto it = sessions.find(session); it == sessions.end()) {
        next = AppMode{options.default_english, false};
    } else if (it->second.app && !it->second.app->empty()) {
        // try_emplace stores the default only on the first visit; a mode the user chose earlier
        // for this application stays as it is.
        auto [entry, inserted] =
            app_modes.try_emplace(app_mode_key(*it->second.app), AppMode{options.default_english, false});
        next = entry->second;
    } else {
        // A session without an application name keeps its mode in its own record, so the mode goes
        // when the session closes.
        SessionInfo& info = it->second;
        if (!info.english) info.english = options.default_english;
        if (!info.vietnamese) info.vietnamese = false;
        next = AppMode{*info.english, *info.vietnamese};
    }
    const bool changed = english != next.english || vietnamese != next.vietnamese;
    english = next.english;
    vietnamese = next.vietnamese;
    if (changed) refresh_status_bar();
}

}  // namespace veltrana::server::dispatch
