/*
 * Turns the engine's results into edits of the document and tells the engine where the candidate
 * window belongs. An update goes from request_update through an edit session to apply, which
 * writes the commit, then the preedit, then reports the surrounding text and the anchor.
 * CompositionState carries everything between updates and is shared with callbacks that may run
 * later. An input can also end by focus loss, a lost engine or the application ending the
 * composition, and these paths clear different amounts of that state.
 */
#include "composition/composition.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "candidate_list/candidate_list.hpp"
#include "connection/connection.hpp"
#include "selection/selection.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::tsf::composition {

namespace {

using base::text::count_scalars;

// One value for the whole process: every document of every thread shows
// lines of about the same height, and the first plausible one is the best
// guess for the slivers some views report for an empty composition.
std::atomic<std::int32_t> line_height{0};

std::size_t chars(const std::optional<std::string>& text) { return text ? count_scalars(*text) : 0; }

// The view's rectangle for a piece of the document, when it is one a
// candidate window can be placed at.
std::optional<host::Rect> text_extent(host::Host& host, host::Edit& edit, host::Extent which) {
    auto rect = edit.text_extent(which);
    if (!rect) return std::nullopt;
    // Refused only when both height and width are empty. A caret rectangle such as (100,50,100,70)
    // has no width but a usable height, so it passes.
    if (rect->top >= rect->bottom && rect->left >= rect->right) return std::nullopt;
    // The sums are taken in 64 bits, as two large 32-bit coordinates could overflow.
    const auto cx = static_cast<std::int32_t>((std::int64_t{rect->left} + rect->right) / 2);
    const auto cy = static_cast<std::int32_t>((std::int64_t{rect->top} + rect->bottom) / 2);
    if (!host.on_monitor(cx, cy)) {
        log_line(fmt::format("GetTextExt 返回屏幕外矩形 ({},{},{},{})，退回鼠标定位", rect->left, rect->top,
                             rect->right, rect->bottom));
        return std::nullopt;
    }
    return rect;
}

// Sends a message that gets no reply, when the pipe is free; sends from
// inside an update never close the connection.
template <class Message>
base::Result<void, pipe::PipeError> send_if_connected(CompositionState& state, Message message) {
    // No connection, or a pipe already borrowed, counts as success: the message is dropped
    // silently and callers see an error only when a send fails.
    if (!state.connection) return {};
    auto pipe = state.connection->borrow();
    if (!pipe) return {};
    // Filled in here, which is why callers can leave the session at 0.
    message.session = pipe->session;
    return pipe::send(*pipe, protocol::ClientMessage{std::move(message)});
}

// Writes `text` over the composition (ending it) or at the selection; the
// caret ends after it either way.
host::Status commit_text(CompositionState& state, host::Edit& edit, std::string_view text) {
    if (state.composition) {
        // The local copy keeps the composition alive if the termination callback resets the state
        // during one of these calls. The state lets go of it only after both steps succeed.
        auto composition = state.composition;
        if (auto r = edit.set_composition_text(*composition, text); !r) return r;
        if (auto r = edit.end_composition(*composition); !r) return r;
        state.composition.reset();
        return host::ok();
    }
    return edit.insert_at_selection(text);
}

// Browser engines and transitory contexts keep their own caret, which only
// real key presses move.
host::Status move_caret(CompositionState& state, host::Context& context, host::Edit& edit, std::int32_t delta) {
    if (delta == 0) return host::ok();
    if (state.host != nullptr && (state.host->browser_engine_host() || context.transitory())) {
        // Negated in 64 bits, because the lowest 32-bit value has no positive counterpart in 32
        // bits.
        const auto count = static_cast<std::uint32_t>(delta < 0 ? -std::int64_t{delta} : std::int64_t{delta});
        // The injected key events are added up in the state, so that they can be told from the
        // user's own.
        state.injected_shift_events += state.host->send_arrow_keys(delta > 0, count);
        return host::ok();
    }
    return edit.move_caret(delta);
}

bool next_character_is(host::Context& context, host::Edit& edit, char32_t c) {
    if (edit.next_character() == c) return true;
    return context.transitory() && context.control_next_character() == c;
}

host::Status write_commit(CompositionState& state, host::Context& context, host::Edit& edit,
                          const std::string& commit, const std::optional<protocol::CaretMove>& caret) {
    // Skip is for a closing character that may already stand after the caret. For a commit of "x）"
    // this writes "x", then steps over an existing "）" or, if there is none, writes it.
    if (caret && caret->kind == protocol::CaretMove::Kind::Skip) {
        const std::string closing = base::text::encode_utf8(caret->character);
        if (commit.size() >= closing.size() && commit.ends_with(closing)) {
            const std::string_view before = std::string_view(commit).substr(0, commit.size() - closing.size());
            // With an open composition even an empty text has to be written, since that is what
            // replaces the preedit and ends the composition. Without one there is nothing to do.
            if (!before.empty() || state.composition) {
                if (auto r = commit_text(state, edit, before); !r) return r;
            }
            if (next_character_is(context, edit, caret->character)) return move_caret(state, context, edit, 1);
            return commit_text(state, edit, closing);
        }
    }
    // A Skip whose character does not end the commit also arrives here: the text is written whole
    // and the caret is not moved.
    if (auto r = commit_text(state, edit, commit); !r) return r;
    if (caret && caret->kind == protocol::CaretMove::Kind::Back) {
        // The move exists for paired punctuation just written: never further
        // back than the commit reaches, whatever count arrives.
        const std::size_t limit = std::min<std::size_t>(count_scalars(commit), std::numeric_limits<std::int32_t>::max());
        // For the two characters "（）" a count of 1 moves back by 1, and a count of 9 is cut to 2.
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(caret->count, limit));
        return move_caret(state, context, edit, -n);
    }
    return host::ok();
}

