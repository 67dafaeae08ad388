#pragma once
// Expansions written as the cases below read them: "vs zhong, g g*", an
// apostrophe unit as "'", the rest after " | rest ".

#include <string>

#include "veltrana-core/shuangpin/layout.hpp"

namespace veltrana::core::shuangpin::testing {

inline std::string describe(const Segmentation& s) {
    std::string out;
    for (const auto& seg : s.segments) {
        if (!out.empty()) out += ", ";
        if (seg.keys == "'" && seg.syllable.empty()) {
            out += "'";
            continue;
        }
        out += seg.keys + " " + seg.syllable + (seg.complete ? "" : "*");
    }
    if (!s.rest.empty()) out += " | rest " + s.rest;
    return out;
}

}  // namespace veltrana::core::shuangpin::testing
