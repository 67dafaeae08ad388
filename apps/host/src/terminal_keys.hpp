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
        Menu,      // the input method's menu (F3)
        Paste,     // text pasted in (bracketed paste): `text`
        Quit,      // Ctrl+C, Ctrl+D
    };
    Kind kind = Kind::Key;
    std::uint32_t virtual_key = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    std::string text{};  // Paste

    friend bool operator==(const TerminalKey&, const TerminalKey&) = default;
};

// How long the rest of an escape sequence may take to arrive; an ESC alone
// for longer is the Escape key.
inline constexpr std::chrono::milliseconds escape_timeout{40};

// The terminal marks pasted text with these when asked to ("\x1b[?2004h").
inline constexpr std::string_view paste_start = "\x1b[200~";
inline constexpr std::string_view paste_end = "\x1b[201~";
// A paste is handed on in pieces of at most this many bytes, so that a
// huge one neither fills memory nor loses anything.
inline constexpr std::size_t max_paste_piece = 64 * 1024;

class KeyDecoder {
public:
    // The keys the bytes complete; an unfinished escape sequence waits for
    // more bytes or for flush().
    std::vector<TerminalKey> feed(std::string_view bytes);
    // An escape sequence is waiting for its end (a paste waits for its end
    // marker however long it takes).
    bool pending() const { return !pending_.empty() && !pasting_; }
    // The waiting bytes taken as they are: a lone ESC is the Escape key.
    std::vector<TerminalKey> flush();

private:
    // Decodes one key at the front of pending_; false when more bytes are
    // needed.
    bool decode_one(std::vector<TerminalKey>& out, bool final);
    // Takes pasted bytes from pending_ up to the end marker; false when
    // the end marker has not come yet.
    bool take_paste(std::vector<TerminalKey>& out);

    std::string pending_;
    bool pasting_ = false;
    std::string paste_;
};

}  // namespace veltrana::host_app
