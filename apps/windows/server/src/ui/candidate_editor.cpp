/*
 * Runs a small edit box drawn by hand: open() stores the edit and the painter, keys change the
 * text through EditorText, and repaint() draws the whole window anew from that state. `edit_` is
 * the open state, so repaint(), save() and close() do nothing while it is empty. Saving and
 * cancelling both end in close(); saving then hands the result to the sink. Text is added and
 * removed at its end only, so there is no cursor position to keep.
 */
#include "ui/candidate_editor.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"

#include "tessaline/canvas/canvas.hpp"

#include <X11/keysym.h>

#include <cmath>
#include <exception>

namespace veltrana::server::ui {

#define LOG_TARGET "ui::candidate_editor"

namespace log = base::log;

namespace {

constexpr std::int32_t editor_width = 420;
constexpr std::int32_t editor_height = 150;

// Tells whether a white space character starts at byte `at`, and its length in bytes; `length` is
// left alone when it returns false. `at` must lie inside the text.
bool is_space(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == ' ' || (byte >= '\t' && byte <= '\r')) {
        length = 1;
        return true;
    }
    // U+3000 ideographic space and U+00A0 no-break space.
    if (text.substr(at, 3) == "\u3000") {
        length = 3;
        return true;
    }
    if (text.substr(at, 2) == "\u00A0") {
        length = 2;
        return true;
    }
    return false;
}

}  // namespace

EditorText::EditorText(std::string text) : text_(std::move(text)) {}

bool EditorText::insert(std::string_view typed) {
    // The typed text goes in whole or not at all: at 4094 bytes a two-byte character still fits, a
    // three-byte one is refused.
    if (text_.size() + typed.size() > limit) return false;
    text_.append(typed);
    return true;
}

void EditorText::erase_last() {
    while (!text_.empty()) {
        const auto byte = static_cast<unsigned char>(text_.back());
        text_.pop_back();
        // UTF-8 continuation bytes have the form 10xxxxxx. They are popped until the byte that
        // starts the character has gone too, so a three-byte character takes three rounds.
        if ((byte & 0xC0) != 0x80) break;
    }
}

std::optional<std::string> EditorText::result() const {
    std::string_view view = text_;
    std::size_t length = 0;
    while (!view.empty() && is_space(view, 0, length)) view.remove_prefix(length);
    for (bool trimmed = true; trimmed && !view.empty();) {
        trimmed = false;
        for (std::size_t tail : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
            // The space found must fill the tail exactly. In "b a" the tail of two bytes starts
            // with a space of length 1, and without the length test the "a" would be cut off with
            // it.
            if (view.size() >= tail && is_space(view, view.size() - tail, length) && length == tail) {
                view.remove_suffix(tail);
                trimmed = true;
                break;
            }
        }
    }
    if (view.empty()) return std::nullopt;
    return std::string(view);
}

base::Result<std::unique_ptr<CandidateEditor>, std::string> CandidateEditor::create(display::Display& display,
                                                                                  candidates::CandidateSink sink) {
    auto window = display.create_window(display::WindowKind::Editor, "修改候选译文");
    if (!window) return base::err(window.error());
    return std::unique_ptr<CandidateEditor>(new CandidateEditor(display, *window, std::move(sink)));
}

CandidateEditor::~CandidateEditor() { display_.destroy_window(window_); }

void CandidateEditor::open(const CandidateEdit& edit, painter::PlainPainter* painter) {
    // Without a painter nothing is touched, so an editor that is already open keeps its text.
    if (painter == nullptr) return;
    painter_ = painter;
    edit_ = edit;
    text_ = EditorText(edit.translation);
    refused_ = false;
    const display::ScreenRect work = display_.work_area({0, 0});
    // Centred across, a third of the free height from the top: a work area of 1920 x 1080 at 0,0
    // gives 750 and 310.
    origin_ = {work.left + (work.right - work.left - editor_width) / 2,
               work.top + (work.bottom - work.top - editor_height) / 3};
    // Save, then cancel.
    using painter::HitTarget;
    // The index gives the button its role: repaint() picks the label and colour by it, on_event()
    // the action.
    buttons_ = {{HitTarget{HitTarget::MenuItem{0}}, 205, 95, 100, 30}, {HitTarget{HitTarget::MenuItem{1}}, 315, 95, 70, 30}};
    repaint();
}

