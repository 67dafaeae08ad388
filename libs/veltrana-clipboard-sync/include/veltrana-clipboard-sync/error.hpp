#pragma once
// The one error of the clipboard sync: every step of discovery, pairing, the
// channel and the rounds reports through it, and the events and logs show
// its text.

#include <cstdint>
#include <string>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/io_error.hpp"

namespace veltrana::clipboard_sync {

class Error {
public:
    enum class Kind : std::uint8_t {
        Io,           // the connection or a file failed
        Handshake,    // the key exchange or the Noise handshake failed, or a frame did not decrypt
        UnknownPeer,  // the other side is not in the peer list
        NotPaired,    // the other side refused us as not paired
        Protocol,     // the other side broke the message order or format
        Storage,      // the history store, the identity or the peer list failed
    };

    Error() = default;
    static Error io(platform::IoError cause);
    static Error io_errno(int code);
    static Error handshake() { return Error(Kind::Handshake, {}); }
    static Error unknown_peer() { return Error(Kind::UnknownPeer, {}); }
    static Error not_paired() { return Error(Kind::NotPaired, {}); }
    static Error protocol(std::string text) { return Error(Kind::Protocol, std::move(text)); }
    static Error storage(std::string text) { return Error(Kind::Storage, std::move(text)); }

    Kind kind() const { return kind_; }
    // Protocol and Storage: their text; Io: the I/O error's text.
    const std::string& text() const { return text_; }
    const platform::IoError& io_error() const { return io_; }

    // "connection failed: ...", "handshake failed", "peer is not paired",
    // "peer has unpaired this device", "protocol violation: ...",
    // "sync storage failed: ...".
    std::string to_string() const;
    // The variant's name, with the payload for Io, Protocol and Storage.
    std::string debug() const;

private:
    Error(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_ = Kind::Handshake;
    std::string text_;
    platform::IoError io_;
};

template <class T>
using Result = base::Result<T, Error>;
using Status = base::Result<void, Error>;

}  // namespace veltrana::clipboard_sync
