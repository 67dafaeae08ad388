/*
 * Lays out the list of custom phrases with its add and transfer rows, and draws the edit card when
 * an editor is open. build makes the heading and the one card that holds the rows, then calls
 * edit_card, which puts its result on the frame's overlay list instead of among the page nodes. A
 * phrase is identified by its position in the configured list, and that index goes into the widget
 * keys and the messages alike. The card's text fields read drafts from the shared field map, so
 * the typed text lives outside the configuration until a save message is sent.
 */
#include "view/pages/phrases/page.hpp"

#include "tessaline/widgets/text_field/text_field.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-platform/config/phrases.hpp"
#include "view/parts/rows.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::phrases {

namespace layout = tessaline::layout;
namespace controls = parts::controls;
using tessaline::Content;

namespace {

// Counted in decoded characters, not bytes, so 24 Chinese characters of three bytes each also fit.
constexpr std::size_t preview_chars = 24;

// `index` must be the phrase's position in the configured list, because the toggle and edit
// messages carry nothing else to find it by. The keys of the two controls derive from it as well,
// so they belong to the position and not to the phrase.
Result<NodeId> phrase_row(ui::FrameScene& f, const Look& look, std::size_t index, const platform::CustomPhrase& phrase,
                          const Messages& messages) {
    VIEW_TRY_NODE(check, controls::checkbox(f, look, {phrase.code, phrase.enabled, false},
                                            ui::key::derive_indexed(f.seed, "phrase-on", index),
                                            messages.toggle_phrase(index)));
    VIEW_TRY_NODE(weight, secondary_text(f, look, text_with("phrases.weight_value", {{"weight", phrase.weight}})));
    layout::Style left;
    left.gap = {12 * look.s, 12 * look.s};
    left.align_items = layout::Align::Center;
    // The left group keeps its full width, so a narrow window takes space from the preview and not
    // from the code and weight.
    left.flex_shrink = 0;
    VIEW_TRY_NODE(first, f.scene.add_node(left, Content::none(), {*check, *weight}));

    VIEW_TRY_NODE(shown, secondary_text(f, look, preview(phrase.text)));
    VIEW_TRY_NODE(edit, controls::button(f, look, {own("phrases.edit"), false, false},
                                         ui::key::derive_indexed(f.seed, "phrase-edit", index),
                                         messages.open_phrase_card(index)));
    layout::Style right;
    right.gap = {12 * look.s, 12 * look.s};
    right.align_items = layout::Align::Center;
    right.flex_shrink = 1;
    // A minimum of zero lets this group become narrower than its text. Under flexbox rules an
    // automatic minimum would hold it at the content's width.
    right.min_size.width = layout::Dimension::length(0);
    VIEW_TRY_NODE(second, f.scene.add_node(right, Content::none(), {*shown, *edit}));

    layout::Style row;
    row.min_size.height = parts::units(look, look.m.control_height + 20);
    row.padding = {0, 0, 10 * look.s, 10 * look.s};
    row.gap = {16 * look.s, 16 * look.s};
    row.align_items = layout::Align::Center;
    row.justify_content = layout::Distribute::SpaceBetween;
    row.flex_shrink = 1;
    return f.scene.add_node(row, Content::none(), {*first, *second});
}

// The caller must have checked that `id` has a draft: at() throws when the map lacks it. edit_card
// makes that check for its three fields before it builds any of them.
Result<NodeId> field(ui::FrameScene& f, const Look& look, const PageState& state, TextFieldId id, std::string_view key,
                     float width, std::string placeholder, bool multiline, const Messages& messages) {
    tessaline::text_field::TextFieldOptions options;
    options.state = &state.fields.at(id);
    options.width = width;
    options.placeholder = std::move(placeholder);
    // Single-line fields are pinned to exactly one row.
    if (!multiline) {
        options.rows = 1;
        options.max_rows = 1;
    } else {
        // A long text grows the field up to twelve lines; past them the
        // field shows the lines around the caret.
        options.max_rows = 12;
    }
    // The edit handler keeps this pointer and the field's id, so `messages` must outlive the
    // handler and each edit reaches the draft it belongs to.
    const Messages* m = &messages;
    std::optional<ui::Message> cancel;
    // Only the code field gets a cancel message, the same one the Cancel button sends.
    if (id == TextFieldId::PhraseCode) cancel = messages.close_phrase_card();
    return tessaline::text_field::text_field(f, options, look.m, key, std::nullopt, std::nullopt,
                                             std::move(cancel),
                                             [m, id](tessaline::text_field::TextEdit edit) { return m->edit_field(id, std::move(edit)); });
}

}  // namespace

