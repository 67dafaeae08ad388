// The input page's lower half: fuzzy pinyin, auxiliary code and the code tables.

#include <algorithm>

#include "veltrana-platform/config/fuzzy.hpp"
#include "view/choice_menus.hpp"
#include "view/pages/dictionaries/lists.hpp"
#include "view/pages/input/page.hpp"
#include "view/pages/shortcuts/page.hpp"
#include "view/parts/fields.hpp"
#include "view/parts/sections.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::input {

namespace layout = tessaline::layout;
namespace cfg = platform::config;
namespace controls = parts::controls;
using parts::NodeId;
using parts::Result;
using tessaline::Content;

namespace {

// The built-in rules' switches, in the grid's order (the fields' own order).
std::array<std::pair<std::string_view, bool>, 10> builtin_rules(const cfg::FuzzyRules& r) {
    // Each name does triple duty: key in the config's "fuzzy" section, key of the checkbox node,
    // and source of its label. Renaming one therefore breaks the link to the stored setting. The
    // array size is fixed at 10, so an added rule has to raise it too.
    return {{{"z_zh", r.z_zh},
             {"c_ch", r.c_ch},
             {"s_sh", r.s_sh},
             {"n_l", r.n_l},
             {"f_h", r.f_h},
             {"l_r", r.l_r},
             {"an_ang", r.an_ang},
             {"en_eng", r.en_eng},
             {"in_ing", r.in_ing},
             {"eng_ong", r.eng_ong}}};
}

}  // namespace

// Spaces out the separator of a rule for display: "z_zh" becomes "z = zh" and "ian=iang" becomes
// "ian = iang". The result is only a label; config messages keep the unspaced rule.
std::string rule_label(std::string_view rule) {
    std::string out;
    for (char c : rule) {
        // Built-in names separate their sides with an underscore, custom rules with an equals
        // sign, so both are accepted here.
        if (c == '_' || c == '=') {
            out += " = ";
        } else {
            out += c;
        }
    }
    return out;
}

// Returns a new list and leaves `off` alone. With off = {"ian=iang"}, toggling "fa=hua" gives both
// rules, and toggling "fa=hua" again on that list gives {"ian=iang"} back. A rule that is listed
// twice loses both copies, so one click is enough to turn it on.
std::vector<std::string> toggled_custom_off(const std::vector<std::string>& off, std::string_view rule) {
    std::vector<std::string> out;
    bool had = false;
    for (const std::string& r : off) {
        if (r == rule) {
            had = true;
        } else {
            out.push_back(r);
        }
    }
    if (!had) out.emplace_back(rule);
    return out;
}

// Puts the built-in rules and then the user's custom ones into one grid of checkboxes. A built-in
// rule stores its own bool, while a custom rule counts as on until its text appears in
// `custom_off`.
Result<NodeId> fuzzy_rules(ui::FrameScene& f, const Look& look, const PageState& state, const Messages& messages) {
    const cfg::FuzzyRules& rules = state.config.fuzzy;
    // Without a pinyin scheme the boxes are disabled, yet they still show the stored values.
    const bool disabled = cfg::general::pinyin_scheme(state.config.general) == cfg::SchemeChoice::Off;
    std::vector<NodeId> cells;
    for (const auto& [name, on] : builtin_rules(rules)) {
        // The message is fixed while the frame is built and carries the opposite of the value
        // shown, so the view has to be built again after a change for the next click to flip it
        // back.
        VIEW_TRY_NODE(box, controls::checkbox(f, look, {rule_label(name), on, disabled}, f.key(name),
                                              messages.set_bool("fuzzy", name, !on)));
        cells.push_back(*box);
    }
    for (const std::string& rule : rules.custom) {
        const bool on = std::find(rules.custom_off.begin(), rules.custom_off.end(), rule) == rules.custom_off.end();
        // The key is derived under "fuzzy-custom" to keep a custom rule apart from a built-in one
        // with the same text. The message replaces the whole `custom_off` list, not a single
        // entry.
        VIEW_TRY_NODE(box, controls::checkbox(f, look, {rule_label(rule), on, disabled},
                                              ui::key::derive(f.seed, "fuzzy-custom", rule),
                                              messages.set_list("fuzzy", "custom_off", toggled_custom_off(rules.custom_off, rule))));
        cells.push_back(*box);
    }
    // Three equal columns, filled row by row, however many rules there are.
    layout::Style s;
    s.display = layout::Display::Grid;
    // The ten built-in rules alone take four rows, the last holding one box; two custom rules
    // would fill that row up.
    s.grid_template_columns = {layout::Track::fr(1), layout::Track::fr(1), layout::Track::fr(1)};
    s.gap = {14 * look.s, 14 * look.s};
    s.padding = {0, 0, 14 * look.s, 14 * look.s};
    return f.scene.add_node(s, Content::none(), cells);
}

