/*
 * Looks up the common.not_available message through text() on each call.
 */
#include "settings/jobs.hpp"

#include "settings/text.hpp"

namespace veltrana::settings::jobs {

std::string not_available_text() { return text("common.not_available"); }

}  // namespace veltrana::settings::jobs
