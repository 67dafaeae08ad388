#pragma once
// The toolkit's one error type. The font library, layout and every pixel
// buffer the toolkit makes report through it, so a caller that paints a
// window handles a single kind of failure.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "veltrana-base/result.hpp"

namespace tessaline {

class Error {
public:
    // The layout engine's own failure, with its message.
    struct Layout {
        std::string message;
        bool operator==(const Layout&) const = default;
    };
    // No UI font could be loaded; the file paths tried, in order.
    struct NoUiFont {
        std::vector<std::string> tried;
        bool operator==(const NoUiFont&) const = default;
    };
    // A pixel buffer of this size cannot be made: a side of 0 or beyond the cap.
    struct InvalidBitmapSize {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        bool operator==(const InvalidBitmapSize&) const = default;
    };

    using Value = std::variant<Layout, NoUiFont, InvalidBitmapSize>;

    // An empty layout error, only so that Result<void> can hold an Error.
    Error() : value_(Layout{}) {}
    Error(Layout e) : value_(std::move(e)) {}
    Error(NoUiFont e) : value_(std::move(e)) {}
    Error(InvalidBitmapSize e) : value_(e) {}

    static Error layout(std::string message) { return Layout{std::move(message)}; }
    static Error no_ui_font(std::vector<std::string> tried) { return NoUiFont{std::move(tried)}; }
    static Error invalid_bitmap_size(std::uint32_t width, std::uint32_t height) {
        return InvalidBitmapSize{width, height};
    }

    const Value& value() const { return value_; }
    template <class T>
    bool is() const { return std::holds_alternative<T>(value_); }
    template <class T>
    const T* get() const { return std::get_if<T>(&value_); }

    // "layout failed: …", "no UI font could be loaded (tried [\"a\", \"b\"])",
    // "invalid bitmap size 0x16".
    std::string describe() const;

    bool operator==(const Error&) const = default;

private:
    Value value_;
};

template <class T>
using Result = veltrana::base::Result<T, Error>;

}  // namespace tessaline
