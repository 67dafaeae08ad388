#pragma once
// IBus reports a key as an X keysym with the modifier mask of the moment;
// the text service thinks in the virtual keys of a Windows keyboard. The
// mapping is the US layout's, which is what the engine's rules are written
// for; the character the keysym gives is kept beside it.

#include <cstdint>
#include <optional>

namespace veltrana::ibus_host {

struct MappedKey {
    std::uint32_t virtual_key = 0;
    // The character the key gives as IBus reports it; none for keys that
    // give none (arrows, modifiers, function keys).
    std::optional<char32_t> character;
};

// None for keysyms the text service has no key for; those go to the
// application untouched.
std::optional<MappedKey> map_keysym(std::uint32_t keysym);

// The modifiers held as the event's mask says.
struct HeldModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool win = false;
    bool caps = false;  // Caps Lock toggled on
    bool release = false;
};
HeldModifiers modifiers_of(std::uint32_t state);

}  // namespace veltrana::ibus_host
