/*
 * Builds the dictionary lists as scene nodes and turns the current configuration into the messages
 * their controls send. Nothing here changes the configuration: a check box carries the complete
 * new value, worked out while the frame is built, such as the disabled list with one id added or
 * removed. The bundled list pairs half-width items into lines, while imported entries get
 * full-width rows that may have Export and Remove buttons. The text helpers for counts and titles
 * feed both the labels and the details beside them.
 */
#include "view/pages/dictionaries/lists.hpp"

#include <algorithm>

#include "view/menus.hpp"
#include "view/parts/rows.hpp"
#include "view/parts/numbers.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::dictionaries {

namespace layout = tessaline::layout;
namespace controls = parts::controls;
using tessaline::Content;

namespace {

constexpr std::string_view domain_prefix = "岚栖领域词库：";

// The number goes into element keys and into the import and remove messages, so both follow the
// order of the enum.
std::uint8_t kind_byte(LibraryKind kind) { return static_cast<std::uint8_t>(kind); }

// One bundled dictionary: its check box and count, half the list wide.
Result<NodeId> builtin_item(ui::FrameScene& f, const Look& look, const LibraryEntry& entry, std::string label, bool on,
                            std::string info, ui::Message message) {
    // A broken entry is drawn unchecked even when the configuration has it on. The message is
    // still the caller's, built from the configured value and not from what the box shows.
    VIEW_TRY_NODE(check, controls::checkbox(f, look, {std::move(label), on && !entry.broken, entry.broken},
                                            ui::key::derive(f.seed, "domain", entry.id), std::move(message)));
    VIEW_TRY_NODE(line, detail_text(f, look, std::move(info)));
    layout::Style s;
    s.gap = {8 * look.s, 8 * look.s};
    s.align_items = layout::Align::Center;
    // A zero basis with equal growth splits the line evenly whatever the label lengths, and the
    // zero minimum width lets a long label shrink instead of pushing its neighbour aside.
    s.flex_basis = layout::Dimension::length(0);
    s.flex_grow = 1;
    s.min_size.width = layout::Dimension::length(0);
    return f.scene.add_node(s, Content::none(), {*check, *line});
}

}  // namespace

std::string entry_count_text(std::uint64_t count) {
    // A count that has a scaled form fills two slots, number and unit; without one the plain
    // digits are used.
    if (auto scaled = numbers::scaled_unit(count)) {
        return text_with("lists.entries_large", {{"n", scaled->first}, {"unit", scaled->second}});
    }
    return text_with("lists.entries", {{"n", std::to_string(count)}});
}

// The result replaces the whole stored list. Toggling "a" in {"a", "b", "a"} gives {"b"}, and
// toggling it again gives {"b", "a"}, so a second toggle restores membership but not position or
// duplicates.
std::vector<std::string> toggled(const std::vector<std::string>& list, std::string_view name) {
    std::vector<std::string> out;
    bool found = false;
    for (const auto& item : list) {
        if (item == name) {
            found = true;
        } else {
            out.push_back(item);
        }
    }
    if (!found) out.emplace_back(name);
    return out;
}

// The prefix is taken off once and only at the start; any other title comes back unchanged.
std::string domain_label(std::string_view title) {
    if (title.starts_with(domain_prefix)) title.remove_prefix(domain_prefix.size());
    return std::string(title);
}

std::string bundled_title(const LibraryEntry& entry) {
    if (entry.name.empty() || entry.name == entry.id) {
        // A file that carries no display name of its own: the catalog may know it.
        const std::string key = "dictionaries.domain_" + entry.id;
        // A lookup that hands back the key itself means the catalog has no such name. The title
        // then falls through to the entry's own name, which may be the bare id or empty.
        if (const std::string_view known = text(key); known != key) return std::string(known);
    }
    return domain_label(entry.name);
}

Result<NodeId> detail_text(ui::FrameScene& f, const Look& look, std::string body) {
    return parts::text(f, look, std::move(body), look.m.info_text_size, 400, look.m.muted_text_color);
}

