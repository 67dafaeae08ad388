/*
 * Builds the page of local models and clipboard settings as a flat list of nodes in page order. A
 * model's block merges three facts: whether its file is on disk, what the download queue reports
 * and whether the configuration uses it. The clipboard controls read one configuration section and
 * send back messages holding the new value, with most of them tied to the main clipboard switch.
 * Choices shown as segments rely on position, so their labels, their messages and the selected
 * index must keep one common order.
 */
#include "view/pages/experimental/page.hpp"

#include <array>

#include "tessaline/widgets/controls.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-platform/config/file.hpp"
#include "view/pages/shortcuts/page.hpp"
#include "view/parts/rows.hpp"
#include "view/parts/downloads.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::experimental {

namespace layout = tessaline::layout;
namespace controls = parts::controls;
using platform::config::LocalModel;
using tessaline::Content;

namespace {

// The configuration's own option labels (model and tier names).
std::string option(std::string_view key) { return platform::catalog::lookup_catalog_text(key); }

// The positions here are the ones history_limit_chip returns, so a change to the values or their
// order has to be made in both places.
constexpr std::array<std::uint32_t, 4> limits{100, 500, 1000, 5000};
// The stored edge is cast to a position in this list, so the order must match the enum as well as
// the labels in the clipboard card.
constexpr std::array<std::string_view, 4> edges{"top", "bottom", "left", "right"};
// The same holds for the tiers: the configured tier's number is an index into this list and into
// the three labels of the segments.
constexpr std::array<std::string_view, 3> tiers{"saver", "balanced", "accurate"};

// Both parts are needed: the configuration can still name a model while local models are switched
// off, and that model is then not in use.
bool in_use(const platform::config::Config& config, LocalModelKind kind) {
    const LocalModel wanted = kind == LocalModelKind::Tavun ? LocalModel::Tavun : LocalModel::Serradel;
    return config.model.enabled && config.model.name == wanted;
}

// The heading is appended to the page's list here, but the card is returned for the caller to
// append. The caller must do so before the next block starts, or the headings and cards would get
// out of order.
Result<NodeId> model_block(ui::FrameScene& f, const Look& look, const PageState& state, LocalModelKind kind,
                           const Messages& messages, std::vector<NodeId>& out) {
    const ModelDescriptor model = model_descriptor(kind);
    const bool tavun = kind == LocalModelKind::Tavun;
    VIEW_TRY_NODE(heading, parts::section(f, look, tavun ? own("experimental.tavun_recommended") : option("model.serradel")));
    out.push_back(*heading);
    const bool used = in_use(state.config, kind);
    std::optional<jobs::DownloadStatus> status;
    if (state.downloads) status = state.downloads->status_of(DownloadTarget{kind});
    // The disk decides whether the model is installed, while the queue only reports on a download.
    // Either can be known without the other.
    const bool installed = is_installed(state.downloads_dir, kind);

    parts::DownloadRowSpec spec;
    // A model can be switched on only once its file is there, so the use switch does not exist
    // before that.
    if (installed) {
        VIEW_TRY_NODE(use, tessaline::widgets::switch_control(
                               f, used, false, look.m, "use-" + std::string(model.release_id),
                               messages.select_model(used ? std::nullopt : std::optional<LocalModelKind>(kind))));
        spec.extra_control = *use;
    }
    spec.state = parts::download_row_state(status, installed, spec.progress);
    spec.status_text = parts::download_status_text(status);
    spec.title = option(tavun ? "model.tavun" : "model.serradel");
    spec.info = own(tavun ? "experimental.tavun_description" : "experimental.serradel_description");
    // The callback takes its own copy of the size, because the descriptor is local to this
    // function; the look is held by reference and must outlive it.
    const std::string size(model.size_label);
    spec.details = [&look, size](ui::FrameScene& scene) {
        return parts::detail_lines(scene, look, {{std::string(text("dictionaries.size")), size}});
    };
    spec.texts = {own("experimental.download"), own("experimental.cancel"),  own("experimental.installing"),
                  own("experimental.retry"),    own("experimental.delete"),  own("experimental.delete_confirm"),
                  own("dictionaries.update"),   own("dictionaries.needs_newer_app")};
    spec.remove_armed = state.pending_model_removal == kind;
    spec.key = std::string(model.release_id);
    spec.start = messages.download_model(kind);
    spec.cancel = messages.cancel_model_download(kind);
    spec.remove = messages.remove_model(kind);
    // This has to be worked out before the next step moves the spec away. The tier row needs all
    // three: a row in the installed state, a model in use and the Tavun kind.
    const bool show_tier = spec.state == parts::DownloadRowState::Installed && used && tavun;
    VIEW_TRY_NODE(row, parts::download_row(f, look, std::move(spec)));
    std::vector<NodeId> rows{*row};
    if (show_tier) {
        const auto tier = static_cast<std::size_t>(state.config.model.tavun_tier);
        std::vector<ui::Message> picks;
        for (auto t : tiers) picks.push_back(messages.set_text("model", "tavun_tier", std::string(t)));
        VIEW_TRY_NODE(chips, controls::segments(f, look, "tavun-tier",
                                                {option("tavun_tier.saver"), option("tavun_tier.balanced"),
                                                 option("tavun_tier.accurate")},
                                                tier < tiers.size() ? tier : 0, std::move(picks)));
        parts::RowSpec tier_row;
        tier_row.title = own("experimental.tier");
        tier_row.control = *chips;
        VIEW_TRY_NODE(t, parts::row(f, look, std::move(tier_row)));
        rows.push_back(*t);
    }
    return parts::card(f, look, rows);
}

// The main switch stays usable at all times, and so does the clear button, which lets the history
// be cleared while the clipboard is off. The controls in between are given the off flag, but still
// show their stored values.
Result<NodeId> clipboard_card(ui::FrameScene& f, const Look& look, const PageState& state, const Messages& messages) {
    const auto& c = state.config.clipboard;
    const bool off = !c.enabled;
    std::vector<NodeId> rows;

    VIEW_TRY_NODE(on, tessaline::widgets::switch_control(f, c.enabled, false, look.m, "clipboard-enabled",
                                                         messages.set_bool("clipboard", "enabled", !c.enabled)));
    parts::RowSpec enabled;
    enabled.title = own("experimental.clipboard_enabled");
    enabled.info = own("experimental.clipboard_description");
    enabled.control = *on;
    VIEW_TRY_NODE(enabled_row, parts::row(f, look, std::move(enabled)));
    rows.push_back(*enabled_row);

    // The hotkey row comes from the shortcuts page, which expects its own state type, so one is
    // assembled from the same configuration, capture state and notice.
    const shortcuts::PageState keys{state.config, state.capturing, state.notice};
    VIEW_TRY_NODE(hotkey, shortcuts::shortcut_row(f, look, keys, ShortcutSlot::Clipboard,
                                                  own("experimental.clipboard_hotkey_info"), off, messages));
    rows.push_back(*hotkey);

    std::vector<ui::Message> edge_picks;
    for (auto e : edges) edge_picks.push_back(messages.set_text("clipboard", "edge", std::string(e)));
    VIEW_TRY_NODE(edge, controls::segments(f, look, "clipboard-edge",
                                           {own("experimental.edge_top"), own("experimental.edge_bottom"),
                                            own("experimental.edge_left"), own("experimental.edge_right")},
                                           static_cast<std::size_t>(c.edge), std::move(edge_picks), off));
    parts::RowSpec edge_row;
    edge_row.title = own("experimental.clipboard_edge");
    edge_row.control = *edge;
    VIEW_TRY_NODE(edge_node, parts::row(f, look, std::move(edge_row)));
    rows.push_back(*edge_node);

    std::vector<ui::Message> limit_picks;
    std::vector<std::string> limit_labels;
    // One loop fills both lists, so the label and the message at a position always belong to the
    // same limit.
    for (auto l : limits) {
        limit_picks.push_back(messages.set_number("clipboard", "history_limit", l));
        limit_labels.push_back(std::to_string(l));
    }
    VIEW_TRY_NODE(limit, controls::segments(f, look, "clipboard-limit", std::move(limit_labels),
                                            history_limit_chip(c.history_limit), std::move(limit_picks), off));
    parts::RowSpec limit_row;
    limit_row.title = own("experimental.clipboard_limit");
    limit_row.tip = own("experimental.clipboard_limit_info");
    limit_row.control = *limit;
    VIEW_TRY_NODE(limit_node, parts::row(f, look, std::move(limit_row)));
    rows.push_back(*limit_node);

    VIEW_TRY_NODE(paused, controls::switch_row(f, look, own("experimental.clipboard_paused"),
                                               own("experimental.clipboard_paused_info"), "clipboard.paused", c.paused,
                                               off, messages.set_bool("clipboard", "paused", !c.paused)));
    rows.push_back(*paused);
    VIEW_TRY_NODE(sync, controls::switch_row(f, look, own("experimental.clipboard_sync"),
                                             own("experimental.clipboard_sync_info"), "clipboard.sync_enabled",
                                             c.sync_enabled, off,
                                             messages.set_bool("clipboard", "sync_enabled", !c.sync_enabled)));
    rows.push_back(*sync);
    VIEW_TRY_NODE(neon, controls::switch_row(f, look, own("experimental.clipboard_neon"),
                                             own("experimental.clipboard_neon_info"), "clipboard.sync_neon", c.sync_neon,
                                             off || !c.sync_enabled,
                                             messages.set_bool("clipboard", "sync_neon", !c.sync_neon)));
    rows.push_back(*neon);

    // Clearing takes two clicks. The page only changes the label and look once the action is
    // pending; the message is the same both times, so its handler has to tell the first click from
    // the second.
    const bool armed = state.pending_action == Action::ClearClipboard;
    VIEW_TRY_NODE(clear, controls::button(f, look,
                                          {own(armed ? "experimental.clipboard_clear_confirm" : "experimental.clipboard_clear"),
                                           armed, false},
                                          ui::key::derive(f.seed, "clipboard-clear"),
                                          messages.run_action(Action::ClearClipboard)));
    parts::RowSpec history;
    history.title = own("experimental.clipboard_history");
    history.control = *clear;
    // A notice raised for this action must be placed at "clipboard-clear" to appear in this row.
    VIEW_TRY_NODE(history_row, parts::row_with_notice(f, look, std::move(history), "clipboard-clear", state.notice));
    rows.push_back(*history_row);
    return parts::card(f, look, rows);
}

}  // namespace

