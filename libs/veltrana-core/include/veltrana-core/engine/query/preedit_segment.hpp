#pragma once
// One styled piece of the preedit, as the frame and the pipe protocol carry
// it. Kept apart from the query result so that the spelling correction,
// which makes such pieces, need not see the whole result.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::core::engine::query {

// Numbered as the protocol numbers them; the protocol writes the names.
enum class SegmentKind : std::uint8_t { Typed = 0, Rest = 1, Corrected = 2, AuxCode = 3 };

// "Typed", "Rest", "Corrected", "AuxCode".
std::string_view segment_kind_name(SegmentKind kind);
std::optional<SegmentKind> segment_kind_from_name(std::string_view name);

struct PreeditSegment {
    std::string text;
    SegmentKind kind = SegmentKind::Typed;

    friend bool operator==(const PreeditSegment&, const PreeditSegment&) = default;
};

}  // namespace veltrana::core::engine::query
