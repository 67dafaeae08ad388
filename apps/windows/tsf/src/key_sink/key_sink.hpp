#pragma once
// Which keys the engine sees, and what its answers do to the document. The
// framework asks twice about every key press: in a test phase that only asks
// whether the key would be eaten, and then for real.

#include <cstddef>
#include <cstdint>

#include "service/state.hpp"

namespace veltrana::tsf::key_sink {

// The key as it is sent: modifiers as pressed now, the character as the
// keyboard layout gives it, the modes of the text service.
protocol::KeyEvent build_key_event(TextService& service, std::uint32_t virtual_key);

// The test phase and the real key-down; true when the key is eaten.
bool test_key(TextService& service, const host::ContextPtr& context, std::uint32_t virtual_key, std::uint32_t lparam);
bool key_down(TextService& service, const host::ContextPtr& context, std::uint32_t virtual_key, std::uint32_t lparam);
// Test and real key-up alike; never eaten.
void key_up(TextService& service, std::uint32_t virtual_key);
// The host's focus moved to or away from this thread's key sink.
void set_focus(TextService& service, bool foreground);

// A password field that the engine must not see (only while nothing is
// composed); logs when it says so.
bool keyboard_disabled(TextService& service, const host::ContextPtr& context);

bool should_forward(TextService& service, const protocol::KeyEvent& key);
bool forward_or_hold(TextService& service, const host::ContextPtr& context, const protocol::KeyEvent& key);
ForwardedKey forward_key(TextService& service, const host::ContextPtr& context, const protocol::KeyEvent& key);
bool apply_key_result(TextService& service, const host::ContextPtr& context, const protocol::KeyEvent& key,
                      const ForwardedKey& result);

// The engine filter alone: whether the engine wants the key given what it
// shows and the key-behaviour settings.
bool engine_wants(TextService& service, const protocol::KeyEvent& key);

// Keys held back while the engine starts, at most this many; the grace
// period bounds how long.
inline constexpr std::size_t max_held_keys = 64;

// Letters held back while the engine started, settled at once: replayed to
// the engine when it is connected, else typed into the document as plain
// text (for the end of an activation or a focus). Keys go on doing this by
// themselves.
void release_held_keys(TextService& service, const host::ContextPtr& context);

// The timer's part with the held keys: replayed as soon as the engine is
// connected, typed as they were once no engine is on its way; left held
// otherwise.
void tend_held_keys(TextService& service);

}  // namespace veltrana::tsf::key_sink
