/*
 * Turns the current configuration into three section headings, each followed by a card of setting
 * rows. build runs the row builders in display order, collects their nodes and hands them to a
 * card, so the order of the calls is the order on screen. The row builders do not write the
 * configuration: they read the present value and attach a message to the control. The functions
 * after the unnamed namespace work out labels and next values without touching the scene, and the
 * row builders take their click results from them.
 */
#include "view/pages/language/page.hpp"

#include <algorithm>

#include "tessaline/widgets/controls.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-platform/config/apps.hpp"
#include "view/parts/fields.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::language {

namespace layout = tessaline::layout;
namespace cfg = platform::config;
namespace controls = parts::controls;
using parts::NodeId;
using parts::Result;

namespace {

// `key` is "section.key".
Result<NodeId> switch_row(ui::FrameScene& f, const Look& look, std::string_view title, std::optional<std::string_view> info,
                          std::string_view key, bool checked, bool disabled, const Messages& messages) {
    // Splits at the first dot: "general.auto_space" gives section "general" and key "auto_space".
    // The key needs a dot, since otherwise find returns npos, dot + 1 wraps to 0 and both parts
    // become the whole string.
    const std::size_t dot = key.find('.');
    return parts::keyed_switch_row(f, look, title, info, key.substr(0, dot), key.substr(dot + 1), checked, disabled,
                                   messages);
}

// Builds four checkboxes in one column. The first three share the single list setting
// shortcut.switch_mode, while the fourth shows the system hot key and has a message of its own.
Result<NodeId> switch_keys_row(ui::FrameScene& f, const Look& look, const PageState& state, const Messages& messages) {
    const cfg::SwitchKeys& keys = state.config.shortcut.switch_mode;
    // The position in this table is the index handed to toggled_switch_keys, whose flags run
    // shift, control, ctrl+alt+space. Reordering one without the other would make a click flip a
    // different key from the one labelled.
    const struct {
        std::string_view name;
        std::string text;
        bool checked;
    } boxes[] = {
        {"shift", platform_text("switch_key.shift"), keys.shift},
        {"control", platform_text("switch_key.control"), keys.control},
        {"ctrl+alt+space", "Ctrl + Alt + Space", keys.ctrl_alt_space},
    };
    std::vector<NodeId> column;
    for (std::size_t i = 0; i < std::size(boxes); ++i) {
        // Each box carries the complete list as it stands after its own click, not just its own
        // flag. With shift and control on, the message on the control box leaves only shift.
        VIEW_TRY_NODE(box, controls::checkbox(f, look, {boxes[i].text, boxes[i].checked, false},
                                              ui::key::derive(f.seed, "switch-key", boxes[i].name),
                                              messages.set_list("shortcut", "switch_mode", toggled_switch_keys(keys, i))));
        column.push_back(*box);
    }
    // Stays outside the loop because its state comes from PageState and not from the configured
    // keys, so it has no index among the flags.
    VIEW_TRY_NODE(system, controls::checkbox(f, look, {own("language.system_ctrl_space"), state.system_ctrl_space, false},
                                             f.key("switch-key-system"),
                                             messages.set_system_ctrl_space(!state.system_ctrl_space)));
    column.push_back(*system);
    VIEW_TRY_NODE(group, parts::column(f, look, 8, column));
    parts::RowSpec spec;
    spec.title = own("language.switch_keys");
    spec.info = own("language.switch_keys_multi");
    spec.control = *group;
    return parts::row_with_notice(f, look, std::move(spec), "switch-keys", state.notice);
}

Result<NodeId> third_input_row(ui::FrameScene& f, const Look& look, const PageState& state, const Messages& messages) {
    // Any stored value other than Vietnamese is shown as off.
    const bool vietnamese = state.config.general.double_shift_input == cfg::ThirdInputMethod::Vietnamese;
    controls::MenuButtonSpec spec{140.0f, 260.0f, own(vietnamese ? "third_input.vietnamese" : "third_input.off"),
                                  {own("third_input.off"), own("third_input.vietnamese")}, false};
    // The button only opens the menu. Nothing is written by this click, so the label keeps showing
    // the configured method.
    VIEW_TRY_NODE(button, controls::menu_button(f, look, spec, "third-input", messages.open_menu(third_input_menu)));
    parts::RowSpec row;
    row.title = own("language.double_shift_input");
    row.info = own("language.double_shift_input_info");
    row.control = *button;
    return parts::row(f, look, std::move(row));
}

// One row with two controls on two settings: the switch writes general.english_candidates, and the
// checkbox under the info text writes the list apps.english_candidates_on.
Result<NodeId> english_candidates_row(ui::FrameScene& f, const Look& look, const PageState& state,
                                      const Messages& messages) {
    const bool on = state.config.general.english_candidates;
    VIEW_TRY_NODE(toggle, tessaline::widgets::switch_control(f, on, false, look.m, "english-candidates",
                                                             messages.set_bool("general", "english_candidates", !on)));
    const std::vector<std::string>& apps = state.config.apps.english_candidates_on;
    // With candidates off the checkbox is disabled, but its mark still follows the stored list, so
    // the choice is kept and reappears when the switch goes back on.
    VIEW_TRY_NODE(only, controls::checkbox(f, look, {own("language.english_only_in_apps"), only_in_writing_apps(apps), !on},
                                           f.key("english-only-in-apps"),
                                           messages.set_list("apps", "english_candidates_on", toggled_writing_apps(apps))));
    parts::RowSpec row;
    row.title = own("language.english_candidates");
    row.info = own("language.english_candidates_info");
    row.control = *toggle;
    row.under_info = *only;
    return parts::row(f, look, std::move(row));
}

Result<NodeId> shift_letter_row(ui::FrameScene& f, const Look& look, const PageState& state, const Messages& messages) {
    const bool compose = state.config.general.shift_letter == cfg::ShiftLetter::Compose;
    // Labels and messages are parallel lists: position 0 is passthrough and position 1 is compose.
    // The selected index has to follow the same order.
    VIEW_TRY_NODE(choice, controls::segments(f, look, "shift-letter",
                                             {platform_text("shift_letter.passthrough"), platform_text("shift_letter.compose")},
                                             compose ? 1 : 0,
                                             {shift_letter_message(false, messages), shift_letter_message(true, messages)}));
    parts::RowSpec row;
    row.title = own("language.shift_letter");
    row.info = own("language.shift_letter_info");
    row.control = *choice;
    return parts::row(f, look, std::move(row));
}

// Shared by both punctuation widths. The caller chooses which width stands first and supplies the
// function that builds the message for its own setting.
Result<NodeId> width_row(ui::FrameScene& f, const Look& look, std::string_view id, std::string_view title, bool full,
                         bool full_first, ui::Message (*make)(bool, const Messages&), const Messages& messages) {
    // The first segment stands for the value of full_first and the second for its opposite. For
    // English, full_first is false, so half-width comes first: full = false selects segment 0 and
    // full = true selects segment 1. For Chinese it is the other way round.
    const bool first = full_first;
    VIEW_TRY_NODE(choice, controls::segments(f, look, id, {width_label(first), width_label(!first)}, full == first ? 0 : 1,
                                             {make(first, messages), make(!first, messages)}));
    parts::RowSpec row;
    row.title = own(title);
    row.control = *choice;
    return parts::row(f, look, std::move(row));
}

}  // namespace

