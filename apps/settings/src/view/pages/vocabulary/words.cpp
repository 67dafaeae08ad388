/*
 * Builds the word list view: a summary line, a card with filter, sort and search, a heading with
 * the count, and the paged word rows. build lists the words once with sorted_entries, using the
 * search field's text, and both the count and the rows come from that list. export_records in
 * actions.cpp makes the same call, which keeps an exported file in step with the screen. The
 * controls only send messages, so a choice shows in a later frame, after apply has changed the
 * state.
 */
#include "view/pages/vocabulary/words.hpp"

#include "tessaline/widgets/text_field/text_field.hpp"
#include "veltrana-base/text/trim.hpp"
#include "view/pages/vocabulary/page.hpp"
#include "view/parts/rows.hpp"
#include "view/parts/numbers.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::vocabulary::words {

namespace layout = tessaline::layout;
namespace controls = parts::controls;
namespace voc = settings::vocabulary;
using tessaline::Content;

namespace {

// Lays out one word with its texts in a column that takes the free width and its two buttons at
// the end. Lines with nothing to say are left out, but the counts line is always there.
Result<NodeId> word_row(ui::FrameScene& f, const Look& look, const voc::VocabularyState& state,
                        const std::string& word, const voc::VocabEntry& entry, const Messages& messages) {
    std::vector<NodeId> head;
    VIEW_TRY_NODE(w, parts::wrapping_text(f, look, word, 18, 700, look.m.text_color));
    head.push_back(*w);
    // Known wins over fresh: a word marked known after one round carries only the known tag. Among
    // the others, 2 seen rounds still count as fresh and 3 give no tag.
    if (entry.known != 0) {
        VIEW_TRY_NODE(t, tag(f, look, own("vocabulary.known"), false));
        head.push_back(*t);
    } else if (entry.seen_rounds <= 2) {
        VIEW_TRY_NODE(t, tag(f, look, own("vocabulary.fresh"), true));
        head.push_back(*t);
    }
    std::vector<NodeId> lines;
    VIEW_TRY_NODE(head_line, parts::gap_row(f, look, 10, head));
    lines.push_back(*head_line);
    // An empty text gets no node, as it would otherwise leave a blank line and an extra gap in the
    // column.
    if (std::string chinese = voc::chinese_of(state, word, entry); !chinese.empty()) {
        VIEW_TRY_NODE(c, parts::wrapping_text(f, look, std::move(chinese), look.m.font_size, 400, look.m.text_color));
        lines.push_back(*c);
    }
    if (!entry.example.empty()) {
        VIEW_TRY_NODE(e, parts::info_text(f, look, text_with("vocabulary.example", {{"example", entry.example}})));
        lines.push_back(*e);
    }
    VIEW_TRY_NODE(counts, parts::wrapping_text(f, look, counts_line(entry), look.m.info_text_size, 400,
                                               look.m.muted_text_color));
    lines.push_back(*counts);
    layout::Style column;
    column.flex_direction = layout::FlexDirection::Column;
    column.gap = {6 * look.s, 6 * look.s};
    column.flex_grow = 1;
    column.flex_shrink = 1;
    // Lets the column shrink below the width of its text, so a long word or example wraps instead
    // of pushing the buttons out of the row.
    column.min_size.width = layout::Dimension::length(0);
    VIEW_TRY_NODE(texts, f.scene.add_node(column, Content::none(), lines));

    const bool known = entry.known != 0;
    // The label names what a click will do, and the message carries the opposite of the present
    // mark. The word is part of the key, so the button keeps its identity when sorting or
    // filtering moves the row.
    VIEW_TRY_NODE(mark, controls::button(f, look, {own(known ? "vocabulary.unknown_again" : "vocabulary.known"), false, false},
                                         ui::key::derive(f.seed, "vocabulary-known", word),
                                         messages.vocabulary_known(word, !known)));
    // Takes effect on the first click; unlike clearing the whole language, apply has no confirming
    // step for it.
    VIEW_TRY_NODE(remove, controls::button(f, look, {own("vocabulary.delete"), false, false},
                                           ui::key::derive(f.seed, "vocabulary-remove", word),
                                           messages.vocabulary_remove(word)));
    VIEW_TRY_NODE(buttons, parts::gap_row(f, look, 8, {*mark, *remove}));
    layout::Style row;
    row.gap = {16 * look.s, 16 * look.s};
    row.padding = {0, 0, 12 * look.s, 12 * look.s};
    row.align_items = layout::Align::Center;
    return f.scene.add_node(row, Content::none(), {*texts, *buttons});
}

// Puts the choices that narrow or order the list into one card. The search row needs the field's
// state and is missing without it.
Result<NodeId> choices_card(ui::FrameScene& f, const Look& look, const voc::VocabularyState& state,
                            const tessaline::text_field::TextFieldState* search, const Messages& messages) {
    std::vector<NodeId> rows;
    // state.filter is used directly as the index of the marked segment, and apply casts the
    // numbers sent here back to the enum. The four labels must therefore follow the order of
    // voc::VocabularyFilter.
    VIEW_TRY_NODE(filter, controls::segments(f, look, "vocabulary-filter",
                                             {own("vocabulary.filter_all"), own("vocabulary.fresh"),
                                              own("vocabulary.filter_recent"), own("vocabulary.known")},
                                             static_cast<std::size_t>(state.filter),
                                             {messages.vocabulary_filter(0), messages.vocabulary_filter(1),
                                              messages.vocabulary_filter(2), messages.vocabulary_filter(3)}));
    parts::RowSpec filter_spec;
    filter_spec.title = own("vocabulary.filter");
    filter_spec.control = *filter;
    VIEW_TRY_NODE(filter_row, parts::row(f, look, std::move(filter_spec)));
    rows.push_back(*filter_row);

    // Picks the marked segment by name, while apply casts the sent number to voc::VocabularySort.
    // Both agree only as long as Recent is 0, Count is 1 and the alphabetical order is 2.
    const std::size_t sort = state.sort == voc::VocabularySort::Recent ? 0 : state.sort == voc::VocabularySort::Count ? 1 : 2;
    VIEW_TRY_NODE(order, controls::segments(f, look, "vocabulary-sort",
                                            {own("vocabulary.sort_recent"), own("vocabulary.sort_frequent"),
                                             own("vocabulary.sort_alphabetical")},
                                            sort,
                                            {messages.vocabulary_sort(0), messages.vocabulary_sort(1),
                                             messages.vocabulary_sort(2)}));
    parts::RowSpec sort_spec;
    sort_spec.title = own("vocabulary.sort");
    sort_spec.control = *order;
    VIEW_TRY_NODE(sort_row, parts::row(f, look, std::move(sort_spec)));
    rows.push_back(*sort_row);

    if (search) {
        tessaline::text_field::TextFieldOptions options;
        options.state = search;
        options.width = 240;
        // One row at the start and at most keeps the field to a single line.
        options.rows = 1;
        options.max_rows = 1;
        options.placeholder = own("vocabulary.search_placeholder");
        // The callback holds a pointer and no copy, so the Messages object must still exist
        // whenever the field calls it.
        const Messages* m = &messages;
        VIEW_TRY_NODE(field, tessaline::text_field::text_field(
                                 f, options, look.m, "field", static_cast<std::uint64_t>(TextFieldId::VocabularySearch),
                                 std::nullopt, std::nullopt, [m](tessaline::text_field::TextEdit edit) {
                                     return m->edit_field(TextFieldId::VocabularySearch, std::move(edit));
                                 }));
        parts::RowSpec search_spec;
        search_spec.title = own("vocabulary.search");
        search_spec.control = *field;
        VIEW_TRY_NODE(search_row, parts::row(f, look, std::move(search_spec)));
        rows.push_back(*search_row);
    }
    return parts::card(f, look, rows);
}

}  // namespace

