#include "veltrana-core/engine/query/modes.hpp"

#include "veltrana-base/log/log.hpp"

#include <array>
#include <cstdint>
#include <exception>
#include <random>

namespace veltrana::core::engine::query::modes {

namespace {

// One version-4 identifier from 16 bytes of the system's random source,
// written in the lower-case 8-4-4-4-12 form.
std::string uuid_text(std::random_device& source) {
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t word = source();
        for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

}  // namespace

std::vector<std::string> uuid_candidates() {
    // Identifiers must not repeat between users or sessions, so they come
    // from the system's non-deterministic source, never from a seeded engine.
    // Without that source there is nothing honest to offer.
    try {
        std::random_device source;
        std::vector<std::string> out;
        out.reserve(uuid_count);
        for (std::size_t i = 0; i < uuid_count; ++i) out.push_back(uuid_text(source));
        return out;
    } catch (const std::exception& e) {
        VLOG_WARN("veltrana_core::engine::query::modes", "系统随机源不可用，不提供 UUID", base::log::field("error", e.what()));
        return {};
    }
}

}  // namespace veltrana::core::engine::query::modes
