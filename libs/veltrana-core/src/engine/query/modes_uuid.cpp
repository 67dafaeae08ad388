#include "veltrana-core/engine/query/modes.hpp"

#include "veltrana-core/engine/extras.hpp"

#include "veltrana-base/clock/clock.hpp"

#include <cstdint>
#include <span>

namespace veltrana::core::engine::query::modes {

std::vector<std::string> uuid_candidates() {
    // Identifiers must not repeat between users or sessions, so they come
    // from the system's cryptographic source, never from a seeded engine.
    // Without that source (or a readable clock for the time-ordered one)
    // there is nothing honest to offer; the failure is logged.
    auto fill = [](std::span<std::uint8_t> out) { return extras::system_random(out); };
    return extras::uuid_texts(fill, base::clock::wall_now()).value_or(std::vector<std::string>{});
}

}  // namespace veltrana::core::engine::query::modes
