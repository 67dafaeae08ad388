/*
 * Turns queued signals and view messages into changes of the history store, the result list and
 * the window request. New copies, edits and deletions end in a sync request, and search() then
 * rebuilds items_ and what hangs on it. Rows are plain indices into items_, so they hold only
 * until the next search(). Hiding goes through reset_view(), which leaves a request for the host
 * to take; giving the focus back is a separate job that the caller starts. Store failures are
 * logged and the panel carries on.
 */
#include "clipboard_app/app.hpp"

#include <algorithm>
#include <charconv>

#include "clipboard_app/text.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "tessaline/image/png.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/overloaded.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-clipboard-sync/stream.hpp"

#define LOG_TARGET "veltrana_clipboard::app"

namespace veltrana::clipboard_app {

namespace log = base::log;
using clipboard::ClipKind;
using system::neon::NeonCommand;

namespace {
// The most rows a search lists.
constexpr std::int64_t search_limit = 200;

// The level is tested first, so the error text is built only when it will be written.
void warn(const char* message, const clipboard::ClipboardError& error) {
    if (log::enabled(log::Level::Warn, LOG_TARGET))
        log::write(log::Level::Warn, LOG_TARGET, message, {log::field("error", error.to_string())});
}
std::string text_of(std::string_view key, std::string name = {}) {
    if (name.empty()) return std::string(tessaline::i18n::lookup_catalog_text(clipboard_catalog(), key));
    return tessaline::i18n::catalog::text_with_args(clipboard_catalog(), key, {{"name", name}});
}
}  // namespace

// "+2048" loses its plus and gives format_size(2048). "++5" and "-5" give none, because a
// character that is no digit is left.
std::optional<std::string> file_size_detail(std::string_view stored) {
    if (stored.starts_with('+')) stored.remove_prefix(1);
    // The empty test is needed for "" and "+": all_of is true for an empty range.
    if (stored.empty() || !std::all_of(stored.begin(), stored.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(stored.data(), stored.data() + stored.size(), value);
    // After the digit test only the range can fail: 18446744073709551615 still fits, one more does
    // not.
    if (error != std::errc() || end != stored.data() + stored.size()) return std::nullopt;
    return clipboard::format_size(value);
}

// Members are initialised in the order the class declares them: settings_ must stay ahead of
// edge_, and database_ ahead of link_, which read them. They read the members because the values
// in input have been moved from by then. An edge given at the start also stays in fixed_edge_,
// which makes apply() ignore the edge setting.
App::App(RunInput input, std::function<std::int64_t()> now_ms, std::shared_ptr<Jobs> jobs,
         std::optional<base::channel::Sender<NeonCommand>> glow)
    : store_(std::move(input.store)),
      database_(std::move(input.database)),
      settings_(std::move(input.listener.settings)),
      fixed_edge_(input.edge),
      edge_(input.edge.value_or(settings_.edge)),
      now_ms_(std::move(now_ms)),
      jobs_(std::move(jobs)),
      glow_(std::move(glow)),
      link_(database_),
      config_path_(std::move(input.listener.config_path)) {}

void App::start_services(SyncLink::Forward forward) {
    // The forwarder goes in first: start_sync() copies it into the event thread, and starts no
    // such thread without one.
    link_.set_forward(std::move(forward));
    link_.start_sync(settings_);
}

bool App::drain(base::channel::Receiver<Signal>& signals) {
    bool handled = false;
    while (auto signal = signals.try_recv()) {
        handle(std::move(*signal));
        handled = true;
    }
    return handled;
}

void App::handle(Signal signal) {
    std::visit(base::Overloaded{
                   [&](Captured& captured) { record(captured.content); },
                   [&](SettingsChanged& changed) { apply(std::move(changed.settings)); },
                   [&](SyncSignal& sync) { on_sync(sync.event); },
                   [&](Toggle& t) { toggle(t); },
               },
               signal);
}

// Only a successful record counts in recorded_. A hidden panel needs no search here, since
// toggle() runs one before it shows the list again.
void App::record(const clipboard::ClipContent& content) {
    if (auto recorded = store_.record(content, now_ms_()); !recorded) {
        warn("clipboard record failed", recorded.error());
    } else {
        ++recorded_;
    }
    sync_now();
    if (visible_ && !editor_) search();
}

void App::apply(clipboard::ClipboardSettings settings) {
    // Compared before settings_ is overwritten, or nothing would differ. These four are the
    // settings start_sync() reads, the language because it shapes the default device name; a
    // change of edge alone leaves a running link untouched. A setting newly used by start_sync()
    // belongs here too.
    const bool restart = settings.sync_enabled != settings_.sync_enabled || settings.device_name != settings_.device_name ||
                         settings.history_limit != settings_.history_limit ||
                         settings.ui_language != settings_.ui_language;
    settings_ = std::move(settings);
    if (restart) link_.start_sync(settings_);
    if (auto limited = store_.enforce_limit(settings_.history_limit, now_ms_()); !limited)
        warn("clipboard limit change failed", limited.error());
    tessaline::i18n::catalog::set_locale(clipboard::settings::ui_language(settings_));
    // A panel on screen still stands at the old edge, so it is hidden and the focus given back;
    // the next toggle works out its place from the new edge.
    if (!fixed_edge_ && settings_.edge != edge_) {
        if (visible_) {
            reset_view();
            jobs_->refocus(previous_window_);
        }
        edge_ = settings_.edge;
    }
}

// The command is dropped when the setting is off or no sender was given. The result of the send is
// ignored, so a transfer does not depend on the glow.
void App::glow(NeonCommand command) {
    if (settings_.sync_neon && glow_) (void)glow_->send(command);
}

void App::sync_now() {
    // There is no handle while sync is off or after its start failed; the request is then dropped.
    if (auto* handle = link_.handle()) handle->sync_now();
}

void App::on_sync(const clipboard_sync::Event& event) {
    namespace ev = clipboard_sync::event;
    std::visit(base::Overloaded{
                   [](const ev::DevicesChanged&) {},
                   [&](const ev::Paired& paired) {
                       // Success and failure both close the form, whichever side of the pairing it
                       // showed; the status text is what remains.
                       pairing_ = {};
                       device_status_ = text_of("devices.paired_ok", paired.name);
                   },
                   [&](const ev::PairingFailed&) {
                       pairing_ = {};
                       device_status_ = text_of("devices.pair_failed");
                   },
                   [&](const ev::TransferStarted&) { glow(NeonCommand::start()); },
                   [&](const ev::TransferProgress& p) { glow(NeonCommand::with_rate(p.rate)); },
                   [&](const ev::TransferFinished& finished) {
                       glow(NeonCommand::finish(true));
                       if (finished.latest && settings_.sync_to_clipboard) {
                           // The result wraps an optional: a failed read is logged, while an item
                           // that is no longer in the store is passed over silently.
                           auto item = store_.item_by_sync_id(*finished.latest);
                           if (!item) {
                               warn("received item read failed", item.error());
                           } else if (*item) {
                               // If the formats cannot be read, the item is still copied with its
                               // text and kind alone.
                               auto formats = store_.formats((*item)->id);
                               jobs_->copy({(*item)->text, formats ? std::move(*formats) : std::vector<clipboard::ClipFormat>{},
                                            (*item)->kind});
                           }
                       }
                       if (visible_ && !editor_) search();
                   },
                   [&](const ev::TransferFailed&) { glow(NeonCommand::finish(false)); },
                   [&](const ev::SyncFailed&) { glow(NeonCommand::finish(false)); },
               },
               event);
}

// When hiding, t.previous_window is ignored: the focus goes back to the window noted when the
// panel opened. When showing, the query and filter of the last opening are cleared before the
// search, so the list starts with the whole history up to search_limit.
void App::toggle(const Toggle& t) {
    if (visible_) {
        reset_view();
        jobs_->refocus(previous_window_);
        return;
    }
    previous_window_ = t.previous_window;
    held_key_ = t.held_key;
    query_.clear();
    filter_ = clipboard::store::KindFilter::All;
    // Bumped here and on a filter change, but not when only the query changes.
    ++list_generation_;
    search();
    visible_ = true;
    // Only one request is held, and a newer one replaces it: a hide and a show before the host
    // takes it leave just the show.
    window_request_ = {WindowRequest::Kind::Show, clipboard::panel::slide_in_start(edge_, t.work_area, t.scale),
                       clipboard::panel::panel_rect(edge_, t.work_area, t.scale), t.scale};
}

// Without a key_down_ function the key counts as released at the first call. Once forgotten, it is
// not asked about again until the next toggle, so a later press of the same key is ordinary
// typing.
bool App::hot_key_held() {
    if (!held_key_) return false;
    if (key_down_ && key_down_(*held_key_)) return true;
    held_key_.reset();
    return false;
}

// A failed search gives an empty list. The selection returns to row 0 and the menu closes, because
// both index the old items_; a caller that wants to keep its place must save it first, as the
// delete action does.
void App::search() {
    auto found = store_.search(query_, filter_, search_limit);
    if (!found) warn("clipboard search failed", found.error());
    items_ = found ? std::move(*found) : std::vector<clipboard::store::StoredItem>{};
    selected_ = 0;
    context_menu_.reset();
    // Decoded pictures go when their item leaves the list, so at most 200 of them, the search
    // limit, stay in memory.
    std::erase_if(thumbnails_, [&](const auto& entry) {
        return std::none_of(items_.begin(), items_.end(), [&](const auto& item) { return item.id == entry.first; });
    });
    for (const auto& item : items_) {
        // Called for its effect: it looks the icon up now, so that source_icon() can answer from
        // the cache.
        source_icons_.icon(item.source);
        if (item.kind == ClipKind::Image && !thumbnails_.contains(item.id)) {
            auto bytes = store_.format_data(item.id, clipboard::format_name::thumbnail);
            // A failed read and a missing thumbnail both leave no entry, so the next search tries
            // again.
            if (bytes && *bytes) {
                if (auto decoded = tessaline::image::decode_png(**bytes))
                    thumbnails_[item.id] = std::make_shared<const tessaline::Pixmap>(std::move(*decoded));
            }
        }
        // Details are kept by id for the whole run and read once. An item whose size could not be
        // read has no entry and is asked for again.
        if (details_.contains(item.id)) continue;
        if (item.kind == ClipKind::Files) {
            auto size = store_.format_data(item.id, clipboard::format_name::file_size);
            if (size && *size) {
                if (auto detail = file_size_detail(**size)) details_[item.id] = *detail;
            }
        } else if (item.kind == ClipKind::Image) {
            auto size = store_.image_size(item.id);
            if (size && *size) {
                details_[item.id] = std::to_string((*size)->width) + " × " + std::to_string((*size)->height) + " · " +
                                    clipboard::format_size((*size)->bytes);
            }
        }
    }
}

// Gives none for a row outside the list, which covers row 0 of an empty one. The list is not
// searched again here, so the item keeps its row in items_ although it was touched in the store.
std::optional<system::ItemContent> App::take_item(std::size_t row) {
    if (row >= items_.size()) return std::nullopt;
    const auto& item = items_[row];
    auto formats = store_.formats(item.id);
    if (!formats) {
        warn("clipboard formats read failed", formats.error());
        return std::nullopt;
    }
    // A text item keeps no format of its own: its text is what goes back.
    if (formats->empty() && item.text.empty()) return std::nullopt;
    system::ItemContent content{item.text, std::move(*formats), item.kind};
    // A failed touch costs only the new place in the history; the content is still handed over.
    if (auto touched = store_.touch(item.id, now_ms_()); !touched) warn("clipboard touch failed", touched.error());
    sync_now();
    return content;
}

// The panel hides only when there was something to paste; otherwise it stays open with its
// selection.
void App::paste_selected() {
    if (auto item = take_item(selected_)) {
        jobs_->paste(std::move(*item), previous_window_);
        reset_view();
    }
}

// Withdraws an offered code and ends the scan, so neither outlives the page. It leaves the list
// alone; its callers follow it with search().
void App::close_devices() {
    if (auto* handle = link_.handle()) {
        handle->withdraw_pairing_code();
        handle->set_scanning(false);
    }
    pairing_ = {};
    devices_open_ = false;
}

// Text in an open editor is dropped unsaved. The focus is not given back here, because paste and
// copy hand the target window to their job and focus_lost() must not return it.
void App::reset_view() {
    visible_ = false;
    context_menu_.reset();
    editor_.reset();
    if (devices_open_) {
        close_devices();
        search();
    }
    window_request_ = {WindowRequest::Kind::Hide, {}, {}};
}

void App::handle_message(Message message) {
    namespace m = message;
    std::visit(
        base::Overloaded{
            [&](m::SearchText& s) {
                // An unchanged text must not search again, as that would throw the selection back
                // to row 0.
                if (s.text == query_) return;
                query_ = std::move(s.text);
                search();
            },
            [&](m::MoveSelection& move) {
                // Stops at both ends: with three rows, next from row 2 stays at 2. The test
                // against 0 keeps the unsigned index from wrapping, and an empty list stays at 0.
                selected_ = move.next ? std::min(selected_ + 1, last_row()) : (selected_ > 0 ? selected_ - 1 : 0);
            },
            [&](m::ActivateSelection&) {
                // With the menu open, the first activation only closes it; the next one pastes.
                if (context_menu_) {
                    context_menu_.reset();
                    return;
                }
                paste_selected();
            },
            [&](m::PasteItem& p) {
                if (auto item = take_item(p.row)) {
                    jobs_->paste(std::move(*item), previous_window_);
                    reset_view();
                }
            },
            [&](m::CopyItem& c) {
                if (auto item = take_item(c.row)) {
                    jobs_->copy_and_refocus(std::move(*item), previous_window_);
                    reset_view();
                }
            },
            [&](m::SetFilter& f) {
                filter_ = f.filter;
                ++list_generation_;
                search();
            },
            [&](m::OpenMenu& open) {
                // The row is taken as given; MenuAction and take_item() check it against the list
                // before they use it.
                selected_ = open.row;
                context_menu_ = ContextMenu{open.row, open.x, open.y};
            },
            [&](m::MenuAction& action) {
                // The menu closes whatever follows. An action above 3 or a row outside the list
                // does nothing more.
                auto menu = std::exchange(context_menu_, std::nullopt);
                if (!menu || menu->row >= items_.size() || action.action > 3) return;
                const auto row = menu->row;
                switch (action.action) {
                case 0: handle_message(m::PasteItem{row}); break;
                case 1: handle_message(m::CopyItem{row}); break;
                case 2:
                    // Pictures and file lists have no text to edit.
                    if (items_[row].kind == ClipKind::Image || items_[row].kind == ClipKind::Files) break;
                    // The editor keeps the id, not the row, so saving reaches the right item even
                    // if the list has been rebuilt meanwhile.
                    editor_ = Editor{items_[row].id, items_[row].text};
                    break;
                case 3: {
                    // search() resets the selection, so it is saved and then clamped: deleting row
                    // 4 of five leaves row 3 selected, the new last one.
                    const std::size_t old = selected_;
                    if (auto removed = store_.remove(items_[row].id, now_ms_()); !removed)
                        warn("clipboard delete failed", removed.error());
                    sync_now();
                    search();
                    selected_ = std::min(old, last_row());
                    break;
                }
                }
            },
            [&](m::CloseMenu&) { context_menu_.reset(); },
            [&](m::EditorText& e) {
                if (editor_) editor_->text = std::move(e.text);
            },
            [&](m::SaveEdit&) {
                // The editor closes before the save, whatever its outcome, and a second SaveEdit
                // finds nothing to do.
                auto editor = std::exchange(editor_, std::nullopt);
                if (!editor) return;
                if (auto saved = store_.save_item(editor->id, editor->text, now_ms_()); !saved)
                    warn("clipboard edit failed", saved.error());
                sync_now();
                search();
            },
            [&](m::CancelEdit&) { editor_.reset(); },
            [&](m::OpenDevices&) {
                devices_open_ = true;
                device_status_.clear();
                if (auto* handle = link_.handle()) handle->set_scanning(true);
            },
            [&](m::CloseDevices&) {
                close_devices();
                search();
            },
            [&](m::SaveDeviceName& save) {
                // Only the file is written: settings_ keeps the old name until apply() brings the
                // new one. A name of blanks is stored empty, which makes the link use its default
                // name.
                if (!config_path_) return;
                const std::string name(base::text::trim(save.name));
                if (auto written = clipboard::settings::write_device_name(*config_path_, name); !written)
                    warn("cannot write device name", written.error());
            },
            [&](m::ShowPairingCode&) {
                auto* handle = link_.handle();
                if (!handle) return;
                auto code = handle->offer_pairing_code();
                // A failed offer leaves the form and the status as they were.
                if (!code) {
                    if (log::enabled(log::Level::Warn, LOG_TARGET))
                        log::write(log::Level::Warn, LOG_TARGET, "cannot make a pairing code",
                                   {log::field("error", code.error().to_string())});
                    return;
                }
                device_status_.clear();
                pairing_ = {PairingForm::Kind::CodeShown, *code, {}};
            },
            [&](m::BeginPairing& begin) {
                device_status_.clear();
                pairing_ = {PairingForm::Kind::AddressEntry, {}, std::move(begin.address)};
            },
            [&](m::PairingFields& fields) {
                // The form may have closed since the typing, for instance through a Paired event,
                // and an offered code must not be overwritten by typed text.
                if (pairing_.kind != PairingForm::Kind::AddressEntry) return;
                pairing_.address = std::move(fields.address);
                pairing_.code = std::move(fields.code);
            },
            [&](m::ConnectPairing&) {
                auto* handle = link_.handle();
                if (pairing_.kind != PairingForm::Kind::AddressEntry || !handle) return;
                auto address = clipboard_sync::SocketAddress::parse(base::text::trim(pairing_.address));
                // The form stays open after a bad address, so the text can be corrected.
                if (!address) {
                    device_status_ = text_of("devices.bad_address");
                    return;
                }
                device_status_.clear();
                // The outcome comes later as a Paired or PairingFailed event, which clears the
                // form; until then it stays as typed.
                handle->pair(*address, std::string(base::text::trim(pairing_.code)));
            },
            [&](m::CancelPairing&) {
                if (auto* handle = link_.handle()) handle->withdraw_pairing_code();
                pairing_ = {};
            },
            [&](m::Unpair& unpair) {
                auto* handle = link_.handle();
                if (!handle) return;
                if (auto done = handle->unpair(unpair.device_id); !done && log::enabled(log::Level::Warn, LOG_TARGET))
                    log::write(log::Level::Warn, LOG_TARGET, "cannot unpair", {log::field("error", done.error().to_string())});
            },
            [&](m::HidePanel&) {
                // Closes one layer per message: first the devices page, then the menu, and only
                // then the panel. An open editor is no layer of its own and goes with the panel.
                if (devices_open_) {
                    close_devices();
                    search();
                    return;
                }
                if (context_menu_) {
                    context_menu_.reset();
                    return;
                }
                reset_view();
                jobs_->refocus(previous_window_);
            },
        },
        message);
}

}  // namespace veltrana::clipboard_app
