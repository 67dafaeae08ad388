/*
 * Builds the input page from top to bottom as a flat list of headings and cards, in which the
 * scheme rows come first and the auxiliary code and code tables last. The code reads the config
 * and library through PageState and changes neither: each control carries a message with the value
 * to store, and the result shows once the page is built again. Which scheme rows appear depends on
 * the chosen pinyin and code schemes. Scheme ids from the config are looked up in the library, and
 * an unknown id is shown as missing instead of being hidden. The first node that fails ends the
 * build with its error.
 */
#include "view/pages/input/page.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "tessaline/widgets/controls.hpp"
#include "veltrana-base/text/trim.hpp"
#include "view/parts/fields.hpp"
#include "veltrana-platform/scheme/labels.hpp"
#include "view/menus.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::input {

namespace cfg = platform::config;
namespace controls = parts::controls;
using parts::NodeId;
using parts::Result;

namespace {

// Keeps the id in the text, so the user can tell which configured scheme the library lacks.
std::string missing(std::string_view id) { return text_with("input.missing", {{"id", id}}); }

// Returns the first entry with this id, or null. The pointer leads into `list`, so it is valid
// only while that list lives unchanged.
const library::SchemeName* find_scheme(const std::vector<library::SchemeName>& list, std::string_view id) {
    for (const library::SchemeName& s : list) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

// `id` names the button node, while `menu` is what the click asks to open; the two are
// independent. The info text is left out when `info` is empty.
Result<NodeId> menu_row(ui::FrameScene& f, const Look& look, std::string_view title, std::optional<std::string_view> info,
                        controls::MenuButtonSpec spec, std::string_view id, MenuId menu, const Messages& messages) {
    VIEW_TRY_NODE(button, controls::menu_button(f, look, spec, id, messages.open_menu(menu)));
    parts::RowSpec row;
    row.title = own(title);
    if (info) row.info = own(*info);
    row.control = *button;
    return parts::row(f, look, std::move(row));
}

// A whole percentage between min and max in steps of 5.
Result<NodeId> percent_row(ui::FrameScene& f, const Look& look, std::string_view title, std::string_view id,
                           std::string_view key, int value, int min, int max, bool disabled, const Messages& messages) {
    // A stored value out of range is shown as the nearest bound, but the config keeps it until the
    // user steps. With 200 stored and a range of 60 to 150, the row shows 150% and the minus
    // button stores 145.
    const int v = std::clamp(value, min, max);
    // Steps count from the current value, not from multiples of 5: from 63 with a minimum of 60,
    // plus stores 68 and minus stores 60, since 58 is raised to the minimum.
    VIEW_TRY_NODE(stepper, tessaline::widgets::stepper(f, {fmt::format("{}%", v), v > min, v < max, disabled}, look.m, id,
                                                       messages.set_number("general", key, std::max(v - 5, min)),
                                                       messages.set_number("general", key, std::min(v + 5, max))));
    parts::RowSpec row;
    row.title = own(title);
    row.control = *stepper;
    return parts::row(f, look, std::move(row));
}

// Builds the rows of the scheme card. The pinyin menu, the hold-selections switch, and the code
// menu are always there; the others depend on the schemes in use.
Result<std::vector<NodeId>> scheme_rows(ui::FrameScene& f, const Look& look, const PageState& state,
                                        const library::Library& library, const Messages& messages) {
    const cfg::GeneralConfig& g = state.config.general;
    const SchemeKind kind = scheme_kind(cfg::general::pinyin_scheme(g));
    // A user's own scheme counts as shuangpin too, so it gets the same switches and key hint rows
    // as the built-in ones.
    const bool shuangpin = kind == SchemeKind::Shuangpin || kind == SchemeKind::Custom;
    const std::optional<std::string> code = cfg::general::code_scheme(g);
    std::vector<NodeId> rows;

    std::vector<std::string> scheme_choices;
    for (const auto& s : library.shuangpin_schemes) scheme_choices.push_back(s.name);
    // Full pinyin comes after the library's shuangpin schemes. No entry is added here for zhuyin
    // or off, though the button can still show either when the config holds it.
    scheme_choices.push_back(platform_text("scheme.pinyin"));
    VIEW_TRY_NODE(scheme, menu_row(f, look, "input.pinyin", "input.pinyin_info",
                                   {160.0f, 260.0f, scheme_label(g, library), std::move(scheme_choices), false}, "scheme",
                                   scheme_menu, messages));
    rows.push_back(*scheme);
    if (shuangpin) {
        const struct {
            std::string_view title, info, key;
            bool value;
        } switches[] = {
            {"input.raw_preedit", "input.raw_preedit_info", "shuangpin_raw_preedit", g.shuangpin_raw_preedit},
            {"input.raw_window", "input.raw_window_info", "shuangpin_raw_window", g.shuangpin_raw_window},
            {"input.full_pinyin", "input.full_pinyin_info", "shuangpin_full_pinyin", g.shuangpin_full_pinyin},
        };
        for (const auto& s : switches) {
            VIEW_TRY_NODE(r, parts::keyed_switch_row(f, look, s.title, s.info, "general", s.key, s.value, false, messages));
            rows.push_back(*r);
        }
    }
    VIEW_TRY_NODE(hold, parts::keyed_switch_row(f, look, "input.hold_selections", "input.hold_selections_info", "general",
                                   "hold_selections", g.hold_selections, false, messages));
    rows.push_back(*hold);

    // "Off" takes position 0, so the library's code scheme i stands at position i + 1 in the menu.
    std::vector<std::string> code_choices{own("common.off")};
    for (const auto& s : library.code_schemes) code_choices.push_back(s.name);
    VIEW_TRY_NODE(code_row, menu_row(f, look, "input.code", "input.code_info",
                                     {160.0f, 260.0f, code_label(g, library), std::move(code_choices), false}, "code",
                                     code_menu, messages));
    rows.push_back(*code_row);
    // These two rules are offered only when the code scheme is used without pinyin. The lookup
    // also hides them for an id the library lacks, where code_rule could fall back to true with no
    // scheme behind it.
    if (code && kind == SchemeKind::None && find_scheme(library.code_schemes, *code) != nullptr) {
        for (const auto& [title, key] : {std::pair<std::string_view, std::string_view>{"input.auto_commit", "auto_commit"},
                                         {"input.top", "top"}}) {
            // This is the value in effect, perhaps a library default. A click stores its opposite
            // as an explicit setting.
            const bool on = code_rule(state.config, library, *code, key);
            // The id includes the scheme, as in "code.wubi86.top", so the same switch under
            // another scheme is a different node.
            VIEW_TRY_NODE(control, tessaline::widgets::switch_control(f, on, false, look.m, "code." + *code + "." + std::string(key),
                                                                      messages.set_code_rule(key, !on)));
            parts::RowSpec row;
            row.title = own(title);
            row.control = *control;
            VIEW_TRY_NODE(r, parts::row(f, look, std::move(row)));
            rows.push_back(*r);
        }
    }
    // An unset `code` compares unequal to the text, so with no code scheme only shuangpin brings
    // up these rows.
    if (shuangpin || code == "wubi86") {
        // Indexed by the numeric value of `key_hint`, so the order here must follow that of
        // KeyHintMode.
        static constexpr std::string_view modes[] = {"off", "auto", "always"};
        const auto mode = static_cast<std::size_t>(g.key_hint);
        std::vector<std::string> choices;
        for (std::string_view m : modes) choices.push_back(platform_text("key_hint." + std::string(m)));
        // A mode beyond the table shows the last label: 5 becomes index 2, "always". The label is
        // copied here, before `choices` is moved into the menu spec below.
        const std::string shown = choices[std::min(mode, choices.size() - 1)];
        VIEW_TRY_NODE(hint, menu_row(f, look, "input.key_hint", "input.key_hint_info",
                                     {120.0f, 260.0f, shown, std::move(choices), false}, "key-hint", key_hint_menu, messages));
        rows.push_back(*hint);
        // With hints off, size and opacity stay visible with their values but can't be changed.
        const bool off = g.key_hint == cfg::KeyHintMode::Off;
        VIEW_TRY_NODE(size, percent_row(f, look, "input.key_hint_size", "key-hint-size", "key_hint_size", g.key_hint_size,
                                        60, 150, off, messages));
        rows.push_back(*size);
        VIEW_TRY_NODE(opacity, percent_row(f, look, "input.key_hint_opacity", "key-hint-opacity", "key_hint_opacity",
                                           g.key_hint_opacity, 30, 100, off, messages));
        rows.push_back(*opacity);
    }
    return rows;
}

}  // namespace

// Groups the scheme choices into the kinds the page tells apart. Whatever has no case of its own
// counts as shuangpin, so a new choice that isn't shuangpin needs a case here, or it would bring
// up the shuangpin rows.
SchemeKind scheme_kind(cfg::SchemeChoice scheme) {
    switch (scheme) {
        case cfg::SchemeChoice::FullPinyin: return SchemeKind::Pinyin;
        case cfg::SchemeChoice::UserShuangpin: return SchemeKind::Custom;
        case cfg::SchemeChoice::Zhuyin: return SchemeKind::Zhuyin;
        case cfg::SchemeChoice::Off: return SchemeKind::None;
        default: return SchemeKind::Shuangpin;
    }
}

// Text for the scheme button. A user's scheme takes its name from the library; the other choices
// get theirs from the platform's labels without looking at the library.
std::string scheme_label(const cfg::GeneralConfig& g, const library::Library& library) {
    const cfg::SchemeChoice scheme = cfg::general::pinyin_scheme(g);
    if (scheme != cfg::SchemeChoice::UserShuangpin) return platform::scheme::label_entry(scheme);
    // The id is trimmed before the lookup, as the comparison is exact and a stray space around it
    // would make the scheme look missing.
    const std::string id(base::text::trim(g.scheme));
    if (const library::SchemeName* s = find_scheme(library.shuangpin_schemes, id)) return s->name;
    return missing(id);
}

// Distinguishes three cases: no code scheme gives "off", a known id its library name, and an
// unknown id the missing text.
std::string code_label(const cfg::GeneralConfig& g, const library::Library& library) {
    const std::optional<std::string> code = cfg::general::code_scheme(g);
    if (!code) return own("common.off");
    if (const library::SchemeName* s = find_scheme(library.code_schemes, *code)) return s->name;
    return missing(*code);
}

// Finds a rule's value in three steps: the user's stored choice, then the library scheme's
// default, then true. A `key` other than "top" is read as auto_commit.
bool code_rule(const platform::config::Config& config, const library::Library& library, std::string_view scheme, std::string_view key) {
    const bool top = key == "top";
    if (auto it = config.code.find(scheme); it != config.code.end()) {
        // An entry may hold just one of the two rules. If only `top` is stored, asking for
        // auto_commit falls through to the library.
        const std::optional<bool>& stored = top ? it->second.top : it->second.auto_commit;
        if (stored) return *stored;
    }
    const library::SchemeName* s = find_scheme(library.code_schemes, scheme);
    if (s == nullptr) return true;
    return top ? s->top : s->auto_commit;
}

// On success the list holds twelve nodes: four heading and card pairs built here and two from
// aux_and_code_tables. On an error nothing of the list is returned.
Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages) {
    // Until a library is there, the menus offer only full pinyin and "off", and a user's scheme is
    // labelled as missing.
    static const library::Library empty;
    const library::Library& library = state.library ? *state.library : empty;
    const cfg::GeneralConfig& g = state.config.general;
    // Used for spelling correction below; fuzzy_rules makes the same test for itself.
    const bool no_pinyin = cfg::general::pinyin_scheme(g) == cfg::SchemeChoice::Off;
    std::vector<NodeId> out;

    auto rows = scheme_rows(f, look, state, library, messages);
    if (!rows) return veltrana::base::err(rows.error());
    VIEW_TRY_NODE(h1, parts::section(f, look, own("input.section_scheme")));
    VIEW_TRY_NODE(c1, parts::card(f, look, *rows));
    out.insert(out.end(), {*h1, *c1});

    // Automatic shape-code phrases.
    const auto& phrase = state.config.auto_phrase;
    VIEW_TRY_NODE(learn, parts::keyed_switch_row(f, look, "input.auto_phrase", "input.auto_phrase_info", "auto_phrase", "enabled",
                                    phrase.enabled, false, messages));
    const std::vector<std::string> lengths = menus::phrase_length_labels();
    // `lengths` is indexed directly, so phrase_length_index must give a position within
    // phrase_length_labels for whatever `max_chars` the config holds.
    VIEW_TRY_NODE(length, menu_row(f, look, "input.auto_phrase_length", "input.auto_phrase_length_info",
                                   {120.0f, 260.0f, lengths[menus::phrase_length_index(phrase.max_chars)], lengths,
                                    !phrase.enabled},
                                   "auto-phrase-length", auto_phrase_length_menu, messages));
    VIEW_TRY_NODE(h2, parts::section(f, look, own("input.section_auto_phrase")));
    VIEW_TRY_NODE(c2, parts::card(f, look, {*learn, *length}));
    out.insert(out.end(), {*h2, *c2});

    // Fuzzy pinyin.
    VIEW_TRY_NODE(grid, fuzzy_rules(f, look, state, messages));
    VIEW_TRY_NODE(custom, fuzzy_custom_row(f, look, state, messages));
    VIEW_TRY_NODE(h3, parts::section(f, look, own("input.section_fuzzy")));
    VIEW_TRY_NODE(c3, parts::card(f, look, {*grid, *custom}));
    out.insert(out.end(), {*h3, *c3});

    // Correction.
    VIEW_TRY_NODE(spelling, parts::keyed_switch_row(f, look, "input.spelling_correction", "input.spelling_correction_info", "general",
                                       "spelling_correction", g.spelling_correction, no_pinyin, messages));
    VIEW_TRY_NODE(h4, parts::section(f, look, own("input.section_correction")));
    VIEW_TRY_NODE(c4, parts::card(f, look, {*spelling}));
    out.insert(out.end(), {*h4, *c4});

    // Returns a whole list, not one node, so its error is checked by hand and its nodes are
    // appended in order.
    auto rest = aux_and_code_tables(f, look, state, messages);
    if (!rest) return veltrana::base::err(rest.error());
    out.insert(out.end(), rest->begin(), rest->end());
    return out;
}

}  // namespace veltrana::settings::view::pages::input