// The test is a regular file at the downloads folder, then the model's folder, then its file name.
// Its contents are not examined, and without a downloads folder nothing counts as installed.
bool is_installed(const std::optional<std::filesystem::path>& downloads_dir, LocalModelKind kind) {
    if (!downloads_dir) return false;
    const ModelDescriptor model = model_descriptor(kind);
    return base::file::is_regular(*downloads_dir / model.folder / model.file);
}

// A limit that is not offered is shown as 1000: a stored 300 or 2000 selects position 2. This
// affects the display only, and the stored number stays until a segment is pressed.
std::size_t history_limit_chip(std::uint32_t limit) {
    switch (limit) {
        case 100: return 0;
        case 500: return 1;
        case 5000: return 3;
        default: return 2;
    }
}

// Removal goes by position, so of two equal names only the one at the index goes. An index past
// the end gives back the full list.
std::vector<std::string> without(const std::vector<std::string>& list, std::size_t index) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i != index) out.push_back(list[i]);
    }
    return out;
}

Result<std::vector<NodeId>> excluded_apps(ui::FrameScene& f, const Look& look, const PageState& state,
                                          const Messages& messages) {
    const auto& apps = state.config.clipboard.excluded_apps;
    const bool off = !state.config.clipboard.enabled;
    std::vector<NodeId> out;
    VIEW_TRY_NODE(heading, parts::section(f, look, own("experimental.clipboard_excluded")));
    out.push_back(*heading);
    VIEW_TRY_NODE(info, parts::info_text(f, look, own("experimental.clipboard_excluded_info")));
    VIEW_TRY_NODE(add, controls::button(f, look, {own("experimental.clipboard_add_app"), false, off},
                                        ui::key::derive(f.seed, "clipboard-add-app"), messages.add_excluded_app()));
    layout::Style group;
    group.gap = {12 * look.s, 12 * look.s};
    group.align_items = layout::Align::Center;
    group.justify_content = layout::Distribute::SpaceBetween;
    VIEW_TRY_NODE(line, f.scene.add_node(group, Content::none(), {*info, *add}));
    out.push_back(*line);
    // With no apps listed, the heading and the add button still appear, but no empty card follows.
    if (apps.empty()) return out;
    std::vector<NodeId> rows;
    for (std::size_t i = 0; i < apps.size(); ++i) {
        VIEW_TRY_NODE(remove, controls::button(f, look, {own("experimental.clipboard_remove_app"), false, off},
                                               ui::key::derive(f.seed, "clipboard-remove-app", apps[i]),
                                               messages.set_list("clipboard", "excluded_apps", without(apps, i))));
        parts::RowSpec spec;
        spec.title = apps[i];
        spec.control = *remove;
        VIEW_TRY_NODE(r, parts::row(f, look, std::move(spec)));
        rows.push_back(*r);
    }
    VIEW_TRY_NODE(card, parts::card(f, look, rows));
    out.push_back(*card);
    return out;
}

Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages) {
    std::vector<NodeId> out;
    // A download notice goes above both models, since it is not tied to the row of either one.
    if (state.notice.shown_at("download")) {
        VIEW_TRY_NODE(n, parts::info_text(f, look, *state.notice.text));
        out.push_back(*n);
    }
    // The array fixes the order on the page. The block adds its heading to the list itself, so
    // only the card is appended here.
    for (LocalModelKind kind : {LocalModelKind::Tavun, LocalModelKind::Serradel}) {
        VIEW_TRY_NODE(card, model_block(f, look, state, kind, messages, out));
        out.push_back(*card);
    }
    VIEW_TRY_NODE(heading, parts::section(f, look, own("experimental.clipboard")));
    out.push_back(*heading);
    VIEW_TRY_NODE(card, clipboard_card(f, look, state, messages));
    out.push_back(*card);
    // This part returns a list and not a single node, so its error is passed on by hand and its
    // nodes are appended one after another.
    auto more = excluded_apps(f, look, state, messages);
    if (!more) return veltrana::base::err(more.error());
    out.insert(out.end(), more->begin(), more->end());
    return out;
}

}  // namespace veltrana::settings::view::pages::experimental
