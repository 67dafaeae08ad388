/*
 * Wraps platform I/O failures as errors and renders an error in two forms, a sentence and a
 * compact one led by the kind's name.
 */
#include "veltrana-clipboard-sync/error.hpp"

namespace veltrana::clipboard_sync {

Error Error::io(platform::IoError cause) {
    // The text is taken before the next line moves the cause away; swapped, it would be read from
    // a moved-from object.
    Error e(Kind::Io, cause.to_string());
    e.io_ = std::move(cause);
    return e;
}

Error Error::io_errno(int code) { return io(platform::IoError::from_errno(code)); }

std::string Error::to_string() const {
    switch (kind_) {
        case Kind::Io: return "connection failed: " + text_;
        case Kind::Handshake: return "handshake failed";
        case Kind::UnknownPeer: return "peer is not paired";
        case Kind::NotPaired: return "peer has unpaired this device";
        case Kind::Protocol: return "protocol violation: " + text_;
        case Kind::Storage: return "sync storage failed: " + text_;
    }
    // Reached only when kind_ holds none of the listed values; without it the function could end
    // without returning a string.
    return "handshake failed";
}

std::string Error::debug() const {
    switch (kind_) {
        case Kind::Io: return "Io(" + text_ + ")";
        case Kind::Handshake: return "Handshake";
        case Kind::UnknownPeer: return "UnknownPeer";
        case Kind::NotPaired: return "NotPaired";
        case Kind::Protocol: return "Protocol(" + text_ + ")";
        case Kind::Storage: return "Storage(" + text_ + ")";
    }
    return "Handshake";
}

}  // namespace veltrana::clipboard_sync
