/*
 * Builds the nodes of the shortcuts page for one frame from the current configuration. build puts
 * the rows of paging_rows and candidate_rows into cards under their headings, then adds the reset
 * card and a note. The switches, checkboxes and segments are built with messages that already hold
 * the value a click should set, so they fit only the configuration they were built from. Recorder
 * rows go through shortcut_row to key_recorder, where state.capturing decides which box takes
 * keys. The first error ends the build and is handed up in place of the rows.
 */
#include "view/pages/shortcuts/page.hpp"

#include <array>

#include "tessaline/widgets/controls.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-platform/config/model.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::shortcuts {

namespace layout = tessaline::layout;
using parts::NodeId;
using parts::Result;
using tessaline::Color;
using tessaline::Content;

namespace {

// Shares its index with pair_bits and page_key_labels(): entry i of all three means the same pair,
// so a pair is added, removed or moved in all of them together. These spellings are also the
// values sent to the configuration.
constexpr std::array<std::string_view, 3> pairs{"[]", ",.", "-="};
constexpr std::array<std::uint8_t, 3> pair_bits{platform::config::ExtraPageKeys::brackets,
                                                platform::config::ExtraPageKeys::comma_period,
                                                platform::config::ExtraPageKeys::minus_equals};
// The choices of both mode key selectors, in the order their segments appear.
constexpr std::array<char32_t, 3> mode_keys{U'v', U'u', U'i'};

// Leaves the enclosing function with the error of a failed step, so it fits only functions that
// return a Result. It expands to a bare if: an else written after it would bind to that inner if.
#define TRY(expr)                                          \
    if (auto done_ = (expr); !done_) return veltrana::base::err(done_.error())

std::string utf8(char32_t c) { return base::text::encode_utf8(c); }

// Takes text keys rather than finished text for title and info, and a control that is already a
// node of the scene.
Result<NodeId> plain_row(ui::FrameScene& f, const Look& look, std::string_view title, std::string_view info,
                         NodeId control) {
    parts::RowSpec spec;
    spec.title = std::string(text(title));
    spec.info = std::string(text(info));
    spec.control = control;
    return parts::row(f, look, std::move(spec));
}

// Fills labels and chips in the same loop, so segment i shows mode_keys[i] and its message sets
// that same key. The selected index starts at 0: a current key of 'u' moves it to 1, while a key
// outside the list leaves the first segment marked.
Result<NodeId> mode_key_selector(ui::FrameScene& f, const Look& look, std::string_view which, char32_t current,
                                 const Messages& messages) {
    std::vector<std::string> labels;
    std::vector<ui::Message> chips;
    std::size_t selected = 0;
    for (std::size_t i = 0; i < mode_keys.size(); ++i) {
        labels.push_back(utf8(mode_keys[i]));
        chips.push_back(messages.set_mode_key(which, mode_keys[i]));
        if (mode_keys[i] == current) selected = i;
    }
    // Both selectors come through here, so which goes into the id to keep them apart.
    const std::string id = "mode-key:" + std::string(which);
    return parts::controls::segments(f, look, id, std::move(labels), selected, std::move(chips));
}

// Rows appear in the order they are pushed: page keys, extra page keys, highlight keys, the two
// switches, the two mode keys and the question mark switch.
Result<std::vector<NodeId>> paging_rows(ui::FrameScene& f, const Look& look, const PageState& state,
                                        const Messages& messages) {
    const Config& config = state.config;
    const auto& s = config.shortcut;
    std::vector<NodeId> rows;

    const auto [previous, next] = platform::config::general::page_key_pair(config.general);
    // Joined as previous then next, the same order as in pairs: ',' and '.' give ",." and select
    // index 1. A pair that matches no entry leaves index 0 selected.
    const std::string current_pair = utf8(previous) + utf8(next);
    std::size_t selected = 0;
    std::vector<ui::Message> pair_messages;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i] == current_pair) selected = i;
        // The message carries the spelling from pairs, not the spaced label the segment shows.
        pair_messages.push_back(messages.set_text("general", "page_keys", std::string(pairs[i])));
    }
    auto page_keys = parts::controls::segments(f, look, "page-keys", page_key_labels(), selected, std::move(pair_messages));
    if (!page_keys) return veltrana::base::err(page_keys.error());
    auto r1 = plain_row(f, look, "shortcuts.page_keys", "shortcuts.page_keys_info", *page_keys);
    if (!r1) return veltrana::base::err(r1.error());
    rows.push_back(*r1);

    std::vector<NodeId> boxes;
    const std::vector<std::string> labels = page_key_labels();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const bool checked = (s.extra_page_keys.bits & pair_bits[i]) != 0;
        // Each box sends the whole list as it would be after its own click, not just its own pair.
        // With only "[]" set, the box for ",." carries {"[]", ",."} and the box for "[]" carries
        // an empty list.
        auto box = parts::controls::checkbox(
            f, look, {labels[i], checked, false}, ui::key::derive(f.seed, "extra-page-keys", pairs[i]),
            messages.set_list("shortcut", "extra_page_keys", toggled_extra_pairs(s.extra_page_keys, i)));
        if (!box) return veltrana::base::err(box.error());
        boxes.push_back(*box);
    }
    layout::Style bs;
    bs.gap = {12 * look.s, 12 * look.s};
    // The three boxes get one parent, since a row takes a single control node.
    auto box_row = f.scene.add_node(bs, Content::none(), boxes);
    if (!box_row) return veltrana::base::err(box_row.error());
    auto r2 = plain_row(f, look, "shortcuts.extra_page_keys", "shortcuts.extra_page_keys_info", *box_row);
    if (!r2) return veltrana::base::err(r2.error());
    rows.push_back(*r2);

    // Any value other than UpDown marks the second segment. Labels and messages below must keep
    // the same order, as one index picks from both.
    const bool leftright = s.highlight_keys != platform::config::HighlightKeys::UpDown;
    auto highlight = parts::controls::segments(
        f, look, "highlight-keys", {"↑ / ↓", "← / →"}, leftright ? 1 : 0,
        {messages.set_text("shortcut", "highlight_keys", "updown"),
         messages.set_text("shortcut", "highlight_keys", "leftright")});
    if (!highlight) return veltrana::base::err(highlight.error());
    auto r3 = plain_row(f, look, "shortcuts.highlight_keys", "shortcuts.highlight_keys_info", *highlight);
    if (!r3) return veltrana::base::err(r3.error());
    rows.push_back(*r3);

    // fixed is the combination a switch writes when it is turned on; these two have no recorder on
    // this page, so the switch can set no other.
    const struct {
        std::string_view id, title, info, key, fixed;
        bool on;
    } toggles[] = {
        {"toggle-punctuation", "shortcuts.punctuation_width", "shortcuts.punctuation_width_info", "toggle_punctuation",
         "ctrl+.", s.toggle_punctuation.has_value()},
        {"toggle-traditional", "shortcuts.traditional", "shortcuts.traditional_info", "toggle_traditional",
         "ctrl+shift+f", s.toggle_traditional.has_value()},
    };
    for (const auto& t : toggles) {
        // The message holds the opposite of the state shown: a switch that is on sends an empty
        // string, one that is off sends its fixed combination, such as "ctrl+." for
        // toggle_punctuation.
        auto sw = tessaline::widgets::switch_control(
            f, t.on, false, look.m, t.id, messages.set_text("shortcut", t.key, t.on ? std::string() : std::string(t.fixed)));
        if (!sw) return veltrana::base::err(sw.error());
        auto r = plain_row(f, look, t.title, t.info, *sw);
        if (!r) return veltrana::base::err(r.error());
        rows.push_back(*r);
    }

    const struct {
        std::string_view which, title, info;
        char32_t current;
    } modes[] = {
        {"expression", "shortcuts.expression", "shortcuts.expression_info", s.mode_keys.expression},
        {"question", "shortcuts.lookup", "shortcuts.lookup_info", s.mode_keys.question},
    };
    // which reaches set_mode_key unchanged, so it has to name the mode as that message expects it,
    // whatever the title key says.
    for (const auto& m : modes) {
        auto selector = mode_key_selector(f, look, m.which, m.current, messages);
        if (!selector) return veltrana::base::err(selector.error());
        auto r = plain_row(f, look, m.title, m.info, *selector);
        if (!r) return veltrana::base::err(r.error());
        rows.push_back(*r);
    }

    // Carries the negated value, so a click flips the setting as it stood when this row was built.
    auto question = parts::controls::switch_row(
        f, look, std::string(text("shortcuts.question_lookup")), std::string(text("shortcuts.question_lookup_info")),
        "shortcut.question_mark", s.mode_keys.question_mark, false,
        messages.set_bool("shortcut", "question_mark", !s.mode_keys.question_mark));
    if (!question) return veltrana::base::err(question.error());
    rows.push_back(*question);
    return rows;
}

