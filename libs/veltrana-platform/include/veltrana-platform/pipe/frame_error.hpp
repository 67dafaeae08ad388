#pragma once
// The failure of reading or writing one length-prefixed pipe frame.

#include <cstddef>
#include <string>
#include <variant>

#include "veltrana-platform/io_error.hpp"

namespace veltrana::platform::pipe {

class FrameError {
public:
    struct Io {
        IoError error;
    };
    struct Json {
        std::string message;  // the JSON reader's or writer's own text
    };
    struct TooLarge {
        std::size_t size;  // the announced frame size in bytes
    };

    // Only so that a result without a value can hold one; no operation
    // returns a default error.
    FrameError() = default;
    FrameError(Io e) : value_(std::move(e)) {}
    FrameError(Json e) : value_(std::move(e)) {}
    FrameError(TooLarge e) : value_(e) {}

    const std::variant<Io, Json, TooLarge>& value() const { return value_; }

    // "io: ...", "json: ...", "frame too large: 16777217 bytes".
    std::string to_string() const;

private:
    std::variant<Io, Json, TooLarge> value_;
};

}  // namespace veltrana::platform::pipe
