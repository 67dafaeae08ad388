/*
 * Maps client message names to their kinds and renders a frame error as one line of text with a
 * prefix for its cause.
 */
#include "veltrana-platform/pipe/frame_error.hpp"
#include "veltrana-platform/pipe/messages.hpp"

namespace veltrana::platform::pipe {

// The index doubles as the enumerator value, so client_message_names must stay in enum order. The
// match is exact, and an unknown name gives nullopt.
std::optional<ClientMessageKind> client_message_kind(std::string_view name) {
    for (std::size_t i = 0; i < client_message_names.size(); ++i) {
        if (client_message_names[i] == name) return static_cast<ClientMessageKind>(i);
    }
    return std::nullopt;
}

std::string FrameError::to_string() const {
    struct Show {
        std::string operator()(const Io& e) const { return "io: " + e.error.to_string(); }
        std::string operator()(const Json& e) const { return "json: " + e.message; }
        std::string operator()(const TooLarge& e) const {
            return "frame too large: " + std::to_string(e.size) + " bytes";
        }
    };
    return std::visit(Show{}, value_);
}

}  // namespace veltrana::platform::pipe
