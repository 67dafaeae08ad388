#pragma once
// What the engine's scheme-dependent key tests answer with: one decoding of
// typed keys by the active scheme, and the shuangpin keys as the preedit
// shows them in full pinyin.

#include "veltrana-core/engine/mode_keys.hpp"
#include "veltrana-core/engine/query/phonetic.hpp"

#include <optional>
#include <string>

namespace veltrana::core::engine {

// A shuangpin expansion or a zhuyin parse of the typed keys.
using SchemeParse = query::SchemeReading;

// The mode keys as the active scheme lets them be typed.
using EffectiveModeKeys = mode_keys::Rules;

// The typed shuangpin keys beside their full pinyin.
struct ShuangpinPreedit {
    std::string keys;
    // The expanded syllables joined for display.
    std::string pinyin;
    // The first letter of the last syllable while that syllable is open and
    // every key was read.
    std::optional<char32_t> pending_initial;
    // Some keys could not be read.
    bool incomplete = false;

    friend bool operator==(const ShuangpinPreedit&, const ShuangpinPreedit&) = default;
};

}  // namespace veltrana::core::engine