// Works on a copy, so the configuration the page is drawn from stays untouched. An index past the
// last flag flips nothing and returns the names of the keys as they were.
std::vector<std::string> toggled_switch_keys(const cfg::SwitchKeys& keys, std::size_t toggled) {
    cfg::SwitchKeys next = keys;
    // The order here is the meaning of `toggled` and must match the checkbox table in
    // switch_keys_row.
    bool* flags[] = {&next.shift, &next.control, &next.ctrl_alt_space};
    if (toggled < std::size(flags)) *flags[toggled] = !*flags[toggled];
    return next.names();
}

// An empty list counts as limited, since none_of is true for it. Trimming makes " * " count as
// "*", and one such entry among others is enough to lift the limit.
bool only_in_writing_apps(const std::vector<std::string>& on) {
    return std::none_of(on.begin(), on.end(), [](const std::string& e) { return base::text::trim(e) == "*"; });
}

// Replaces the whole list instead of editing it. A list without "*" becomes {"*"}, and the next
// click gives the default list, so entries the user had added by hand do not come back.
std::vector<std::string> toggled_writing_apps(const std::vector<std::string>& on) {
    if (!only_in_writing_apps(on)) return cfg::apps::default_english_candidates_on();
    return {"*"};
}

std::string width_label(bool full) { return own(full ? "language.full_width" : "language.half_width"); }

// Has the same signature as english_width_message, because width_row takes either one as a plain
// function pointer.
ui::Message chinese_width_message(bool full, const Messages& messages) {
    return messages.set_bool("general", "full_width_punctuation", full);
}

// Writes a different key from the Chinese message, so the two widths change independently of each
// other.
ui::Message english_width_message(bool full, const Messages& messages) {
    return messages.set_bool("general", "english_full_width_punctuation", full);
}

// Writes the setting as text, and shift_letter_row relies on false meaning passthrough for its
// first segment.
ui::Message shift_letter_message(bool compose, const Messages& messages) {
    return messages.set_text("general", "shift_letter", compose ? "compose" : "passthrough");
}

Result<NodeId> half_width_symbols_row(ui::FrameScene& f, const Look& look, const PageState& state,
                                      const Messages& messages) {
    parts::RowSpec row;
    row.title = own("language.half_width_symbols");
    row.info = own("language.half_width_symbols_info");
    // Without a draft the title and info are still drawn and the row simply has no control.
    if (state.half_width_symbols != nullptr) {
        VIEW_TRY_NODE(field, parts::draft_field(f, look, TextFieldId::HalfWidthSymbols,
                                                {state.half_width_symbols, 120, "`", false, false}, messages));
        row.control = *field;
    }
    return parts::row(f, look, std::move(row));
}

