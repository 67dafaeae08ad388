#pragma once
// The vector marks the settings parts draw that the toolkit does not have.

#include <memory>

#include "tessaline/scene/content.hpp"

namespace veltrana::settings_ui::icons {

std::shared_ptr<const tessaline::Icon> check_mark();
std::shared_ptr<const tessaline::Icon> chevron_down();

}  // namespace veltrana::settings_ui::icons
