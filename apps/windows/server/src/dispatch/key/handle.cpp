// The key handler: the order in which the rules for one key are tried. The
// first rule that decides ends the handling.

#include "dispatch/key/input.hpp"
#include "dispatch/key/shortcut.hpp"

#include "veltrana-core/engine/held/next_word.hpp"
#include "veltrana-platform/config/apps.hpp"

namespace veltrana::server::dispatch::key {

namespace {

using platform::config::CommitKey;
using platform::config::CommitKeyKind;

// Space (0x20) counts as printable. Control characters below it and the range 0x7F to 0x9F do not,
// and neither does a key without a character.
bool is_printable(std::optional<char32_t> c) { return c && *c >= 0x20 && !(*c >= 0x7F && *c <= 0x9F); }

bool box_holds_text(const DispatchState& state) {
    return !state.vietnamese_box.letters().empty() || !state.vietnamese_box.text().empty();
}

// What the commit-key settings make of a key while composing.
enum class CommitKeyTest : std::uint8_t { NoMatch, Taken, Candidate, Raw };

// Space and Enter settings compare the virtual key and need Shift to be exactly as configured. A
// symbol setting compares only the character produced, whatever Shift did to make it.
bool setting_matches(const CommitKey& setting, const protocol::KeyEvent& key) {
    switch (setting.kind) {
        case CommitKeyKind::Space: return key.virtual_key == 0x20 && key.modifiers.shift == setting.shift;
        case CommitKeyKind::Enter: return key.virtual_key == 0x0D && key.modifiers.shift == setting.shift;
        case CommitKeyKind::Symbol: return key.character && *key.character == setting.symbol;
    }
    return false;
}

// The candidate setting is tested first, so it wins when both settings name the same key.
// `NoMatch` hands the key on to the later rules, while `Taken` makes the caller swallow it.
CommitKeyTest test_commit_keys(const DispatchState& state, const protocol::KeyEvent& key) {
    const auto& m = key.modifiers;
    if (m.ctrl || m.alt || m.win) return CommitKeyTest::NoMatch;
    const bool plain_space = key.virtual_key == 0x20 && !m.shift;
    const bool plain_enter = key.virtual_key == 0x0D && !m.shift;
    const CommitKey& candidate = state.options.commit_keys.candidate;
    const CommitKey& raw = state.options.commit_keys.raw;
    // A plain Space or Enter that no setting claims any more does nothing
    // while composing; the ordinary rules keep them only at their defaults.
    if (setting_matches(candidate, key)) return plain_space ? CommitKeyTest::NoMatch : CommitKeyTest::Candidate;
    // With a symbol as the raw key, say a backquote, and plain Space as the candidate key, plain
    // Enter belongs to no setting and comes out as `Taken`, while Shift+Enter is `NoMatch`.
    if (raw.kind == CommitKeyKind::Symbol) {
        if (setting_matches(raw, key)) return plain_enter ? CommitKeyTest::NoMatch : CommitKeyTest::Raw;
        return plain_space || plain_enter ? CommitKeyTest::Taken : CommitKeyTest::NoMatch;
    }
    if (raw.kind == CommitKeyKind::Enter && key.virtual_key != 0x0D) {
        return plain_space ? CommitKeyTest::Taken : CommitKeyTest::NoMatch;
    }
    if (raw.kind == CommitKeyKind::Space && key.virtual_key != 0x20) {
        return plain_enter ? CommitKeyTest::Taken : CommitKeyTest::NoMatch;
    }
    // Only the raw setting's own key, Space or Enter, gets this far, so Shift alone decides. With
    // raw on Shift+Enter, Shift+Enter gives `Raw` and plain Enter gives `Taken`; with raw on plain
    // Enter, plain Enter is `NoMatch` and goes to the ordinary rules.
    if (m.shift == raw.shift) return plain_enter ? CommitKeyTest::NoMatch : CommitKeyTest::Raw;
    return plain_space || plain_enter ? CommitKeyTest::Taken : CommitKeyTest::NoMatch;
}

// Needs English mode without Caps and the option switched on; only then do the per-app on and off
// lists decide. An unknown app name is passed to the matcher as no value rather than as an empty
// string.
bool english_candidates_for(const DispatchState& state, const protocol::KeyEvent& key) {
    if (!key.modifiers.english_mode || key.modifiers.caps || !state.options.english_candidates) return false;
    platform::config::AppsConfig apps;
    apps.english_candidates_on = state.options.english_candidates_on;
    apps.english_candidates_off = state.options.english_candidates_off;
    const std::optional<std::string> app = state.active_app_name();
    return platform::config::apps::matches(
        apps, app ? std::optional<std::string_view>(*app) : std::optional<std::string_view>());
}

KeyHandling type_printable(DispatchState& state, const protocol::KeyEvent& key, char32_t c) {
    core::engine::Engine& engine = state.engine;
    const bool latin = key.modifiers.caps || key.modifiers.english_mode;
    const bool english_candidates = english_candidates_for(state, key);
    if (engine.composition.empty()) {
        // Unlike the mode keys below, a question mark opens its mode in Caps or English mode as
        // well.
        if (c == U'?' && engine.question_mark_enabled()) {
            engine.english_typing = false;
            engine.type_char(c);
            return KeyHandling::commit();
        }
        if (!latin && engine.is_mode_key(c)) {
            engine.english_typing = false;
            engine.type_char(c);
            return KeyHandling::commit();
        }
    }
    const bool question = !engine.composition.empty() && engine.question_mode_active();
    // Caps or English mode can deliver capitals, so `B` becomes `b` here. This must come before
    // the next test, which accepts only a to z and would otherwise take the letter as the end of
    // the question mark.
    if (latin && question && c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
    // A lone question mark followed by anything but a lowercase letter is committed as
    // punctuation. Space ends there; another key, such as `1`, is run through `handle_key` again
    // and its output joined behind the mark.
    if (question && !(c >= U'a' && c <= U'z') && engine.composition_is_lone_question_mark()) {
        KeyHandling mark = commit_question_mark(state, latin);
        if (c == U' ') return mark;
        KeyHandling again = handle_key(state, key);
        return append_key_output(mark.text, std::move(again), c);
    }
    std::optional<std::string> prefix;
    // Text typed with English candidates is still composing, but they no longer apply, for example
    // because Caps was switched on. It is committed raw ahead of the new key. The old
    // `english_typing` flag has to be read before the next statement overwrites it.
    if (!engine.composition.empty() && !english_candidates && engine.english_typing) prefix = engine.commit_raw();
    engine.english_typing = english_candidates && !question;
    KeyHandling reply = question || !latin ? input::type_key(state, key, c)
                                           : input::type_english(state, key, c, english_candidates);
    if (!prefix) return reply;
    return append_key_output(std::move(prefix), std::move(reply), c);
}

// Rules 3 to 12 for a key outside the Vietnamese input.
KeyHandling handle_chinese_key(DispatchState& state, const protocol::KeyEvent& key) {
    core::engine::Engine& engine = state.engine;
    const auto& m = key.modifiers;

    if (shortcut::matches_key(state.options.toggle_traditional, key)) {
        state.toggle_traditional();
        return KeyHandling::commit();
    }

    // A panel handler that returns no value has declined the key, which then goes on through the
    // rules below.
    if (engine.panel && state.panel_grid) {
        const std::optional<KeyHandling> taken = engine.panel_is_editing()
                                                     ? key::panel::translate::handle_key(state, key)
                                                     : dispatch::panel::grid_key(state, key);
        if (taken) return *taken;
    }

    const bool composing = !engine.composition.empty();
    if (composing && shortcut::matches_key(state.options.single_chars, key)) {
        engine.composition.set_single_chars(!engine.composition.single_chars());
        return KeyHandling::commit();
    }

    if (composing && shortcut::matches_key(state.options.next_word, key)) {
        const std::optional<core::Candidate> first = state.candidate_at(0);
        if (!first) return KeyHandling::keep();
        // No value means the key is kept without a commit, an empty string ends in a commit reply
        // without text, and anything else is committed as text.
        std::optional<std::string> answer = core::engine::held::next_word(engine, *first);
        if (!answer) return KeyHandling::keep();
        if (answer->empty()) return KeyHandling::commit();
        return KeyHandling::commit(std::move(*answer));
    }

    // The commit-key settings are not consulted while `zhuyin` is set, so Space and Enter then go
    // to the later rules.
    if (composing && !engine.zhuyin) {
        const CommitKeyTest test = test_commit_keys(state, key);
        if (test == CommitKeyTest::Taken) return KeyHandling::keep();
        // A lone question mark is committed through its own path whichever of the two commit keys
        // was pressed, so this test must precede both.
        if (test != CommitKeyTest::NoMatch && engine.composition_is_lone_question_mark()) {
            return commit_question_mark(state, m.english_mode || m.caps);
        }
        if (test == CommitKeyTest::Candidate) return commit_highlighted(state);
        if (test == CommitKeyTest::Raw) return KeyHandling::commit(engine.commit_raw());
    }

    if (composing && state.options.cloud_enabled && engine.prediction_enabled() &&
        shortcut::matches_predict_key(state.options.predict, key)) {
        // The highlight returns to the first candidate only when the refresh reports true;
        // otherwise the user's place in the list stays. The key is kept in both cases.
        if (state.refresh_cloud_prediction()) {
            state.highlight = 0;
            state.navigated = false;
        }
        return KeyHandling::keep();
    }

    // Virtual keys 0x31 to 0x39 are the digits 1 to 9, so 0x33 asks for number 3. This stands
    // before the modifier test below because digits held with Ctrl, Alt or Win would already have
    // been passed on there.
    if (composing && !engine.expression_mode_active() && key.virtual_key >= 0x31 && key.virtual_key <= 0x39) {
        if (auto taken = shortcut::commit_translation(state, key.virtual_key - 0x30, m)) return *taken;
    }

    // Every shortcut that may use Ctrl, Alt or Win has to be tried above this line. What remains
    // is split by character: keys without a printable one navigate, the others are typed.
    if (m.ctrl || m.alt || m.win) return KeyHandling::pass();
    if (!is_printable(key.character)) return input::navigation_key(state, key);
    return type_printable(state, key, *key.character);
}

}  // namespace

// Entry point for a key, also called again from within when pending text must go out before the
// key itself is handled. Leftover Vietnamese text is dealt with first, then the mode picks the
// handler.
KeyHandling handle_key(DispatchState& state, const protocol::KeyEvent& key) {
    if (!key.modifiers.vietnamese_mode && box_holds_text(state)) {
        // Vietnamese mode went off with words in the box: they go out first,
        // then the key is handled as it would be with an empty box.
        std::string display = state.vietnamese_box.display();
        // The display text is copied before the box is reset, and the reset must precede the
        // nested call: with text still in the box, that call would enter this branch again without
        // end.
        state.vietnamese_box = core::vietnamese::TextBox{};
        state.composed = ComposedResult{};
        KeyHandling after = handle_key(state, key);
        if (!key.character) return KeyHandling::commit(std::move(display));
        return append_key_output(std::move(display), std::move(after), *key.character);
    }
    if (key.modifiers.vietnamese_mode) return key::vietnamese::handle_key(state, key);
    return handle_chinese_key(state, key);
}

}  // namespace veltrana::server::dispatch::key