host::Status write_preedit(CompositionState& state, host::Edit& edit, const std::string& preedit,
                           const std::function<void()>& terminated) {
    if (preedit.empty()) {
        // Taken out of the state first, so the state no longer holds it even if one of the edits
        // below fails.
        auto composition = std::exchange(state.composition, nullptr);
        if (composition) {
            if (auto r = edit.set_composition_text(*composition, ""); !r) return r;
            if (auto r = edit.end_composition(*composition); !r) return r;
        }
        return host::ok();
    }
    if (!state.composition) {
        auto started = edit.start_composition(terminated);
        if (!started) return base::err(std::move(started).error());
        // The call can succeed and still hand back no composition; writing the preedit would then
        // have no target.
        if (!*started) return host::fail("the composition was not started");
        state.composition = std::move(*started);
    }
    auto composition = state.composition;
    if (auto r = edit.set_composition_text(*composition, preedit); !r) return r;
    // The underline is only decoration: the text is already in place, so a failure is logged and
    // the update still succeeds.
    if (auto r = edit.mark_composition(*composition); !r) {
        log_line(fmt::format("组句下划线属性写入失败: {}", r.error().text));
    }
    return host::ok();
}

void report_surrounding(CompositionState& state, const surrounding::SurroundingRead& read) {
    if (!state.connection) return;
    auto pipe = state.connection->borrow();
    if (!pipe) return;
    const bool flag = read.is_private;
    // With nothing reported yet, only a private field needs a message. So a first public field
    // sends nothing, public to private sends true, and private to public sends false.
    const bool needed = pipe->last_privacy ? *pipe->last_privacy != flag : flag;
    if (needed) {
        auto r = pipe::send(*pipe, protocol::ClientMessage{protocol::Privacy{pipe->session, flag}});
        if (r) {
            // Stored only after a successful send, so a failed report is tried again at the next
            // read.
            pipe->last_privacy = flag;
        } else {
            log_line(fmt::format("报私密状态失败: {}", r.error().to_string()));
        }
    } else {
        pipe->last_privacy = flag;
    }
    // The privacy report comes first and is made even when no text could be read.
    if (!read.text) return;
    auto r = pipe::send(*pipe, protocol::ClientMessage{protocol::Surrounding{pipe->session, *read.text}});
    if (r) {
        log_line(fmt::format("送光标前文 {} 字", count_scalars(*read.text)));
    } else {
        log_line(fmt::format("送光标前文失败: {}", r.error().to_string()));
    }
}

