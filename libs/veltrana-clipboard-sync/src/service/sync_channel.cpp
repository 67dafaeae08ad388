/*
 * Opens the secure channel of a sync connection from either side and ties it to a known device:
 * the responder requires a paired peer, the initiator exactly the one it meant to reach.
 */
#include "state.hpp"
#include "veltrana-clipboard-sync/channel.hpp"

namespace veltrana::clipboard_sync::channel {

namespace {

bool is_paired(ServiceState& state, const std::string& device_id) {
    std::lock_guard lock(state.peers_mutex);
    return state.peers.find(device_id) != nullptr;
}

}  // namespace

Result<SecureChannel> accept_sync(Stream stream, const Key& static_private, ServiceState& state) {
    auto ch = open(std::move(stream), static_private, std::nullopt, Role::Responder);
    if (!ch) return ch;
    // The peer's id is known only after the handshake, so pairing is checked here and not earlier.
    if (is_paired(state, ch->peer_device_id())) return ch;
    if (secure::write_message(*ch, refusal_marker)) {
        // Wait for the initiator's first message so that it reads the marker
        // before the stream closes.
        (void)secure::read_message(*ch);
    }
    return base::err(Error::unknown_peer());
}

Result<SecureChannel> connect_sync(Stream stream, const Key& static_private, std::string_view expected_id) {
    // The mode byte goes out ahead of the handshake; accept_connection reads it to choose sync.
    if (auto st = stream.write_all(std::string_view("\x01", 1)); !st) return base::err(std::move(st).error());
    auto ch = open(std::move(stream), static_private, std::nullopt, Role::Initiator);
    if (!ch) return ch;
    if (ch->peer_device_id() != expected_id) return base::err(Error::unknown_peer());
    return ch;
}

}  // namespace veltrana::clipboard_sync::channel
