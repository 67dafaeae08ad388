#pragma once
// What the service remembers of other devices: the durable list of paired
// peers in peers.json, the contacts made since start-up with the state word
// derived from them, and the devices currently seen on the network.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-clipboard-sync/error.hpp"
#include "veltrana-clipboard-sync/identity.hpp"
#include "veltrana-clipboard-sync/stream.hpp"

namespace veltrana::clipboard_sync {

struct Peer {
    std::string device_id;
    std::string name;
    std::optional<std::string> last_address;
    std::optional<std::int64_t> last_seen;

    friend bool operator==(const Peer&, const Peer&) = default;
};

// A touch without a new address writes the file at most this often.
inline constexpr std::int64_t touch_interval_ms = 60'000;

// The peer list; every operation runs under the state's peer-list lock.
class PeerStore {
public:
    PeerStore() = default;
    explicit PeerStore(std::filesystem::path path) : path_(std::move(path)) {}

    // A missing file is an empty list. A file that is not a valid list is
    // moved aside to "peers.json.invalid" with a warning, and the list starts
    // empty: one damaged file must not switch the sync off for good. Other
    // read failures are Storage errors and leave the file alone.
    static Result<PeerStore> load(const std::filesystem::path& path);
    // The pretty JSON of the list: "[]" when empty.
    static std::string to_json(const std::vector<Peer>& peers);
    static Result<std::vector<Peer>> from_json(std::string_view text);

    Status save() const;
    // Replaces any entry of that device and appends it; then saves.
    Status add(const Key& public_key, std::string name, std::optional<std::string> address);
    // Refreshes last_seen (and last_address); writes only for a new address
    // or when the last write is a minute old.
    Status touch(std::string_view device_id, std::int64_t now, std::optional<std::string> address);
    void remove(std::string_view device_id);

    const std::vector<Peer>& peers() const { return peers_; }
    const Peer* find(std::string_view device_id) const;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::vector<Peer> peers_;
};

struct Contact {
    std::optional<std::int64_t> last_ok;
    std::optional<std::int64_t> last_failed;
};

enum class ContactState : std::uint8_t { Connected, Connecting, Unreachable };

// A success within this long counts as connected.
inline constexpr std::int64_t connected_window_ms = 150'000;
ContactState contact_state(const std::optional<Contact>& contact, std::int64_t now);

struct PairedDevice {
    Peer peer;
    ContactState state = ContactState::Connecting;
};

struct NearbyDevice {
    std::string id;
    std::string name;
    std::string model;
    std::vector<SocketAddress> addresses;  // at most four, best first
    SocketAddress address;                 // the first of them

    static NearbyDevice make(std::string id, std::string name, std::string model, SocketAddress address);
    // Puts the address first among its rank and keeps the best four.
    void add_address(const SocketAddress& address);
};

inline constexpr std::size_t max_nearby_addresses = 4;

}  // namespace veltrana::clipboard_sync
