#pragma once
// The scheme slot puts the configured input scheme into the engine: the
// shuangpin layout (built-in, a user's, or none for full pinyin), zhuyin,
// the shape-code table and whether pinyin parsing stays on beside it. It
// remembers what it put in, so that applying an unchanged configuration
// neither rebuilds a user layout nor reads a shape-code table again.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "veltrana-platform/code_schemes.hpp"
#include "veltrana-platform/config/config.hpp"
#include "veltrana-platform/scheme/engine_target.hpp"
#include "veltrana-platform/shuangpin_schemes.hpp"

namespace veltrana::platform::scheme {

// What a table file looked like when it was read.
struct CodeStamp {
    bool readable = false;
    std::filesystem::file_time_type modified{};
    std::uintmax_t size = 0;

    // Two unreadable files count as equal (their sizes are both 0).
    friend bool operator==(const CodeStamp& a, const CodeStamp& b) {
        return a.readable == b.readable && (!a.readable || a.modified == b.modified) && a.size == b.size;
    }
};

CodeStamp code_stamp(const std::filesystem::path& path);

// Describes exactly what the engine holds after every apply.
struct SchemeSlot {
    std::optional<code_schemes::SchemeEntry> code;  // only while a shape-code table is in force
    std::vector<CodeStamp> code_stamps;             // of code->table, then each code->code_dicts
    std::optional<shuangpin_schemes::SchemeEntry> shuangpin;  // only while a user layout is in force
};

namespace slot {

// `custom` is roaming/custom, `builtin` the built-in scheme folder. Every
// outcome is logged and carried out; a failure falls back to full pinyin or
// to pinyin without shape codes.
void apply(SchemeSlot& slot, EngineTarget& engine, const config::Config& config,
           const std::optional<std::filesystem::path>& custom, const std::optional<std::filesystem::path>& builtin);

}  // namespace slot

}  // namespace veltrana::platform::scheme