void report_anchor(CompositionState& state, host::Edit& edit) {
    if (state.host == nullptr) return;
    // An application that draws the candidates itself needs no window position from here.
    if (candidate_list::drawn_by_application(state.ui_element)) return;
    std::optional<host::Rect> rect;
    if (state.composition) {
        rect = anchor_from_range(*state.host, edit, host::Extent::CompositionStart, host::Extent::Composition);
    } else if (state.engine_active) {
        // With no composition but an active engine, the selection marks the place instead. With
        // neither, there is nothing to place.
        rect = anchor_from_range(*state.host, edit, host::Extent::SelectionStart, host::Extent::Selection);
    } else {
        return;
    }
    if (!rect) {
        // A view may fail to give a rectangle for a moment; the last anchor of this input keeps
        // the window from jumping to the mouse.
        if (state.anchor_known) {
            rect = state.anchor;
            log_line("候选锚点 来源=沿用本段");
        } else {
            log_line("候选锚点 来源=鼠标回退");
            rect = mouse_anchor(*state.host);
        }
    }
    // A mouse anchor is remembered too, so later failures in the same input stay at that point
    // instead of following the pointer.
    state.anchor = *rect;
    state.anchor_known = true;
    if (auto r = send_if_connected(state, protocol::PositionCandidates{0, *rect}); !r) {
        log_line(fmt::format("上报候选窗口位置失败: {}", r.error().to_string()));
    }
}

host::Status apply(CompositionState& state, host::Context& context, host::Edit& edit,
                   const std::optional<std::string>& commit, const std::string& preedit,
                   const std::optional<protocol::CaretMove>& caret, const std::function<void()>& terminated) {
    // Must come first: it ends the old composition, so a preedit in the same update starts a new
    // one after the committed text.
    if (commit) {
        if (auto r = write_commit(state, context, edit, *commit, caret); !r) return r;
    }

    std::optional<surrounding::SurroundingRead> read;
    // Read between commit and preedit, so the text before the caret includes the one and not the
    // other. The flag is set before the read, which limits it to one attempt per input, even if it
    // yields nothing.
    if (!state.composition && !state.surrounding_sent) {
        state.surrounding_sent = true;
        read = surrounding::read_text_before_caret(edit);
    }

    if (auto r = write_preedit(state, edit, preedit, terminated); !r) return r;
    state.preedit = preedit;

    // Sent only once the preedit is written; if that fails, the function has returned and nothing
    // is reported.
    if (read) report_surrounding(state, *read);
    // Comes last because the anchor is measured on the composition as it now stands in the
    // document.
    report_anchor(state, edit);
    return host::ok();
}

// The input is over on the text service's side: nothing shown, and the next
// input reads the text before the caret afresh and finds its own anchor.
void leave_input(CompositionState& state) {
    // The composition, its preedit and the saved context are left alone here; reset clears those
    // first.
    state.engine_active = false;
    state.panel_text_box = false;
    state.selection_pending = false;
    state.surrounding_sent = false;
    state.anchor_known = false;
    candidate_list::end_element(state.ui_element);
    hide_candidates(state);
}

}  // namespace

// Relaxed order is enough, as the height stands alone and guards no other data.
std::int32_t remembered_line_height() { return line_height.load(std::memory_order_relaxed); }
void set_remembered_line_height(std::int32_t height) { line_height.store(height, std::memory_order_relaxed); }

std::optional<host::Rect> anchor_from_range(host::Host& host, host::Edit& edit, host::Extent start,
                                            host::Extent whole) {
    // The start is tried first, so the window sits where the text begins; the whole piece is the
    // fallback when the start has no usable rectangle.
    std::string_view label = "起点";
    auto rect = text_extent(host, edit, start);
    if (!rect) {
        label = "整段";
        rect = text_extent(host, edit, whole);
    }
    if (!rect) return std::nullopt;
    std::string_view suffix;
    const std::int64_t height = std::int64_t{rect->bottom} - rect->top;
    const std::int32_t remembered = remembered_line_height();
    // Only a plausible height is remembered. A taller rectangle is returned unchanged, without
    // affecting later lines.
    if (height >= min_line_height && height <= max_line_height) {
        set_remembered_line_height(static_cast<std::int32_t>(height));
    } else if (height < min_line_height && remembered >= min_line_height) {
        // A sliver grows down from its top: with 20 remembered, one from 100 to 101 becomes 100 to
        // 120. The sum is made in 64 bits and capped, so a top near the limit can't wrap.
        rect->bottom = static_cast<std::int32_t>(
            std::min<std::int64_t>(std::int64_t{rect->top} + remembered, std::numeric_limits<std::int32_t>::max()));
        suffix = "（残片已补整行）";
    }
    log_line(fmt::format("候选锚点 来源={} rect=({},{},{},{}){}", label, rect->left, rect->top, rect->right,
                         rect->bottom, suffix));
    return rect;
}