// Base comes first when the library has one, then the other bundled entries in library order. Base
// has a boolean setting of its own, while the others are switched through lists of ids.
Result<NodeId> builtin_list(ui::FrameScene& f, const Look& look, const library::Library& library,
                            const platform::config::DictionariesConfig& config, const Messages& messages) {
    std::vector<NodeId> items;
    if (library.base) {
        const LibraryEntry& base = *library.base;
        VIEW_TRY_NODE(item, builtin_item(f, look, base, own("dictionaries.base"), config.base,
                                         base.broken ? own("lists.broken") : entry_count_text(base.entries),
                                         messages.set_bool("dictionaries", "base", !config.base)));
        items.push_back(*item);
    }
    for (const LibraryEntry& entry : library.builtin) {
        bool on = false;
        ui::Message message;
        // "general" is on unless the disabled list names it; every other bundled dictionary is off
        // until the domains list names it. The state and the message must use the same list, or a
        // click would not change what the box shows.
        if (entry.id == "general") {
            on = std::find(config.disabled.begin(), config.disabled.end(), "general") == config.disabled.end();
            message = messages.set_list("dictionaries", "disabled", toggled(config.disabled, "general"));
        } else {
            on = std::find(config.domains.begin(), config.domains.end(), entry.id) != config.domains.end();
            message = messages.set_list("dictionaries", "domains", toggled(config.domains, entry.id));
        }
        VIEW_TRY_NODE(item, builtin_item(f, look, entry, bundled_title(entry), on, entry_count_text(entry.entries),
                                         std::move(message)));
        items.push_back(*item);
    }
    // Pairs of items per line, the columns without a gap.
    std::vector<NodeId> lines;
    // Five items give three lines: 0 and 1, 2 and 3, then 4 with a filler.
    for (std::size_t i = 0; i < items.size(); i += 2) {
        std::vector<NodeId> pair{items[i]};
        if (i + 1 < items.size()) {
            pair.push_back(items[i + 1]);
        } else {
            // The empty node grows like an item, so a lone last item keeps half the width and
            // stays aligned with the column above.
            VIEW_TRY_NODE(filler, f.scene.add_node([] {
                layout::Style s;
                s.flex_basis = layout::Dimension::length(0);
                s.flex_grow = 1;
                return s;
            }(), Content::none(), {}));
            pair.push_back(*filler);
        }
        VIEW_TRY_NODE(line, f.scene.add_node({}, Content::none(), pair));
        lines.push_back(*line);
    }
    layout::Style s;
    s.flex_direction = layout::FlexDirection::Column;
    s.gap = {14 * look.s, 14 * look.s};
    s.padding = {0, 0, 14 * look.s, 14 * look.s};
    return f.scene.add_node(s, Content::none(), lines);
}

// The toggle's message decides the shape of the title: with one it is a check box, without one
// plain text, and toggle.enabled is then ignored.
Result<NodeId> entry_rows(ui::FrameScene& f, const Look& look, LibraryKind kind, const LibraryEntry& entry,
                          const Toggle& toggle, bool with_actions, const Messages& messages) {
    NodeId title{};
    if (toggle.message) {
        VIEW_TRY_NODE(check, controls::checkbox(f, look, {entry.name, toggle.enabled && !entry.broken, entry.broken},
                                                ui::key::derive(f.seed, "entry", std::to_string(kind_byte(kind)) + "/" + entry.id),
                                                *toggle.message));
        title = *check;
    } else {
        VIEW_TRY_NODE(plain, parts::text(f, look, entry.name, look.m.font_size, 400, look.m.text_color));
        title = *plain;
    }
    std::string info;
    // Being broken outranks everything else, so neither count nor licence is shown for such an
    // entry.
    if (entry.broken) {
        info = own("lists.broken");
    } else if (!entry.license.empty()) {
        info = entry_count_text(entry.entries) + " · " + licence_text(entry.license);
    } else {
        info = entry_count_text(entry.entries);
    }
    std::vector<NodeId> right;
    VIEW_TRY_NODE(line, detail_text(f, look, std::move(info)));
    right.push_back(*line);
    if (with_actions) {
        // Only this kind can be exported, which is why the id alone is enough for the export key.
        if (kind == LibraryKind::Dictionary) {
            VIEW_TRY_NODE(exp, controls::button(f, look, {own("lists.export"), false, false},
                                                ui::key::derive(f.seed, "export", entry.id),
                                                messages.export_dictionary(entry.id)));
            right.push_back(*exp);
        }
        VIEW_TRY_NODE(remove, controls::button(f, look, {own("lists.remove"), false, false},
                                               ui::key::derive(f.seed, "remove", std::to_string(kind_byte(kind)) + "/" + entry.id),
                                               messages.remove_dictionary(entry.id, kind_byte(kind))));
        right.push_back(*remove);
    }
    VIEW_TRY_NODE(right_part, parts::gap_row(f, look, 12, right));
    layout::Style row;
    row.gap = {16 * look.s, 16 * look.s};
    row.padding = {0, 0, 10 * look.s, 10 * look.s};
    row.min_size.height = parts::units(look, look.m.control_height + 20);
    row.align_items = layout::Align::Center;
    // The title sits at one end and the group of details and buttons at the other.
    row.justify_content = layout::Distribute::SpaceBetween;
    return f.scene.add_node(row, Content::none(), {title, *right_part});
}

// While an import runs, the button changes its label and is given the importing flag; its key
// stays the same, so it remains the same element.
Result<NodeId> import_row(ui::FrameScene& f, const Look& look, LibraryKind kind, std::string title, std::string info,
                          bool importing, const Notice& notice, const Messages& messages) {
    VIEW_TRY_NODE(button, controls::button(f, look, {own(importing ? "lists.importing" : "lists.choose_files"), false,
                                                     importing},
                                           ui::key::derive(f.seed, "import", std::to_string(kind_byte(kind))),
                                           messages.import_dictionaries(kind_byte(kind))));
    parts::RowSpec spec;
    spec.title = std::move(title);
    spec.info = std::move(info);
    spec.control = *button;
    // Auxiliary code tables show their notice under "codes"; dictionaries and code tables share
    // "dicts". A notice raised for an import must use the matching name to appear at this row.
    return parts::row_with_notice(f, look, std::move(spec), kind == LibraryKind::AuxCodeTable ? "codes" : "dicts", notice);
}

}  // namespace veltrana::settings::view::pages::dictionaries
