/*
 * Builds the nodes of one settings page in a single pass over the state it is given. A row helper
 * makes a control, control_row() puts a title and optional info beside it, and build() gathers the
 * rows into cards and returns headings and cards in display order. Nothing here changes the
 * configuration: a stepper or switch is handed messages that name a section, a key and the new
 * value, and a menu button gets the message that opens its menu. Several rows are disabled by
 * another setting, so the flags read at the top of a section also decide how later rows behave.
 */
#include "view/pages/candidates/page.hpp"

#include <algorithm>
#include <array>

#include "tessaline/widgets/controls.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/config/model.hpp"
#include "view/choice_menus.hpp"
#include "view/parts/fields.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::candidates {

namespace layout = tessaline::layout;
namespace cfg = platform::config;
namespace controls = parts::controls;
using parts::NodeId;
using parts::Result;

namespace {

// The title and info are text keys that go through own(), not finished text. The control has to be
// built already, since the row only stores its node id.
Result<NodeId> control_row(ui::FrameScene& f, const Look& look, std::string_view title, std::optional<std::string_view> info,
                           NodeId control, std::optional<NodeId> under_info = std::nullopt) {
    parts::RowSpec row;
    row.title = own(title);
    if (info) row.info = own(*info);
    row.control = control;
    row.under_info = under_info;
    return parts::row(f, look, std::move(row));
}

// A stepper over min..max of a value already clamped, writing value -/+ 1.
Result<NodeId> stepper(ui::FrameScene& f, const Look& look, std::string_view id, std::uint64_t value, std::uint64_t min,
                       std::uint64_t max, bool disabled, std::string_view key, const Messages& messages) {
    // Signed, so that value - 1 cannot wrap. At the lower end of 1..9 the minus message carries 0,
    // and at the upper end the plus message carries 10; neither number is clamped. The flags value
    // > min and value < max are what mark those ends, so both messages can be built without a
    // special case.
    const auto v = static_cast<std::int64_t>(value);
    return tessaline::widgets::stepper(f, {std::to_string(value), value > min, value < max, disabled}, look.m, id,
                                       messages.set_number("general", key, v - 1),
                                       messages.set_number("general", key, v + 1));
}

// Shows the stored learning language on a menu button. When that language lacks its glossary, a
// note and a button go under the info text; otherwise the row has only the menu.
Result<NodeId> translation_row(ui::FrameScene& f, const Look& look, const PageState& state, const Messages& messages) {
    const std::string& stored = state.config.general.learning_language;
    std::vector<std::string> choices;
    // The choices keep the order of translation_codes(). The code is a string_view, which a
    // literal cannot be joined to with +, hence the std::string.
    for (std::string_view code : menus::translation_codes()) choices.push_back(platform_text("languages." + std::string(code)));
    controls::MenuButtonSpec spec{120.0f, 260.0f, menus::translation_label(stored), std::move(choices), false};
    VIEW_TRY_NODE(button, controls::menu_button(f, look, spec, "learning-language",
                                                messages.open_menu(learning_language_menu)));
    std::optional<NodeId> missing;
    // Only the presence of a result matters here; the language itself is not passed on. The button
    // opens the Dictionaries page and starts no download by itself.
    if (missing_glossary(stored, state.glossaries)) {
        VIEW_TRY_NODE(note, parts::info_text(f, look, own("candidates.translation_missing")));
        VIEW_TRY_NODE(download, controls::button(f, look, {own("candidates.translation_download"), false, false},
                                                 f.key("glossary-download"), messages.select_page(Page::Dictionaries)));
        VIEW_TRY_NODE(line, parts::gap_row(f, look, 12, {*note, *download}));
        missing = *line;
    }
    return control_row(f, look, "candidates.translation", "candidates.translation_info", *button, missing);
}

// The variant's enum value doubles as an index into traditional_variants(), so the list must stay
// in enum order, or the button shows the wrong name.
Result<NodeId> traditional_row(ui::FrameScene& f, const Look& look, const PageState& state, const Messages& messages) {
    const auto& variants = menus::traditional_variants();
    const auto current = static_cast<std::size_t>(cfg::general::traditional_variant(state.config.general));
    std::vector<std::string> choices;
    for (std::string_view v : variants) choices.push_back(platform_text("traditional." + std::string(v)));
    // The label is one of the choices. An index past the end falls back to the last entry: with
    // four choices, index 6 becomes 3. The list needs at least one entry, because size() - 1 wraps
    // on an empty one.
    controls::MenuButtonSpec spec{150.0f, 260.0f, choices[std::min(current, choices.size() - 1)], choices, false};
    VIEW_TRY_NODE(button, controls::menu_button(f, look, spec, "traditional", messages.open_menu(traditional_menu)));
    return control_row(f, look, "candidates.traditional", "candidates.traditional_info", *button);
}

}  // namespace

