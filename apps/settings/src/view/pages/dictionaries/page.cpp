/*
 * Puts the dictionaries page together from top to bottom: the bundled card, the card of imported
 * entries with its import row, and the download shelf. The result is a flat list of nodes whose
 * order is the order of the page. Data only flows one way here, from the configuration, library
 * and shelf state into nodes, and user changes leave as messages attached to the controls.
 */
#include "view/pages/dictionaries/page.hpp"

#include <algorithm>

#include "view/texts.hpp"

namespace veltrana::settings::view::pages::dictionaries {

Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages) {
    // The empty library stands in when no scan result exists, so the code below needs no null
    // checks. It is static because the reference must stay valid for the whole build.
    static const library::Library empty;
    const library::Library& library = state.library ? *state.library : empty;
    const auto& config = state.config.dictionaries;
    std::vector<NodeId> out;

    VIEW_TRY_NODE(bundled_head, parts::section(f, look, own("dictionaries.section_bundled")));
    out.push_back(*bundled_head);
    NodeId bundled{};
    if (library.base || !library.builtin.empty()) {
        VIEW_TRY_NODE(list, builtin_list(f, look, library, config, messages));
        bundled = *list;
    } else {
        VIEW_TRY_NODE(none, parts::info_text(f, look, own("dictionaries.no_bundled")));
        bundled = *none;
    }
    VIEW_TRY_NODE(bundled_card, parts::card(f, look, {bundled}));
    out.push_back(*bundled_card);

    VIEW_TRY_NODE(mine_head, parts::section(f, look, own("dictionaries.section_imported")));
    out.push_back(*mine_head);
    std::vector<NodeId> rows;
    // Both imported kinds are switched through the one disabled list, which holds plain ids: an id
    // missing from it is enabled. The rows collect in the shared vector so that both kinds end up
    // in one card.
    auto add = [&](LibraryKind kind, const std::vector<LibraryEntry>& entries) -> Result<void> {
        for (const LibraryEntry& entry : entries) {
            const bool enabled = std::find(config.disabled.begin(), config.disabled.end(), entry.id) == config.disabled.end();
            const Toggle toggle{enabled, messages.set_list("dictionaries", "disabled", toggled(config.disabled, entry.id))};
            VIEW_TRY_NODE(r, entry_rows(f, look, kind, entry, toggle, true, messages));
            rows.push_back(*r);
        }
        return {};
    };
    // The helper yields no node, so its error is passed on by hand. Dictionaries come before code
    // tables.
    if (auto added = add(LibraryKind::Dictionary, library.user); !added) return veltrana::base::err(added.error());
    if (auto added = add(LibraryKind::CodeTable, library.code_tables); !added) return veltrana::base::err(added.error());
    // The import row goes last in the same card, so the card has content even when nothing is
    // imported.
    VIEW_TRY_NODE(import, import_row(f, look, LibraryKind::Dictionary, own("dictionaries.import"),
                                     own("dictionaries.import_info"), state.importing, state.notice, messages));
    rows.push_back(*import);
    VIEW_TRY_NODE(mine_card, parts::card(f, look, rows));
    out.push_back(*mine_card);

    VIEW_TRY_NODE(download_head, parts::section(f, look, own("dictionaries.section_download")));
    out.push_back(*download_head);
    // The notice text is read only once the notice is known to belong to this place.
    if (state.notice.shown_at("dicts_download")) {
        VIEW_TRY_NODE(n, parts::info_text(f, look, *state.notice.text));
        out.push_back(*n);
    }
    VIEW_TRY_NODE(shelf, download_shelf(f, look, library, state.shelf, messages));
    // The shelf returns several nodes, which join the page as siblings and not inside a card of
    // their own.
    out.insert(out.end(), shelf->begin(), shelf->end());
    return out;
}

}  // namespace veltrana::settings::view::pages::dictionaries
