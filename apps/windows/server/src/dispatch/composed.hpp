#pragma once
// The pieces of a frame that come from one query result: its preedit, the
// window's own preedit when it differs, and the listed candidates in the
// form the pipe carries.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/candidate/layout/candidate_layout.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/result.hpp"
#include "veltrana-platform/pipe/server_message.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veltrana::server::dispatch::composed {

namespace protocol = platform::pipe::protocol;

// The preedit of a result in the window's styled form, and in the host's
// one-piece form when the result shows the host something else.
struct ResultItems {
    std::vector<protocol::PreeditSegment> segments;
    std::uint64_t cursor = 0;
    std::optional<std::string> inline_text;
    std::uint64_t inline_cursor = 0;
};

ResultItems result_items(const core::engine::query::QueryResult& result);

// The reading the window shows above the candidates: the result's reading
// form, or the highlighted candidate's reading; none when it would only
// repeat `preedit`.
std::optional<protocol::WindowPreedit> window_preedit(const core::engine::Engine& engine,
                                                      const core::engine::query::QueryResult& result,
                                                      const core::Candidate* highlighted,
                                                      const std::vector<protocol::PreeditSegment>& preedit);

struct FrameCandidates {
    protocol::CandidateList list;
    // Per listed candidate, where it differs from the layout's first one;
    // empty when the layout has no first candidate.
    std::vector<std::vector<protocol::Range>> differs;
};

// The listed slots as wire candidates, a blank slot as an empty Chinese
// placeholder, texts in the output variant.
FrameCandidates frame_candidates(const core::engine::Engine& engine,
                                 const core::candidate::layout::CandidateLayout& layout,
                                 std::span<const core::candidate::layout::LayoutCell> slots);

}  // namespace veltrana::server::dispatch::composed