host::Rect mouse_anchor(host::Host& host) {
    const auto [x, y] = host.cursor_position();
    // Gives a rectangle without width, 16 high, below the pointer: y = 300 gives a bottom of 316,
    // capped at the 32-bit maximum.
    const auto bottom = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{y} + 16,
                                                                         std::numeric_limits<std::int32_t>::max()));
    return host::Rect{x, y, x, bottom};
}

host::Status request_update(TextService& service, const host::ContextPtr& context, std::optional<std::string> commit,
                            std::string preedit, std::optional<protocol::CaretMove> caret) {
    auto& state = *service.composition_state;
    // An empty preedit still has to go through while a composition is open, since that is how the
    // composition gets cleared. Only when the engine is idle as well is there nothing to do.
    if (!caret && !commit && preedit.empty() && !state.engine_active && !state.composition) return host::ok();
    if (!context) {
        log_line(fmt::format("no context, update dropped: commit_len={} preedit_len={}", chars(commit),
                             count_scalars(preedit)));
        // Reported as success although the text is lost; the log line is the only trace.
        return host::ok();
    }
    auto r = request_edit_session(context, service.composition_state, std::move(commit), std::move(preedit), caret);
    if (!r) log_line(fmt::format("requesting the composition update failed: {}", r.error().text));
    return r;
}

host::Status request_edit_session(const host::ContextPtr& context, const std::shared_ptr<CompositionState>& state,
                                  std::optional<std::string> commit, std::string preedit,
                                  std::optional<protocol::CaretMove> caret) {
    if (!context) return host::fail("no context");
    if (!state) return host::fail("no composition state");
    // The session may run after this returns: it holds the state, and the
    // document only as long as the host keeps it.
    std::weak_ptr<host::Context> document = context;
    return context->request_edit_session(
        true, [document, state, commit = std::move(commit), preedit = std::move(preedit),
               caret](host::Edit& edit) -> host::Status {
            // Nothing may be thrown into the host that runs this callback, so every exception
            // becomes a failed status.
            try {
                auto target = document.lock();
                if (!target) return host::fail("the document is gone");
                auto r = apply_update(state, *target, edit, commit, preedit, caret);
                if (!r) log_line(fmt::format("组句更新失败: {}", r.error().text));
                return r;
            } catch (...) {
                log_line("组句更新回调 panic（已兜住）");
                return host::fail("E_FAIL");
            }
        });
}

host::Status apply_update(CompositionState& state, host::Context& context, host::Edit& edit,
                          const std::optional<std::string>& commit, const std::string& preedit,
                          const std::optional<protocol::CaretMove>& caret) {
    // The callback holds a plain pointer, so the caller must keep the state alive for as long as
    // the composition can be terminated. The shared_ptr overload has no such condition.
    CompositionState* target = &state;
    return apply(state, context, edit, commit, preedit, caret, [target] { on_composition_terminated(*target); });
}

host::Status apply_update(const std::shared_ptr<CompositionState>& state, host::Context& context, host::Edit& edit,
                          const std::optional<std::string>& commit, const std::string& preedit,
                          const std::optional<protocol::CaretMove>& caret) {
    // A weak pointer lets a late termination find the state gone and do nothing. The state itself
    // holds the composition, so a strong one could keep both alive in a circle.
    std::weak_ptr<CompositionState> weak = state;
    return apply(*state, context, edit, commit, preedit, caret, [weak] {
        if (auto live = weak.lock()) on_composition_terminated(*live);
    });
}

