#pragma once
// The candidate list published to hosts that draw candidates themselves.

#include "service/state.hpp"

namespace veltrana::tsf::candidate_list {

void update_element(UiElementHolder& holder, const protocol::Frame& frame, const host::ContextPtr& context);
void end_element(UiElementHolder& holder);
// Whether the application draws the candidates itself for this input.
bool drawn_by_application(const UiElementHolder& holder);

}  // namespace veltrana::tsf::candidate_list