// Lists the seven recorders first, then the two switches, each followed by its own recorder while
// it is on.
Result<std::vector<NodeId>> candidate_rows(ui::FrameScene& f, const Look& look, const PageState& state,
                                           const Messages& messages) {
    const auto& s = state.config.shortcut;
    std::vector<NodeId> rows;
    // Appends straight to rows, so the order of the calls below is the order on the page. It
    // returns a Result only to pass an error on to TRY.
    const auto recorder = [&](ShortcutSlot slot, std::string_view info) -> Result<void> {
        auto r = shortcut_row(f, look, state, slot, std::string(text(info)), false, messages);
        if (!r) return veltrana::base::err(r.error());
        rows.push_back(*r);
        return {};
    };
    TRY(recorder(ShortcutSlot::CommitCandidate, "shortcuts.commit_candidate_info"));
    TRY(recorder(ShortcutSlot::CommitRaw, "shortcuts.commit_raw_info"));
    TRY(recorder(ShortcutSlot::Translation, "shortcuts.translation_info"));
    TRY(recorder(ShortcutSlot::TranslationSecond, "shortcuts.translation_second_info"));
    TRY(recorder(ShortcutSlot::TranslateSelection, "shortcuts.translate_selection_info"));
    TRY(recorder(ShortcutSlot::Predict, "shortcuts.predict_info"));
    TRY(recorder(ShortcutSlot::TranslatePanel, "shortcuts.translate_panel_info"));
    const struct {
        std::string_view id, title, info, key, fixed, key_info;
        bool on;
        ShortcutSlot slot;
    } toggles[] = {
        {"single-chars", "shortcuts.single_chars", "shortcuts.single_chars_info", "single_chars", "control+d",
         "shortcuts.single_chars_key_info", s.single_chars.has_value(), ShortcutSlot::SingleChars},
        {"next-word", "shortcuts.next_word", "shortcuts.next_word_info", "next_word", "control+v",
         "shortcuts.next_word_key_info", s.next_word.has_value(), ShortcutSlot::NextWord},
    };
    for (const auto& t : toggles) {
        // Turning the switch on writes the fixed combination as a starting value, which the
        // recorder below can then replace; turning it off sends an empty string.
        auto sw = tessaline::widgets::switch_control(
            f, t.on, false, look.m, t.id, messages.set_text("shortcut", t.key, t.on ? std::string() : std::string(t.fixed)));
        if (!sw) return veltrana::base::err(sw.error());
        auto r = plain_row(f, look, t.title, t.info, *sw);
        if (!r) return veltrana::base::err(r.error());
        rows.push_back(*r);
        // The recorder exists only while the shortcut is set, so the number of rows changes with
        // the configuration. Turning on single_chars adds a row that starts out showing "Ctrl +
        // D".
        if (t.on) TRY(recorder(t.slot, t.key_info));
    }
    return rows;
}

}  // namespace

