/*
 * Assembles the vocabulary page for one frame: the selectors, then either the day view or the word
 * list, then the card for export and clearing. build chooses the state to draw and hands it to
 * day_view or words::build, which both come back here for paged_card. That function limits the
 * wanted page with page_of, asks its callback for the rows of that page alone and adds the pager.
 * Clicks change nothing here; they send messages that apply in actions.cpp carries out.
 */
#include "view/pages/vocabulary/page.hpp"

#include <algorithm>

#include "veltrana-platform/config/model.hpp"
#include "view/pages/vocabulary/day_view.hpp"
#include "view/pages/vocabulary/words.hpp"
#include "view/parts/rows.hpp"
#include "view/texts.hpp"
#include "vocabulary/timeline.hpp"

namespace veltrana::settings::view::pages::vocabulary {

namespace layout = tessaline::layout;
namespace controls = parts::controls;
namespace voc = settings::vocabulary;
using tessaline::Content;

namespace {

Result<NodeId> export_and_clear(ui::FrameScene& f, const Look& look, const PageState& state,
                                const VocabularyState& vocabulary, const Messages& messages) {
    const std::array<std::string, 3> labels{"CSV", "Anki", own("vocabulary.format_html")};
    std::vector<NodeId> buttons;
    // i goes out as the format number, and actions.cpp casts it to ExportFormat, so the labels
    // must stay in the order of that enum. The label in the key tells the three buttons apart.
    for (std::uint8_t i = 0; i < labels.size(); ++i) {
        VIEW_TRY_NODE(b, controls::button(f, look, {labels[i], false, false},
                                          ui::key::derive(f.seed, "vocabulary-export", labels[i]),
                                          messages.vocabulary_export(i)));
        buttons.push_back(*b);
    }
    VIEW_TRY_NODE(export_buttons, parts::gap_row(f, look, 8, buttons));
    parts::RowSpec export_spec;
    export_spec.title = own("vocabulary.export");
    export_spec.info = own("vocabulary.export_info");
    export_spec.control = *export_buttons;
    // apply sets export results under this same id; with a different string here they would not
    // show up in this row.
    VIEW_TRY_NODE(export_row, parts::row_with_notice(f, look, std::move(export_spec), "vocabulary-export", state.notice));

    // After a first click the button asks for confirmation. Any other vocabulary message resets
    // the flag, and the next frame shows the plain label again.
    const bool armed = vocabulary.clear_armed;
    VIEW_TRY_NODE(clear, controls::button(f, look, {own(armed ? "vocabulary.clear_confirm" : "vocabulary.clear"), armed, false},
                                          ui::key::derive(f.seed, "vocabulary-clear"), messages.vocabulary_clear()));
    parts::RowSpec clear_spec;
    clear_spec.title = own("vocabulary.clear_book");
    clear_spec.info = own("vocabulary.clear_book_info");
    clear_spec.control = *clear;
    // This id also receives the failures of marking and removing words, so those appear in the
    // clear row as well.
    VIEW_TRY_NODE(clear_row, parts::row_with_notice(f, look, std::move(clear_spec), "vocabulary", state.notice));
    return parts::card(f, look, {*export_row, *clear_row});
}

}  // namespace

// Rounds the page count up. With 50 words a page, 50 items give 99 / 50 = 1 page and 51 give 100 /
// 50 = 2; page 7 of 51 items becomes page 1, the last. The minimum of 1 matters for an empty list:
// without it pages - 1 would wrap around to a huge unsigned number.
std::pair<std::uint64_t, std::uint64_t> page_of(std::uint64_t page, std::uint64_t items) {
    const std::uint64_t pages = std::max<std::uint64_t>(1, (items + voc::words_per_page - 1) / voc::words_per_page);
    return {std::min(page, pages - 1), pages};
}

Result<NodeId> tag(ui::FrameScene& f, const Look& look, std::string body, bool accented) {
    const tessaline::Color colour = accented ? look.m.accent_color : look.m.muted_text_color;
    const tessaline::Color fill =
        accented ? tessaline::Color::mix(look.m.control_fill, look.m.accent_color, 0.16f) : look.m.control_fill;
    VIEW_TRY_NODE(t, parts::text(f, look, std::move(body), look.m.info_text_size, 600, colour));
    layout::Style s;
    s.padding = {7 * look.s, 7 * look.s, 2 * look.s, 2 * look.s};
    // Keeps the pill at its full width when the word beside it needs more room.
    s.flex_shrink = 0;
    s.align_items = layout::Align::Center;
    return f.scene.add_node(s, Content::box(parts::solid(fill, 4 * look.s)), {*t});
}

// page counts from 0 and must already be limited to the existing pages; only the title adds 1 for
// the reader.
Result<NodeId> pager(ui::FrameScene& f, const Look& look, std::uint64_t page, std::uint64_t pages,
                     const Messages& messages) {
    // The test for 0 also guards the subtraction, which would wrap around on an unsigned page.
    VIEW_TRY_NODE(previous, controls::button(f, look, {own("vocabulary.previous"), false, page == 0},
                                             ui::key::derive(f.seed, "vocabulary-previous"),
                                             messages.vocabulary_page(page == 0 ? 0 : page - 1)));
    VIEW_TRY_NODE(next, controls::button(f, look, {own("vocabulary.next"), false, page + 1 >= pages},
                                         ui::key::derive(f.seed, "vocabulary-next"), messages.vocabulary_page(page + 1)));
    VIEW_TRY_NODE(buttons, parts::gap_row(f, look, 8, {*previous, *next}));
    parts::RowSpec spec;
    spec.title = text_with("vocabulary.page", {{"current", page + 1}, {"total", pages}});
    spec.control = *buttons;
    return parts::row(f, look, std::move(spec));
}

Result<NodeId> paged_card(ui::FrameScene& f, const Look& look, std::uint64_t page, std::size_t items,
                          parts::RowSpec empty, const Messages& messages,
                          const std::function<Result<NodeId>(std::size_t)>& row) {
    // The stored page can lie past the end once the list gets shorter. With 51 words and page 1
    // shown, removing one leaves a single page, and page 0 is drawn instead.
    const auto [shown, pages] = page_of(page, items);
    std::vector<NodeId> rows;
    const std::size_t from = static_cast<std::size_t>(shown * voc::words_per_page);
    // The last page may be partly filled: 120 items on page 2 run from 100 up to, but not
    // including, 120.
    const std::size_t to = std::min(items, from + voc::words_per_page);
    for (std::size_t i = from; i < to; ++i) {
        VIEW_TRY_NODE(r, row(i));
        rows.push_back(*r);
    }
    // Happens only for a list without items, since page_of keeps the start below the item count
    // otherwise.
    if (rows.empty()) {
        VIEW_TRY_NODE(r, parts::row(f, look, std::move(empty)));
        rows.push_back(*r);
    }
    if (pages > 1) {
        // Passes the limited page rather than the stored one, so previous and next step from what
        // is on screen.
        VIEW_TRY_NODE(p, pager(f, look, shown, pages, messages));
        rows.push_back(*p);
    }
    return parts::card(f, look, rows);
}

Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages) {
    std::vector<NodeId> out;
    // With the learning language switched off the page is just this line, whether or not a state
    // is loaded.
    if (platform::config::general::learning_language_off(state.config.general)) {
        VIEW_TRY_NODE(off, parts::info_text(f, look, own("vocabulary.off")));
        out.push_back(*off);
        return out;
    }
    // Declared outside the branch because the reference taken below points into it and is used
    // until the end of build. A learning language that can't be parsed falls back to English.
    std::optional<VocabularyState> fallback;
    if (!state.vocabulary) {
        const core::Language language =
            core::language::parse(state.config.general.learning_language).value_or(core::Language::English);
        fallback = VocabularyState::create({}, language, voc::timeline::local_today());
    }
    const VocabularyState& vocabulary = state.vocabulary ? *state.vocabulary : *fallback;

    std::vector<NodeId> header;
    VIEW_TRY_NODE(views, controls::segments(f, look, "vocabulary-view",
                                            {own("vocabulary.view_words"), own("vocabulary.view_timeline")},
                                            vocabulary.view == voc::VocabularyView::Timeline ? 1 : 0,
                                            {messages.vocabulary_view(0), messages.vocabulary_view(1)}));
    header.push_back(*views);
    // A selector makes sense only with two languages or more. If the current one isn't in the
    // list, the first button is marked.
    if (vocabulary.languages.size() >= 2) {
        std::vector<std::string> names;
        std::vector<ui::Message> picks;
        std::size_t current = 0;
        for (std::size_t i = 0; i < vocabulary.languages.size(); ++i) {
            names.push_back(voc::language_name(vocabulary.languages[i]));
            // Sends the enum's value, not i, since apply looks the number up with language_at.
            picks.push_back(messages.vocabulary_language(static_cast<std::uint8_t>(vocabulary.languages[i])));
            if (vocabulary.languages[i] == vocabulary.language) current = i;
        }
        VIEW_TRY_NODE(languages, controls::segments(f, look, "vocabulary-language", std::move(names), current,
                                                    std::move(picks)));
        header.push_back(*languages);
    }
    VIEW_TRY_NODE(head, parts::gap_row(f, look, 12, header));
    out.push_back(*head);

    auto view = vocabulary.view == voc::VocabularyView::Timeline
                    ? day_view(f, look, vocabulary, state.content_width, state.current_hour, messages)
                    : words::build(f, look, vocabulary, state.search, messages);
    if (!view) return veltrana::base::err(view.error());
    out.insert(out.end(), view->begin(), view->end());

    VIEW_TRY_NODE(section, parts::section(f, look, own("vocabulary.section_export")));
    out.push_back(*section);
    // Stands below both views. An export started from the timeline still writes the word list,
    // with its filter, sort and search text.
    VIEW_TRY_NODE(card, export_and_clear(f, look, state, vocabulary, messages));
    out.push_back(*card);
    return out;
}

}  // namespace veltrana::settings::view::pages::vocabulary
