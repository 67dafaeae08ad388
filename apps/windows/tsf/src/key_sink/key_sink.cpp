#include "key_sink/key_sink.hpp"

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "candidate_list/candidate_list.hpp"
#include "composition/composition.hpp"
#include "connection/connection.hpp"
#include "log/log.hpp"
#include "mode/mode.hpp"
#include "pipe/pipe.hpp"
#include "preserved/preserved.hpp"
#include "selection/selection.hpp"
#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-platform/virtual_keys.hpp"

namespace veltrana::tsf::key_sink {

namespace {

namespace vk = platform::vk;

bool is_letter_key(std::uint32_t vk) { return vk >= vk::a && vk <= vk::z; }
bool is_digit_key(std::uint32_t vk) { return vk >= vk::digit0 && vk <= vk::digit9; }

// Keys whose character the keyboard layout decides: Space, the top-row
// digits, the numeric keypad and the punctuation keys.
bool layout_character_key(std::uint32_t vk) {
    return vk == vk::space || is_digit_key(vk) || (vk >= vk::numpad0 && vk <= vk::divide) ||
           (vk >= vk::oem_1 && vk <= vk::oem_3) || (vk >= vk::oem_4 && vk <= vk::oem_7);
}

bool printable(const std::optional<char32_t>& c) { return c && *c >= 0x20 && !(*c >= 0x7F && *c <= 0x9F); }
bool ascii_digit(const std::optional<char32_t>& c) { return c && *c >= U'0' && *c <= U'9'; }
bool ascii_punctuation(char32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool with_command_modifier(const protocol::KeyEvent& key) {
    return key.modifiers.ctrl || key.modifiers.alt || key.modifiers.win;
}

// Shift, Ctrl, Alt, Win and Caps Lock: pressed on their own they neither
// join nor settle the keys held back.
bool state_key(std::uint32_t vk) { return host::is_modifier_key(vk) || vk == vk::capital; }

// Backspace, Tab, Enter, Escape and Space: the editing keys of a composition.
bool editing_key(std::uint32_t vk) {
    return vk == vk::back || vk == vk::tab || vk == vk::enter || vk == vk::escape || vk == vk::space;
}

const char* flag(bool value) { return value ? "true" : "false"; }

bool matches_shortcut(const protocol::KeyEvent& key, const protocol::Shortcut& shortcut) {
    if (!shortcut.is_set()) return false;
    return key.virtual_key == preserved::virtual_key_of(shortcut.character) &&
           key.modifiers.ctrl == shortcut.modifiers.control && key.modifiers.shift == shortcut.modifiers.shift &&
           key.modifiers.alt == shortcut.modifiers.alt && key.modifiers.win == shortcut.modifiers.command;
}

// The context an update goes to: the key's own, else the last one known.
host::ContextPtr target_context(TextService& service, const host::ContextPtr& context) {
    return context ? context : service.composition_state->context;
}

ForwardedKey of_kind(ForwardedKey::Kind kind) {
    ForwardedKey out;
    out.kind = kind;
    return out;
}

std::string characters_of(const std::vector<protocol::KeyEvent>& keys) {
    std::string text;
    for (const auto& key : keys) {
        if (printable(key.character)) base::text::append_utf8(text, *key.character);
    }
    return text;
}

// Types keys the engine never got into the document as plain text. When
// there is nowhere to put them yet, they wait at the front of the held keys
// for the next chance: typed letters are never thrown away.
void type_as_text(TextService& service, const host::ContextPtr& context, std::vector<protocol::KeyEvent> keys) {
    const std::string text = characters_of(keys);
    if (text.empty()) return;
    if (auto target = target_context(service, context)) {
        if (composition::request_update(service, target, text, std::string(), std::nullopt)) return;
    }
    keys.insert(keys.end(), service.held_keys.begin(), service.held_keys.end());
    service.held_keys = std::move(keys);
}

// Hands the held keys to the engine now that it answers, in the order they
// were typed, each applied as if it had just been typed.
void replay_held_keys(TextService& service, const host::ContextPtr& context) {
    auto held = std::exchange(service.held_keys, {});
    log_line(fmt::format("replaying {} keys held while the engine started", held.size()));
    for (std::size_t i = 0; i < held.size(); ++i) {
        // Keys held only to keep their place behind the letters go in as the
        // application would have typed them, unless the letters made them
        // part of the input.
        if (!should_forward(service, held[i])) {
            type_as_text(service, context, {held[i]});
            continue;
        }
        const ForwardedKey result = forward_key(service, context, held[i]);
        if (result.kind == ForwardedKey::Kind::Failed || result.kind == ForwardedKey::Kind::NotConnected) {
            // The engine went away again; the application never saw these
            // keys, so they go in as they were typed.
            const auto from = held.begin() + static_cast<std::ptrdiff_t>(i);
            type_as_text(service, context, std::vector<protocol::KeyEvent>(from, held.end()));
            return;
        }
        if (apply_key_result(service, context, held[i], result)) continue;
        // Passed through: the application would have typed it.
        if (result.kind == ForwardedKey::Kind::Result && printable(held[i].character)) {
            std::string text;
            base::text::append_utf8(text, *held[i].character);
            (void)composition::request_update(service, target_context(service, context), std::move(text),
                                              result.preedit, std::nullopt);
        }
    }
}

bool grace_over(const TextService& service) {
    return service.grace_deadline && base::clock::steady_now() >= *service.grace_deadline;
}

// No engine to hold keys for any longer (the launch's grace is over, or the
// engine stopped answering): from now on keys pass, and those held back are
// typed as they were, before the key at hand.
void end_of_grace(TextService& service, const host::ContextPtr& context) {
    if (grace_over(service) && !service.grace_expiry_logged) {
        service.grace_expiry_logged = true;
        log_line("server still not ready after the launch grace period: letters pass through until it connects");
    }
    type_as_text(service, context, std::exchange(service.held_keys, {}));
}

void hold(TextService& service, const host::ContextPtr& context, const protocol::KeyEvent& key) {
    log_line("server not connected, key swallowed: " + log::describe_key(key.virtual_key, key.character));
    service.held_keys.push_back(key);
    // The timer replays them into this document when no other key comes.
    if (context) service.composition_state->context = context;
}

// A key the engine wants while it is not connected and nothing is held.
bool hold_or_pass(TextService& service, const host::ContextPtr& context, const protocol::KeyEvent& key) {
    if (!connection::launch_under_way(service)) {
        end_of_grace(service, context);
        return false;
    }
    if (with_command_modifier(key)) return false;
    if (is_letter_key(key.virtual_key) && !key.modifiers.caps && !key.modifiers.english_mode) {
        hold(service, context, key);
        return true;
    }
    return false;
}

// Any key while keys are held and the engine does not answer yet. A key
// the text service can type itself (a character without Ctrl, Alt or Win)
// is held behind them, so that it keeps its place; any other key settles
// them first and then goes its own way. True when the key is held.
bool hold_behind(TextService& service, const host::ContextPtr& context, const protocol::KeyEvent& key) {
    if (connection::launch_under_way(service) && printable(key.character) && !with_command_modifier(key)) {
        if (service.held_keys.size() < max_held_keys) {
            hold(service, context, key);
            return true;
        }
        // As many as are held back: the wait is over, as at the end of the
        // grace period.
        service.grace_deadline = base::clock::steady_now();
    }
    end_of_grace(service, context);
    return false;
}

}  // namespace

protocol::KeyEvent build_key_event(TextService& service, std::uint32_t virtual_key) {
    host::Host& h = *service.host;
    protocol::KeyEvent key;
    key.virtual_key = virtual_key;
    key.modifiers.ctrl = h.key_pressed(vk::control);
    key.modifiers.shift = h.key_pressed(vk::shift);
    key.modifiers.alt = h.key_pressed(vk::menu);
    key.modifiers.win = h.key_pressed(vk::lwin) || h.key_pressed(vk::rwin);
    key.modifiers.caps = h.key_toggled(vk::capital);
    key.modifiers.english_mode = service.mode->english;
    key.modifiers.vietnamese_mode = service.mode->vietnamese;
    if (is_letter_key(virtual_key)) {
        const bool upper = key.modifiers.caps != key.modifiers.shift;
        key.character = static_cast<char32_t>((upper ? U'A' : U'a') + (virtual_key - vk::a));
    } else if (layout_character_key(virtual_key)) {
        key.character = h.key_character(virtual_key);
    }
    return key;
}

bool keyboard_disabled(TextService& service, const host::ContextPtr& context) {
    if (!context || service.composition_state->engine_active) return false;
    const auto set = [&](host::Compartment which) {
        const auto value = context->compartment(which);
        return value && *value != 0;
    };
    if (!set(host::Compartment::KeyboardDisabled) && !set(host::Compartment::EmptyContext)) return false;
    log_line("上下文禁用键盘（密码框），放行");
    return true;
}

bool test_key(TextService& service, const host::ContextPtr& context, std::uint32_t virtual_key, std::uint32_t lparam) {
    mode::on_key_down(service, virtual_key, lparam);
    if (keyboard_disabled(service, context)) return false;
    // Keys held back for the engine must not be overtaken: the key-down
    // settles them first, whatever the key, unless it only changes what
    // other keys do.
    if (!service.held_keys.empty() && !state_key(virtual_key)) return true;
    const protocol::KeyEvent key = build_key_event(service, virtual_key);
    const CompositionState& state = *service.composition_state;
    if (state.engine_active || state.selection_pending || with_command_modifier(key) || !ascii_digit(key.character)) {
        return should_forward(service, key);
    }

    // A plain digit with nothing composed: only the engine knows whether it
    // is a candidate number or text, and the answer decides this very phase.
    // The engine has acted on the key when it answered, so a second test of
    // the same key (hosts test a key more than once) keeps that answer
    // rather than sending the digit again.
    if (service.pending_test_result && service.pending_test_key == virtual_key) return true;
    service.pending_test_result.reset();
    if (!connection::ensure_connected(service)) return false;
    ForwardedKey result = forward_key(service, context, key);
    switch (result.kind) {
    case ForwardedKey::Kind::NotConnected:
        return false;
    case ForwardedKey::Kind::SelectionRequest:
        break;
    case ForwardedKey::Kind::Result:
        if (result.consumed || result.caret || !result.preedit.empty() || (result.commit && !result.commit->empty())) {
            break;
        }
        [[fallthrough]];
    case ForwardedKey::Kind::Failed:
        log_line("数字 Passthrough，Test 放行给应用（不经 InsertTextAtSelection）");
        return false;
    }
    service.pending_test_result = std::move(result);
    service.pending_test_key = virtual_key;
    return true;
}

bool key_down(TextService& service, const host::ContextPtr& context, std::uint32_t virtual_key, std::uint32_t lparam) {
    mode::on_key_down(service, virtual_key, lparam);
    if (keyboard_disabled(service, context)) return false;
    const protocol::KeyEvent key = build_key_event(service, virtual_key);

    if (service.pending_test_result) {
        ForwardedKey pending = std::move(*service.pending_test_result);
        service.pending_test_result.reset();
        // Only the key that was asked about may use the answer; any other
        // key goes its own way and the answer is forgotten.
        if (service.pending_test_key == virtual_key) return apply_key_result(service, context, key, pending);
    }

    if (!service.held_keys.empty() && !state_key(virtual_key)) {
        if (connection::ensure_connected(service)) {
            // The replayed letters may start a composition this key belongs to.
            replay_held_keys(service, context);
        } else if (hold_behind(service, context, key)) {
            return true;
        }
    }

    if (should_forward(service, key)) return forward_or_hold(service, context, key);
    return false;
}

void key_up(TextService& service, std::uint32_t virtual_key) { mode::on_key_up(service, virtual_key); }

void set_focus(TextService& service, bool foreground) { mode::on_thread_focus(service, foreground); }

bool engine_wants(TextService& service, const protocol::KeyEvent& key) {
    const CompositionState& state = *service.composition_state;
    const bool shift_letter_compose = service.applied_settings && service.applied_settings->shift_letter_compose;
    const bool english_candidates = !service.applied_settings || service.applied_settings->english_candidates;
    const std::uint32_t vk = key.virtual_key;

    if (state.selection_pending) return true;
    if (with_command_modifier(key)) return state.engine_active && vk >= vk::digit1 && vk <= vk::digit9;
    if (is_letter_key(vk)) {
        if (key.modifiers.vietnamese_mode || state.engine_active) return true;
        if (key.modifiers.caps) return false;
        if (!key.modifiers.english_mode) {
            if (!key.modifiers.shift) return true;
            return shift_letter_compose || vk == vk::i || vk == vk::u || vk == vk::v;
        }
        return english_candidates;
    }
    if (state.engine_active) {
        if (editing_key(vk) || is_digit_key(vk) || (vk >= vk::prior && vk <= vk::down)) return true;
        return printable(key.character);
    }
    if (!key.modifiers.vietnamese_mode) {
        return key.character && (ascii_punctuation(*key.character) || ascii_digit(key.character));
    }
    if (is_digit_key(vk) || editing_key(vk)) return true;
    return printable(key.character);
}

bool should_forward(TextService& service, const protocol::KeyEvent& key) {
    const CompositionState& state = *service.composition_state;
    if (key.virtual_key == vk::a && key.modifiers.ctrl && !key.modifiers.alt && !key.modifiers.win &&
        state.panel_text_box) {
        return true;
    }
    if (engine_wants(service, key)) return true;
    if (!state.engine_active) return false;
    if (const auto& settings = service.applied_settings) {
        return matches_shortcut(key, settings->predict) || matches_shortcut(key, settings->single_chars) ||
               matches_shortcut(key, settings->next_word);
    }
    return false;
}

bool forward_or_hold(TextService& service, const host::ContextPtr& context, const protocol::KeyEvent& key) {
    if (connection::ensure_connected(service)) {
        if (!service.held_keys.empty()) replay_held_keys(service, context);
        return apply_key_result(service, context, key, forward_key(service, context, key));
    }
    return hold_or_pass(service, context, key);
}

ForwardedKey forward_key(TextService& service, const host::ContextPtr& context, const protocol::KeyEvent& key) {
    CompositionState& state = *service.composition_state;
    if (context) state.context = context;
    if (!service.connection->connected()) return of_kind(ForwardedKey::Kind::NotConnected);

    // Another exchange of this thread may be under way (a nested message
    // loop): this key cannot wait for it.
    if (service.connection->busy()) return of_kind(ForwardedKey::Kind::NotConnected);

    std::optional<pipe::PipeError> failure;
    std::optional<pipe::KeyReply> reply;
    if (state.terminated_by_app) {
        state.terminated_by_app = false;
        // The application already holds the text it ended; the engine only
        // has to let go of it.
        auto pipe = service.connection->borrow();
        if (pipe) {
            auto committed = pipe::commit(*pipe);
            if (!committed) failure = std::move(committed).error();
        }
    }
    if (!failure) {
        auto pipe = service.connection->borrow();
        if (!pipe) return of_kind(ForwardedKey::Kind::NotConnected);
        auto sent = pipe::send_key(*pipe, key);
        if (sent) {
            reply = std::move(sent).value();
        } else {
            failure = std::move(sent).error();
        }
    }

    if (failure) {
        log_line("forwarding the key failed, passing it through and reconnecting on the next key: " +
                 failure->to_string());
        connection::drop(service, *failure);
        return of_kind(ForwardedKey::Kind::Failed);
    }

    if (reply->is_selection_request()) {
        ForwardedKey out = of_kind(ForwardedKey::Kind::SelectionRequest);
        out.request = std::get<std::uint64_t>(reply->value);
        log_line("translate selection: server asks to read the selection, request=" + std::to_string(out.request));
        return out;
    }

    auto& result = std::get<protocol::KeyResult>(reply->value);
    state.engine_active = protocol::frame_is_active(result.frame);
    if (!state.engine_active) {
        state.surrounding_sent = false;
        state.anchor_known = false;
    }
    state.panel_text_box = result.frame.panel_text_box;
    candidate_list::update_element(state.ui_element, result.frame, state.context);
    state.selection_pending = false;

    ForwardedKey out = of_kind(ForwardedKey::Kind::Result);
    out.preedit = protocol::inline_composition_text(result.frame);
    out.commit = std::move(result.commit);
    out.caret = result.caret;
    out.consumed = result.outcome == protocol::KeyOutcome::Consumed;

    std::string line = "key " + log::describe_key(key.virtual_key, key.character);
    line += " ctrl=";
    line += flag(key.modifiers.ctrl);
    line += " alt=";
    line += flag(key.modifiers.alt);
    line += " shift=";
    line += flag(key.modifiers.shift);
    line += " caps=";
    line += flag(key.modifiers.caps);
    line += " en=";
    line += flag(key.modifiers.english_mode);
    line += " candidates=" + std::to_string(result.frame.candidates.items.size());
    line += " preedit_len=" + std::to_string(base::text::count_scalars(out.preedit));
    line += " commit_len=" + std::to_string(out.commit ? base::text::count_scalars(*out.commit) : 0);
    line += " consumed=";
    line += flag(out.consumed);
    log_line(line);
    return out;
}

bool apply_key_result(TextService& service, const host::ContextPtr& context, const protocol::KeyEvent& key,
                      const ForwardedKey& result) {
    switch (result.kind) {
    case ForwardedKey::Kind::Failed:
    case ForwardedKey::Kind::NotConnected:
        return false;
    case ForwardedKey::Kind::SelectionRequest: {
        if (auto target = target_context(service, context)) {
            auto status = selection::request_selection_read(target, service.composition_state, result.request);
            if (!status) log_line("请求读选区会话失败: " + status.error().text);
        } else {
            log_line("翻译选中文字：无上下文，取消读选区");
        }
        return true;
    }
    case ForwardedKey::Kind::Result:
        break;
    }

    const auto target = target_context(service, context);
    if (with_command_modifier(key) || !printable(key.character) || result.consumed) {
        if (!result.consumed) return false;
        (void)composition::request_update(service, target, result.commit, result.preedit, result.caret);
        return true;
    }
    if (!result.preedit.empty()) return false;
    if (ascii_digit(key.character) && (!result.commit || result.commit->empty())) return false;
    // The key was claimed in the test phase, so the character goes in from
    // here, after whatever the engine committed.
    std::string text = result.commit.value_or(std::string());
    base::text::append_utf8(text, *key.character);
    (void)composition::request_update(service, target, std::move(text), std::string(), std::nullopt);
    return true;
}

void tend_held_keys(TextService& service) {
    if (service.held_keys.empty()) return;
    const auto context = service.composition_state->context;
    if (service.connection->connected()) {
        replay_held_keys(service, context);
    } else if (!connection::launch_under_way(service)) {
        end_of_grace(service, context);
    }
}

void release_held_keys(TextService& service, const host::ContextPtr& context) {
    if (service.held_keys.empty()) return;
    if (service.connection->connected()) {
        replay_held_keys(service, context);
    } else {
        type_as_text(service, context, std::exchange(service.held_keys, {}));
    }
}

}  // namespace veltrana::tsf::key_sink
