#pragma once
// The names of the pipe messages, and the few fields of them that the
// commit-key classification and the composition log read. The messages
// themselves are in client_message.hpp and server_message.hpp; the dispatcher
// fills these views from them (view_of there), so these parts stay free of
// the whole protocol.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::platform::pipe {

// The variants of ClientMessage in declaration order: the tag each carries in
// its externally tagged JSON form is its name.
enum class ClientMessageKind : std::uint8_t {
    OpenSession,
    Key,
    Commit,
    Poll,
    Surrounding,
    Privacy,
    Selection,
    PositionCandidates,
    HideCandidates,
    ModeChanged,
    SyncMode,
    ImeSwitched,
    Indicator,
    CloseSession,
};

inline constexpr std::array<std::string_view, 14> client_message_names = {
    "OpenSession",    "Key",          "Commit",    "Poll",
    "Surrounding",    "Privacy",      "Selection", "PositionCandidates",
    "HideCandidates", "ModeChanged",  "SyncMode",  "ImeSwitched",
    "Indicator",      "CloseSession",
};
// How many fields each variant carries, in the same order.
inline constexpr std::array<std::uint8_t, 14> client_message_field_counts = {3, 2, 1, 1, 2, 2, 4, 2, 1, 3, 1, 1, 2, 1};

constexpr std::string_view client_message_name(ClientMessageKind kind) {
    return client_message_names[static_cast<std::size_t>(kind)];
}
std::optional<ClientMessageKind> client_message_kind(std::string_view name);

enum class ServerMessageKind : std::uint8_t { SessionOpened, KeyResult, Committed, Update, ModeSync, RequestSelection };

// The key of a Key message: its virtual-key code, its character and the
// modifier flags read here.
struct KeyView {
    std::uint32_t virtual_key = 0;
    std::optional<char32_t> character;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool win = false;
};

struct ClientMessageView {
    ClientMessageKind kind = ClientMessageKind::Poll;
    KeyView key;  // Key only
};

// A reply: the text it commits (KeyResult's and Update's `commit`,
// Committed's `text`) and, for KeyResult, whether the key was let through.
struct ReplyView {
    ServerMessageKind kind = ServerMessageKind::KeyResult;
    std::optional<std::string> commit;
    bool passthrough = false;  // KeyResult with outcome Passthrough
};

}  // namespace veltrana::platform::pipe
