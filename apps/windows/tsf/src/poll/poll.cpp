/*
 * A repeating host timer drives tick, which looks after held keys and then takes one of two paths.
 * While the engine is active or a selection is pending, each tick polls it and hands the reply to
 * apply_clicked_commit or apply_frame; otherwise every fourth tick may sync the mode. Both
 * exchanges borrow the pipe in an inner scope and work on the reply after giving it back. The
 * flags in the shared composition state choose the path, so a frame that clears them also ends the
 * frequent polling.
 */
#include "poll/poll.hpp"

#include <utility>

#include <fmt/format.h>

#include "candidate_list/candidate_list.hpp"
#include "composition/composition.hpp"
#include "connection/connection.hpp"
#include "key_sink/key_sink.hpp"
#include "launch/launch.hpp"
#include "mode/mode.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::tsf::poll {

namespace {

using base::text::count_scalars;

bool shows_nothing(const protocol::Frame& frame) { return frame.preedit.empty() && frame.candidates.items.empty(); }

// Compares the frame's inline text with the preedit already in the state, so a poll that brings
// the same text again requests no edit session.
void panel_preedit(TextService& service, const protocol::Frame& frame) {
    auto& state = *service.composition_state;
    std::string preedit = protocol::inline_composition_text(frame);
    if (preedit == state.preedit) return;
    auto context = composition::saved_context(state);
    if (!context) return;
    auto r = composition::request_edit_session(context, service.composition_state, std::nullopt, std::move(preedit),
                                               std::nullopt);
    if (!r) log_line(fmt::format("panel preedit update rejected: {}", r.error().text));
}

// An empty frame is read by what was going on: it ends the wait for a pending selection, or resets
// the state when nothing is composed. While a composition is open it leaves the flags alone.
void apply_frame(TextService& service, const protocol::Frame& frame, bool selection_was_pending) {
    auto& state = *service.composition_state;
    candidate_list::update_element(state.ui_element, frame, composition::saved_context(state));
    if (frame.symbol_panel) {
        state.engine_active = true;
        state.panel_text_box = frame.panel_text_box;
        panel_preedit(service, frame);
    } else if (selection_was_pending) {
        if (shows_nothing(frame)) {
            state.selection_pending = false;
            composition::hide_candidates(state);
        }
    } else if (shows_nothing(frame) && !state.composition) {
        // Stops the polling: with no selection pending either, the next ticks go to the idle
        // check.
        state.engine_active = false;
        state.surrounding_sent = false;
        state.panel_text_box = false;
        state.anchor_known = false;
    }
}

// A candidate clicked in the engine's window.
void apply_clicked_commit(TextService& service, const protocol::Frame& frame, std::string commit) {
    auto& state = *service.composition_state;
    auto context = composition::saved_context(state);
    if (!context) {
        log_line(fmt::format("clicked commit has no context, dropped {} chars", count_scalars(commit)));
        return;
    }
    std::string preedit = protocol::inline_composition_text(frame);
    // Committed text may be followed by more preedit, so the frame and not the commit decides
    // whether polling goes on.
    state.engine_active = protocol::frame_is_active(frame);
    if (!state.engine_active) {
        state.surrounding_sent = false;
        state.anchor_known = false;
    }
    state.panel_text_box = frame.panel_text_box;
    candidate_list::update_element(state.ui_element, frame, context);
    // Counted before the moves below, which may leave both strings empty.
    log_line(fmt::format("clicked commit: {} chars, preedit_len={}", count_scalars(commit), count_scalars(preedit)));
    auto r = composition::request_edit_session(context, service.composition_state, std::move(commit),
                                               std::move(preedit), std::nullopt);
    if (!r) log_line(fmt::format("edit session for the clicked commit was rejected: {}", r.error().text));
}

void poll_engine(TextService& service) {
    auto& state = *service.composition_state;
    const bool selection_was_pending = state.selection_pending;
    base::Result<protocol::Update, pipe::PipeError> update = protocol::Update{};
    {
        // The borrow ends with this scope. Were it still held while the reply is applied, any code
        // reached from there that borrows the pipe would get nothing.
        auto pipe = service.connection->borrow();
        if (!pipe) return;
        update = pipe::poll(*pipe);
    }
    if (!update) {
        log_line(fmt::format("云联想轮询失败，断开，下一键重连: {}", update.error().to_string()));
        connection::drop(service, update.error());
        return;
    }
    if (update->commit) {
        apply_clicked_commit(service, update->frame, std::move(*update->commit));
    } else {
        apply_frame(service, update->frame, selection_was_pending);
    }
}

void sync_mode(TextService& service) {
    auto& connection = *service.connection;
    if (connection.busy()) return;
    // Without a pipe there is no mode to ask for, so the idle check serves to reconnect instead,
    // and a later one does the sync.
    if (!connection.connected()) {
        mode::flush_shift_tap(service);
        connection::retry_in_background(service);
        return;
    }
    base::Result<protocol::ModeSync, pipe::PipeError> reply = protocol::ModeSync{};
    {
        auto pipe = connection.borrow();
        if (!pipe) return;
        reply = pipe::sync_mode(*pipe);
    }
    if (!reply) {
        log_line(fmt::format("同步中英模式失败，断开，下一键重连: {}", reply.error().to_string()));
        connection::drop(service, reply.error());
        return;
    }
    mode::apply_mode_sync(service, *reply);
}

void idle_check(TextService& service) {
    // Limits the exchange to the process in front; one in the background leaves the engine alone.
    switch (service.host->foreground()) {
        case host::Foreground::OwnProcess:
            sync_mode(service);
            break;
        case host::Foreground::PackagedAppFrame:
            if (service.composition_state->thread_focused) sync_mode(service);
            break;
        case host::Foreground::None:
        case host::Foreground::Other:
            break;
    }
}

}  // namespace

host::Status create_poll_window(TextService& service) {
    // Stops an earlier timer first, so calling this twice still leaves one timer running.
    destroy_poll_window(service);
    // The callback keeps this bare pointer, so the timer must be stopped before the service is
    // destroyed.
    TextService* target = &service;
    auto timer = service.host->start_timer(period, [target] { tick(*target); });
    if (!timer) return base::err(std::move(timer).error());
    service.poll_timer = *timer;
    service.poll_ticks = 0;
    return host::ok();
}

void destroy_poll_window(TextService& service) {
    // The slot is emptied before the host is called, which makes a second call do nothing.
    if (auto timer = std::exchange(service.poll_timer, std::nullopt)) service.host->stop_timer(*timer);
}

void tick(TextService& service) {
    mode::flush_shift_tap(service);
    service.poll_ticks += 1;
    // Keys held while the engine starts, and an attempt waiting for its
    // answer, are looked after at every tick: the held keys are replayed as
    // soon as the engine answers, or typed as they were once the launch's
    // grace is over, whether or not another key comes.
    if (!service.held_keys.empty() || service.pending_session) {
        if (!service.connection->busy()) connection::retry_in_background(service);
        key_sink::tend_held_keys(service);
    }
    // Looked at after the held keys are tended, so a flag changed there already counts in this
    // tick.
    const auto& state = *service.composition_state;
    if (state.engine_active || state.selection_pending) {
        poll_engine(service);
    } else if (service.poll_ticks % 4 == 0) {
        // With a period of 80 ms, every fourth tick means about 320 ms between idle checks.
        idle_check(service);
    }
    // An engine this process started and that has ended (killed, crashed,
    // refused by its lock) is collected now rather than at the next start,
    // which may never come.
    if (service.poll_ticks % 4 == 0) launch::collect_ended_server();
}

}  // namespace veltrana::tsf::poll