// Joins the parts with a middle dot. Seen and committed counts appear even at 0, but uses only
// above 0: an entry with 3 rounds, 1 commit and 0 uses gets three parts, the last being the month
// and day it was last seen, without the year.
std::string counts_line(const voc::VocabEntry& entry) {
    std::string out = text_with("vocabulary.seen_count", {{"n", entry.seen_rounds}});
    out += " · " + text_with("vocabulary.committed_count", {{"n", entry.commits}});
    if (entry.uses > 0) out += " · " + text_with("vocabulary.used_count", {{"n", entry.uses}});
    out += " · " + text_with("vocabulary.last_seen", {{"month", static_cast<unsigned>(entry.last_seen.month())},
                                                      {"day", static_cast<unsigned>(entry.last_seen.day())}});
    return out;
}

// Describes the whole book of the current language; filter and search text have no influence on
// these numbers. A language without words gets its own sentence instead of a row of zeros.
std::string summary(const voc::VocabularyState& state) {
    const std::string name = voc::language_name(state.language);
    const auto stats = state.book.stats(state.language, voc::book_date(state.today));
    if (stats.total == 0) return text_with("vocabulary.no_records", {{"language", name}});
    return text_with("vocabulary.summary", {{"language", name},
                                            {"seen", numbers::with_thousands_separator(stats.total)},
                                            {"fresh", numbers::with_thousands_separator(stats.total - stats.mastered)},
                                            {"new", numbers::with_thousands_separator(stats.recent)}});
}

Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const voc::VocabularyState& state,
                                  const tessaline::text_field::TextFieldState* search, const Messages& messages) {
    // Without a field state the query is empty, the same as an empty search field.
    const std::string query = search ? search->text : std::string();
    // Each item pairs a word with a pointer to its entry, so the state must stay unchanged until
    // the rows are built.
    const auto listed = voc::sorted_entries(state, query);
    std::vector<NodeId> out;
    VIEW_TRY_NODE(line, parts::info_text(f, look, summary(state)));
    out.push_back(*line);
    VIEW_TRY_NODE(choices, choices_card(f, look, state, search, messages));
    out.push_back(*choices);
    // Counts the words left after filter and search, over all pages.
    VIEW_TRY_NODE(heading, parts::section(f, look, text_with("vocabulary.word_count",
                                                             {{"n", numbers::with_thousands_separator(listed.size())}})));
    out.push_back(*heading);

    // Decides which text an empty list shows: no match when a filter or a search is active,
    // otherwise that the book is empty. Trimming makes a query of spaces count as no search.
    const bool narrowed = state.filter != voc::VocabularyFilter::All || !base::text::trim(query).empty();
    parts::RowSpec empty;
    empty.title = own(narrowed ? "vocabulary.no_match" : "vocabulary.empty");
    // paged_card passes positions in the full list, so page 1 begins with listed[50]. Only the
    // rows of the shown page are built, however long the list is.
    VIEW_TRY_NODE(card, paged_card(f, look, state.page, listed.size(), std::move(empty), messages,
                                   [&](std::size_t i) {
                                       return word_row(f, look, state, listed[i].first, *listed[i].second, messages);
                                   }));
    out.push_back(*card);
    return out;
}

}  // namespace veltrana::settings::view::pages::vocabulary::words