void commit_on_focus_loss(TextService& service) {
    auto& state = *service.composition_state;
    if (state.selection_pending) {
        state.selection_pending = false;
        hide_candidates(state);
    }
    // Reading the mark also clears it, so one termination is handled once. It must be read before
    // the checks below, as the engine still has an open input even though engine_active is already
    // false.
    const bool terminated = std::exchange(state.terminated_by_app, false);
    if (!terminated && !state.engine_active) return;
    if (!service.connection->connected()) {
        lose_engine(state);
        reset(state);
        return;
    }

    base::Result<std::optional<std::string>, pipe::PipeError> committed = std::optional<std::string>();
    {
        // The scope returns the pipe before the code below uses the connection again; leave_input
        // could not send its hide message while the pipe was still borrowed.
        auto pipe = service.connection->borrow();
        // A key exchange is under way on this thread (a nested message
        // loop): its result carries the input on; the mark stays for it.
        if (!pipe) {
            state.terminated_by_app = terminated;
            return;
        }
        committed = pipe::commit(*pipe);
    }
    if (!committed) {
        log_line(fmt::format("commit on focus loss failed, reconnecting on the next key: {}",
                             committed.error().to_string()));
        connection::drop(service, committed.error());
        return;
    }
    // The application has already ended the composition and the local state was reset then. The
    // commit was needed only to close the engine's side, so its text is not written.
    if (terminated) return;

    // Leaves the composition in place, because the edit session requested below still has to write
    // over it.
    leave_input(state);
    std::optional<std::string> text = std::move(*committed);
    // Without a commit, the empty preedit sent below clears the composition and ends it.
    if (text && text->empty()) text.reset();
    if (auto context = saved_context(state)) {
        log_line(fmt::format("commit on focus loss: {} chars", chars(text)));
        auto r = request_edit_session(context, service.composition_state, std::move(text), std::string(), std::nullopt);
        // No session will run, so the composition and context are dropped here; otherwise the next
        // input would write over the old text.
        if (!r) {
            log_line(fmt::format("edit session for the focus-loss commit was rejected: {}", r.error().text));
            reset(state);
        }
    } else {
        log_line(fmt::format("commit on focus loss has no context, dropped {} chars", chars(text)));
        reset(state);
    }
}

void lose_engine(CompositionState& state) {
    // Only end_composition is called, with no text written, so what the user sees in the document
    // stays there. The callback holds its own reference, as the state has already let go.
    if (auto composition = std::exchange(state.composition, nullptr)) {
        state.preedit.clear();
        // Without an edit session the composition cannot be ended; it is
        // let go all the same, so that no later update writes over it.
        auto context = saved_context(state);
        auto r = context ? context->request_edit_session(true,
                                                         [composition](host::Edit& edit) -> host::Status {
                                                             try {
                                                                 return edit.end_composition(*composition);
                                                             } catch (...) {
                                                                 return host::fail("E_FAIL");
                                                             }
                                                         })
                         : host::fail("no context");
        if (r) {
            log_line("engine lost mid-input: the composition ends and its text stays");
        } else {
            log_line(fmt::format("engine lost mid-input: ending the composition failed: {}", r.error().text));
        }
    }
    leave_input(state);
}

void on_composition_terminated(CompositionState& state) {
    log_line("组句被应用终止，清本地状态");
    reset(state);
    // Set after the reset, which leaves this mark alone. commit_on_focus_loss picks it up and
    // closes the input on the engine's side.
    state.terminated_by_app = true;
}

void reset(CompositionState& state) {
    // Only lets go of the composition; nothing here ends it in the document. Callers that want the
    // text settled must do so through an edit session first.
    state.composition.reset();
    state.preedit.clear();
    state.context.reset();
    leave_input(state);
}

// Unlike reset, this keeps the composition, the preedit and the saved context.
void go_idle(CompositionState& state) { leave_input(state); }

// The result is ignored on purpose: hiding is a best effort, and with the pipe borrowed or no
// connection nothing is sent.
void hide_candidates(CompositionState& state) {
    (void)send_if_connected(state, protocol::HideCandidates{});
}

host::ContextPtr saved_context(const CompositionState& state) { return state.context; }

}  // namespace veltrana::tsf::composition