// paging_rows indexes this list with positions from pairs, so it must have at least as many
// entries, in the same order.
std::vector<std::string> page_key_labels() { return {"[ ]", ", .", "- ="}; }

// Flips one pair by exclusive or, then writes the set out in the order of pairs, whatever order
// the configuration had. With "[]" and ",." set, pair 0 gives {",."} and pair 2 gives all three.
// An index past the end flips nothing and returns the current set; bits that belong to no pair are
// left out.
std::vector<std::string> toggled_extra_pairs(platform::config::ExtraPageKeys keys, std::size_t pair) {
    std::uint8_t bits = keys.bits;
    if (pair < pair_bits.size()) bits ^= pair_bits[pair];
    std::vector<std::string> out;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if ((bits & pair_bits[i]) != 0) out.emplace_back(pairs[i]);
    }
    return out;
}

// Draws one of three looks (idle, capturing, disabled) and attaches the matching behaviour. It
// keeps no state: a click only sends a message, and the box changes once a later build passes a
// different spec.capturing.
Result<NodeId> key_recorder(ui::FrameScene& f, const Look& look, const RecorderSpec& spec, ui::WidgetKey key,
                            ShortcutSlot slot, const Messages& messages) {
    const auto& m = look.m;
    // Hover, press and focus are looked up by key, so each recorder needs a key of its own that
    // stays the same from frame to frame.
    const tessaline::widgets::WidgetState st = tessaline::widgets::WidgetState::of(f.interaction(), key);
    // Disabled wins over capturing, so a disabled box shows its binding, never the prompt, and
    // gets no key handler.
    const bool capturing = spec.capturing && !spec.disabled;
    auto label = capturing ? parts::text(f, look, spec.prompt, m.font_size - 1, 400, m.muted_text_color)
                           : parts::text(f, look, spec.binding, m.font_size - 1, 500, m.text_color);
    if (!label) return label;
    std::vector<NodeId> children{*label};
    if (st.focus_visible) {
        auto ring = parts::indicator(f, look, m.corner_radius * look.s);
        if (!ring) return ring;
        children.push_back(*ring);
    }
    Color fill = look.card_fill();
    // Pointer feedback is for the idle box only. Pressed is tested first because a pressed box is
    // usually hovered too, and just one tint is laid over the card fill.
    if (!capturing && !spec.disabled) {
        if (st.pressed) {
            fill = Color::over(fill, m.pressed_fill);
        } else if (st.hovered) {
            fill = Color::over(fill, m.hover_fill);
        }
    }
    tessaline::BoxContent box;
    box.fill.value = tessaline::Fill::Solid{fill};
    box.radius = m.corner_radius * look.s;
    box.border = capturing ? tessaline::Border{1.5f * look.s, m.accent_color} : tessaline::Border{look.s, m.border_color};
    layout::Style s;
    // At least the given width; a longer text (English prompts) widens the box instead of running out of it.
    s.min_size.width = parts::units(look, spec.width);
    s.size.height = parts::units(look, m.control_height);
    s.padding = {10 * look.s, 10 * look.s, 0, 0};
    s.align_items = layout::Align::Center;
    s.justify_content = layout::Distribute::Center;
    // Without this a long row title could squeeze a box that its text has widened.
    s.flex_shrink = 0;
    auto node = f.scene.add_node(s, Content::box(std::move(box)), children);
    if (!node) return node;
    tessaline::widgets::parts::state_transition(f, *node, key, m.state_transition);
    if (spec.disabled) f.scene.set_opacity(*node, 0.4f);
    ui::Interactive r;
    r.focusable = true;
    r.disabled = spec.disabled;
    r.cursor = ui::CursorKind::Hand;
    // The same click starts and stops: a second click on a capturing box ends the capture without
    // recording a key.
    r.click = capturing ? messages.stop_shortcut_capture() : messages.start_shortcut_capture(slot);
    if (capturing) {
        // The handler is attached only during capture, so at other times keys are not taken by
        // this box. It holds messages by reference and slot by value, so the Messages object has
        // to outlive the handler.
        r.key_handler = parts::controls::key_capture(
            messages.stop_shortcut_capture(),
            [&messages, slot](const ui::KeyInput& input) { return messages.capture_shortcut_key(input, slot); });
    }
    f.add_interactive(key, *node, std::move(r));
    // Lets a search find the box by its binding, such as "Ctrl + D". The binding is used even
    // while the prompt is shown, and an empty one is not registered.
    if (!spec.binding.empty()) f.search_words.emplace_back(*node, spec.binding);
    return node;
}

