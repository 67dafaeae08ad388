#pragma once
// A wire shortcut built field by field, for the message tests.

#include "veltrana-platform/pipe/server_message.hpp"

namespace veltrana::platform::pipe::protocol::testing {

inline Shortcut shortcut(char32_t c, bool control, bool shift, bool alt, bool command) {
    Shortcut s;
    s.character = c;
    s.modifiers.control = control;
    s.modifiers.shift = shift;
    s.modifiers.alt = alt;
    s.modifiers.command = command;
    return s;
}

}  // namespace veltrana::platform::pipe::protocol::testing
