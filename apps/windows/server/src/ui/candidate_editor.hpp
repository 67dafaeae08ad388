#pragma once
// The candidate's translation editor: the one window of the engine that
// takes the keyboard. It opens with the candidate's current translation,
// whole however long it is, and edits by whole characters, so a character
// is never split; typing past the length limit is refused, never cut off
// later. Saving sends the trimmed text with the candidate's text, so the
// dispatch can tell when the page changed meanwhile; an empty text, Escape
// or the cancel button close it without a result.

#include "ui/candidate_menu.hpp"
#include "ui/candidates/candidate_window.hpp"
#include "ui/display/display.hpp"
#include "ui/painter/plain.hpp"

#include <memory>
#include <optional>
#include <string>

namespace veltrana::server::ui {

// The edited text: UTF-8, whole characters only.
class EditorText {
public:
    // Bytes of UTF-8 that typing may reach; an opening text beyond it stays
    // whole and only refuses more input.
    static constexpr std::size_t limit = 4096;

    explicit EditorText(std::string text = {});
    // False when the text would pass the limit (nothing is added then).
    bool insert(std::string_view typed);
    // Removes the last whole character.
    void erase_last();
    const std::string& text() const { return text_; }
    // Without white space at both ends; none when nothing is left.
    std::optional<std::string> result() const;

private:
    std::string text_;
};

class CandidateEditor {
public:
    static base::Result<std::unique_ptr<CandidateEditor>, std::string> create(display::Display& display,
                                                                             candidates::CandidateSink sink);
    ~CandidateEditor();
    CandidateEditor(const CandidateEditor&) = delete;
    CandidateEditor& operator=(const CandidateEditor&) = delete;

    // Opens (or reopens, dropping what was typed) for a candidate.
    void open(const CandidateEdit& edit, painter::PlainPainter* painter);
    void close();
    bool on_event(const display::Event& event);

    bool is_open() const { return edit_.has_value(); }
    const EditorText& text() const { return text_; }
    // The buttons' rectangles, relative to the window's top-left corner.
    const std::vector<painter::HitRegion>& buttons() const { return buttons_; }
    display::Point origin() const { return origin_; }

private:
    CandidateEditor(display::Display& display, display::WindowId window, candidates::CandidateSink sink)
        : display_(display), window_(window), sink_(std::move(sink)) {}
    void repaint();
    void save();

    display::Display& display_;
    display::WindowId window_;
    candidates::CandidateSink sink_;
    painter::PlainPainter* painter_ = nullptr;
    std::optional<CandidateEdit> edit_;
    EditorText text_;
    display::Point origin_;
    std::vector<painter::HitRegion> buttons_;
    bool refused_ = false;
};

}  // namespace veltrana::server::ui
