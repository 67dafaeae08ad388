/*
 * Decides what a plain key does: edit the engine's composition, move the highlight or page, or
 * send text out. An edit answers with an empty commit, a pure highlight or page move with keep,
 * and pass leaves the key to the host. The typing rules run from special to general and the first
 * match wins, so their order is part of the behaviour. Characters outside a composition end in
 * direct_char, which also handles the mark that closes one. All of them work on one DispatchState,
 * whose highlight is an index over the whole candidate list, not over the page.
 */
#include "dispatch/key/input.hpp"
#include "dispatch/key/virtual_keys.hpp"

#include "dispatch/key/navigation.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/engine/completion.hpp"
#include "veltrana-platform/config/key_spec.hpp"

#include <algorithm>
#include <string>

namespace veltrana::server::dispatch::key {

namespace log = base::log;
namespace navigation = composed::navigation;
using core::CandidateKind;

namespace {

bool is_upper(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool is_lower(char32_t c) { return c >= U'a' && c <= U'z'; }
bool is_letter(char32_t c) { return is_upper(c) || is_lower(c); }
bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

std::string utf8(char32_t c) {
    std::string s;
    base::text::append_utf8(s, c);
    return s;
}

// Either flag is enough. The result picks the English or the Chinese full-width switch, and the
// slot used for pairing marks.
bool latin_flag(const protocol::KeyEvent& key) { return key.modifiers.caps || key.modifiers.english_mode; }

bool full_width_on(const DispatchState& state, bool latin) {
    return latin ? state.options.english_full_width_punctuation : state.options.full_width_punctuation;
}

// A configured size of 0 counts as 1, because page_slot and candidate_on_page take the highlight
// modulo this value.
std::uint64_t page_size_of(const DispatchState& state) {
    return state.options.page_size == 0 ? 1 : state.options.page_size;
}

// The pointer leads into state.composed, so it must not be kept across a call that can replace the
// composed result. An index past a plain list gives null.
const core::Candidate* candidate_ref(const DispatchState& state, std::uint64_t index) {
    if (state.composed.kind == ComposedResult::Kind::List) {
        return index < state.composed.candidates.size() ? &state.composed.candidates[index] : nullptr;
    }
    if (state.composed.has_layout()) return state.composed.query->layout.candidate_at(index);
    return nullptr;
}

// Keep and pass give nullopt, while an empty commit gives an empty string, so a caller that only
// wants the text uses value_or.
std::optional<std::string> text_of(const KeyHandling& handling) {
    if (handling.kind != KeyHandling::Kind::Commit) return std::nullopt;
    return handling.text;
}

KeyHandling commit_nothing() { return KeyHandling::commit(); }

KeyHandling commit_or_nothing(std::string text) {
    if (text.empty()) return commit_nothing();
    return KeyHandling::commit(std::move(text));
}

// The page key direction of a character, main pair first.
std::optional<int> page_direction(const DispatchState& state, char32_t c) {
    // A character that is in both the main pair and the extra keys follows the main pair. -1 is
    // the previous page, 1 the next.
    if (c == state.options.page_keys.first) return -1;
    if (c == state.options.page_keys.second) return 1;
    return platform::config::page_keys::direction(platform::config::ExtraPageKeys{state.options.extra_page_keys}, c);
}

// A digit 1..9 of the character, or of the virtual key of a key without one.
std::optional<std::uint64_t> selection_digit(const protocol::KeyEvent& key, std::optional<char32_t> c) {
    // When there is a character it alone decides: "!" typed on the 1 key selects nothing, although
    // its virtual key is 0x31. Without a character, key 0x35 gives 0x35 - 0x30 = 5.
    if (c) {
        if (*c >= U'1' && *c <= U'9') return *c - U'0';
        return std::nullopt;
    }
    if (key.virtual_key >= 0x31 && key.virtual_key <= 0x39) return key.virtual_key - 0x30;
    return std::nullopt;
}

// A shape-code letter after a complete code commits the highlighted
// candidate first; the engine may then commit a code that is unique.
KeyHandling type_letter(DispatchState& state, char32_t c) {
    std::string out;
    // The engine is asked before type_char, while the code still stands without the new letter.
    // Committing after it would mix the letter into the finished code. Both texts can go out for
    // one key, in the order they were finished.
    if (state.engine.full_code_before_letter(c)) {
        if (auto text = text_of(commit_highlighted(state))) out += *text;
    }
    state.engine.type_char(c);
    if (auto automatic = state.engine.auto_commit_unique_code()) out += *automatic;
    return commit_or_nothing(std::move(out));
}

void cursor_left(DispatchState& state) {
    auto& composition = state.engine.composition;
    // The check also keeps the unsigned position from wrapping below 0.
    if (composition.cursor() > 0) composition.set_cursor(composition.cursor() - 1);
}

void cursor_right(DispatchState& state) {
    auto& composition = state.engine.composition;
    if (composition.cursor() < composition.text().size()) composition.set_cursor(composition.cursor() + 1);
}

KeyHandling escape(DispatchState& state) {
    // Each press undoes one thing: first the open grid row, then the auxiliary code, and the
    // composition only when neither is active. Closing the grid leaves the typed keys alone, hence
    // keep instead of an empty commit.
    if (state.grid_row) {
        state.grid_row.reset();
        return KeyHandling::keep();
    }
    if (state.engine.aux_code_input) {
        state.engine.leave_aux_code();
    } else {
        state.engine.reset_composition();
    }
    return commit_nothing();
}

KeyHandling arrow(DispatchState& state, std::uint32_t vk) {
    const bool horizontal = state.options.layout == options::LayoutMode::Horizontal;
    const bool grid = state.options.horizontal_grid;
    const bool left_right = state.options.highlight_keys == options::HighlightKeys::LeftRight;
    const bool has_candidates = input::candidate_count(state) > 0;
    // When this holds, Left and Right serve both the typed keys and the candidate row. Otherwise
    // they only move the cursor.
    const bool gridlike = left_right || (horizontal && grid) || state.grid_row.has_value();
    auto& composition = state.engine.composition;
    switch (vk) {
        case vk::left:
            // In this layout the keys belong to the highlight as long as it is shown, and to the
            // cursor otherwise. There is no flow from one to the other, unlike the branch below.
            if (horizontal && left_right) {
                if (has_candidates && state.highlight_shown) {
                    navigation::step_horizontal(state, -1);
                    return KeyHandling::keep();
                }
                cursor_left(state);
                return commit_nothing();
            }
            if (gridlike) {
                // Left empties the candidate row before it touches the typed keys: the highlight
                // has to be back at 0 before the cursor moves. At the very start the key is still
                // kept, so the host's caret stays put.
                if (state.highlight > 0) {
                    navigation::step_horizontal(state, -1);
                    return KeyHandling::keep();
                }
                if (composition.cursor() > 0) {
                    cursor_left(state);
                    return commit_nothing();
                }
                return KeyHandling::keep();
            }
            cursor_left(state);
            return commit_nothing();
        case vk::right:
            if (horizontal && left_right) {
                if (has_candidates && state.highlight_shown) {
                    navigation::step_horizontal(state, 1);
                    return KeyHandling::keep();
                }
                cursor_right(state);
                return commit_nothing();
            }
            if (gridlike) {
                // The end of the typed keys flows into the candidate row.
                if (composition.cursor() < composition.text().size()) {
                    cursor_right(state);
                    return commit_nothing();
                }
                navigation::step_horizontal(state, 1);
                return KeyHandling::keep();
            }
            cursor_right(state);
            return commit_nothing();
        case vk::up:
            if (!(horizontal && left_right && state.highlight_shown)) {
                // Up opens the panel only from an untouched state: nothing navigated, first
                // candidate highlighted, no translation selection open. open_panel acts as well as
                // answers, so it has to be the last condition. If it returns false, Up falls
                // through to the ordinary move.
                if (!state.navigated && state.highlight == 0 && state.selection_translation.closed() &&
                    !composition.empty() && dispatch::panel::open_panel(state)) {
                    return KeyHandling::keep();
                }
            }
            if (horizontal && left_right) {
                navigation::vertical_step(state, false);
            } else if ((horizontal && grid) || state.grid_row) {
                // If the grid cannot move up, the highlight goes to the start. Down has no such
                // fallback and simply stays.
                if (!state.move_in_grid(-1)) state.grid_to_start();
            } else {
                navigation::step_highlight(state, -1);
            }
            return KeyHandling::keep();
        // navigation_key calls this with the four arrows only, so default can stand for Down. A
        // new caller must keep to that.
        default:  // down
            if (horizontal && left_right) {
                navigation::vertical_step(state, true);
            } else if ((horizontal && grid) || state.grid_row) {
                state.move_in_grid(1);
            } else {
                navigation::step_highlight(state, 1);
            }
            return KeyHandling::keep();
    }
}

// Punctuation that ends a composition: it commits the highlighted candidate
// and then goes out as typed outside a composition.
bool commits_punctuation(char32_t c) {
    switch (c) {
        case U'!': case U'$': case U'\'': case U'(': case U')': case U',': case U'.': case U':': case U';':
        case U'<': case U'>': case U'?': case U'[': case U'\\': case U']': case U'^': case U'_': case U'{':
        case U'}': case U'~': case U'"': case U'`':
            return true;
        default:
            return false;
    }
}

// The pairing rule over a text about to be committed for a typed mark.
KeyHandling paired(DispatchState& state, const std::string& text, int which, bool record_when_passed, char32_t c) {
    // The caret move is left in state.pending_caret beside the returned text, so the two have to
    // be delivered together.
    const auto outcome = state.engine.paired_punctuation(text, which);
    switch (outcome.kind) {
        case core::punctuation::PairOutcome::Kind::Skip:
            state.pending_caret = protocol::CaretMove::skip(outcome.mark);
            return KeyHandling::commit(text);
        case core::punctuation::PairOutcome::Kind::Pair: {
            // Counted in characters, not bytes: for "（" turned into "（）" this is 2 - 1 = 1 step
            // back, where the UTF-8 lengths would give 6 - 3 = 3.
            const std::size_t closing = base::text::count_scalars(outcome.text) - base::text::count_scalars(text);
            state.pending_caret = protocol::CaretMove::back(static_cast<std::uint32_t>(closing));
            return KeyHandling::commit(outcome.text);
        }
        case core::punctuation::PairOutcome::Kind::Pass:
            break;
    }
    // A full-width text differs from the key that was pressed, so it must be sent even when no
    // pairing applies. A mark that goes out as typed is recorded in the engine and the key itself
    // is passed on.
    if (!record_when_passed) return KeyHandling::commit(text);
    state.engine.commit_char(c);
    return KeyHandling::pass();
}

}  // namespace

// ---- Commit rules ----

KeyHandling commit_highlighted(DispatchState& state) {
    const std::uint64_t count = input::candidate_count(state);
    if (count == 0 && state.engine.is_pure_code_input()) {
        // A shape code without a word: the keys are dropped, not sent.
        state.engine.reset_composition();
        return KeyHandling::commit(std::string());
    }
    // The window shows a highlight left past the end on the last candidate.
    const std::uint64_t index = count == 0 ? state.highlight : std::min(state.highlight, count - 1);
    if (auto text = state.commit_at(index)) return KeyHandling::commit(std::move(*text));
    // When commit_at has nothing for the index, the keys go out as they were typed.
    return KeyHandling::commit(state.engine.commit_raw());
}

KeyHandling commit_question_mark(DispatchState& state, bool latin) {
    // The composition is dropped first, as the mark is about to be sent as text. It is never
    // passed as a key, because the key that ends the composition may be a different one.
    state.engine.reset_composition();
    if (full_width_on(state, latin)) {
        if (auto text = state.engine.commit_punctuation(U'?')) return KeyHandling::commit(std::move(*text));
    }
    // Reached with the full-width switch off, and also when the engine has no full-width form to
    // give.
    state.engine.commit_char(U'?');
    return KeyHandling::commit("?");
}

namespace input {

bool composing(const DispatchState& state) {
    const auto& box = state.vietnamese_box;
    return !state.engine.composition.empty() || !box.letters().empty() || !box.text().empty();
}

std::uint64_t candidate_count(const DispatchState& state) {
    switch (state.composed.kind) {
        case ComposedResult::Kind::List: return state.composed.candidates.size();
        case ComposedResult::Kind::Ready:
        case ComposedResult::Kind::Awaiting:
            // Both states can come without a query, which counts as no candidates.
            return state.composed.query ? state.composed.query->layout.slot_count() : 0;
        default: return 0;
    }
}

PageSlot page_slot(const DispatchState& state, std::uint64_t n) {
    const std::uint64_t page_size = page_size_of(state);
    if (n == 0) return {};
    // Steps back to the first index of the highlighted page, then forward. With highlight 7, page
    // size 5 and n = 3: 7 - 2 + 3 - 1 = 7. The n == 0 case left early, since on the first page n -
    // 1 would wrap.
    const std::uint64_t index = state.highlight - state.highlight % page_size + n - 1;
    return {n <= page_size && index < candidate_count(state), index};
}

std::optional<core::Candidate> candidate_on_page(const DispatchState& state, std::uint64_t position) {
    const std::uint64_t page_size = page_size_of(state);
    // Without this limit a position past the page would reach into the next one. Position 2 here
    // names the same candidate as n = 3 in page_slot.
    if (position >= page_size) return std::nullopt;
    const std::uint64_t index = state.highlight - state.highlight % page_size + position;
    // Returns a copy, so the caller may change the state and still use the candidate.
    if (const core::Candidate* c = candidate_ref(state, index)) return *c;
    return std::nullopt;
}

MouseCommit mouse_commit_allowed(const DispatchState& state) {
    if (!state.active_session) return {};
    const std::uint64_t session = *state.active_session;
    // Only a session known to speak protocol 7 or lower is refused, and its id still comes back. A
    // session missing from the table is allowed.
    if (auto it = state.sessions.find(session); it != state.sessions.end() && it->second.protocol <= 7) {
        VLOG_DEBUG("veltrana_server::dispatch::key::click", "DLL 协议太老，不收鼠标上屏",
                   log::field("session", session), log::field("protocol", it->second.protocol));
        return {false, session};
    }
    return {true, session};
}

// ---- Keys without text ----

KeyHandling navigation_key(DispatchState& state, const protocol::KeyEvent& key) {
    core::engine::Engine& engine = state.engine;
    const std::uint32_t vk = key.virtual_key;
    const bool shift = key.modifiers.shift;
    // The host gets every key here. Backspace and Enter are also noted in the engine, so that its
    // record of the written text follows what the host does.
    if (engine.composition.empty()) {
        if (vk == vk::back) {
            engine.note_host_backspace();
        } else if (vk == vk::enter) {
            engine.commit_char(U'\n');
        }
        return KeyHandling::pass();
    }
    // While only "?" is typed, every key but Backspace and Escape sends the mark, so arrows, Home
    // and Tab do not reach their usual rules below.
    if (engine.composition_is_lone_question_mark()) {
        if (vk == vk::back) {
            engine.backspace();
            return commit_nothing();
        }
        if (vk == vk::escape) return escape(state);
        return commit_question_mark(state, latin_flag(key));
    }
    switch (vk) {
        case vk::back:
            engine.backspace();
            return commit_nothing();
        case vk::tab:
            if (shift) {
                state.move_page(-1);
                return KeyHandling::keep();
            }
            // Tab without Shift has three meanings in fixed order: take the highlighted English
            // word, accept the waiting cloud sentence, or turn to the next page.
            if (engine.english_typing) return commit_highlighted(state);
            if (state.cloud_sentence) {
                const std::string sentence = std::move(*state.cloud_sentence);
                // Moving the string out leaves the optional engaged, so without the reset the next
                // Tab would accept a sentence again.
                state.cloud_sentence.reset();
                return KeyHandling::commit(core::engine::prediction::accept_sentence(engine, sentence));
            }
            state.move_page(1);
            return KeyHandling::keep();
        case vk::prior:
            state.move_page(-1);
            return KeyHandling::keep();
        case vk::next:
            state.move_page(1);
            return KeyHandling::keep();
        case vk::enter:
            // In Zhuyin input Enter takes the candidate, and Shift+Enter is the way to send the
            // typed keys as they are.
            if (engine.zhuyin && !shift) return commit_highlighted(state);
            return KeyHandling::commit(engine.commit_raw());
        case vk::escape:
            return escape(state);
        case vk::end:
            engine.composition.set_cursor(engine.composition.text().size());
            return commit_nothing();
        case vk::home:
            engine.composition.set_cursor(0);
            return commit_nothing();
        case vk::left:
        case vk::up:
        case vk::right:
        case vk::down:
            return arrow(state, vk);
        default:
            return KeyHandling::pass();
    }
}

// ---- Typing ----

KeyHandling type_key(DispatchState& state, const protocol::KeyEvent& key, char32_t c) {
    core::engine::Engine& engine = state.engine;
    // In Zhuyin input these marks and all digits are input keys. They must be caught before the
    // rules below can read them as selection, paging or punctuation.
    if (engine.zhuyin) {
        switch (c) {
            case U',': case U'-': case U'.': case U'/': case U';':
                return type_letter(state, c);
            default:
                if (is_digit(c)) return type_letter(state, c);
        }
    }
    if (is_upper(c)) {
        if (state.options.shift_letter != options::ShiftLetter::Compose) {
            std::optional<std::string> prefix;
            // The typed keys are committed before the letter, so the engine records both in the
            // order they appear in the text. With "ni" typed, "A" yields the prefix "ni" and then
            // the letter's own reply.
            if (!engine.composition.empty()) prefix = engine.commit_raw();
            const bool space = engine.insert_auto_space(utf8(c));
            engine.commit_char(c);
            // The key can only be passed on when it is the whole output. With an automatic space,
            // space and letter have to be sent as text.
            KeyHandling reply = space ? KeyHandling::commit(" " + utf8(c)) : KeyHandling::pass();
            return append_key_output(std::move(prefix), std::move(reply), c);
        }
        engine.leave_aux_code();
        return type_letter(state, c);
    }
    if (is_lower(c)) {
        // While an auxiliary code is being entered, lower-case letters extend that code and leave
        // the composition unchanged.
        if (engine.aux_code_input) {
            engine.push_aux_code_letter(c);
            return commit_nothing();
        }
        return type_letter(state, c);
    }
    // Everything below may rely on a non-empty composition.
    if (engine.composition.empty()) return direct_char(state, key, c);

    if (engine.accepts_expression_char(c)) {
        engine.type_char(c);
        return commit_nothing();
    }
    // Has to come before the digit selection, or the digits of a code point would pick candidates.
    if (engine.is_code_point_query() && (c == U'+' || is_digit(c))) {
        engine.type_char(c);
        return commit_nothing();
    }
    if (c == U';' && (engine.semicolon_is_shuangpin_key() || engine.starts_with_mode_key())) {
        engine.type_char(c);
        return commit_nothing();
    }
    if (engine.starts_with_mode_key()) {
        if (c == U' ') {
            const std::uint64_t count = candidate_count(state);
            // The kind is read before the commit, since the pointer leads into the composed result
            // that commit_highlighted may change. The index is clamped as it is there.
            const core::Candidate* highlighted =
                count == 0 ? nullptr : candidate_ref(state, std::min(state.highlight, count - 1));
            const bool shortcut = highlighted && highlighted->kind == CandidateKind::Shortcut;
            KeyHandling committed = commit_highlighted(state);
            // A shortcut goes out alone. Any other candidate gets the typed space after it, which
            // is recorded in the engine too.
            if (shortcut) return committed;
            engine.commit_char(U' ');
            return KeyHandling::commit(text_of(committed).value_or(std::string()) + " ");
        }
        // Other ASCII characters extend the mode's input. Characters beyond that range go on to
        // the general rules.
        if (c < 0x7F) {
            engine.type_char(c);
            return commit_nothing();
        }
    }
    // 0x60 to 0x69 are the number pad digits. With this setting they are typed instead of
    // selecting, but expressions, question queries and Zhuyin keep their own rules.
    if (state.options.numpad_digit == options::NumpadDigit::Direct && key.virtual_key >= 0x60 &&
        key.virtual_key <= 0x69 && is_digit(c) && !engine.expression_mode_active() && !engine.question_mode_active() &&
        !engine.zhuyin) {
        engine.leave_aux_code();
        engine.type_char(c);
        return commit_nothing();
    }
    if (engine.aux_key_starts_aux_code(c)) {
        engine.begin_aux_code();
        return commit_nothing();
    }
    if (engine.aux_code_input) {
        // A repeated auxiliary key is swallowed. So is anything but a letter once the code has
        // matched no candidate, which keeps the punctuation rule below from ending the composition
        // by accident.
        if (c == engine.aux_code_key) return commit_nothing();
        if (!engine.aux_code_input->empty() && candidate_count(state) == 0) return commit_nothing();
    }
    if (auto n = selection_digit(key, c)) {
        if (!(engine.zhuyin && !state.navigated)) {
            const PageSlot slot = page_slot(state, *n);
            // A digit with no candidate on this page is not an error: a question query swallows
            // it, and otherwise it goes on to the rules below.
            if (slot.valid) return KeyHandling::commit(state.commit_at(slot.index));
        }
        if (engine.question_mode_active()) return commit_nothing();
    }
    if (auto direction = page_direction(state, c)) {
        // "-" and "=" turn the page only while there is a page to go to, and otherwise fall
        // through to be handled as characters. Other page keys are used up even at the end of the
        // list.
        const bool guarded = c == U'-' || c == U'=';
        if (!guarded || state.can_move_page(*direction)) {
            state.move_page(*direction);
            return KeyHandling::keep();
        }
    }
    if (c == U' ') {
        // The space first goes to the open syllable as a key. Only when no syllable is open does
        // it commit the candidate.
        if (engine.zhuyin && engine.zhuyin_syllable_open()) {
            engine.type_char(c);
            return commit_nothing();
        }
        return commit_highlighted(state);
    }
    // The apostrophe is left out on purpose and stays part of the composition.
    if (c != U'\'' && (engine.expression_mode_active() || engine.question_mode_active() ||
                       ((state.options.punct_commits || engine.is_pure_code_input()) && commits_punctuation(c)) ||
                       engine.aux_code_input)) {
        // The order is fixed: candidate, held text, then the mark. direct_char treats its
        // character as outside a composition, so the composition has to be finished before it
        // runs.
        std::string text = text_of(commit_highlighted(state)).value_or(std::string());
        text += engine.take_held_text();
        KeyHandling reply = direct_char(state, key, c);
        return append_key_output(std::move(text), std::move(reply), c);
    }
    engine.type_char(c);
    return commit_nothing();
}

KeyHandling type_english(DispatchState& state, const protocol::KeyEvent& key, char32_t c, bool english_candidates) {
    core::engine::Engine& engine = state.engine;
    if (!english_candidates) {
        std::optional<std::string> prefix;
        // Keys left in the composition go out as typed before the new character.
        if (!engine.composition.empty()) prefix = engine.commit_raw();
        KeyHandling reply;
        if (is_letter(c)) {
            const bool space = engine.insert_auto_space(utf8(c));
            engine.commit_char(c);
            // The letter is sent as text here even without a space, unlike in direct_char, which
            // passes the key on.
            reply = KeyHandling::commit(space ? " " + utf8(c) : utf8(c));
        } else {
            reply = direct_char(state, key, c);
        }
        return append_key_output(std::move(prefix), std::move(reply), c);
    }
    // Only a letter can start an English word; digits, marks and spaces go straight out.
    if (engine.composition.empty()) {
        if (is_letter(c)) {
            engine.type_char(c);
            return commit_nothing();
        }
        return direct_char(state, key, c);
    }
    // With "abc" typed, 2 takes the second candidate when the page has one. Otherwise the digit
    // can still join the word below.
    if (auto n = selection_digit(key, c)) {
        const PageSlot slot = page_slot(state, *n);
        if (slot.valid) return KeyHandling::commit(state.commit_at(slot.index));
    }
    if (auto direction = page_direction(state, c)) {
        // "-" can also be part of a word, so it turns the page only when that is possible. Every
        // other page key always turns it.
        if (c != U'-' || state.can_move_page(*direction)) {
            state.move_page(*direction);
            return KeyHandling::keep();
        }
    }
    if (is_digit(c) || is_letter(c) || c == U'\'' || c == U'-' || c == U'_') {
        engine.type_char(c);
        return commit_nothing();
    }
    // Space takes the highlighted candidate, any other closing character leaves the word as typed.
    // In both cases the character itself then follows through direct_char.
    std::string text = c == U' ' ? text_of(commit_highlighted(state)).value_or(std::string()) : engine.commit_raw();
    KeyHandling reply = direct_char(state, key, c);
    return append_key_output(std::move(text), std::move(reply), c);
}

KeyHandling direct_char(DispatchState& state, const protocol::KeyEvent& key, char32_t c) {
    core::engine::Engine& engine = state.engine;
    const std::string typed = utf8(c);
    // Only digits and letters can bring an automatic space; for a mark the engine is not even
    // asked.
    const bool space = (is_digit(c) || is_letter(c)) && engine.insert_auto_space(typed);
    // The number pad range, digits and operators alike, gets neither full-width forms nor pairing.
    if (key.virtual_key >= 0x60 && key.virtual_key <= 0x6F) {
        engine.commit_char(c);
        return space ? KeyHandling::commit(" " + typed) : KeyHandling::pass();
    }
    const bool latin = latin_flag(key);
    const int which = latin ? 1 : 0;
    if (full_width_on(state, latin)) {
        // A character without a full-width form drops out of this block and is handled as typed.
        if (auto text = engine.commit_punctuation(c)) return paired(state, *text, which, false, c);
    }
    if (!space) return paired(state, typed, which, true, c);
    // With a space in front there is no pairing, so paired does not run and the character has to
    // be recorded here.
    engine.commit_char(c);
    return KeyHandling::commit(" " + typed);
}

}  // namespace input
}  // namespace veltrana::server::dispatch::key
