#include "round.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>

#include "image_check.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-clipboard-sync/wire.hpp"
#include "veltrana-clipboard/digest.hpp"
#include "veltrana-clipboard/store.hpp"

namespace veltrana::clipboard_sync::service::round {

namespace secure = channel::secure;
using clipboard::Stamp;
using clipboard::SyncKind;
using clipboard::SyncRecord;

namespace {

constexpr std::chrono::seconds connect_timeout{3};
constexpr std::chrono::seconds io_timeout{15};

}  // namespace

void ProgressReporter::start() {
    start_ = base::clock::steady_now();
    state_.send(event::TransferStarted{peer_});
}

void ProgressReporter::chunk(std::uint64_t received, std::uint64_t size) {
    const std::uint64_t done = finished_ + received;
    if (received == size) finished_ = done;
    double elapsed = 0;
    if (start_) elapsed = std::chrono::duration<double>(base::clock::steady_now() - *start_).count();
    std::uint64_t rate = 0;
    if (elapsed > 0.05) {
        const double r = static_cast<double>(done) / elapsed;
        rate = r >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(r);
    }
    state_.send(event::TransferProgress{peer_, received, size, rate});
}

std::vector<std::string> wanted_ids(std::span<const Stamp> local, std::span<const Stamp> remote, std::int64_t now) {
    std::map<std::string_view, const Stamp*> by_id;
    for (const Stamp& s : local) by_id[s.id] = &s;
    const std::int64_t latest_trusted = now > INT64_MAX - clipboard::store::peer_clock_skew_ms
                                            ? INT64_MAX
                                            : now + clipboard::store::peer_clock_skew_ms;
    std::vector<std::string> out;
    for (const Stamp& r : remote) {
        if (r.forgotten) continue;
        auto it = by_id.find(r.id);
        if (it == by_id.end()) {
            out.push_back(r.id);
            continue;
        }
        if (r.at > latest_trusted) continue;
        if (it->second->at < r.at || (it->second->at == r.at && r.deleted && !it->second->deleted)) out.push_back(r.id);
    }
    return out;
}

Status send_records(SecureChannel& ch, SharedHistory& store, std::span<const std::string> ids) {
    for (const std::string& id : ids) {
        auto record = store.record_by_sync_id(id);
        if (!record) return base::err(std::move(record).error());
        std::string message;
        if (*record) {
            auto encoded = wire::encode_record(**record);
            if (!encoded) return base::err(std::move(encoded).error());
            if (encoded->size() > channel::max_message_size) {
                // Refusing it would end every later round at this item; the
                // empty answer tells the peer we cannot give it.
                VLOG_INFO("veltrana_clipboard_sync::service::round", "record too large to send, skipped",
                          base::log::field("size", encoded->size()));
            } else {
                message = std::move(*encoded);
            }
        }
        if (auto st = secure::write_message(ch, message); !st) return st;
    }
    return {};
}

Result<std::size_t> receive_records(SecureChannel& ch, SharedHistory& store, std::span<const Stamp> remote,
                                    std::span<const std::string> ids, ProgressReporter& progress) {
    if (!ids.empty()) progress.start();
    std::size_t applied = 0;
    auto on_chunk = [&](std::uint64_t got, std::uint64_t total) { progress.chunk(got, total); };
    for (const std::string& id : ids) {
        auto message = secure::read_message(ch, on_chunk);
        if (!message) return base::err(std::move(message).error());
        if (message->empty()) continue;
        auto record = wire::decode_record(*message);
        if (!record) return base::err(std::move(record).error());
        const bool listed = std::any_of(remote.begin(), remote.end(), [&](const Stamp& s) { return s.id == id; });
        if (record->id != id || !listed) return base::err(Error::protocol("record does not match"));
        if (record->deleted) {
            if (!record->text.empty() || !record->payload.empty()) return base::err(Error::protocol("record does not match"));
        } else {
            const bool image = record->kind == SyncKind::Image;
            const std::string digest = clipboard::store::content_digest(
                image ? clipboard::store::DigestKind::Image : clipboard::store::DigestKind::Text,
                image ? record->payload : record->text);
            if (digest != id) return base::err(Error::protocol("record does not match"));
            if (image && !image_check::acceptable(record->payload)) {
                VLOG_WARN("veltrana_clipboard_sync::service::round", "received image refused before decoding",
                          base::log::field("size", record->payload.size()));
                continue;
            }
        }
        if (auto st = store.apply_remote(std::move(*record)); !st) return base::err(std::move(st).error());
        ++applied;
    }
    return applied;
}

Result<std::size_t> exchange_as_initiator(SecureChannel& ch, SharedHistory& store, ProgressReporter& progress) {
    auto local = store.stamps();
    if (!local) return base::err(std::move(local).error());
    if (auto st = secure::write_message(ch, wire::write_stamps(*local)); !st) return base::err(std::move(st).error());
    auto first = secure::read_message(ch);
    if (!first) return base::err(std::move(first).error());
    if (*first == channel::refusal_marker) return base::err(Error::not_paired());
    auto remote = wire::read_stamps(*first);
    if (!remote) return base::err(std::move(remote).error());
    auto asked = secure::read_message(ch);
    if (!asked) return base::err(std::move(asked).error());
    auto asked_ids = wire::read_ids(*asked);
    if (!asked_ids) return base::err(std::move(asked_ids).error());
    if (auto st = send_records(ch, store, *asked_ids); !st) return base::err(std::move(st).error());
    const auto wanted = wanted_ids(*local, *remote, wall_ms());
    if (auto st = secure::write_message(ch, wire::write_ids(wanted)); !st) return base::err(std::move(st).error());
    return receive_records(ch, store, *remote, wanted, progress);
}

Result<std::size_t> exchange_as_responder(SecureChannel& ch, SharedHistory& store, ProgressReporter& progress) {
    auto first = secure::read_message(ch);
    if (!first) return base::err(std::move(first).error());
    auto remote = wire::read_stamps(*first);
    if (!remote) return base::err(std::move(remote).error());
    auto local = store.stamps();
    if (!local) return base::err(std::move(local).error());
    const auto wanted = wanted_ids(*local, *remote, wall_ms());
    if (auto st = secure::write_message(ch, wire::write_stamps(*local)); !st) return base::err(std::move(st).error());
    if (auto st = secure::write_message(ch, wire::write_ids(wanted)); !st) return base::err(std::move(st).error());
    auto count = receive_records(ch, store, *remote, wanted, progress);
    if (!count) return count;
    auto asked = secure::read_message(ch);
    if (!asked) return base::err(std::move(asked).error());
    auto asked_ids = wire::read_ids(*asked);
    if (!asked_ids) return base::err(std::move(asked_ids).error());
    if (auto st = send_records(ch, store, *asked_ids); !st) return base::err(std::move(st).error());
    return count;
}

std::optional<std::int64_t> latest_live_at(SharedHistory& store) {
    auto stamps = store.stamps();
    if (!stamps) return std::nullopt;
    std::optional<std::int64_t> best;
    for (const Stamp& s : *stamps) {
        if (!s.deleted && !s.forgotten && (!best || s.at > *best)) best = s.at;
    }
    return best;
}

void report_received(ProgressReporter& progress, bool ok, SharedHistory& store, std::optional<std::int64_t> before) {
    if (!progress.started()) return;
    if (!ok) {
        progress.state().send(event::TransferFailed{progress.peer()});
        return;
    }
    event::TransferFinished finished{progress.peer(), std::nullopt, SyncKind::Text};
    if (auto stamps = store.stamps()) {
        const Stamp* newest = nullptr;
        for (const Stamp& s : *stamps) {
            if (s.deleted || s.forgotten || (before && s.at <= *before)) continue;
            if (!newest || s.at >= newest->at) newest = &s;
        }
        if (newest) {
            auto record = store.record_by_sync_id(newest->id);
            if (record && *record) {
                finished.latest = newest->id;
                finished.kind = (*record)->kind;
            }
        }
    }
    progress.state().send(std::move(finished));
}

std::vector<SocketAddress> candidates(const Peer& peer, std::span<const SocketAddress> nearby) {
    std::vector<SocketAddress> out;
    if (peer.last_address) {
        if (auto a = SocketAddress::parse(*peer.last_address)) out.push_back(*a);
    }
    for (const SocketAddress& a : nearby) {
        if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
    }
    return out;
}

namespace {


// Dials the candidates in order; the stream and the address it reached.
Result<std::pair<SecureChannel, SocketAddress>> dial(ServiceState& state, const Peer& peer,
                                                     std::span<const SocketAddress> list) {
    Error last = Error::io(platform::IoError::other("no address"));
    for (const SocketAddress& a : list) {
        auto stream = Stream::connect(a, connect_timeout);
        if (!stream) {
            VLOG_DEBUG("veltrana_clipboard_sync::service::round", "peer not reachable at this address", base::log::field("error", stream.error().to_string()),
                       base::log::field("address", a.to_string()));
            last = std::move(stream).error();
            continue;
        }
        if (auto st = stream->set_timeouts(io_timeout, io_timeout); !st) return base::err(std::move(st).error());
        auto ch = channel::connect_sync(std::move(*stream), state.identity.private_key, peer.device_id);
        if (!ch) return base::err(std::move(ch).error());
        return std::pair<SecureChannel, SocketAddress>(std::move(*ch), a);
    }
    return base::err(std::move(last));
}

}  // namespace

void sync_with_peer(ServiceState& state, const Peer& peer) {
    std::vector<SocketAddress> nearby;
    bool is_nearby = false;
    {
        std::lock_guard lock(state.nearby_mutex);
        if (auto it = state.nearby.find(peer.device_id); it != state.nearby.end()) {
            nearby = it->second.addresses;
            is_nearby = true;
        }
    }
    const auto list = candidates(peer, nearby);
    if (list.empty()) {
        service::state::record_contact(state, peer.device_id, false);
        return;
    }
    Status outcome;
    std::optional<SocketAddress> reached;
    auto dialled = dial(state, peer, list);
    if (!dialled) {
        outcome = base::err(std::move(dialled).error());
    } else {
        reached = dialled->second;
        SecureChannel ch = std::move(dialled->first);
        const auto before = latest_live_at(state.store);
        ProgressReporter progress(state, peer.name);
        auto count = exchange_as_initiator(ch, state.store, progress);
        report_received(progress, count.ok(), state.store, before);
        if (!count) outcome = base::err(std::move(count).error());
    }
    if (!outcome && outcome.error().kind() == Error::Kind::NotPaired) {
        VLOG_INFO("veltrana_clipboard_sync::service::round", "peer unpaired this device, forgetting it", base::log::field("peer", peer.name));
        {
            std::lock_guard lock(state.peers_mutex);
            state.peers.remove(peer.device_id);
            if (auto st = state.peers.save(); !st) {
                VLOG_WARN("veltrana_clipboard_sync::service::round", "cannot forget peer", base::log::field("error", st.error().to_string()));
            }
        }
        state.send(event::DevicesChanged{});
        return;
    }
    service::state::record_contact(state, peer.device_id, outcome.ok());
    if (outcome) {
        std::lock_guard lock(state.peers_mutex);
        if (auto st = state.peers.touch(peer.device_id, wall_ms(), reached->to_string()); !st) {
            VLOG_WARN("veltrana_clipboard_sync::service::round", "cannot save peer address", base::log::field("error", st.error().to_string()));
        }
        return;
    }
    VLOG_INFO("veltrana_clipboard_sync::service::round", "sync failed", base::log::field("error", outcome.error().to_string()),
              base::log::field("peer", peer.name));
    if (is_nearby) state.send(event::SyncFailed{peer.name});
}

Status serve_sync(Stream stream, const SocketAddress& remote, ServiceState& state) {
    auto ch = channel::accept_sync(std::move(stream), state.identity.private_key, state);
    if (!ch) return base::err(std::move(ch).error());
    const std::string id = ch->peer_device_id();
    std::string name;
    {
        std::lock_guard lock(state.peers_mutex);
        if (const Peer* p = state.peers.find(id)) name = p->name;
    }
    {
        std::lock_guard lock(state.peers_mutex);
        const Peer* p = state.peers.find(id);
        std::optional<SocketAddress> stored;
        if (p && p->last_address) stored = SocketAddress::parse(*p->last_address);
        if (stored) {
            SocketAddress now_at = remote;
            now_at.port = stored->port;
            now_at.flow = 0;
            now_at.scope = 0;
            if (auto st = state.peers.touch(id, wall_ms(), now_at.to_string()); !st) {
                VLOG_WARN("veltrana_clipboard_sync::service::round", "cannot save peer address", base::log::field("error", st.error().to_string()));
            }
        }
    }
    const auto before = latest_live_at(state.store);
    ProgressReporter progress(state, name);
    auto count = exchange_as_responder(*ch, state.store, progress);
    report_received(progress, count.ok(), state.store, before);
    service::state::record_contact(state, id, count.ok());
    if (!count) return base::err(std::move(count).error());
    return {};
}

}  // namespace veltrana::clipboard_sync::service::round
