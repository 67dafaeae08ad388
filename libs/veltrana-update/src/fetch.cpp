// The only part of the update check that touches the network: both
// downloads are bounded in time and size, and nothing of the index is read
// before its signature verified over the bytes exactly as served.

#include "veltrana-update/index.hpp"

#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-platform/net/http.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>

#ifndef VELTRANA_UPDATE_TRUSTED_KEY
#define VELTRANA_UPDATE_TRUSTED_KEY ""
#endif
#ifndef VELTRANA_UPDATE_INDEX_URL
#define VELTRANA_UPDATE_INDEX_URL ""
#endif

namespace veltrana::update::index {

namespace {

constexpr std::array<std::string_view, 1> built_in_keys{VELTRANA_UPDATE_TRUSTED_KEY};
// Applies to each request, and a check makes two: one for the index, one for its signature.
constexpr std::uint64_t request_timeout_ms = 20000;
constexpr long max_redirects = 10;

bool sodium_ready() {
    static std::once_flag once;
    static bool ready = false;
    // sodium_init gives 0 on first success, 1 when already started and -1 on failure. A failure is
    // remembered, not retried, and callers arriving meanwhile wait for the first.
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

// Standard Base64 with canonical padding and zero unused bits, nothing
// ignored, decoding to exactly `size` bytes.
template <std::size_t N>
bool decode_exact(std::string_view text, std::array<unsigned char, N>& out) {
    // One more byte of room, so a text decoding to N + 1 bytes fails on
    // length rather than being cut.
    std::array<unsigned char, N + 3> room{};
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(room.data(), room.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return false;
    }
    // Given an end pointer, the decoder reports success even when it stopped at a character it
    // could not use, so the end has to be compared as well as the length.
    if (end != text.data() + text.size() || length != N) return false;
    std::copy_n(room.begin(), N, out.begin());
    return true;
}

}  // namespace

// The span points into an array with static storage, so it stays valid for the whole run.
std::span<const std::string_view> trusted_keys() { return built_in_keys; }

// Succeeds at the first key that matches. The index must be passed exactly as downloaded, since
// trimming or re-encoding it would break the match; only the signature text is trimmed, so a line
// end after it does no harm.
base::Result<void, IndexError> verify_index_signature(std::string_view index, std::string_view signature,
                                                      std::span<const std::string_view> keys) {
    if (!sodium_ready()) return base::err(IndexError::runtime("the signature library did not start"));
    std::array<unsigned char, crypto_sign_BYTES> sig{};
    if (!decode_exact(base::text::trim(signature), sig)) return base::err(IndexError::malformed_signature());
    for (std::string_view key_text : keys) {
        std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
        // An unusable key is passed over, so one bad entry does not block the others. If no key is
        // usable, the result is untrusted_signature, never success.
        if (!decode_exact(key_text, key) || crypto_core_ed25519_is_valid_point(key.data()) != 1) continue;
        if (crypto_sign_verify_detached(sig.data(), reinterpret_cast<const unsigned char*>(index.data()), index.size(),
                                        key.data()) == 0) {
            return {};
        }
    }
    return base::err(IndexError::untrusted_signature());
}

std::string index_address() {
    // A variable that is set but empty still wins over the built-in address, and fetch_bytes then
    // refuses it. Text that is not UTF-8 is ignored.
    if (const char* env = std::getenv("VELTRANA_UPDATE_INDEX"); env != nullptr && base::text::is_valid_utf8(env)) {
        return env;
    }
    return VELTRANA_UPDATE_INDEX_URL;
}

base::Result<std::string, IndexError> fetch_bytes(std::string_view address, std::string_view version) {
    if (address.empty()) return base::err(IndexError::request("no index address"));
    platform::net::HttpRequest request;
    request.url = std::string(address);
    request.user_agent = "veltrana/" + std::string(version);
    request.timeout_ms = request_timeout_ms;
    request.max_redirects = max_redirects;
    // The signature download gets the same limit as the index, as both pass through here.
    request.max_body_bytes = max_index_bytes;
    auto response = platform::net::send(request);
    if (!response) {
        // Kept apart from other request failures so the message can name the size limit.
        if (response.error().kind == platform::net::HttpError::Kind::TooLarge) {
            return base::err(IndexError::too_large());
        }
        return base::err(IndexError::request(response.error().message));
    }
    // A 404 ends here as "HTTP status 404". A status outside 400 to 599 hands on its body, so the
    // caller must still verify what it got.
    if (response->status >= 400 && response->status <= 599) {
        return base::err(IndexError::request("HTTP status " + std::to_string(response->status)));
    }
    return std::move(response->body);
}

base::Result<Index, IndexError> fetch_and_verify(std::string_view address, std::string_view version,
                                                 std::span<const std::string_view> keys) {
    // The version becomes part of the User-Agent header, where a line break would end the header
    // early. Version::parse trims its input, so "0.3.5\n" passes as a version and has to be
    // stopped here.
    if (version.find_first_of("\r\n") != std::string_view::npos) {
        return base::err(IndexError::request("the version is not a valid header value"));
    }
    auto body = fetch_bytes(address, version);
    if (!body) return base::err(std::move(body).error());
    // The suffix goes at the very end of the address, so the index address must still be usable
    // with ".sig" appended. A failed index download skips this request.
    auto signature = fetch_bytes(std::string(address) + ".sig", version);
    if (!signature) return base::err(std::move(signature).error());
    if (!base::text::is_valid_utf8(*signature)) return base::err(IndexError::malformed_signature());
    // Must stay before parse_index, so that the parser sees only bytes that a key in `keys`
    // signed.
    if (auto verified = verify_index_signature(*body, *signature, keys); !verified) {
        return base::err(std::move(verified).error());
    }
    return parse_index(*body);
}

base::Result<Index, IndexError> fetch_index(std::string_view version) {
    return fetch_and_verify(index_address(), version);
}

}  // namespace veltrana::update::index
