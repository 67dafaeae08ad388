#pragma once
// What the terminal sends, turned into the keys of a keyboard. A terminal
// reports characters and escape sequences, not key presses: the decoder
// maps them back to virtual keys with the modifiers that would have made
// them on a US keyboard.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::host_app {

struct TerminalKey {
    enum class Kind : std::uint8_t {
        Key,       // virtual_key with the modifiers below
        ShiftTap,  // Shift pressed and released alone (Ctrl+Space, F2)
        Quit,      // Ctrl+C, Ctrl+D
    };
    Kind kind = Kind::Key;
    std::uint32_t virtual_key = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;

    friend bool operator==(const TerminalKey&, const TerminalKey&) = default;
};

// How long the rest of an escape sequence may take to arrive; an ESC alone
// for longer is the Escape key.
inline constexpr std::chrono::milliseconds escape_timeout{40};

class KeyDecoder {
public:
    // The keys the bytes complete; an unfinished escape sequence waits for
    // more bytes or for flush().
    std::vector<TerminalKey> feed(std::string_view bytes);
    // An escape sequence is waiting for its end.
    bool pending() const { return !pending_.empty(); }
    // The waiting bytes taken as they are: a lone ESC is the Escape key.
    std::vector<TerminalKey> flush();

private:
    // Decodes one key at the front of pending_; false when more bytes are
    // needed.
    bool decode_one(std::vector<TerminalKey>& out, bool final);

    std::string pending_;
};

}  // namespace veltrana::host_app
