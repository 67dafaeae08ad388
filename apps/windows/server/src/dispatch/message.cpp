// One client message in, its reply out. Every message of every connection
// passes through here on the worker loop's thread.

#include "dispatch/state.hpp"

#include "veltrana-core/engine/learning.hpp"
#include "veltrana-core/engine/panel/translate.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <type_traits>
#include <utility>
#include <variant>

namespace veltrana::server::dispatch {

namespace {

namespace log = base::log;
using protocol::KeyOutcome;
using protocol::ServerMessage;

// The dispatch's shortcuts are matched by the key's character with all four
// modifiers equal; Caps Lock and the mode flags take no part.
bool matches(const protocol::KeyEvent& key, const options::Shortcut& shortcut) {
    // The is_set test comes first, so an unset shortcut matches no key, whatever character it
    // holds.
    return shortcut.is_set() && key.character == shortcut.ch && key.modifiers.alt == shortcut.alt &&
           key.modifiers.shift == shortcut.shift && key.modifiers.ctrl == shortcut.ctrl &&
           key.modifiers.win == shortcut.win;
}

protocol::KeyResult key_result(std::uint64_t session, KeyOutcome outcome, std::optional<std::string> commit,
                               protocol::Frame frame, std::optional<protocol::CaretMove> caret = std::nullopt) {
    protocol::KeyResult r;
    r.session = session;
    r.outcome = outcome;
    r.commit = std::move(commit);
    r.frame = std::move(frame);
    r.caret = caret;
    return r;
}

// A pending click commit of this session goes in front of `commit`.
std::optional<std::string> take_pending_commit(DispatchState& state, std::uint64_t session,
                                               std::optional<std::string> commit) {
    // Text queued by a click waits here until its own session sends a key or a poll; another
    // session's message leaves it in place. With "你好" pending and "，" from the key, the reply
    // commits "你好，". Resetting the text makes sure it goes out once.
    if (state.pending_commit.session == session && state.pending_commit.text) {
        std::string text = std::move(*state.pending_commit.text);
        state.pending_commit.text.reset();
        if (commit) text += *commit;
        commit = std::move(text);
    }
    // An empty string becomes no commit at all, so the reply never carries an empty one.
    if (commit && commit->empty()) commit.reset();
    return commit;
}

std::optional<ServerMessage> open_session(DispatchState& state, const protocol::OpenSession& m) {
    VLOG_DEBUG("veltrana_server::dispatch::message", "会话打开", log::field("session", m.session),
               log::field("app", m.app.value_or("")), log::field("protocol", m.protocol));
    // A version mismatch is only logged; the session is opened all the same.
    if (m.protocol != protocol::protocol_version) {
        VLOG_WARN("veltrana_server::dispatch::message",
                  "DLL 与 Server 的协议版本不同（应用还没重启、用着旧 DLL？），照常服务", log::field("session", m.session),
                  log::field("app", m.app.value_or("")), log::field("dll", m.protocol),
                  log::field("server", protocol::protocol_version));
    }
    // Opening an id that is already active starts over: its composition ends and it is no longer
    // active, so nothing typed before carries into the new session.
    if (state.active_session == m.session) {
        state.end_composition();
        state.active_session.reset();
    }
    SessionInfo info;
    info.app = m.app;
    info.protocol = m.protocol;
    // Replaces any earlier record under this id, along with its private flag and remembered mode.
    state.sessions.insert_or_assign(m.session, std::move(info));
    // Clients on protocol 5 or lower get no reply to opening; from 6 on they receive their input
    // settings.
    if (m.protocol <= 5) return std::nullopt;
    return ServerMessage{protocol::SessionOpened{m.session, state.input_settings(m.session)}};
}

ServerMessage key(DispatchState& state, const protocol::Key& m) {
    const std::uint64_t session = m.session;
    const protocol::KeyEvent& event = m.event;
    state.activate_session(session);
    // Cleared before the key is handled, so a caret move in the reply can come only from this key.
    state.pending_caret.reset();
    state.notice.reset();
    state.candidate_ui->hide_candidate_menu();

    // While the popup of a translated selection is open, the key only answers it.
    if (!state.selection_translation.closed()) {
        std::optional<std::string> taken;
        if (state.selection_translation.state == SelectionTranslation::State::Text) {
            // The text is taken out before the popup closes, so the reply does not depend on what
            // closing leaves behind. While the translation is still awaited there is nothing to
            // take.
            taken = std::move(state.selection_translation.text);
        }
        state.close_selection_translation();
        // Enter, "1" and space accept the translation; if it has not arrived they are consumed and
        // commit nothing. Escape only closes the popup, and any other key closes it and goes on to
        // the host, without reaching the composition rules.
        if (event.virtual_key == 0x0D || event.character == U'1' || event.character == U' ') {
            if (taken && taken->empty()) taken.reset();
            return ServerMessage{key_result(session, KeyOutcome::Consumed, std::move(taken), {})};
        }
        if (event.virtual_key == 0x1B) return ServerMessage{key_result(session, KeyOutcome::Consumed, std::nullopt, {})};
        return ServerMessage{key_result(session, KeyOutcome::Passthrough, std::nullopt, {})};
    }

    const bool composing = !state.engine.composition.empty();
    // The panel counts as open only when both parts exist, the same test present() uses to draw
    // it.
    const bool panel_free = !state.panel_grid || !state.engine.panel;
    if (!composing && panel_free && matches(event, state.options.translate_panel)) {
        // If the panel cannot open, the key is not swallowed: it continues below as an ordinary
        // key.
        if (state.engine.open_translation_panel()) {
            state.show_side_panel();
            VLOG_DEBUG("veltrana_server::dispatch::message", "translate panel opened by shortcut",
                       log::field("session", session));
            return ServerMessage{key_result(session, KeyOutcome::Consumed, std::nullopt, state.present_and_reply())};
        }
        VLOG_INFO("veltrana_server::dispatch::panel", "translate panel unavailable: cloud translation is off");
    }

    if (state.options.cloud_enabled && !composing && panel_free && state.engine.prediction_enabled() &&
        matches(event, state.options.translate_selection)) {
        // The number ties the client's answer to this request. If request 4 is followed by request
        // 5, selection() ignores a late answer to 4.
        ++state.selection_counter;
        state.selection_request = state.selection_counter;
        VLOG_DEBUG("veltrana_server::dispatch::message", "翻译选中文字：请 DLL 读选区", log::field("session", session),
                   log::field("request", state.selection_counter));
        return ServerMessage{protocol::RequestSelection{session, state.selection_counter}};
    }

    KeyOutcome outcome = KeyOutcome::Consumed;
    std::optional<std::string> commit;
    // Commit means the composition or draft changed and the result must be rebuilt, even when it
    // carries no text; Keep consumes the key without a rebuild; Pass hands it to the host.
    KeyHandling handling = key::handle_key(state, event);
    switch (handling.kind) {
        case KeyHandling::Kind::Commit:
            // The Vietnamese input keeps its own result.
            if (!event.modifiers.vietnamese_mode) state.recompose();
            commit = std::move(handling.text);
            break;
        case KeyHandling::Kind::Keep: break;
        case KeyHandling::Kind::Pass: outcome = KeyOutcome::Passthrough; break;
    }
    // Merged after the handler has run, so that clicked text lands in front of whatever this key
    // commits.
    commit = take_pending_commit(state, session, std::move(commit));

    // Cloud results are taken in before the frame is built, so an answer that has already arrived
    // shows in this reply and need not wait for the next poll.
    state.take_cloud_result();
    core::engine::panel::translate::request(state.engine, Clock::now());
    protocol::Frame frame = state.present_and_reply();
    // exchange empties the field while reading it, so the same caret move cannot be sent twice.
    std::optional<protocol::CaretMove> caret = std::exchange(state.pending_caret, std::nullopt);
    return ServerMessage{key_result(session, outcome, std::move(commit), std::move(frame), caret)};
}

ServerMessage commit(DispatchState& state, const protocol::Commit& m) {
    std::optional<std::string> text;
    // Only the focused session has a composition to commit; another one's
    // focus change must not end it.
    if (state.active_session == m.session) {
        // Text in the Vietnamese box takes precedence, and letters alone are enough to count as
        // text. Only when the box is empty is the engine's composition committed, as its raw
        // input.
        const auto& box = state.vietnamese_box;
        if (!box.text().empty() || !box.letters().empty()) {
            text = box.display();
            state.vietnamese_box = core::vietnamese::TextBox{};
        } else if (!state.engine.composition.empty()) {
            text = state.engine.commit_raw();
        }
        // Runs after the text has been read, and also when there was nothing to commit, so the
        // focused session is left without a composition either way.
        state.end_composition();
    }
    if (text && text->empty()) text.reset();
    VLOG_DEBUG("veltrana_server::dispatch::message", "焦点离开，结束组句", log::field("session", m.session),
               log::field("text", text.value_or("")));
    return ServerMessage{protocol::Committed{m.session, std::move(text)}};
}

ServerMessage poll(DispatchState& state, const protocol::Poll& m) {
    // Rescoring and the gloss fallback run on a poll from any session; only the frame depends on
    // which one is active.
    rescore::poll(state);
    if (const std::size_t learned = core::engine::learning::gloss_fallback(state.engine); learned > 0) {
        VLOG_INFO("veltrana_server::dispatch::message", "释义兜底写入个人释义表", log::field("learned", learned));
    }
    protocol::Frame frame;
    // An inactive session gets an empty frame, so it does not draw the composition of another one.
    if (state.active_session == m.session) {
        state.take_cloud_result();
        core::engine::panel::translate::request(state.engine, Clock::now());
        frame = state.present_and_reply();
    }
    // Asked for outside the active test, so a click commit still reaches its session after the
    // focus has moved.
    std::optional<std::string> commit = take_pending_commit(state, m.session, std::nullopt);
    return ServerMessage{protocol::Update{m.session, std::move(frame), std::move(commit)}};
}

void surrounding(DispatchState& state, const protocol::Surrounding& m) {
    VLOG_TRACE("veltrana_server::dispatch::message", "收到光标前文", log::field("session", m.session),
               log::field("chars", base::text::count_scalars(m.text)));
    // Context matters only to the composition in progress, so text from another session, or text
    // arriving after the composition ended, is dropped.
    if (state.active_session != m.session || state.engine.composition.empty()) return;
    state.surrounding_text = m.text;
    // Empty text is passed on as no context.
    state.engine.set_surrounding_text(m.text.empty() ? std::nullopt : std::optional<std::string>(m.text));
    if (!state.composed.has_layout()) return;
    // Run for its side effects: the caches now see the new context.
    (void)state.engine.query();
    // Outstanding model work starts the short trigger wait that worker_wake_timeout measures. With
    // none, both timers are cleared and the worker falls back to its long wait.
    if (state.engine.has_pending_model_work()) {
        state.trigger_at = Clock::now();
    } else {
        state.trigger_at.reset();
        state.requests_sent_at.reset();
    }
    if (!state.options.cloud_enabled) return;
    // A result still awaiting the cloud has its prediction refreshed with the new context.
    // Otherwise a prediction is requested only if the layout has no extras yet, so those already
    // shown are not asked for again.
    if (state.composed.kind == ComposedResult::Kind::Awaiting) {
        state.refresh_cloud_prediction();
    } else if (state.composed.query->layout.extras().empty()) {
        core::engine::prediction::CaretContext caret;
        if (!state.surrounding_text.empty()) caret.before = state.surrounding_text;
        state.engine.request_prediction(caret, state.composed.query->layout.list());
    }
}

void privacy(DispatchState& state, const protocol::Privacy& m) {
    VLOG_DEBUG("veltrana_server::dispatch::message", "输入框私密状态", log::field("session", m.session),
               log::field("private", m.is_private));
    // The flag is kept on the session as well, since it may arrive while another session is
    // active.
    if (auto found = state.sessions.find(m.session); found != state.sessions.end()) {
        found->second.is_private = m.is_private;
    }
    // A private field must reach the engine even for a session it was never
    // told about: learning and logging stop there.
    if (state.active_session == m.session) state.engine.set_private_mode(m.is_private);
}

ServerMessage selection(DispatchState& state, const protocol::Selection& m) {
    // Both the session and the request number must match, and the number is cleared at once, so a
    // repeated answer does nothing. The reply goes out in every case.
    if (state.active_session == m.session && state.selection_request == m.request) {
        state.selection_request.reset();
        const std::string_view text = base::text::trim(m.text);
        // A request that did not go out would leave the popup waiting for
        // an answer that never comes.
        if (!text.empty() && state.engine.prediction_enabled() && state.engine.translate_selection(text)) {
            state.anchor = m.rect;
            state.selection_translation = SelectionTranslation{SelectionTranslation::State::Waiting, {}};
            VLOG_DEBUG("veltrana_server::dispatch::translate", "翻译选中文字：已发翻译请求",
                       log::field("chars", base::text::count_scalars(text)));
            state.present();
        } else {
            VLOG_INFO("veltrana_server::dispatch::translate", "翻译选中文字：没有可读的选区（或云服务已关）");
        }
    }
    return ServerMessage{key_result(m.session, KeyOutcome::Consumed, std::nullopt, {})};
}

void hide_candidates(DispatchState& state, const protocol::HideCandidates& m) {
    // A hide from a session that has lost the focus must not close the windows of the one that has
    // it.
    if (state.active_session != m.session) return;
    state.close_selection_translation();
    // The cloud request is dropped along with the windows, so its answer is not left pending for a
    // list no longer shown.
    state.composed.drop_cloud_request();
    if (state.engine.prediction_enabled()) state.engine.cancel_prediction();
    state.hide_windows();
}

void mode_changed(DispatchState& state, const protocol::ModeChanged& m) {
    VLOG_DEBUG("veltrana_server::dispatch::message", "输入模式", log::field("session", m.session),
               log::field("english", m.english), log::field("vietnamese", m.vietnamese));
    state.mode_session = m.session;
    // English needs the option to be on, and it wins over Vietnamese: if the client reports both,
    // only English is set. With the option off, a report of both leaves Vietnamese on.
    state.english = state.options.english_mode && m.english;
    state.vietnamese = !state.english && m.vietnamese;
    if (state.options.remember_mode_per_app) {
        if (auto found = state.sessions.find(m.session); found != state.sessions.end()) {
            SessionInfo& info = found->second;
            if (info.app && !info.app->empty()) {
                // Stored under the application's key, so every session of that application shares
                // it; restore_mode reads it back. Without a name, the mode stays on the session.
                state.app_modes.insert_or_assign(app_mode_key(*info.app), AppMode{state.english, state.vietnamese});
            } else {
                info.english = state.english;
                info.vietnamese = state.vietnamese;
            }
        }
    }
    // A mode report means this input method is in use again, which undoes what ime_switched set.
    state.status_bar_wanted = true;
    state.refresh_status_bar();
}

ServerMessage sync_mode(DispatchState& state, const protocol::SyncMode& m) {
    state.restore_mode(m.session);
    if (!state.options.english_mode) state.english = false;
    // Only the first sync after the bar was dismissed refreshes it here; restore_mode has already
    // refreshed it if the mode changed.
    if (!state.status_bar_wanted) {
        state.status_bar_wanted = true;
        state.refresh_status_bar();
    }
    protocol::ModeSync reply;
    reply.session = m.session;
    reply.english = state.english;
    reply.vietnamese = state.vietnamese;
    reply.input = state.input_settings(m.session);
    reply.indicator.full_width_punctuation = state.options.full_width_punctuation;
    reply.indicator.english_full_width_punctuation = state.options.english_full_width_punctuation;
    reply.indicator.status_bar = state.options.status_bar;
    reply.indicator.update_available = state.update_available();
    reply.indicator.symbol_panel = state.panel_grid.has_value() && state.engine.panel.has_value();
    return ServerMessage{std::move(reply)};
}

void ime_switched(DispatchState& state, const protocol::ImeSwitched& m) {
    VLOG_DEBUG("veltrana_server::dispatch::message", "切成了别的输入法", log::field("session", m.session));
    // Only the bar's visibility changes; the mode and the stored sessions stay as they were.
    state.status_bar_wanted = false;
    state.refresh_status_bar();
}

void indicator(DispatchState& state, const protocol::Indicator& m) {
    VLOG_DEBUG("veltrana_server::dispatch::message", "任务栏图标菜单", log::field("session", m.session),
               log::field("command", protocol::indicator_command_name(m.command)));
    // Restored before the command runs, so it acts on this session's mode, and so that
    // mode_session names this session when the symbol panel opens.
    state.restore_mode(m.session);
    switch (m.command) {
        case protocol::IndicatorCommand::TogglePunctuation:
            state.status_bar_action(ui::StatusBarAction::TogglePunctuation);
            break;
        case protocol::IndicatorCommand::ToggleStatusBar:
            // Flipped first, so that the configuration file and the redrawn bar both take the new
            // value.
            state.options.status_bar = !state.options.status_bar;
            state.write_back_bool("status_bar", "enabled", state.options.status_bar);
            state.refresh_status_bar();
            break;
        case protocol::IndicatorCommand::OpenSettings: state.status_ui->open_settings(); break;
        case protocol::IndicatorCommand::OpenLegacySettings: state.status_ui->open_legacy_settings(); break;
        case protocol::IndicatorCommand::OpenDownload: state.status_ui->open_download_page(); break;
        case protocol::IndicatorCommand::OpenSymbolPanel: state.open_symbol_panel(state.mode_session); break;
    }
}

void close_session(DispatchState& state, const protocol::CloseSession& m, Clock::time_point now) {
    // A mode kept on the session goes with it, while one stored for its application stays for the
    // next session.
    state.sessions.erase(m.session);
    if (state.mode_session == m.session) state.mode_session.reset();
    if (state.active_session == m.session) {
        state.end_composition();
        state.active_session.reset();
    }
    state.engine.save_learning_data();
    // Saving here also restarts the 60 second interval that dispatch_message checks.
    state.last_save = now;
    VLOG_DEBUG("veltrana_server::dispatch::message", "会话关闭", log::field("session", m.session));
}

std::optional<ServerMessage> handle(DispatchState& state, const protocol::ClientMessage& message,
                                    Clock::time_point now) {
    // Each message type is chosen at compile time. Branches that do not return a reply reach the
    // nullopt at the end, which means the client is sent nothing.
    return std::visit(
        [&](const auto& m) -> std::optional<ServerMessage> {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, protocol::OpenSession>) {
                return open_session(state, m);
            } else if constexpr (std::is_same_v<M, protocol::Key>) {
                return key(state, m);
            } else if constexpr (std::is_same_v<M, protocol::Commit>) {
                return commit(state, m);
            } else if constexpr (std::is_same_v<M, protocol::Poll>) {
                return poll(state, m);
            } else if constexpr (std::is_same_v<M, protocol::Surrounding>) {
                surrounding(state, m);
            } else if constexpr (std::is_same_v<M, protocol::Privacy>) {
                privacy(state, m);
            } else if constexpr (std::is_same_v<M, protocol::Selection>) {
                return selection(state, m);
            } else if constexpr (std::is_same_v<M, protocol::PositionCandidates>) {
                // The anchor is shared by the windows, so only the active session may move it;
                // present() then redraws because the anchor is part of what it compares.
                if (state.active_session == m.session) {
                    state.anchor = m.rect;
                    state.present();
                }
            } else if constexpr (std::is_same_v<M, protocol::HideCandidates>) {
                hide_candidates(state, m);
            } else if constexpr (std::is_same_v<M, protocol::ModeChanged>) {
                mode_changed(state, m);
            } else if constexpr (std::is_same_v<M, protocol::SyncMode>) {
                return sync_mode(state, m);
            } else if constexpr (std::is_same_v<M, protocol::ImeSwitched>) {
                ime_switched(state, m);
            } else if constexpr (std::is_same_v<M, protocol::Indicator>) {
                indicator(state, m);
            } else if constexpr (std::is_same_v<M, protocol::CloseSession>) {
                close_session(state, m, now);
            }
            return std::nullopt;
        },
        message.value);
}

}  // namespace