Result<NodeId> fuzzy_custom_row(ui::FrameScene& f, const Look& look, const PageState& state, const Messages& messages) {
    parts::RowSpec row;
    row.title = own("input.fuzzy_custom");
    row.info = own("input.fuzzy_custom_info");
    // With no draft to edit, the row keeps its title and info but has no text field.
    if (state.fuzzy_custom != nullptr) {
        VIEW_TRY_NODE(field, parts::draft_field(f, look, TextFieldId::CustomFuzzyRules,
                                                {state.fuzzy_custom, 220, "ian=iang fa=hua", false, false}, messages));
        row.control = *field;
    }
    return parts::row_with_notice(f, look, std::move(row), "fuzzy-custom", state.notice);
}

// Returns heading, card, heading, card as one flat list: first the auxiliary code settings, then
// the code tables. An error in any row ends the function with that error.
Result<std::vector<NodeId>> aux_and_code_tables(ui::FrameScene& f, const Look& look, const PageState& state,
                                                const Messages& messages) {
    // Used while the state has no library: the table lists are then empty, but the switches and
    // the import row are still built. Being static, it outlives the reference taken below.
    static const library::Library empty;
    const library::Library& library = state.library ? *state.library : empty;
    const cfg::AuxCodeConfig& aux = state.config.aux_code;
    const cfg::GeneralConfig& g = state.config.general;
    // Disables the rows that depend on auxiliary code. The code tables further down don't use it
    // and stay editable.
    const bool off = !aux.enabled;
    std::vector<NodeId> out;

    std::vector<NodeId> rows;
    // VIEW_TRY_NODE returns from the lambda only, so each call has to check the result and pass
    // the error on itself.
    auto add_switch = [&](std::string_view title, std::optional<std::string_view> info, std::string_view section,
                          std::string_view key, bool value, bool disabled) -> Result<void> {
        VIEW_TRY_NODE(r, parts::keyed_switch_row(f, look, title, info, section, key, value, disabled, messages));
        rows.push_back(*r);
        return {};
    };
    // Passes false for `disabled`, unlike the rows below; otherwise the feature could not be
    // turned on again from here.
    if (auto r = add_switch("input.aux_enabled", "input.aux_enabled_info", "aux_code", "enabled", aux.enabled, false); !r) {
        return veltrana::base::err(r.error());
    }
    if (auto r = add_switch("input.aux_show", std::nullopt, "general", "aux_code_show", g.aux_code_show, off); !r) {
        return veltrana::base::err(r.error());
    }
    if (auto r = add_switch("input.aux_keep_empty", std::nullopt, "general", "aux_code_keep_empty", g.aux_code_keep_empty,
                            off);
        !r) {
        return veltrana::base::err(r.error());
    }
    const auto tables = library::unique_code_tables(library);
    std::vector<std::string> choices;
    for (const library::LibraryEntry& t : tables) choices.push_back(menus::code_table_label(t));
    // With no chosen table to name, the button shows the "no code table" text instead of an empty
    // label.
    const std::string shown = menus::chosen_code_table(aux, &library).value_or(own("input.no_code_table"));
    controls::MenuButtonSpec spec{160.0f, 260.0f, shown, choices, tables.empty() || off};
    VIEW_TRY_NODE(button, controls::menu_button(f, look, spec, "aux-scheme", messages.open_menu(aux_scheme_menu)));
    parts::RowSpec scheme_row;
    scheme_row.title = own("input.aux_scheme");
    scheme_row.info = own("input.aux_scheme_info");
    scheme_row.control = *button;
    VIEW_TRY_NODE(scheme, parts::row(f, look, std::move(scheme_row)));
    rows.push_back(*scheme);
    // The shortcut row belongs to another page and takes that page's state, so the fields it needs
    // are passed across here.
    const shortcuts::PageState keys{state.config, state.capturing, state.notice};
    VIEW_TRY_NODE(trigger, shortcuts::shortcut_row(f, look, keys, ShortcutSlot::AuxCodeKey, own("input.aux_key_info"), off,
                                                   messages));
    rows.push_back(*trigger);
    VIEW_TRY_NODE(h1, parts::section(f, look, own("input.section_aux")));
    VIEW_TRY_NODE(c1, parts::card(f, look, rows));
    out.insert(out.end(), {*h1, *c1});

    // The code tables: built in, the user's own (which can be removed), then
    // the downloaded ones, each with its switch.
    rows.clear();
    auto add_tables = [&](const std::vector<library::LibraryEntry>& entries, bool removable) -> Result<void> {
        for (const library::LibraryEntry& entry : entries) {
            // The config lists the disabled ids, so a table it doesn't mention, such as one just
            // added, is on.
            const bool enabled = std::find(aux.disabled.begin(), aux.disabled.end(), entry.id) == aux.disabled.end();
            const dictionaries::Toggle toggle{enabled, messages.set_list("aux_code", "disabled",
                                                                         dictionaries::toggled(aux.disabled, entry.id))};
            VIEW_TRY_NODE(r, dictionaries::entry_rows(f, look, library::LibraryKind::AuxCodeTable, entry, toggle, removable,
                                                      messages));
            // Only the built-in stroke table gets the legend. A user table that happens to have
            // the id "stroke" is removable and takes the plain path.
            if (entry.id != "stroke" || removable) {
                rows.push_back(*r);
                continue;
            }
            // The stroke table is typed by its five keys: the legend says which.
            VIEW_TRY_NODE(legend, parts::info_text(f, look, own("input.stroke_info")));
            // Works on a copy of the row's style so that only the bottom padding changes. Cutting
            // it to 2 draws the legend up to the row, and the column around both supplies the 10
            // below them.
            layout::Style tight = f.scene.tree().style(*r);
            tight.padding.bottom = 2 * look.s;
            f.scene.set_style(*r, tight);
            layout::Style s;
            s.flex_direction = layout::FlexDirection::Column;
            s.padding.bottom = 10 * look.s;
            // The column replaces the row in `rows`; adding the row itself too would place the
            // same node twice.
            VIEW_TRY_NODE(with_legend, f.scene.add_node(s, Content::none(), {*r, *legend}));
            rows.push_back(*with_legend);
        }
        return {};
    };
    if (auto r = add_tables(library.builtin_aux, false); !r) return veltrana::base::err(r.error());
    if (auto r = add_tables(library.user_aux, true); !r) return veltrana::base::err(r.error());
    // Added even when both table lists are empty, so the card has at least this row.
    VIEW_TRY_NODE(import, dictionaries::import_row(f, look, library::LibraryKind::AuxCodeTable, own("input.import_code_table"),
                                                   own("input.import_code_table_info"), state.importing, state.notice,
                                                   messages));
    rows.push_back(*import);
    VIEW_TRY_NODE(h2, parts::section(f, look, own("input.section_code_tables")));
    VIEW_TRY_NODE(c2, parts::card(f, look, rows));
    out.insert(out.end(), {*h2, *c2});
    return out;
}

}  // namespace veltrana::settings::view::pages::input
