/*
 * Applies edits to a text field's state: key presses, typed or composed text, and caret placement.
 * Caret and anchor are byte offsets into UTF-8 text, and the stretch between them is the
 * selection. apply first moves both to character starts, then passes the edit on; insertions and
 * deletions alike end in replace_selection, which leaves caret and anchor together. Only copy and
 * cut return text to the caller.
 */
#include "tessaline/widgets/text_field/edit.hpp"

#include <algorithm>

#include "veltrana-base/text/utf8.hpp"

namespace tessaline::text_field {
namespace {

// UTF-8 bytes after the first of a character have the form 10xxxxxx, so stepping over them lands
// on a character start.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::uint64_t line_start(std::string_view t, std::uint64_t p) {
    if (p == 0) return 0;
    // Searches from p - 1 so that a line feed at p itself is not taken: in "ab\ncd", position 2
    // belongs to the first line and gives 0, position 3 gives 3.
    const auto at = t.rfind('\n', p - 1);
    return at == std::string_view::npos ? 0 : at + 1;
}

std::uint64_t line_end(std::string_view t, std::uint64_t p) {
    const auto at = t.find('\n', p);
    return at == std::string_view::npos ? t.size() : at;
}

// The position c characters after `from`, not past `end`.
std::uint64_t advance(std::string_view t, std::uint64_t from, std::uint64_t c, std::uint64_t end) {
    std::uint64_t p = from;
    for (std::uint64_t i = 0; i < c && p < end; ++i) p = edit::next_boundary(t, p);
    return std::min(p, end);
}

std::uint64_t characters(std::string_view t, std::uint64_t from, std::uint64_t to) {
    // Counts code points, not bytes, so that a column means the same on lines with accented
    // letters.
    std::uint64_t n = 0;
    for (std::uint64_t p = from; p < to; p = edit::next_boundary(t, p)) ++n;
    return n;
}

void delete_range(TextFieldState& s, std::uint64_t from, std::uint64_t to) {
    // Selects the range and replaces it with nothing, which also leaves the caret at from.
    s.anchor = from;
    s.caret = to;
    s.replace_selection("");
}

void key(TextFieldState& s, const ui::KeyInput& k, std::optional<std::string>& out) {
    // This view looks into s.text and is stale once the text changes, so each branch works out its
    // offsets before it edits.
    const std::string_view t = s.text;
    const auto collapse = [&](std::uint64_t caret) {
        s.caret = caret;
        // Shift leaves the anchor in place, which extends the selection.
        if (!k.shift) s.anchor = caret;
    };
    const bool selected = s.caret != s.anchor;
    switch (k.key.code) {
        case ui::Key::Left:
            if (k.ctrl) collapse(line_start(t, s.caret));
            else if (k.shift) s.caret = edit::prev_boundary(t, s.caret);
            else if (selected) s.caret = s.anchor = s.selection_start();
            else s.caret = s.anchor = edit::prev_boundary(t, s.caret);
            break;
        case ui::Key::Right:
            if (k.ctrl) collapse(line_end(t, s.caret));
            else if (k.shift) s.caret = edit::next_boundary(t, s.caret);
            else if (selected) s.caret = s.anchor = s.selection_end();
            else s.caret = s.anchor = edit::next_boundary(t, s.caret);
            break;
        case ui::Key::Home: collapse(line_start(t, s.caret)); break;
        case ui::Key::End: collapse(line_end(t, s.caret)); break;
        case ui::Key::Up:
        case ui::Key::Down: {
            if (!s.multiline) break;
            // The column is measured afresh on each press. In "ab\ncdef" with the caret at 7, Up
            // has column 4, but the first line ends at 2, so the caret stops there; Down then goes
            // to column 2, offset 5.
            const std::uint64_t start = line_start(t, s.caret);
            const std::uint64_t column = characters(t, start, s.caret);
            if (k.key.code == ui::Key::Up) {
                if (start == 0) {
                    collapse(0);
                    break;
                }
                // start - 1 is the line feed closing the previous line; it serves both to find
                // that line's start and as the limit for the caret.
                const std::uint64_t target = line_start(t, start - 1);
                collapse(advance(t, target, column, start - 1));
            } else {
                const auto feed = t.find('\n', s.caret);
                if (feed == std::string_view::npos) {
                    collapse(t.size());
                    break;
                }
                const std::uint64_t target = feed + 1;
                collapse(advance(t, target, column, line_end(t, target)));
            }
            break;
        }
        case ui::Key::Backspace:
            if (selected) delete_range(s, s.selection_start(), s.selection_end());
            else if (k.ctrl) delete_range(s, line_start(t, s.caret), s.caret);
            else if (s.caret > 0) delete_range(s, edit::prev_boundary(t, s.caret), s.caret);
            break;
        case ui::Key::Delete:
            if (selected) delete_range(s, s.selection_start(), s.selection_end());
            else if (s.caret < t.size()) delete_range(s, s.caret, edit::next_boundary(t, s.caret));
            break;
        case ui::Key::Enter:
            // A single-line field leaves its text alone on Enter.
            if (!s.multiline) break;
            s.preedit.clear();
            s.replace_selection("\n");
            break;
        case ui::Key::Character:
            // Plain characters are not inserted here; they arrive as TextEdit::Text. Only the Ctrl
            // shortcuts below are handled.
            if (!k.ctrl || k.key.text.size() != 1) break;
            if (k.key.text == "a") {
                s.anchor = 0;
                s.caret = t.size();
            } else if (k.key.text == "c") {
                out = s.selected_text();
            } else if (k.key.text == "x") {
                // The copy must be taken before the deletion; without a selection it is empty and
                // nothing is cut.
                out = s.selected_text();
                if (out) delete_range(s, s.selection_start(), s.selection_end());
            }
            break;
        default: break;
    }
}

}  // namespace

