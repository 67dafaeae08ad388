/*
 * Builds the about page as a header followed by four headed cards: updates, licence, data sources
 * and privacy. build() makes the nodes piece by piece and appends them to one list whose order is
 * the order on the page. Texts come from the catalogue by key, while release notes pass through
 * release_notes_text() and strip_markup() before text_block() lays them out. The page keeps no
 * state: whether the sources are open, a check is running or an offer exists is read from
 * PageState, and clicks go out through the handlers that Messages supplies.
 */
#include "view/pages/about/page.hpp"

#include <algorithm>
#include <array>

#include "veltrana-platform/config/file.hpp"
#include "view/parts/rows.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::about {

namespace layout = tessaline::layout;
namespace controls = parts::controls;
using parts::NodeId;
using parts::Result;
using tessaline::Content;

namespace {

// Parts of catalogue keys, in the order shown. A new name needs both an "about.source_<name>" and
// an "about.source_<name>_text" entry, and the array size has to grow with it.
constexpr std::array<std::string_view, 9> sources{"dictionary", "lm",     "glossary", "emoji", "english",
                                                  "levels",     "wubi",   "chaizi",   "stroke"};

// Puts the name over the version, with the emblem to their left when there is one, and the two web
// buttons at the far end of the same row.
Result<NodeId> header(ui::FrameScene& f, const Look& look, const PageState& state, const Messages& messages) {
    VIEW_TRY_NODE(name, parts::text(f, look, own("common.app_name"), 22, 700, look.m.text_color));
    VIEW_TRY_NODE(version, parts::text(f, look, text_with("about.version", {{"version", app_version}}),
                                  look.m.info_text_size, 400, look.m.muted_text_color));
    VIEW_TRY_NODE(names, parts::column(f, look, 2, {*name, *version}));
    layout::Style id_style;
    id_style.gap = {14 * look.s, 14 * look.s};
    id_style.align_items = layout::Align::Center;
    // The identity part takes the free width, which pushes the buttons to the end of the row.
    id_style.flex_grow = 1;
    std::vector<NodeId> identity_items;
    if (state.logo) {
        VIEW_TRY_NODE(logo, parts::emblem(f, look, state.logo, 44));
        identity_items.push_back(*logo);
    }
    identity_items.push_back(*names);
    VIEW_TRY_NODE(identity, f.scene.add_node(id_style, Content::none(), identity_items));
    const std::string website = own("about.website");
    // The widget key comes from the button's label, so the two labels must differ for the buttons
    // to have separate keys.
    VIEW_TRY_NODE(site, controls::button(f, look, {website, false, false}, ui::key::derive(f.seed, "action", website),
                                    messages.run_action(Action::OpenWebsite)));
    VIEW_TRY_NODE(code, controls::button(f, look, {"GitHub", false, false}, ui::key::derive(f.seed, "action", "GitHub"),
                                    messages.run_action(Action::OpenRepository)));
    VIEW_TRY_NODE(buttons, parts::gap_row(f, look, 8, {*site, *code}));
    layout::Style s;
    s.align_items = layout::Align::Center;
    // The edges run left, right, top, bottom, as in text_block(): the bottom gets 8 units, the
    // others 4.
    s.padding = {4 * look.s, 4 * look.s, 4 * look.s, 8 * look.s};
    return f.scene.add_node(s, Content::none(), {*identity, *buttons});
}

}  // namespace

// Without a heading the body is the column's sole child, so no gap is left above it.
Result<NodeId> text_block(ui::FrameScene& f, const Look& look, std::optional<std::string> heading, std::string body) {
    std::vector<NodeId> items;
    if (heading) {
        VIEW_TRY_NODE(h, parts::text(f, look, std::move(*heading), look.m.font_size, 500, look.m.text_color));
        items.push_back(*h);
    }
    VIEW_TRY_NODE(b, parts::info_text(f, look, std::move(body)));
    items.push_back(*b);
    layout::Style s;
    s.flex_direction = layout::FlexDirection::Column;
    s.gap = {4 * look.s, 4 * look.s};
    s.padding = {0, 0, 12 * look.s, 12 * look.s};
    return f.scene.add_node(s, Content::none(), items);
}

// Copies the line in one pass from left to right, skipping markers. "**Fix** `a` [b](c)" becomes
// "Fix a b". A marker is dropped wherever it stands, whether or not a partner closes it.
std::string strip_markup(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size()) {
        // substr() cuts the piece short at the end of the line, so a single last character
        // compares unequal and nothing is read past the end.
        if (line.substr(i, 2) == "**") {
            i += 2;
            continue;
        }
        if (line[i] == '`') {
            ++i;
            continue;
        }
        if (line[i] == '[') {
            const std::size_t close = line.find("](", i + 1);
            // When "](" is not found, npos is passed on as it is; adding 2 to it would wrap round
            // and search from near the start of the line.
            const std::size_t end = close == std::string_view::npos ? close : line.find(')', close + 2);
            if (end != std::string_view::npos) {
                // For "[b](c)" at i = 0, close is 2 and end is 5: one character from index 1 is
                // kept and the scan goes on at 6. A '[' without both "](" and a later ')' falls
                // through and is copied as text.
                out.append(line.substr(i + 1, close - i - 1));
                i = end + 1;
                continue;
            }
        }
        out.push_back(line[i]);
        ++i;
    }
    return out;
}

