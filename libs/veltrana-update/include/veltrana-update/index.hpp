#pragma once
// The makers' release index: what it holds, how it is read, which of its
// releases is offered, and how it is fetched and trusted only after its
// detached Ed25519 signature verified over the exact bytes served.

#include "veltrana-update/state.hpp"
#include "veltrana-update/version.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::update {

struct Asset {
    std::string platform;
    std::string cpu;
};

struct Release {
    std::string version;
    std::string date;
    std::string channel;
    std::vector<std::string> notes;
    std::vector<Asset> assets;
};

struct Index {
    std::uint32_t schema_version = 0;
    std::vector<Release> releases;
};

inline constexpr std::uint32_t index_schema_version = 1;
// The largest index body, and signature body, accepted.
inline constexpr std::size_t max_index_bytes = 2097152;

class IndexError {
public:
    enum class Kind : std::uint8_t {
        Request,
        Runtime,
        TooLarge,
        MalformedSignature,
        UntrustedSignature,
        InvalidJson,
        UnsupportedSchema,
    };

    IndexError() = default;

    static IndexError request(std::string cause) { return {Kind::Request, std::move(cause), 0}; }
    static IndexError runtime(std::string cause) { return {Kind::Runtime, std::move(cause), 0}; }
    static IndexError too_large() { return {Kind::TooLarge, {}, 0}; }
    static IndexError malformed_signature() { return {Kind::MalformedSignature, {}, 0}; }
    static IndexError untrusted_signature() { return {Kind::UntrustedSignature, {}, 0}; }
    static IndexError invalid_json(std::string cause) { return {Kind::InvalidJson, std::move(cause), 0}; }
    static IndexError unsupported_schema(std::uint32_t schema) { return {Kind::UnsupportedSchema, {}, schema}; }

    Kind kind() const { return kind_; }
    // "request failed: …", "index is larger than 2097152 bytes",
    // "signature does not match any trusted key", "index schema 2 is not
    // supported", …
    std::string to_string() const;

private:
    IndexError(Kind kind, std::string cause, std::uint32_t schema)
        : kind_(kind), cause_(std::move(cause)), schema_(schema) {}

    Kind kind_ = Kind::Request;
    std::string cause_;
    std::uint32_t schema_ = 0;
};

namespace index {

// The body as downloaded: exactly one JSON value, schema 1.
base::Result<Index, IndexError> parse_index(std::string_view body);

// The newest release above `current` with an asset for the platform and cpu
// (bytewise), labelled "stable" unless the channel is beta; the later of
// equal versions.
std::optional<Available> newest_release(const Index& index, const Version& current, std::string_view platform,
                                        std::string_view cpu, Channel channel);

// The keys of this build (standard Base64 of 32 bytes); entries that do not
// decode to a valid point are skipped.
std::span<const std::string_view> trusted_keys();

// The signature text trimmed must be canonical standard Base64 of 64 bytes;
// then the first key that verifies it (strict Ed25519) over every byte of
// the index accepts it.
base::Result<void, IndexError> verify_index_signature(std::string_view index, std::string_view signature,
                                                      std::span<const std::string_view> keys = trusted_keys());

// VELTRANA_UPDATE_INDEX when set (valid UTF-8), else this build's address.
std::string index_address();

// One GET with the user agent "veltrana/<version>", 20 s over the whole
// exchange, at most 10 redirects; 400-599 and bodies past max_index_bytes
// fail.
base::Result<std::string, IndexError> fetch_bytes(std::string_view address, std::string_view version);

// The index, then "<address>.sig"; verified before it is read.
base::Result<Index, IndexError> fetch_and_verify(std::string_view address, std::string_view version,
                                                 std::span<const std::string_view> keys = trusted_keys());

// fetch_and_verify at index_address().
base::Result<Index, IndexError> fetch_index(std::string_view version);

}  // namespace index

}  // namespace veltrana::update
