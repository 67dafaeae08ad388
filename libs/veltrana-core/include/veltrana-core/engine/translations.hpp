#pragma once
// What attaching translations to a candidate list reports: how many
// candidates there were, how many now carry a translation, and how long it
// took (it runs on every frame of the candidate window).

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace veltrana::core::engine {

struct TranslationCount {
    std::size_t candidates = 0;
    std::size_t translated = 0;
    std::chrono::nanoseconds elapsed{0};
};

// A sense is offered as new while the vocabulary book has seen its word in
// fewer rounds than this.
inline constexpr std::uint32_t fresh_sense_rounds = 3;

}  // namespace veltrana::core::engine