// Puts together the spec of one slot. Comparing the optional with slot is false when nothing is
// being captured, so at most one slot's recorder is in capture at a time.
Result<NodeId> shortcut_row(ui::FrameScene& f, const Look& look, const PageState& state, ShortcutSlot slot,
                            std::optional<std::string> info, bool disabled, const Messages& messages) {
    RecorderSpec spec{binding_text(slot, state.config), std::string(text(slot_prompt_key(slot))), 150,
                      state.capturing == slot, disabled};
    // The slot number goes into the key, which gives each slot's recorder its own interaction
    // state.
    auto box = key_recorder(f, look, spec, ui::key::derive_indexed(f.seed, "recorder", static_cast<std::uint64_t>(slot)),
                            slot, messages);
    if (!box) return box;
    // Kept in a variable because it is needed twice: the row gets a copy as its title, and the
    // final call still takes it after the row has been moved.
    const std::string label = slot_label(slot);
    parts::RowSpec row;
    row.title = label;
    row.info = std::move(info);
    row.control = *box;
    return parts::row_with_notice(f, look, std::move(row), label, state.notice);
}

// The order of out is the order on the page, and a node joins it only after its own step has
// succeeded. Each card needs its row nodes to exist first, so rows are built before the card that
// holds them.
Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages) {
    std::vector<NodeId> out;
    auto h1 = parts::section(f, look, std::string(text("shortcuts.section_paging")));
    if (!h1) return veltrana::base::err(h1.error());
    out.push_back(*h1);
    auto paging = paging_rows(f, look, state, messages);
    if (!paging) return veltrana::base::err(paging.error());
    auto c1 = parts::card(f, look, *paging);
    if (!c1) return veltrana::base::err(c1.error());
    out.push_back(*c1);

    auto h2 = parts::section(f, look, std::string(text("shortcuts.section_candidates")));
    if (!h2) return veltrana::base::err(h2.error());
    out.push_back(*h2);
    auto candidates = candidate_rows(f, look, state, messages);
    if (!candidates) return veltrana::base::err(candidates.error());
    auto c2 = parts::card(f, look, *candidates);
    if (!c2) return veltrana::base::err(c2.error());
    out.push_back(*c2);

    // Only sends the reset message; the restored bindings show up when the page is next built from
    // the changed configuration.
    auto reset = parts::controls::button(f, look, {std::string(text("shortcuts.reset")), false, false},
                                         f.key("reset-shortcuts"), messages.reset_shortcuts());
    if (!reset) return veltrana::base::err(reset.error());
    parts::RowSpec reset_row;
    reset_row.title = std::string(text("shortcuts.shortcuts"));
    reset_row.control = *reset;
    auto r = parts::row(f, look, std::move(reset_row));
    if (!r) return veltrana::base::err(r.error());
    auto c3 = parts::card(f, look, {*r});
    if (!c3) return veltrana::base::err(c3.error());
    out.push_back(*c3);

    auto note = parts::info_text(f, look, std::string(text("shortcuts.fixed_without_commit")));
    if (!note) return veltrana::base::err(note.error());
    // The note stands outside any card, so it gets a box of its own for padding, scaled by look.s
    // like the other lengths here.
    layout::Style ns;
    ns.padding = {4 * look.s, 4 * look.s, 0, 0};
    auto note_box = f.scene.add_node(ns, Content::none(), {*note});
    if (!note_box) return veltrana::base::err(note_box.error());
    out.push_back(*note_box);
    return out;
}

#undef TRY

}  // namespace veltrana::settings::view::pages::shortcuts
