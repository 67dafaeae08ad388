#pragma once
// The engine's candidate and preedit records in the form the pipe carries,
// and back. The wire records mirror the engine's field for field and keep its
// enumeration numbering, so each conversion is a copy with plain casts; the
// way back serves the candidates the dispatch keeps only in wire form (the
// Vietnamese list) when the engine has to act on one of them.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/engine/query/preedit_segment.hpp"
#include "veltrana-core/language/labels.hpp"
#include "veltrana-platform/candidate_menu.hpp"
#include "veltrana-platform/pipe/server_message.hpp"

#include <span>
#include <vector>

namespace veltrana::server::dispatch {

namespace wire = platform::pipe::protocol;

wire::Language to_wire(core::Language language);
wire::PartOfSpeech to_wire(core::PartOfSpeech part);
wire::SegmentKind to_wire(core::engine::query::SegmentKind kind);
wire::Sense to_wire(const core::Sense& sense);
wire::Translation to_wire(const core::Translation& translation);
wire::Candidate to_wire(const core::Candidate& candidate);
// The same taking the candidate's strings over.
wire::Candidate to_wire(core::Candidate&& candidate);
// The candidate with `translation` in place of its own, which is not copied.
wire::Candidate to_wire(const core::Candidate& candidate, std::optional<core::Translation>&& translation);
wire::PreeditSegment to_wire(const core::engine::query::PreeditSegment& segment);

// Whole lists, in their order.
wire::CandidateList to_wire(std::span<const core::Candidate> candidates);
std::vector<wire::PreeditSegment> to_wire(std::span<const core::engine::query::PreeditSegment> segments);
// A list built for the frame alone, its candidates moved from and the list
// left empty.
wire::CandidateList to_wire(std::vector<core::Candidate>&& candidates);

core::Language from_wire(wire::Language language);
core::PartOfSpeech from_wire(wire::PartOfSpeech part);
core::engine::query::SegmentKind from_wire(wire::SegmentKind kind);
core::Sense from_wire(const wire::Sense& sense);
core::Translation from_wire(const wire::Translation& translation);
core::Candidate from_wire(const wire::Candidate& candidate);
core::engine::query::PreeditSegment from_wire(const wire::PreeditSegment& segment);

// What the candidate menu looks at.
platform::Candidate menu_view(const core::Candidate& candidate);
platform::Candidate menu_view(const wire::Candidate& candidate);

}  // namespace veltrana::server::dispatch
