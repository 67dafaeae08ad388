#pragma once
// What the UI thread's windows report to the worker loop. The worker loop
// handles each like a message; none of them gets a reply.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace veltrana::server::ui {

// ---- The candidate window ----

// The region of the candidate window under a left click. A click that hits
// no region sends nothing.
namespace hit {
// A candidate, by its 0-based slot on the shown page.
struct Candidate {
    std::uint64_t position = 0;
    friend bool operator==(const Candidate&, const Candidate&) = default;
};
// One translation shown beside a candidate: `sense` 0 the first, 1 the second.
struct Translation {
    std::uint64_t position = 0;
    std::uint64_t sense = 0;
    friend bool operator==(const Translation&, const Translation&) = default;
};
// A page control.
struct Page {
    std::int64_t step = 0;
    friend bool operator==(const Page&, const Page&) = default;
};
// The composition line above the candidates: nothing to commit.
struct Preedit {
    friend bool operator==(const Preedit&, const Preedit&) = default;
};
// The notice or sentence line below the candidates: nothing to commit.
struct Notice {
    friend bool operator==(const Notice&, const Notice&) = default;
};
}  // namespace hit

using CandidateHit = std::variant<hit::Candidate, hit::Translation, hit::Page, hit::Preedit, hit::Notice>;

namespace window {
// A left click.
struct Click {
    CandidateHit target;
    friend bool operator==(const Click&, const Click&) = default;
};
// A right click on the candidate at `position` of the shown page, at the
// screen point (x, y).
struct ContextMenu {
    std::uint64_t position = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const ContextMenu&, const ContextMenu&) = default;
};
// An item of the candidate menu was chosen; `action` is the item's code + 1.
// `candidate` is the text of the candidate the menu was opened on: the page
// may have changed meanwhile, and the action is dropped when the candidate
// now at `position` is another one.
struct MenuAction {
    std::uint64_t position = 0;
    std::uint32_t action = 0;
    std::optional<std::string> candidate{};
    friend bool operator==(const MenuAction&, const MenuAction&) = default;
};
// The candidate editor was confirmed with a translation text; `candidate`
// as for MenuAction.
struct EditorResult {
    std::string text;
    std::uint64_t position = 0;
    std::optional<std::string> candidate{};
    friend bool operator==(const EditorResult&, const EditorResult&) = default;
};
// The wheel or a page control asks for a page move.
struct PageStep {
    std::int64_t step = 0;
    friend bool operator==(const PageStep&, const PageStep&) = default;
};
}  // namespace window

// A click, menu choice, editor result or page step in the candidate window.
using CandidateWindowEvent =
    std::variant<window::Click, window::ContextMenu, window::MenuAction, window::EditorResult, window::PageStep>;

// ---- The symbol panel ----

// A click, scroll or close in the symbol panel: a kind, a flag and a number
// whose meaning goes by the kind.
struct SymbolPanelEvent {
    enum class Kind : std::uint8_t {
        // `number`: the cell counted from the first visible one; `flag`: a double click.
        CellClick = 0,
        // `number`: the index among the visible categories.
        VisibleTab = 1,
        // `number`: the tab index.
        TabClick = 2,
        // `number`, signed: rows to scroll.
        Scroll = 3,
        // `number`: the character position in the draft; `flag`: extend the selection.
        Caret = 4,
        // `number`: the position on the candidate page under the draft.
        PageCandidate = 5,
        // The panel's close button.
        Close = 6,
    };

    Kind kind = Kind::CellClick;
    bool flag = false;
    std::uint64_t number = 0;

    // The number of a kind that counts signed.
    std::int64_t signed_number() const { return static_cast<std::int64_t>(number); }
    friend bool operator==(const SymbolPanelEvent&, const SymbolPanelEvent&) = default;
};

}  // namespace veltrana::server::ui
