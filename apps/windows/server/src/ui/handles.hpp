#pragma once
// What the dispatch asks of the UI thread. Each operation posts one command
// and returns at once; a window that cannot be updated never holds up a
// reply. Until the UI thread runs, the do-nothing handles stand in.

#include "ui/candidate_menu.hpp"
#include "ui/panel_view.hpp"
#include "ui/status_bar_state.hpp"

#include "veltrana-platform/config/model.hpp"
#include "veltrana-platform/pipe/client_message.hpp"
#include "veltrana-platform/pipe/server_message.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::server::ui {

using platform::pipe::protocol::Frame;
using platform::pipe::protocol::ScreenRect;

// The options that decide how the windows look.
struct Appearance {
    std::string font;
    std::string theme;
    float candidate_font_size = 0;
    float annotation_font_size = 0;
    std::uint64_t user_themes_fingerprint = 0;
    std::optional<std::uint16_t> candidate_font_weight;
    platform::config::CandidateRenderer renderer = platform::config::CandidateRenderer::Veltrana;
    bool animations = true;
    bool vertical_reverse_above = false;
    friend bool operator==(const Appearance&, const Appearance&) = default;
};

// One key of the key hint's keyboard as the engine lays it out: the key's
// character, what it types under the scheme, an optional code, and how the
// hint marks it.
struct KeyHintKey {
    enum class State : std::uint8_t { Normal, Pressed, Next, Dimmed };
    char32_t key = 0;
    std::vector<std::string> texts;
    std::optional<std::string> code;
    State state = State::Normal;
    // Next only: the text shown in place of the key's texts.
    std::string next_text;
    friend bool operator==(const KeyHintKey&, const KeyHintKey&) = default;
};

// The typing aid shown beside the composition: a shape code's roots, or the
// full pinyin of shuangpin keys.
struct KeyHint {
    enum class Kind : std::uint8_t { WubiRoots, Shuangpin };
    Kind kind = Kind::WubiRoots;
    // One entry a root table row or a spelled syllable.
    std::vector<std::string> items;
    // The keyboard the hint draws, row by row; empty when the engine has
    // none to show (the hint then stays hidden).
    std::vector<std::vector<KeyHintKey>> rows;
    std::uint8_t opacity = 85;
    std::uint8_t size = 100;
    friend bool operator==(const KeyHint&, const KeyHint&) = default;
};

// Everything the candidate window draws for one composition state.
struct CandidatesView {
    Frame frame;
    std::vector<std::string> scheme_labels;
    std::optional<ScreenRect> anchor;
    std::optional<KeyHint> key_hint;
    bool english = false;
    bool traditional = false;
    bool full_width = false;
    friend bool operator==(const CandidatesView&, const CandidatesView&) = default;
};

class CandidateUi {
public:
    virtual ~CandidateUi() = default;
    virtual void show_candidates(const CandidatesView& view) = 0;
    virtual void hide_candidates() = 0;
    virtual void show_symbol_panel(const PanelView& view, const std::optional<ScreenRect>& anchor) = 0;
    virtual void hide_symbol_panel() = 0;
    virtual void apply_appearance(const Appearance& appearance) = 0;
    virtual void show_candidate_menu(const CandidateMenu& menu) = 0;
    virtual void edit_candidate(const CandidateEdit& edit) = 0;
    virtual void hide_candidate_menu() = 0;
};

class StatusUi {
public:
    virtual ~StatusUi() = default;
    virtual void show_status_bar(const StatusBarState& state) = 0;
    virtual void hide_status_bar() = 0;
    virtual void open_settings() = 0;
    virtual void open_legacy_settings() = 0;
    virtual void open_download_page() = 0;
};

class NullCandidateUi final : public CandidateUi {
public:
    void show_candidates(const CandidatesView&) override {}
    void hide_candidates() override {}
    void show_symbol_panel(const PanelView&, const std::optional<ScreenRect>&) override {}
    void hide_symbol_panel() override {}
    void apply_appearance(const Appearance&) override {}
    void show_candidate_menu(const CandidateMenu&) override {}
    void edit_candidate(const CandidateEdit&) override {}
    void hide_candidate_menu() override {}
};

class NullStatusUi final : public StatusUi {
public:
    void show_status_bar(const StatusBarState&) override {}
    void hide_status_bar() override {}
    void open_settings() override {}
    void open_legacy_settings() override {}
    void open_download_page() override {}
};

}  // namespace veltrana::server::ui
