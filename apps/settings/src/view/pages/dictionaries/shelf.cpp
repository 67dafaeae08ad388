/*
 * Draws the download shelf by joining three sources: the index of offered entries, the state of
 * the download queue and the installed library. The chosen tab filters the index, the status line
 * explains the result, and the remaining entries become download rows in one card per group. The
 * groups hold pointers into the index snapshot, so that snapshot must stay unchanged while the
 * shelf is built. Index and queue may both be absent, and the shelf is then drawn without them.
 */
#include "view/pages/dictionaries/shelf.hpp"

#include <algorithm>
#include <ctime>

#include "jobs/links.hpp"
#include "tessaline/widgets/controls.hpp"
#include "view/menus.hpp"
#include "view/parts/rows.hpp"
#include "view/parts/downloads.hpp"
#include "view/parts/numbers.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::dictionaries {

namespace controls = parts::controls;
using jobs::dict_index::DictKind;
using jobs::dict_index::IndexStatus;
using parts::NodeId;
using parts::Result;
namespace ui = tessaline::ui;

namespace {

// A glossary whose language is missing or not recognised is treated as a dictionary. This one test
// picks both the tab and the installed list to search, so the two stay in agreement.
bool is_glossary(const DictEntry& entry) {
    return entry.kind == DictKind::glossary && entry.language && jobs::dict_index::language_code(*entry.language);
}

// A time the local zone cannot represent counts as none.
std::optional<std::string> local_minute(std::optional<std::chrono::system_clock::time_point> when) {
    if (!when) return std::nullopt;
    const std::time_t t = std::chrono::system_clock::to_time_t(*when);
    std::tm parts{};
    if (::localtime_r(&t, &parts) == nullptr) return std::nullopt;
    char out[32];
    // The text takes 16 characters for a four-digit year, well inside the buffer. A result of zero
    // means it did not fit, and that counts as no time.
    if (std::strftime(out, sizeof out, "%Y-%m-%d %H:%M", &parts) == 0) return std::nullopt;
    return std::string(out);
}

// A recognised language is shown by its translated name, any other by the text the index gives.
std::string language_heading(const std::string& language) {
    if (auto code = jobs::dict_index::language_code(language)) return own("languages." + std::string(*code));
    return language;
}

Result<NodeId> entry_details(ui::FrameScene& f, const Look& look, const DictEntry& entry,
                             const Messages& messages) {
    std::vector<parts::DetailLine> lines;
    if (!entry.author.name.empty()) {
        parts::DetailLine author{own("dictionaries.author"), entry.author.name};
        // The name becomes a link only when the address passes the plain https check; otherwise it
        // stays as ordinary text, and an entry with no author name gets no author line at all.
        if (entry.author.url && links::is_plain_https_url(*entry.author.url)) {
            VIEW_TRY_NODE(link, tessaline::widgets::link(f, {look.m.info_text_size - 1, entry.author.name}, look.m,
                                                         "dict-author", entry.id,
                                                         messages.open_link(*entry.author.url)));
            author.value = *link;
        }
        lines.push_back(std::move(author));
    }
    lines.push_back({own("dictionaries.size"), numbers::megabytes(entry.bytes)});
    lines.push_back({own("dictionaries.license"), licence_text(entry.license)});
    return parts::detail_lines(f, look, std::move(lines));
}

// The row's state combines the queue's status for this id with what the library holds. Without a
// queue the status is empty and only the installed copy counts.
Result<NodeId> entry_row(ui::FrameScene& f, const Look& look, const library::Library& library,
                         const ShelfState& shelf, const DictEntry& entry, const Messages& messages) {
    std::optional<jobs::DownloadStatus> status;
    if (shelf.downloads) status = shelf.downloads->status_of(DownloadTarget{entry.id});
    const Installed installed = installed_state(library, entry);
    parts::DownloadRowSpec spec;
    // A copy with another version still counts as installed; the update flag below is what tells
    // the two cases apart.
    spec.state = parts::download_row_state(status, installed != Installed::No, spec.progress);
    spec.status_text = parts::download_status_text(status);
    spec.update_available = installed == Installed::OtherVersion;
    // Format 1 is the highest this build accepts: an entry with format 2 is marked as needing a
    // newer app.
    spec.needs_newer_app = entry.vt_format > 1;
    // With no pending removal the comparison is false, so at most the row with the matching id
    // asks for confirmation.
    spec.remove_armed = shelf.pending_removal == entry.id;
    spec.title = entry.name;
    spec.info = shelf_description(entry.description);
    if (!entry.official) spec.badge = own("dictionaries.third_party");
    spec.texts = {own("experimental.download"), own("experimental.cancel"),  own("experimental.installing"),
                  own("experimental.retry"),    own("experimental.delete"),  own("experimental.delete_confirm"),
                  own("dictionaries.update"),   own("dictionaries.needs_newer_app")};
    spec.key = "dict/" + entry.id;
    spec.start = messages.download_entry(entry.id);
    spec.cancel = messages.cancel_download(entry.id);
    spec.remove = messages.remove_download(entry.id);
    // The callback holds references and copies nothing, so the look, the entry and the messages
    // must outlive every call to it. The entry itself lives in the index snapshot.
    spec.details = [&look, &entry, &messages](ui::FrameScene& scene) {
        return entry_details(scene, look, entry, messages);
    };
    return parts::download_row(f, look, std::move(spec));
}

}  // namespace