void TextFieldState::replace_selection(std::string_view with) {
    // Both ends are read before the text changes. With anchor 1 and caret 4 in "hello", inserting
    // "u" gives "huo" and puts the caret at 2.
    const std::uint64_t start = selection_start(), end = selection_end();
    text.replace(start, end - start, with);
    caret = anchor = start + with.size();
}

std::optional<std::string> TextFieldState::selected_text() const {
    if (caret == anchor) return std::nullopt;
    return text.substr(selection_start(), selection_end() - selection_start());
}

namespace edit {

std::uint64_t next_boundary(std::string_view text, std::uint64_t p) {
    if (p >= text.size()) return text.size();
    // Moves at least one byte, so loops that step by this function end even on malformed text.
    ++p;
    while (p < text.size() && continuation(text[p])) ++p;
    return p;
}

std::uint64_t prev_boundary(std::string_view text, std::uint64_t p) {
    p = std::min<std::uint64_t>(p, text.size());
    if (p == 0) return 0;
    --p;
    while (p > 0 && continuation(text[p])) --p;
    return p;
}

std::uint64_t floor_boundary(std::string_view text, std::uint64_t p) {
    // An offset past the end becomes the end, and the end itself counts as a boundary. In "aé",
    // which is three bytes, 2 falls back to 1.
    p = std::min<std::uint64_t>(p, text.size());
    while (p > 0 && p < text.size() && continuation(text[p])) --p;
    return p;
}

std::string normalise(std::string_view text, bool multiline) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto d = veltrana::base::text::decode_utf8(text, i);
        const char32_t c = d.scalar;
        if (c == U'\r') {
            // Skips the CR of a CRLF pair; the step at the end of the loop then passes the LF, so
            // the pair makes one line break.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (multiline) out.push_back('\n');
        } else if (c == U'\n') {
            if (multiline) out.push_back('\n');
        } else if (d.valid && c >= 0x20 && !(c >= 0x7F && c <= 0x9F)) {
            out.append(text.substr(i, d.length));
        }
        // A reported length of 0 still advances one byte, which keeps the loop from standing
        // still.
        i += std::max<std::size_t>(d.length, 1);
    }
    return out;
}

std::optional<std::string> apply(TextFieldState& state, const TextEdit& e) {
    // The helpers rely on offsets within the text and on character starts, so stored positions
    // that no longer fit are pulled back before any edit.
    state.caret = floor_boundary(state.text, state.caret);
    state.anchor = floor_boundary(state.text, state.anchor);
    std::optional<std::string> out;
    if (const auto* k = std::get_if<TextEdit::Key>(&e.value)) {
        key(state, k->input, out);
    } else if (const auto* t = std::get_if<TextEdit::Text>(&e.value)) {
        if (t->input.kind == ui::TextInputKind::Preedit) {
            // Composed text is kept apart from the text proper, so an unfinished composition
            // changes neither the text nor the selection.
            state.preedit = t->input.text;
        } else {
            // Committed text takes the place of the composition, so the preedit is cleared before
            // the insertion.
            state.preedit.clear();
            state.replace_selection(normalise(t->input.text, state.multiline));
        }
    } else if (const auto* c = std::get_if<TextEdit::Caret>(&e.value)) {
        state.caret = state.anchor = floor_boundary(state.text, c->offset);
    }
    return out;
}

}  // namespace edit
}  // namespace tessaline::text_field
