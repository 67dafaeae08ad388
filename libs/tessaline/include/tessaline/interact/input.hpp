#pragma once
// What reaches a toolkit window from the user: input events in window
// pixels, keys with their modifiers, text from the keyboard or the input
// method, and the application messages that widgets hand back.

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tessaline::ui {

// An application message. Widgets store, copy and return the messages their
// caller prepared and never look inside; the application reads its own type
// back with get().
class Message {
public:
    Message() = default;
    template <class T>
    static Message of(T value) {
        Message m;
        m.value_ = std::move(value);
        return m;
    }
    template <class T>
    const T* get() const {
        return std::any_cast<T>(&value_);
    }
    bool has_value() const { return value_.has_value(); }

private:
    std::any value_;
};

struct Key {
    enum Code : std::uint8_t { Tab, Enter, Space, Escape, Left, Right, Up, Down, Home, End, Backspace, Delete, Character };
    Code code = Tab;
    // The text a Character key produces; empty for the named keys.
    std::string text;

    Key() = default;
    Key(Code c) : code(c) {}
    static Key character(std::string text) {
        Key k(Character);
        k.text = std::move(text);
        return k;
    }
    bool is_character(std::string_view t) const { return code == Character && text == t; }
    bool operator==(const Key&) const = default;
};

struct KeyInput {
    Key key;
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
    // The platform's shortcut modifier; the same as ctrl here.
    bool command = false;
    bool logo = false;
    bool operator==(const KeyInput&) const = default;
};

enum class TextInputKind : std::uint64_t { Commit = 0, Preedit = 1 };

struct TextInput {
    TextInputKind kind = TextInputKind::Commit;
    std::string text;
    bool operator==(const TextInput&) const = default;
};

enum class CursorKind : std::uint8_t { Arrow = 0, Hand = 1, IBeam = 2 };

namespace input {
struct PointerMoved {
    float x = 0, y = 0;
};
struct PointerLeft {};
// The primary button.
struct PointerPressed {};
struct PointerReleased {};
// The secondary button.
struct SecondaryPressed {};
struct KeyPressed {
    KeyInput input;
};
struct Text {
    TextInput input;
};
// Positive dy moves towards the end of the content (the offset grows).
struct Wheel {
    float dx = 0, dy = 0;
};
}  // namespace input

using InputEvent = std::variant<input::PointerMoved, input::PointerLeft, input::PointerPressed,
                                input::PointerReleased, input::SecondaryPressed, input::KeyPressed, input::Text,
                                input::Wheel>;

struct DispatchResult {
    std::vector<Message> messages;
    bool redraw = false;
};

}  // namespace tessaline::ui