std::optional<core::Language> missing_glossary(std::string_view stored, const std::vector<core::Language>& installed) {
    // learning_language_off() takes a whole GeneralConfig, so a default one is filled with just
    // this field. That keeps one rule for "off", shared with build().
    cfg::GeneralConfig probe;
    probe.learning_language = std::string(stored);
    if (cfg::general::learning_language_off(probe)) return std::nullopt;
    auto language = core::language::parse(stored);
    // A code that does not parse counts as nothing missing, so the row shows no download line for
    // it.
    if (!language) return std::nullopt;
    if (std::find(installed.begin(), installed.end(), *language) != installed.end()) return std::nullopt;
    return *language;
}

ui::Message numpad_digit_message(bool direct, const Messages& messages) {
    return messages.set_text("general", "numpad_digit", direct ? "direct" : "select");
}

// Runs from 1 to 4. The value comes from the accessor and not from the raw field, because
// stepper() expects a number already within its range.
Result<NodeId> english_max_stepper(ui::FrameScene& f, const Look& look, const PageState& state,
                                   const Messages& messages) {
    const cfg::GeneralConfig& g = state.config.general;
    return stepper(f, look, "english-max", cfg::general::english_max_in_chinese(g), 1, 4, !g.english_in_chinese,
                   "english_max_in_chinese", messages);
}

// The upper end is a fixed 9, not the current page size: with five candidates to a page the
// stepper still goes up to 9.
Result<NodeId> english_position_stepper(ui::FrameScene& f, const Look& look, const PageState& state,
                                        const Messages& messages) {
    const cfg::GeneralConfig& g = state.config.general;
    return stepper(f, look, "english-min-position", cfg::general::english_min_position(g), 1, 9, !g.english_in_chinese,
                   "english_min_position", messages);
}

