#include "state.hpp"
#include "veltrana-clipboard-sync/pairing.hpp"

namespace veltrana::clipboard_sync::pairing {

namespace {

constexpr std::chrono::seconds connect_timeout{3};
constexpr std::chrono::seconds io_timeout{15};

// The greetings both ways (ours first as initiator, theirs first as
// responder) and the peer stored under its static key.
Result<std::string> greet_and_store(SecureChannel& ch, ServiceState& state, const SocketAddress& address,
                                    bool initiator) {
    const wire::PairHello ours{state.name, state.port};
    if (initiator) {
        if (auto st = channel::secure::write_message(ch, ours.to_json()); !st) return base::err(std::move(st).error());
    }
    auto got = channel::secure::read_message(ch);
    if (!got) return base::err(std::move(got).error());
    auto theirs = wire::PairHello::from_json(*got);
    if (!theirs) return base::err(std::move(theirs).error());
    // The responder stores the peer before it answers: the initiator starts
    // a round as soon as it has the answer, and that round must find it paired.
    {
        std::lock_guard lock(state.peers_mutex);
        if (auto st = state.peers.add(ch.remote_static(), theirs->name, peer_address(*theirs, address)); !st) {
            return base::err(std::move(st).error());
        }
    }
    if (!initiator) {
        if (auto st = channel::secure::write_message(ch, ours.to_json()); !st) return base::err(std::move(st).error());
    }
    service::state::record_contact(state, ch.peer_device_id(), true);
    return std::move(theirs->name);
}

}  // namespace

Status respond(Stream stream, const SocketAddress& remote, ServiceState& state) {
    std::optional<PairingOffer> offer;
    {
        std::lock_guard lock(state.offer_mutex);
        offer.swap(state.offer);
    }
    if (!offer || offer->expiry <= base::clock::steady_now()) return base::err(Error::handshake());
    auto ch = respond_handshake(std::move(stream), state.identity.private_key, offer->code);
    Result<std::string> name = ch ? greet_and_store(*ch, state, remote, false)
                                  : Result<std::string>(base::err(std::move(ch).error()));
    if (!name) {
        state.send(event::PairingFailed{});
        return base::err(std::move(name).error());
    }
    state.send(event::Paired{std::move(*name)});
    return {};
}

Result<std::string> initiate(ServiceState& state, const SocketAddress& address, std::string_view code) {
    auto stream = Stream::connect(address, connect_timeout);
    if (!stream) return base::err(std::move(stream).error());
    if (auto st = stream->set_timeouts(io_timeout, io_timeout); !st) return base::err(std::move(st).error());
    auto ch = initiate_handshake(std::move(*stream), state.identity.private_key, code);
    if (!ch) return base::err(std::move(ch).error());
    return greet_and_store(*ch, state, address, true);
}

}  // namespace veltrana::clipboard_sync::pairing
