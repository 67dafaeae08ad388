#pragma once
// The candidate views the window tests show.

#include "ui/handles.hpp"

#include <string>

namespace veltrana::server::ui {

// 你好 拟好 泥壕 倪浩 for the typed letters, the caret after them, shown at
// `anchor`.
inline CandidatesView four_candidates(const std::string& typed, const platform::pipe::protocol::ScreenRect& anchor) {
    namespace protocol = platform::pipe::protocol;
    CandidatesView view;
    for (const char* text : {"你好", "拟好", "泥壕", "倪浩"}) {
        protocol::Candidate c;
        c.text = text;
        view.frame.candidates.items.push_back(c);
    }
    view.frame.preedit.push_back({typed, protocol::SegmentKind::Typed});
    // The letters are ASCII: one character a byte.
    view.frame.cursor = typed.size();
    view.anchor = anchor;
    return view;
}

}  // namespace veltrana::server::ui