Result<NodeId> extra_count_row(ui::FrameScene& f, const Look& look, MenuId menu, std::string_view title,
                               std::string_view info, std::uint8_t count, const Messages& messages) {
    static constexpr std::string_view ids[] = {"emoji", "kaomoji", "symbols"};
    // Any menu other than the kaomoji and symbols ones takes index 0. A further menu needs its own
    // entry here and in ids, or it would share the id "emoji".
    const std::size_t which = menu == kaomoji_menu ? 1 : menu == symbols_menu ? 2 : 0;
    std::vector<std::string> choices;
    // Four choices, 0 to 3, so the position in the menu equals the count it stands for.
    for (std::uint8_t n = 0; n <= 3; ++n) choices.push_back(menus::count_label(n));
    controls::MenuButtonSpec spec{120.0f, 260.0f, menus::count_label(count), std::move(choices), false};
    VIEW_TRY_NODE(button, controls::menu_button(f, look, spec, ids[which], messages.open_menu(menu)));
    return control_row(f, look, title, info, *button);
}

Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages) {
    const cfg::GeneralConfig& g = state.config.general;
    // Computed once from the learning language. It disables the translation_pos switch below,
    // while the pronunciation and tone switches stay enabled whatever the language is.
    const bool translation_off = cfg::general::learning_language_off(g);
    std::vector<NodeId> out;

    // Display. Rows are built in the order they show, so that the search
    // lists them in that order too.
    std::vector<NodeId> rows;
    // "page-size" identifies the control in the scene and "page_size" is the configuration key.
    // They are separate strings, so renaming one does not rename the other.
    VIEW_TRY_NODE(size, stepper(f, look, "page-size", cfg::general::page_size(g), 1, 9, false, "page_size", messages));
    VIEW_TRY_NODE(size_row, control_row(f, look, "candidates.page_size", std::nullopt, *size));
    rows.push_back(*size_row);
    const bool direct = g.numpad_digit == cfg::NumpadDigit::Direct;
    // Labels and messages are parallel lists, select first and direct second, and the selected
    // index follows the same order. Swapping one list alone would make a segment write the other
    // one's value.
    VIEW_TRY_NODE(numpad, controls::segments(f, look, "numpad-digit",
                                             {platform_text("numpad_digit.select"), platform_text("numpad_digit.direct")}, direct ? 1 : 0,
                                             {numpad_digit_message(false, messages), numpad_digit_message(true, messages)}));
    VIEW_TRY_NODE(numpad_row, control_row(f, look, "candidates.numpad_digit", "candidates.numpad_digit_info", *numpad));
    rows.push_back(*numpad_row);
    VIEW_TRY_NODE(translation, translation_row(f, look, state, messages));
    rows.push_back(*translation);
    VIEW_TRY_NODE(traditional, traditional_row(f, look, state, messages));
    rows.push_back(*traditional);
    // Disabled while translation is off, but still given the stored value, so turning translation
    // off does not alter this setting.
    VIEW_TRY_NODE(pos, parts::keyed_switch_row(f, look, "candidates.translation_pos", "candidates.translation_pos_info",
                                               "general", "translation_pos", g.translation_pos, translation_off,
                                               messages));
    rows.push_back(*pos);
    VIEW_TRY_NODE(ipa, parts::keyed_switch_row(f, look, "candidates.english_pronunciation",
                                               "candidates.english_pronunciation_info", "general",
                                               "show_english_pronunciation", g.show_english_pronunciation, false,
                                               messages));
    rows.push_back(*ipa);
    VIEW_TRY_NODE(tones, parts::keyed_switch_row(f, look, "candidates.show_tones", "candidates.show_tones_info",
                                                 "general", "show_tones", g.show_tones, false, messages));
    rows.push_back(*tones);
    // The heading is made after the rows but inserted before their card; the order within out is
    // what places it on the page.
    VIEW_TRY_NODE(h1, parts::section(f, look, own("candidates.section_display")));
    VIEW_TRY_NODE(c1, parts::card(f, look, rows));
    out.insert(out.end(), {*h1, *c1});

    // After candidates.
    VIEW_TRY_NODE(emoji, extra_count_row(f, look, emoji_menu, "candidates.emoji", "candidates.emoji_info", g.emoji, messages));
    // The menu and the count are passed separately and nothing ties them together. They must
    // belong to the same setting, or the button would show one count and open the menu of another.
    VIEW_TRY_NODE(kaomoji, extra_count_row(f, look, kaomoji_menu, "candidates.kaomoji", "candidates.kaomoji_info",
                                           g.kaomoji, messages));
    VIEW_TRY_NODE(symbols, extra_count_row(f, look, symbols_menu, "candidates.symbols", "candidates.symbols_info",
                                           g.symbols, messages));
    VIEW_TRY_NODE(h2, parts::section(f, look, own("candidates.section_extras")));
    VIEW_TRY_NODE(c2, parts::card(f, look, {*emoji, *kaomoji, *symbols}));
    out.insert(out.end(), {*h2, *c2});

    // Ranking.
    VIEW_TRY_NODE(learning, parts::keyed_switch_row(f, look, "candidates.learning", "candidates.learning_info",
                                                    "general", "learning", g.learning, false, messages));
    // The one control on this page that writes outside "general": its section is "model" and its
    // key "enabled".
    VIEW_TRY_NODE(model, parts::keyed_switch_row(f, look, "candidates.local_model", "candidates.local_model_info",
                                                 "model", "enabled", state.config.model.enabled, false, messages));
    VIEW_TRY_NODE(h3, parts::section(f, look, own("candidates.section_ranking")));
    VIEW_TRY_NODE(c3, parts::card(f, look, {*learning, *model}));
    out.insert(out.end(), {*h3, *c3});

    // English words.
    const bool english = g.english_in_chinese;
    // Uses config_switch_row() because the info is a literal sample and not a text key. The switch
    // itself is never disabled, as it is the way to turn the three rows below it back on.
    VIEW_TRY_NODE(words, parts::config_switch_row(f, look, own("candidates.english_in_chinese"),
                                                  std::string("hello、compa → company"), "general",
                                                  "english_in_chinese", english, false, messages));
    // Both steppers read english_in_chinese from the state themselves, while the chinese_first
    // switch is given !english. All three therefore follow the same setting and are disabled
    // together.
    VIEW_TRY_NODE(max, english_max_stepper(f, look, state, messages));
    VIEW_TRY_NODE(max_row, control_row(f, look, "candidates.english_max", "candidates.english_max_info", *max));
    VIEW_TRY_NODE(position, english_position_stepper(f, look, state, messages));
    VIEW_TRY_NODE(position_row,
                  control_row(f, look, "candidates.english_position", "candidates.english_position_info", *position));
    VIEW_TRY_NODE(first, parts::keyed_switch_row(f, look, "candidates.chinese_first", std::nullopt, "general",
                                                 "chinese_first", g.chinese_first, !english, messages));
    VIEW_TRY_NODE(h4, parts::section(f, look, own("candidates.section_english")));
    VIEW_TRY_NODE(c4, parts::card(f, look, {*words, *max_row, *position_row, *first}));
    out.insert(out.end(), {*h4, *c4});
    return out;
}

}  // namespace veltrana::settings::view::pages::candidates