// Entries keep their order within a group. Languages "en", "fr", "en" give two groups: "en" with
// the first and third entry, then "fr" with the second.
std::vector<LanguageGroup> group_by_language(const std::vector<const DictEntry*>& entries) {
    std::vector<LanguageGroup> groups;
    for (const DictEntry* entry : entries) {
        const std::string language = entry->language.value_or("");
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const LanguageGroup& g) { return g.language == language; });
        // Inserting can move the vector's storage, so the iterator is taken again from the insert
        // before it is used.
        if (group == groups.end()) group = groups.insert(groups.end(), LanguageGroup{language, {}});
        group->entries.push_back(entry);
    }
    return groups;
}

// A known time means an earlier list is there to show, so a running fetch reads as refreshing and
// not loading, and a failed one as a stale list with its error. When the fetch is done, an empty
// tab gets its own text even if the time is known.
std::string shelf_status_text(const IndexStatus& status, const std::optional<std::string>& time, bool glossaries,
                              bool tab_has_entries) {
    using State = IndexStatus::State;
    switch (status.state) {
        case State::Idle:
            return time ? text_with("dictionaries.list_source", {{"time", *time}}) : own("dictionaries.list_loading");
        case State::Running: return own(time ? "dictionaries.list_refreshing" : "dictionaries.list_loading");
        case State::Done:
            if (!tab_has_entries || !time) return own(glossaries ? "dictionaries.no_glossaries" : "dictionaries.no_downloads");
            return text_with("dictionaries.list_source", {{"time", *time}});
        case State::Failed:
            if (!time) return text_with("dictionaries.index_failed", {{"error", status.error}});
            return text_with("dictionaries.list_stale", {{"error", status.error}, {"time", *time}});
    }
    return {};
}

// Stops of both kinds are removed in any mix, so "Words.。" becomes "Words". The full-width stop is
// several bytes long, hence its own length, and a text made only of stops ends up empty.
std::string shelf_description(std::string_view description) {
    for (;;) {
        if (description.ends_with(".")) {
            description.remove_suffix(1);
        } else if (description.ends_with("。")) {
            description.remove_suffix(std::string_view("。").size());
        } else {
            return std::string(description);
        }
    }
}

Installed installed_state(const library::Library& library, const DictEntry& entry) {
    const std::string name = jobs::dict_index::install_name(entry);
    const auto& list = is_glossary(entry) ? library.glossaries : library.user;
    for (const library::LibraryEntry& have : list) {
        // Versions are compared for equality only, so an installed copy that differs in either
        // direction is reported as another version. The first entry with the install name decides.
        if (have.id == name) return have.version == entry.version ? Installed::SameVersion : Installed::OtherVersion;
    }
    return Installed::No;
}

Result<std::vector<NodeId>> download_shelf(ui::FrameScene& f, const Look& look, const library::Library& library,
                                           const ShelfState& shelf, const Messages& messages) {
    static const jobs::dict_index::DictIndexState no_index;
    const jobs::dict_index::DictIndexState& index = shelf.index ? *shelf.index : no_index;
    // Tab 1 is the glossaries; every other value shows the dictionaries.
    const bool glossaries = shelf.tab == 1;
    std::vector<const DictEntry*> chosen;
    for (const DictEntry& entry : index.entries) {
        if (is_glossary(entry) == glossaries) chosen.push_back(&entry);
    }
    std::vector<NodeId> out;

    VIEW_TRY_NODE(tabs, controls::segments(f, look, "dict-shelf",
                                           {own("dictionaries.shelf_dicts"), own("dictionaries.shelf_glossaries")},
                                           glossaries ? 1 : 0, {messages.select_shelf(0), messages.select_shelf(1)}));
    const bool fetching = index.status.state == IndexStatus::State::Running;
    VIEW_TRY_NODE(refresh, controls::button(f, look, {own("dictionaries.refresh"), false, fetching},
                                            ui::key::derive(f.seed, "dict-index", ""), messages.refresh_index()));
    VIEW_TRY_NODE(header, parts::gap_row(f, look, 12, {*tabs, *refresh}));
    out.push_back(*header);

    // The status line is told whether this tab has entries, not whether the index has any, so one
    // tab can be empty while the other is full.
    const std::string status = shelf_status_text(index.status, local_minute(index.fetched_at), glossaries, !chosen.empty());
    VIEW_TRY_NODE(line, parts::info_text(f, look, status));
    out.push_back(*line);
    if (!glossaries) {
        VIEW_TRY_NODE(hint, parts::info_text(f, look, own("dictionaries.downloaded_hint")));
        out.push_back(*hint);
    }

    std::vector<LanguageGroup> groups;
    // Glossaries form a single group without a language. With nothing chosen no group is made,
    // which avoids an empty card.
    if (glossaries) {
        if (!chosen.empty()) groups.push_back({std::string{}, chosen});
    } else {
        groups = group_by_language(chosen);
    }
    for (const LanguageGroup& group : groups) {
        // A heading is drawn only to tell groups apart, so a single language, and the glossaries
        // tab, go without one.
        if (groups.size() > 1) {
            VIEW_TRY_NODE(heading, parts::info_text(f, look, language_heading(group.language)));
            out.push_back(*heading);
        }
        std::vector<NodeId> rows;
        for (const DictEntry* entry : group.entries) {
            VIEW_TRY_NODE(row, entry_row(f, look, library, shelf, *entry, messages));
            rows.push_back(*row);
        }
        VIEW_TRY_NODE(card, parts::card(f, look, rows));
        out.push_back(*card);
    }
    return out;
}

}  // namespace veltrana::settings::view::pages::dictionaries