// Row order in each card is the order of the push_back calls. The one vector `rows` serves the
// first two cards and has to be emptied between them, or the switching rows would show up again
// under punctuation.
Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages) {
    const cfg::GeneralConfig& g = state.config.general;
    std::vector<NodeId> out;

    // Switching.
    std::vector<NodeId> rows;
    VIEW_TRY_NODE(mode, switch_row(f, look, "language.english_mode", "language.english_mode_info", "general.english_mode",
                                   g.english_mode, false, messages));
    rows.push_back(*mode);
    VIEW_TRY_NODE(keys, switch_keys_row(f, look, state, messages));
    rows.push_back(*keys);
    VIEW_TRY_NODE(third, third_input_row(f, look, state, messages));
    rows.push_back(*third);
    // Disabled while English mode is off, as is the per-program memory below. The stored value is
    // still passed as the checked state, so switching English mode off does not lose it.
    VIEW_TRY_NODE(start, switch_row(f, look, "language.default_english", "language.default_english_info",
                                    "general.default_english", g.default_english, !g.english_mode, messages));
    rows.push_back(*start);
    VIEW_TRY_NODE(remember, switch_row(f, look, "language.remember_per_app", "language.remember_per_app_info",
                                       "general.remember_mode_per_app", g.remember_mode_per_app, !g.english_mode, messages));
    rows.push_back(*remember);
    VIEW_TRY_NODE(english, english_candidates_row(f, look, state, messages));
    rows.push_back(*english);
    VIEW_TRY_NODE(shift, shift_letter_row(f, look, state, messages));
    rows.push_back(*shift);
    VIEW_TRY_NODE(h1, parts::section(f, look, own("language.section_english")));
    VIEW_TRY_NODE(c1, parts::card(f, look, rows));
    // Adds the heading and its card as a pair, heading first; the other two sections do the same.
    out.insert(out.end(), {*h1, *c1});

    // Punctuation.
    rows.clear();
    VIEW_TRY_NODE(chinese, width_row(f, look, "full-width", "language.chinese_punctuation", g.full_width_punctuation, true,
                                     chinese_width_message, messages));
    rows.push_back(*chinese);
    VIEW_TRY_NODE(latin, width_row(f, look, "english-full-width", "language.english_punctuation",
                                   g.english_full_width_punctuation, false, english_width_message, messages));
    rows.push_back(*latin);
    VIEW_TRY_NODE(symbols, half_width_symbols_row(f, look, state, messages));
    rows.push_back(*symbols);
    // Each key must be in "section.key" form because switch_row splits it. The values are read
    // here, when the table is built, so a row shows the configuration of this frame.
    const struct {
        std::string_view title, info, key;
        bool value;
    } switches[] = {
        {"language.punct_commits", "language.punct_commits_info", "general.punct_commits", g.punct_commits},
        {"language.pair_punctuation", "language.pair_punctuation_info", "general.pair_punctuation", g.pair_punctuation},
        {"language.english_pair_punctuation", "language.english_pair_punctuation_info", "general.english_pair_punctuation",
         g.english_pair_punctuation},
        {"language.auto_space", "language.auto_space_info", "general.auto_space", g.auto_space},
    };
    for (const auto& s : switches) {
        VIEW_TRY_NODE(r, switch_row(f, look, s.title, s.info, s.key, s.value, false, messages));
        rows.push_back(*r);
    }
    VIEW_TRY_NODE(h2, parts::section(f, look, own("language.section_punctuation")));
    VIEW_TRY_NODE(c2, parts::card(f, look, rows));
    out.insert(out.end(), {*h2, *c2});

    // Status bar.
    const cfg::StatusBarConfig& bar = state.config.status_bar;
    VIEW_TRY_NODE(bar_switch, switch_row(f, look, "language.status_bar", std::nullopt, "status_bar.enabled", bar.enabled,
                                         false, messages));
    // The stored size is a percentage and the slider takes a fraction: 85 becomes 0.85. A stored
    // 40 is drawn as 0.6 and a stored 200 as 1.5, while the configuration keeps its number until
    // the slider sends a new one.
    const float size = static_cast<float>(std::clamp<int>(bar.size, 60, 150)) / 100.0f;
    // The slider is disabled while the bar is off. Its callback captures `messages` by reference,
    // so that object must still exist whenever the callback runs.
    VIEW_TRY_NODE(bar_size, controls::slider_row(f, look, own("language.status_bar_size"), "size", size, 60, 150,
                                                 !bar.enabled, [&messages](std::int64_t v) {
                                                     return messages.set_number("status_bar", "size", v);
                                                 }));
    VIEW_TRY_NODE(h3, parts::section(f, look, own("language.section_status_bar")));
    VIEW_TRY_NODE(c3, parts::card(f, look, {*bar_switch, *bar_size}));
    out.insert(out.end(), {*h3, *c3});
    return out;
}

}  // namespace veltrana::settings::view::pages::language