// Examples: "ab" stays "ab", "ab\ncd" becomes "ab…", and a single line of 30 ASCII letters becomes
// its first 24 and "…". A line of exactly 24 characters without a line break is returned
// unchanged.
std::string preview(std::string_view body) {
    const std::size_t end = body.find('\n');
    std::string_view line = body.substr(0, end);
    // A CRLF text leaves the carriage return at the end of the line once it is cut at '\n', and it
    // would otherwise count as a character.
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::size_t at = 0;
    std::size_t taken = 0;
    while (at < line.size() && taken < preview_chars) {
        // Steps by whole characters, so the cut does not fall inside a multi-byte one. The minimum
        // of 1 moves the position on even if a decoded length is zero.
        at += std::max<std::size_t>(1, base::text::decode_utf8(line, at).length);
        ++taken;
    }
    std::string out(line.substr(0, at));
    // A line break counts as something left out even when nothing follows it, so "ab\n" also gives
    // "ab…".
    if (end != std::string_view::npos || at < line.size()) out += "…";
    return out;
}

Result<NodeId> secondary_text(ui::FrameScene& f, const Look& look, std::string body) {
    return parts::text(f, look, std::move(body), look.m.info_text_size, 400, look.m.muted_text_color);
}

// An empty optional is a success and means there is no card to draw; an error means that a node
// could not be built.
Result<std::optional<NodeId>> edit_card(ui::FrameScene& f, const Look& look, const PageState& state,
                                        const Messages& messages) {
    if (!state.editor) return std::optional<NodeId>{};
    // All three drafts are required before the first node is made, because field() looks them up
    // with at().
    for (TextFieldId id : {TextFieldId::PhraseCode, TextFieldId::PhraseWeight, TextFieldId::PhraseText}) {
        if (!state.fields.contains(id)) return std::optional<NodeId>{};
    }
    const PhraseEditor& editor = *state.editor;
    // An editor without an index is creating a phrase. It gets the "new" title and no Delete
    // button, as there is no stored entry to delete.
    const bool existing = editor.index.has_value();
    std::vector<NodeId> items;
    VIEW_TRY_NODE(title, parts::text(f, look, own(existing ? "phrases.edit_phrase" : "phrases.new_phrase"),
                                     look.m.font_size + 2, 600, look.m.text_color));
    items.push_back(*title);

    VIEW_TRY_NODE(code, field(f, look, state, TextFieldId::PhraseCode, "phrase-code", 200,
                              own("phrases.code_placeholder"), false, messages));
    parts::RowSpec code_row;
    code_row.title = own("phrases.code");
    code_row.control = *code;
    VIEW_TRY_NODE(code_node, parts::row(f, look, std::move(code_row)));
    items.push_back(*code_node);

    VIEW_TRY_NODE(weight, field(f, look, state, TextFieldId::PhraseWeight, "phrase-weight", 80, "1–999", false, messages));
    parts::RowSpec weight_row;
    weight_row.title = own("phrases.weight");
    weight_row.info = own("phrases.weight_info");
    weight_row.control = *weight;
    VIEW_TRY_NODE(weight_node, parts::row(f, look, std::move(weight_row)));
    items.push_back(*weight_node);

    VIEW_TRY_NODE(body, field(f, look, state, TextFieldId::PhraseText, "phrase-text", 400,
                              own("phrases.text_placeholder_time"), true, messages));
    items.push_back(*body);
    // The message stands between the text field and the buttons, and takes no room when there is
    // no error.
    if (editor.error) {
        VIEW_TRY_NODE(error, parts::info_text(f, look, *editor.error));
        items.push_back(*error);
    }

    std::vector<NodeId> buttons;
    if (existing) {
        // Both states send the same delete_phrase message. While delete_armed is set, only the
        // label changes to the confirmation and the button's first flag is switched on.
        VIEW_TRY_NODE(del, controls::button(f, look,
                                            {own(editor.delete_armed ? "phrases.delete_confirm" : "phrases.delete"),
                                             editor.delete_armed, false},
                                            ui::key::derive(f.seed, "phrase-delete"), messages.delete_phrase()));
        buttons.push_back(*del);
    }
    VIEW_TRY_NODE(cancel, controls::button(f, look, {own("phrases.cancel"), false, false},
                                           ui::key::derive(f.seed, "phrase-cancel"), messages.close_phrase_card()));
    buttons.push_back(*cancel);
    VIEW_TRY_NODE(save, controls::button(f, look, {own("phrases.save"), true, false},
                                         ui::key::derive(f.seed, "phrase-save"), messages.save_phrase()));
    buttons.push_back(*save);
    VIEW_TRY_NODE(button_row, parts::gap_row(f, look, 8, buttons));
    items.push_back(*button_row);

    layout::Style card;
    card.flex_direction = layout::FlexDirection::Column;
    card.size.width = parts::units(look, 440);
    card.padding = {20 * look.s, 20 * look.s, 18 * look.s, 18 * look.s};
    card.gap = {12 * look.s, 12 * look.s};
    tessaline::BoxContent box = parts::solid(look.card_fill(), 1.5f * look.m.corner_radius * look.s);
    box.border = tessaline::Border{look.s, look.m.border_color};
    VIEW_TRY_NODE(node, f.scene.add_node(card, Content::box(std::move(box)), items));
    tessaline::Shadow shadow;
    shadow.offset_y = 10 * look.s;
    shadow.blur = 30 * look.s;
    shadow.color = look.m.shadow_color;
    f.scene.set_shadows(*node, {shadow});
    f.add_interactive(ui::key::derive(f.seed, "phrase-dialog"), *node, ui::Interactive{});

    // Over the whole window, the card in its middle.
    layout::Style cover;
    // Absolute with all four insets at zero stretches this node over its containing area, and the
    // two centre settings place the card in its middle.
    cover.position = layout::Position::Absolute;
    cover.inset = {layout::Dimension::length(0), layout::Dimension::length(0), layout::Dimension::length(0),
                   layout::Dimension::length(0)};
    cover.justify_content = layout::Distribute::Center;
    cover.align_items = layout::Align::Center;
    VIEW_TRY_NODE(over, f.scene.add_node(cover, Content::none(), {*node}));
    // The overlay is registered after all its nodes exist, so a failure further up leaves no
    // half-built card on the list.
    f.overlays.push_back(*over);
    return std::optional<NodeId>{*over};
}

Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages) {
    std::vector<NodeId> out;
    VIEW_TRY_NODE(heading, parts::section(f, look, own("phrases.section_phrases")));
    out.push_back(*heading);

    std::vector<NodeId> rows;
    // The loop passes the position in this list as the index, so rows must not be filtered or
    // sorted here without keeping the original positions for the messages.
    const auto phrases = platform::config::phrases::custom_phrases(state.config);
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        VIEW_TRY_NODE(r, phrase_row(f, look, i, phrases[i], messages));
        rows.push_back(*r);
    }
    // Opens the same card as a row's Edit button, but with nullopt for the index, which makes
    // edit_card treat it as a new phrase.
    VIEW_TRY_NODE(add, controls::button(f, look, {own("phrases.add"), false, false}, ui::key::derive(f.seed, "add-phrase"),
                                        messages.open_phrase_card(std::nullopt)));
    parts::RowSpec add_spec;
    add_spec.title = own("phrases.new_phrase");
    add_spec.info = own("phrases.new_phrase_info");
    add_spec.control = *add;
    VIEW_TRY_NODE(add_row, parts::row_with_notice(f, look, std::move(add_spec), "phrases", state.notice));
    rows.push_back(*add_row);

    VIEW_TRY_NODE(import, controls::button(f, look, {own("phrases.import"), false, false},
                                           ui::key::derive(f.seed, "import-phrases"), messages.import_phrases()));
    VIEW_TRY_NODE(export_button, controls::button(f, look, {own("phrases.export"), false, false},
                                                  ui::key::derive(f.seed, "export-phrases"), messages.export_phrases()));
    layout::Style group;
    group.gap = {8 * look.s, 8 * look.s};
    group.align_items = layout::Align::Center;
    group.flex_shrink = 1;
    VIEW_TRY_NODE(transfer_buttons, f.scene.add_node(group, Content::none(), {*import, *export_button}));
    parts::RowSpec transfer_spec;
    transfer_spec.title = own("phrases.transfer");
    transfer_spec.info = own("phrases.transfer_info");
    transfer_spec.control = *transfer_buttons;
    VIEW_TRY_NODE(transfer_row, parts::row_with_notice(f, look, std::move(transfer_spec), "phrases-transfer", state.notice));
    rows.push_back(*transfer_row);
    VIEW_TRY_NODE(card, parts::card(f, look, rows));
    out.push_back(*card);

    // Called for its effect on the overlay list, so the returned node is deliberately not added to
    // `out`. Only an error matters here, and it fails the whole page.
    auto dialog = edit_card(f, look, state, messages);
    if (!dialog) return veltrana::base::err(dialog.error());
    return out;
}

}  // namespace veltrana::settings::view::pages::phrases
