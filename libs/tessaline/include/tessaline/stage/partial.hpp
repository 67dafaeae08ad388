#pragma once
// Partial redraw: while only keyframe animations run, a frame is composed
// from cached static layers and the animated nodes' layer images, and only
// the rectangles those nodes covered before or cover now are repainted.
// While transitions run, or the layers cannot be used, the whole retained
// scene is painted again.

#include <optional>
#include <string>
#include <unordered_map>

#include "tessaline/stage/stage.hpp"

namespace tessaline {

namespace stage::partial {

// The picture at `now`; none when nothing moves (the frame stays kept).
Result<std::optional<RenderedImage>> render_partial(Stage& stage, Fonts& fonts, Instant now);

}  // namespace stage::partial

// The transition a keyed node of a new frame starts, given the previous
// frame's values and reference origins by key; none when nothing changed.
std::optional<RunningTransition> detect_transition(const std::unordered_map<std::string, TransitionState>& previous,
                                                   const std::unordered_map<std::string, Point>& origins,
                                                   Instant now, const KeyedEntry& entry);

}  // namespace tessaline