void CandidateEditor::repaint() {
    if (!edit_ || painter_ == nullptr) return;
    const painter::PlainStyle style = painter::PlainStyle::create(96, display_.prefers_dark());
    auto pixmap = tessaline::Pixmap::create(editor_width, editor_height);
    if (!pixmap) return;
    tessaline::Canvas canvas(std::move(*pixmap));
    canvas.fill_rounded_rect(0, 0, editor_width, editor_height, 8, style.background);
    using painter::text_style;
    painter_->fonts().draw_text(canvas, "修改候选译文", text_style(12, style.secondary), 20, 8);
    canvas.fill_rect(20, 32, 365, 28, style.highlight);
    // The end of a long text stays in view, as an edit box scrolls.
    const auto t = text_style(14, style.text);
    std::string shown = text_.text();
    // Whole characters are dropped from the front of a copy until the rest fits; `text_` itself
    // stays complete. The text starts at 25, so 355 pixels end at 380, inside the field that ends
    // at 385.
    while (!shown.empty() && painter_->fonts().measure(shown, t).width > 355) {
        std::size_t cut = 1;
        while (cut < shown.size() && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) ++cut;
        shown.erase(0, cut);
    }
    const float end = painter_->fonts().draw_text(canvas, shown, t, 25, 36);
    // The caret bar, always behind the last character.
    canvas.fill_rect(25 + end + 1, 36, 1, 19, style.text);
    if (refused_) painter_->fonts().draw_text(canvas, "译文已到长度上限", text_style(11, style.fresh), 20, 66);
    const char* labels[2] = {"保存译文", "取消"};
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const auto& b = buttons_[i];
        canvas.fill_rounded_rect(b.x, b.y, b.width, b.height, 6, i == 0 ? style.accent : style.highlight);
        painter_->fonts().draw_text(canvas, labels[i], text_style(13, i == 0 ? style.background : style.text),
                                    b.x + 12, b.y + 6);
    }
    // An editor that could not be presented must not count as open, or it would go on taking keys
    // unseen.
    if (!display_.present(window_, origin_, std::move(canvas).into_pixmap())) close();
}

void CandidateEditor::close() {
    if (!edit_) return;
    edit_.reset();
    display_.hide(window_);
}

void CandidateEditor::save() {
    if (!edit_) return;
    const std::optional<std::string> text = text_.result();
    // Built before close(), which empties `edit_` and with it the position and the candidate's
    // text.
    window::EditorResult result{text.value_or(std::string()), edit_->position, edit_->candidate};
    close();
    if (!text || !sink_) return;
    // The window is closed by now, so a sink that throws loses this one edit and the UI thread
    // goes on.
    try {
        sink_(std::move(result));
    } catch (const std::exception& fault) {
        VLOG_WARN(LOG_TARGET, "edited translation lost", log::field("error", std::string(fault.what())));
    }
}

bool CandidateEditor::on_event(const display::Event& event) {
    if (const auto* key = std::get_if<display::KeyEvent>(&event)) {
        if (key->window != window_) return false;
        // Keys that still arrive for the closed window are swallowed, not passed on to other
        // handlers.
        if (!edit_) return true;
        if (key->keysym == XK_Return || key->keysym == XK_KP_Enter) {
            save();
        } else if (key->keysym == XK_Escape) {
            close();
        } else if (key->keysym == XK_BackSpace) {
            text_.erase_last();
            refused_ = false;
            repaint();
        } else if (!key->text.empty() && !key->control) {
            // The notice follows the last input: a refused one shows it, the next one that fits or
            // a backspace clears it. Text typed with Control held doesn't get here.
            refused_ = !text_.insert(key->text);
            repaint();
        }
        return true;
    }
    const auto* pointer = std::get_if<display::PointerEvent>(&event);
    if (pointer == nullptr) {
        const auto* wheel = std::get_if<display::WheelEvent>(&event);
        return wheel != nullptr && wheel->window == window_;
    }
    if (pointer->window != window_) return false;
    if (!edit_ || pointer->kind != display::PointerEvent::Kind::Press) return true;
    const auto x = static_cast<float>(pointer->at.x);
    const auto y = static_cast<float>(pointer->at.y);
    // The regions are relative to the window, as is the pointer position used here. They exist
    // only after the first open(), hence the size checks.
    if (buttons_.size() == 2 && buttons_[0].contains(x, y)) save();
    else if (buttons_.size() == 2 && buttons_[1].contains(x, y)) close();
    return true;
}

}  // namespace veltrana::server::ui