std::optional<ServerMessage> dispatch_message(DispatchState& state, protocol::ClientMessage message,
                                              Clock::time_point now) {
    const auto reason = platform::logs::composition::end_reason(protocol::view_of(message));
    // Read before the message is handled, since the log needs the state on both sides to tell
    // whether a composition began or ended.
    const bool was_open = !state.engine.composition.empty();

    std::optional<ServerMessage> reply = handle(state, message, now);

    std::optional<platform::pipe::ReplyView> reply_view;
    if (reply) reply_view = protocol::view_of(*reply);
    // Held in a local because the view passed to the log points into this string.
    const std::optional<std::string> app = state.active_app_name();
    state.composition_log.track(was_open, !state.engine.composition.empty(), reason, reply_view,
                                app ? std::optional<std::string_view>(*app) : std::nullopt,
                                state.options.preedit != platform::config::PreeditMode::Window);

    // Checked only when a message arrives. The time moves forward even if nothing was unsaved, so
    // after an idle check at 60 seconds, something learned at 61 is saved by the first message
    // from 120 on.
    if (now - state.last_save >= std::chrono::seconds(60)) {
        // Nothing unsaved: the reply does not wait for a save that writes
        // nothing.
        if (state.engine.has_unsaved_learning()) state.engine.save_learning_data();
        state.last_save = now;
    }
    return reply;
}

// How long the worker may sleep before it must look again. Requests already sent take precedence
// and give 20 ms; otherwise a trigger set 12 ms ago leaves 18 ms, and one older than 30 ms gives
// zero. With neither, the wait is one second.
Clock::duration worker_wake_timeout(const DispatchState& state, Clock::time_point now) {
    using std::chrono::milliseconds;
    Clock::duration wait = std::chrono::seconds(1);
    if (state.requests_sent_at) {
        wait = milliseconds(20);
    } else if (state.trigger_at) {
        const Clock::duration elapsed = now - *state.trigger_at;
        wait = elapsed >= milliseconds(30) ? Clock::duration::zero() : milliseconds(30) - elapsed;
    }
    // The key hint's deadline can only shorten the wait: 5 ms left turns 18 ms into 5, and a
    // deadline already past gives zero, never a negative duration.
    if (const auto& deadline = state.key_hint_debounce.deadline) {
        const Clock::duration left = *deadline <= now ? Clock::duration::zero() : *deadline - now;
        wait = std::min(wait, left);
    }
    return wait;
}

}  // namespace veltrana::server::dispatch
