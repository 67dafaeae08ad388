/*
 * Keeps the list of paired devices in memory and as a JSON file, and derives contact states and
 * address order for devices. The list is loaded once into a store; add and touch change it and
 * write the whole list again, while remove changes memory only. A file that cannot be parsed is
 * moved aside so that a later save does not overwrite it.
 */
#include "veltrana-clipboard-sync/peers.hpp"

#include <algorithm>
#include <system_error>

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/json/read.hpp"
#include "veltrana-base/json/writer.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-clipboard-sync/discovery.hpp"

namespace veltrana::clipboard_sync {

namespace json = base::json;

namespace {

// The position of a name here is the index that read_peer switches on, so the two must change
// together.
constexpr std::string_view peer_fields[] = {"device_id", "name", "last_address", "last_seen"};
constexpr json::RecordShape peer_shape{"Peer", peer_fields, 4};
// A list of a few devices is a few hundred bytes; this bounds a hostile file.
constexpr std::size_t max_file = 4 << 20;

json::Read<Peer> read_peer(const json::Content& node) {
    Peer p;
    auto seen = json::read_record(node, peer_shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            case 0: return json::assign(p.device_id, json::read_string(v));
            case 1: return json::assign(p.name, json::read_string(v));
            case 2: return json::assign(p.last_address, json::read_optional(v, json::read_string));
            default: return json::assign(p.last_seen, json::read_optional(v, json::read_i64));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    // Only device_id and name are required; a record may leave out the address and the time.
    if (auto st = seen->require({0, 1}); !st) return base::err(std::move(st).error());
    return p;
}

}  // namespace

std::string PeerStore::to_json(const std::vector<Peer>& peers) {
    std::string out;
    out.reserve(128);
    json::Writer w(out, json::Style::Pretty);
    w.begin_array();
    for (const Peer& p : peers) {
        w.begin_object();
        w.key("device_id").string(p.device_id);
        w.key("name").string(p.name);
        // Missing values are written as null rather than left out, and read_optional accepts them
        // on the way back.
        w.key("last_address");
        if (p.last_address) {
            w.string(*p.last_address);
        } else {
            w.null();
        }
        w.key("last_seen");
        if (p.last_seen) {
            w.integer(*p.last_seen);
        } else {
            w.null();
        }
        w.end_object();
    }
    w.end_array();
    return out;
}

Result<std::vector<Peer>> PeerStore::from_json(std::string_view text) {
    auto read = json::read(text, [](const json::Content& node) { return json::read_vec(node, read_peer); });
    if (!read) return base::err(Error::storage(read.error().to_string()));
    return std::move(*read);
}

// There are three outcomes: a missing file gives an empty store, a read error is returned with the
// file untouched, and content that is too large or invalid is moved aside before starting empty.
Result<PeerStore> PeerStore::load(const std::filesystem::path& path) {
    PeerStore store(path);
    auto bytes = base::file::read_regular(path, max_file);
    if (!bytes) {
        if (bytes.error().is_not_found()) return store;
        if (bytes.error().kind != base::file::ReadError::Kind::TooLarge) {
            return base::err(Error::storage(platform::IoError::from_read_error(bytes.error()).to_string()));
        }
    }
    // An oversized file is turned into a parse failure here so that it takes the same way aside as
    // invalid JSON.
    auto peers = bytes ? from_json(*bytes) : Result<std::vector<Peer>>(base::err(Error::storage("file too large")));
    if (peers) {
        store.peers_ = std::move(*peers);
        return store;
    }
    std::filesystem::path aside = path;
    // This appends to the whole name, so "peers.json" would become "peers.json.invalid" in the
    // same directory.
    aside += ".invalid";
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        // Starting empty over a file we could not move would lose it at the
        // first save.
        return base::err(Error::storage(peers.error().text() + "; cannot move it aside: " + ec.message()));
    }
    VLOG_WARN("veltrana_clipboard_sync::peers", "peer list is not valid, moved it aside and started empty",
              base::log::field("error", peers.error().text()), base::log::field("path", aside.string()));
    return store;
}

Status PeerStore::save() const {
    auto written = write_atomic(path_, to_json(peers_));
    if (!written) return base::err(Error::storage(written.error().text()));
    return {};
}

Status PeerStore::add(const Key& public_key, std::string name, std::optional<std::string> address) {
    std::string id = hex_id(public_key);
    // Pairing again replaces the old entry, which keeps ids unique. The new one goes to the end
    // with no last_seen. If the save fails, the change stays in memory.
    remove(id);
    peers_.push_back(Peer{std::move(id), std::move(name), std::move(address), std::nullopt});
    return save();
}

Status PeerStore::touch(std::string_view device_id, std::int64_t now, std::optional<std::string> address) {
    auto it = std::find_if(peers_.begin(), peers_.end(), [&](const Peer& p) { return p.device_id == device_id; });
    // An unknown device is no error, and nothing is written.
    if (it == peers_.end()) return {};
    bool new_address = false;
    if (address && it->last_address != address) {
        it->last_address = std::move(address);
        new_address = true;
    }
    // Limits file writes for frequent contacts. A skipped call leaves last_seen alone, so the
    // interval runs from the last recorded time: after 1000, calls before 1000 + touch_interval_ms
    // change nothing unless they bring a new address.
    if (!new_address && it->last_seen && now - *it->last_seen < touch_interval_ms) return {};
    it->last_seen = now;
    return save();
}

// Does not save; a caller that wants the removal to last must call save() afterwards.
void PeerStore::remove(std::string_view device_id) {
    std::erase_if(peers_, [&](const Peer& p) { return p.device_id == device_id; });
}

// The pointer refers into the list, so adding or removing a peer can invalidate it.
const Peer* PeerStore::find(std::string_view device_id) const {
    for (const Peer& p : peers_) {
        if (p.device_id == device_id) return &p;
    }
    return nullptr;
}

ContactState contact_state(const std::optional<Contact>& contact, std::int64_t now) {
    if (!contact) return ContactState::Connecting;
    // The later of the two outcomes counts, and success wins a tie. With last_ok 500 and
    // last_failed 600 the device is unreachable; with both at 500 it is connected while the window
    // lasts, then connecting.
    if (!contact->last_failed || (contact->last_ok && *contact->last_ok >= *contact->last_failed)) {
        if (contact->last_ok && now - *contact->last_ok <= connected_window_ms) return ContactState::Connected;
        return ContactState::Connecting;
    }
    return ContactState::Unreachable;
}

NearbyDevice NearbyDevice::make(std::string id, std::string name, std::string model, SocketAddress address) {
    return NearbyDevice{std::move(id), std::move(name), std::move(model), {address}, address};
}

// Dropping any duplicate and inserting in front before a stable sort puts the newest address first
// among those of equal rank. The cut then removes from the worst-ranked end, which can be the new
// address itself. Afterwards `address` mirrors the first entry.
void NearbyDevice::add_address(const SocketAddress& a) {
    std::erase(addresses, a);
    addresses.insert(addresses.begin(), a);
    std::stable_sort(addresses.begin(), addresses.end(), [](const SocketAddress& x, const SocketAddress& y) {
        return discovery::address_rank(x) < discovery::address_rank(y);
    });
    if (addresses.size() > max_nearby_addresses) addresses.resize(max_nearby_addresses);
    address = addresses.front();
}

}  // namespace veltrana::clipboard_sync
