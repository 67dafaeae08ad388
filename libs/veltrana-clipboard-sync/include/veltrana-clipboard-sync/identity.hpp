#pragma once
// The device's long-lived X25519 key pair. The private half authenticates
// the device in every handshake; the public half, as 64 hexadecimal digits,
// is the id under which paired devices know it.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "veltrana-clipboard-sync/error.hpp"

namespace veltrana::clipboard_sync {

using Key = std::array<std::uint8_t, 32>;

// 64 lower-case hexadecimal digits, two per byte in key order.
std::string hex_id(std::span<const std::uint8_t, 32> key);

// The X25519 public key of a private key.
Key public_key_of(const Key& private_key);

struct Identity {
    Key private_key{};
    Key public_key{};

    // The private key, then the public key: the 64 bytes of identity.key.
    std::string to_bytes() const;
    std::string device_id() const { return hex_id(public_key); }
};

// Replaces the file at `path` atomically: a private temporary beside it,
// flushed to the disk, renamed over it. New files get mode 0600.
Status write_atomic(const std::filesystem::path& path, std::string_view bytes);

namespace identity {

// A fresh pair from the system's cryptographic random source.
Result<Identity> generate();

// The pair in `path`, created there (and its folders) when missing. A file
// of any other length than 64 bytes is corrupt and left untouched. The
// public half is always derived from the private key: the file's copy is
// not trusted, so a damaged or edited public half cannot make the device
// announce an id that differs from the key its peers see.
Result<Identity> load(const std::filesystem::path& path);

}  // namespace identity

}  // namespace veltrana::clipboard_sync
