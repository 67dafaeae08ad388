#pragma once
// What the text service sends to the engine: fourteen message records, each
// led by the client's session number, in their JSON wire form. The engine only
// decodes them; the text service only writes them. The decoder is strict:
// unknown members are skipped, but a field given twice, a missing required
// field, a number with a fraction or out of range, or a second variant fails
// the whole message.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "veltrana-base/json/content.hpp"
#include "veltrana-base/json/writer.hpp"
#include "veltrana-base/result.hpp"
#include "veltrana-platform/pipe/frame.hpp"
#include "veltrana-platform/pipe/messages.hpp"

namespace veltrana::platform::pipe::protocol {

// The version this side speaks; the text service announces its own in
// OpenSession.
inline constexpr std::uint32_t protocol_version = 9;

struct KeyModifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool win = false;
    // The three below default to false when the sender leaves them out.
    bool caps = false;
    bool english_mode = false;
    bool vietnamese_mode = false;

    friend bool operator==(const KeyModifiers&, const KeyModifiers&) = default;
};

struct KeyEvent {
    std::uint32_t virtual_key = 0;  // the Windows virtual-key code
    std::optional<char32_t> character;
    KeyModifiers modifiers;

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

struct ScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The commands of the text service's language-bar menu.
enum class IndicatorCommand : std::uint8_t {
    TogglePunctuation,
    ToggleStatusBar,
    OpenSettings,
    OpenLegacySettings,
    OpenDownload,
    OpenSymbolPanel,
};
inline constexpr std::string_view indicator_command_names[] = {
    "TogglePunctuation", "ToggleStatusBar", "OpenSettings", "OpenLegacySettings", "OpenDownload", "OpenSymbolPanel",
};
std::string_view indicator_command_name(IndicatorCommand command);

struct OpenSession {
    std::uint64_t session = 0;
    std::optional<std::string> app;  // the host's executable file name
    std::uint32_t protocol = 0;      // 0 when the client does not say
    friend bool operator==(const OpenSession&, const OpenSession&) = default;
};
struct Key {
    std::uint64_t session = 0;
    KeyEvent event;
    friend bool operator==(const Key&, const Key&) = default;
};
struct Commit {
    std::uint64_t session = 0;
    friend bool operator==(const Commit&, const Commit&) = default;
};
struct Poll {
    std::uint64_t session = 0;
    friend bool operator==(const Poll&, const Poll&) = default;
};
struct Surrounding {
    std::uint64_t session = 0;
    std::string text;  // the host's text before the caret
    friend bool operator==(const Surrounding&, const Surrounding&) = default;
};
struct Privacy {
    std::uint64_t session = 0;
    bool is_private = false;  // "private" on the wire
    friend bool operator==(const Privacy&, const Privacy&) = default;
};
struct Selection {
    std::uint64_t session = 0;
    std::uint64_t request = 0;  // the RequestSelection answered
    std::string text;
    ScreenRect rect;
    friend bool operator==(const Selection&, const Selection&) = default;
};
struct PositionCandidates {
    std::uint64_t session = 0;
    ScreenRect rect;
    friend bool operator==(const PositionCandidates&, const PositionCandidates&) = default;
};
struct HideCandidates {
    std::uint64_t session = 0;
    friend bool operator==(const HideCandidates&, const HideCandidates&) = default;
};
struct ModeChanged {
    std::uint64_t session = 0;
    bool english = false;
    bool vietnamese = false;
    friend bool operator==(const ModeChanged&, const ModeChanged&) = default;
};
struct SyncMode {
    std::uint64_t session = 0;
    friend bool operator==(const SyncMode&, const SyncMode&) = default;
};
struct ImeSwitched {
    std::uint64_t session = 0;
    friend bool operator==(const ImeSwitched&, const ImeSwitched&) = default;
};
struct Indicator {
    std::uint64_t session = 0;
    IndicatorCommand command = IndicatorCommand::TogglePunctuation;
    friend bool operator==(const Indicator&, const Indicator&) = default;
};
struct CloseSession {
    std::uint64_t session = 0;
    friend bool operator==(const CloseSession&, const CloseSession&) = default;
};

// The alternatives stand in the order of ClientMessageKind.
struct ClientMessage {
    std::variant<OpenSession, Key, Commit, Poll, Surrounding, Privacy, Selection, PositionCandidates, HideCandidates,
                 ModeChanged, SyncMode, ImeSwitched, Indicator, CloseSession>
        value;

    ClientMessageKind kind() const { return static_cast<ClientMessageKind>(value.index()); }
    std::uint64_t session() const;
    // The connection replaces the client's number with the engine's own.
    void set_session(std::uint64_t session);

    friend bool operator==(const ClientMessage&, const ClientMessage&) = default;
};

// One message from a frame body: exactly one JSON value, white space after it
// allowed, nesting capped by the JSON reader.
base::Result<ClientMessage, base::json::Error> decode_client_message(std::string_view body);
// The same from content already parsed.
base::Result<ClientMessage, base::json::Error> read_client_message(const base::json::Content& node);

// Compact JSON, members in declaration order, every member written.
void write_client_message(base::json::Writer& w, const ClientMessage& message);
// The same appended to `buffer`, as a frame body is built.
void write_client_message(const ClientMessage& message, std::string& buffer);
void write_key_event(base::json::Writer& w, const KeyEvent& event);
void write_key_modifiers(base::json::Writer& w, const KeyModifiers& modifiers);
void write_screen_rect(base::json::Writer& w, const ScreenRect& rect);

// The view that the commit-key classification and the composition log read.
ClientMessageView view_of(const ClientMessage& message);

}  // namespace veltrana::platform::pipe::protocol

namespace veltrana::platform::pipe {

template <>
struct MessageCodec<protocol::ClientMessage> {
    static base::Result<protocol::ClientMessage, base::json::Error> decode(std::string_view body) {
        return protocol::decode_client_message(body);
    }
    static void encode(const protocol::ClientMessage& message, std::string& out) {
        protocol::write_client_message(message, out);
    }
};

}  // namespace veltrana::platform::pipe
