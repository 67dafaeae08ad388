#include "service/state.hpp"

#include "log/log.hpp"

namespace veltrana::tsf {

namespace {
thread_local TextService* active_service = nullptr;
}

TextService* current_service() { return active_service; }
void set_current_service(TextService* service) { active_service = service; }

void log_line(std::string_view message) { log::write_log_line(message); }

}  // namespace veltrana::tsf