std::string release_notes_text(const std::vector<std::string>& notes) {
    std::string out;
    // The cap counts notes before stripping, so a line that turns out empty still uses up one of
    // the six.
    const std::size_t shown = std::min<std::size_t>(notes.size(), 6);
    for (std::size_t i = 0; i < shown; ++i) {
        // The line end goes before each note but the first, so the text has none after its last
        // note.
        if (i != 0) out += '\n';
        out += strip_markup(notes[i]);
    }
    // Lines that were all markup leave only line ends: nothing to show.
    return out.find_first_not_of('\n') == std::string::npos ? std::string{} : out;
}

std::string checking_text() { return own("about.checking"); }

Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages) {
    const auto& update = state.config.update;
    std::vector<NodeId> out;
    VIEW_TRY_NODE(head, header(f, look, state, messages));
    out.push_back(*head);

    VIEW_TRY_NODE(h1, parts::section(f, look, own("about.section_update")));
    // The handler is given the opposite of the value at build time, so the page has to be rebuilt
    // after a change for the next click to switch back.
    VIEW_TRY_NODE(auto_check, controls::switch_row(f, look, own("about.auto_check"), own("about.auto_check_info"),
                                              "update.check", update.check, false,
                                              messages.set_bool("update", "check", !update.check)));
    controls::Choices<platform::config::UpdateChannel> channels{
        {platform::config::UpdateChannel::Stable, platform::config::UpdateChannel::Beta},
        update.channel,
        [](const platform::config::UpdateChannel& c) {
            return platform::catalog::lookup_catalog_text(c == platform::config::UpdateChannel::Beta ? "channel.beta"
                                                                                                     : "channel.stable");
        },
        [&messages](const platform::config::UpdateChannel& c) {
            return messages.set_text("update", "channel", c == platform::config::UpdateChannel::Beta ? "beta" : "stable");
        }};
    VIEW_TRY_NODE(channel, controls::choice_segments(f, look, "update-channel", channels));
    parts::RowSpec channel_row;
    channel_row.title = own("about.channel");
    channel_row.tip = own("about.channel_info");
    channel_row.control = *channel;
    VIEW_TRY_NODE(r_channel, parts::row(f, look, std::move(channel_row)));
    // The label and the last flag both follow state.checking. The key is a fixed word, so the
    // button stays the same widget while its label changes.
    VIEW_TRY_NODE(check, controls::button(f, look, {own(state.checking ? "about.checking" : "about.check_now"), false,
                                               state.checking},
                                     f.key("check-update"), messages.check_update()));
    parts::RowSpec check_row;
    check_row.title = own("about.check_update");
    check_row.control = *check;
    // The "update" id ties a notice about the check to this row.
    VIEW_TRY_NODE(r_check, parts::row_with_notice(f, look, std::move(check_row), "update", state.notice));
    std::vector<NodeId> update_rows{*auto_check, *r_channel, *r_check};
    // Two tests are needed: the pointer may be null, and the optional it points to may be empty.
    // In both cases the card ends after its three fixed rows.
    if (state.offer && *state.offer) {
        const jobs::UpdateOffer& offer = **state.offer;
        VIEW_TRY_NODE(get, controls::button(f, look, {own("about.download"), true, false}, f.key("download"),
                                            messages.run_action(Action::OpenDownload)));
        parts::RowSpec offer_row;
        offer_row.title = text_with("about.new_version", {{"version", offer.version}});
        offer_row.control = *get;
        VIEW_TRY_NODE(r_offer, parts::row(f, look, std::move(offer_row)));
        update_rows.push_back(*r_offer);
        // Notes that strip down to nothing add no block, which would otherwise leave an empty
        // padded gap under the offer.
        if (std::string notes = release_notes_text(offer.notes); !notes.empty()) {
            VIEW_TRY_NODE(block, text_block(f, look, std::nullopt, std::move(notes)));
            update_rows.push_back(*block);
        }
    }
    VIEW_TRY_NODE(c1, parts::card(f, look, update_rows));
    out.insert(out.end(), {*h1, *c1});

    VIEW_TRY_NODE(h2, parts::section(f, look, own("about.section_license")));
    VIEW_TRY_NODE(licence, text_block(f, look, std::nullopt, own("about.license")));
    VIEW_TRY_NODE(c2, parts::card(f, look, {*licence}));
    out.insert(out.end(), {*h2, *c2});

    VIEW_TRY_NODE(h3, parts::section(f, look, own("about.section_sources")));
    VIEW_TRY_NODE(toggle, controls::button(f, look, {own(state.sources_expanded ? "about.collapse" : "about.expand"), false,
                                                false},
                                      f.key("sources"), messages.toggle_sources()));
    parts::RowSpec sources_row;
    sources_row.title = own("about.sources");
    sources_row.control = *toggle;
    VIEW_TRY_NODE(r_sources, parts::row(f, look, std::move(sources_row)));
    std::vector<NodeId> source_items{*r_sources};
    // While collapsed, the source texts are not built at all, rather than built and hidden.
    if (state.sources_expanded) {
        for (std::string_view name : sources) {
            // For "lm" the heading key is "about.source_lm" and the body key
            // "about.source_lm_text".
            const std::string key = "about.source_" + std::string(name);
            VIEW_TRY_NODE(block, text_block(f, look, own(key), own(key + "_text")));
            source_items.push_back(*block);
        }
    }
    VIEW_TRY_NODE(c3, parts::card(f, look, source_items));
    out.insert(out.end(), {*h3, *c3});

    VIEW_TRY_NODE(h4, parts::section(f, look, own("about.section_privacy")));
    VIEW_TRY_NODE(privacy, text_block(f, look, std::nullopt, own("about.privacy")));
    VIEW_TRY_NODE(c4, parts::card(f, look, {*privacy}));
    out.insert(out.end(), {*h4, *c4});
    return out;
}

}  // namespace veltrana::settings::view::pages::about
