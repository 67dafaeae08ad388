#pragma once
// The candidates of a frame as the painters show them: number label, text,
// the annotation after it as coloured spans, the aux code and the cloud
// mark.

#include "veltrana-platform/pipe/server_message.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::server::ui::candidates {

using platform::pipe::protocol::Frame;
using platform::pipe::protocol::Range;

struct AnnotationSpan {
    enum class Kind : std::uint8_t { Plain = 0, Fresh = 1, Reading = 2, PartOfSpeech = 3, Separator = 4 };
    std::string text;
    Kind kind = Kind::Plain;
    friend bool operator==(const AnnotationSpan&, const AnnotationSpan&) = default;
};

struct CandidateRenderItem {
    std::string label;
    std::string text;
    std::vector<Range> differs;
    std::vector<AnnotationSpan> annotation;
    std::optional<std::string> aux;
    bool cloud = false;
    friend bool operator==(const CandidateRenderItem&, const CandidateRenderItem&) = default;
};

// One per candidate of the frame, in order. In a grid only the cells of the
// highlighted row are numbered (1 to columns), and empty cells never are.
std::vector<CandidateRenderItem> build_candidate_items(const Frame& frame);

CandidateRenderItem build_candidate_item(std::uint64_t display_number,
                                         const platform::pipe::protocol::Candidate& candidate, bool show_aux,
                                         bool show_part_of_speech, bool reading_after);

}  // namespace veltrana::server::ui::candidates
