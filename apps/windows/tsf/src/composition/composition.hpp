#pragma once
// Writing what the engine decided into the document: commits, the inline
// composition, caret moves around paired punctuation, and where the
// candidate window belongs.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "service/state.hpp"

namespace veltrana::tsf::composition {

// A key result applied to the document; the error is the refused request's.
host::Status request_update(TextService& service, const host::ContextPtr& context, std::optional<std::string> commit,
                            std::string preedit, std::optional<protocol::CaretMove> caret);
// Asks the context for a read-write session that runs apply_update; the
// error is the refused request's or, for a session that ran at once, the
// update's. Faults inside the session are contained and logged.
host::Status request_edit_session(const host::ContextPtr& context, const std::shared_ptr<CompositionState>& state,
                                  std::optional<std::string> commit, std::string preedit,
                                  std::optional<protocol::CaretMove> caret);
// The update inside an edit session. The state must outlive the composition
// the update may start; the shared form below does not need that.
host::Status apply_update(CompositionState& state, host::Context& context, host::Edit& edit,
                          const std::optional<std::string>& commit, const std::string& preedit,
                          const std::optional<protocol::CaretMove>& caret);
// The same; a composition it starts reports its end to the state only while
// the state lives.
host::Status apply_update(const std::shared_ptr<CompositionState>& state, host::Context& context, host::Edit& edit,
                          const std::optional<std::string>& commit, const std::string& preedit,
                          const std::optional<protocol::CaretMove>& caret);

void commit_on_focus_loss(TextService& service);
// The engine is gone mid-input: the composition ends where it stands, its
// text left in the document as plain text (what the user typed, as it was
// shown), and nothing of the input is shown any more. Nothing is sent.
void lose_engine(CompositionState& state);
void on_composition_terminated(CompositionState& state);
void reset(CompositionState& state);
void go_idle(CompositionState& state);
void hide_candidates(CompositionState& state);
// The context later updates go to, if any.
host::ContextPtr saved_context(const CompositionState& state);

// The screen rectangle for the candidate window at a piece of the document:
// the extent of `start` (its collapsed start), else of `whole`; a sliver
// lower than a line is padded to the line height last seen. Logs where the
// rectangle came from; none when the view gives nothing usable.
std::optional<host::Rect> anchor_from_range(host::Host& host, host::Edit& edit, host::Extent start,
                                            host::Extent whole);
// A 16-pixel-high rectangle at the mouse position.
host::Rect mouse_anchor(host::Host& host);

// Line heights from this range are believed and remembered.
inline constexpr std::int32_t min_line_height = 8;
inline constexpr std::int32_t max_line_height = 200;
// The line height remembered for the whole process; 0 until one was seen.
std::int32_t remembered_line_height();
void set_remembered_line_height(std::int32_t height);

}  // namespace veltrana::tsf::composition
