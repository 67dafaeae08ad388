/*
 * Translates client messages between their JSON form and the `ClientMessage` variant, in both
 * directions. On the wire a message is an object with a single member, whose key names the kind
 * and whose value is a record that includes the session number. Decoding first tries `WrittenKey`,
 * which matches the exact text of a key message, and otherwise parses a tree and dispatches on the
 * kind. Encoding writes the session first and lets `ClientFields` add the rest. The field names
 * and their order tie the two directions together, so a change to a writer has to be matched in
 * the readers.
 */
#include "veltrana-platform/pipe/client_message.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <span>

#include "pipe/wire_text.hpp"
#include "veltrana-base/json/read.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::platform::pipe::protocol {

namespace json = base::json;
using base::err;

// The enumerator's value is its position in the name table, and `read_command` casts such a
// position back. Both must list the commands in the same order.
std::string_view indicator_command_name(IndicatorCommand command) {
    return indicator_command_names[static_cast<std::size_t>(command)];
}

// The generic lambda is compiled for each alternative of the variant, so a message type without a
// `session` member does not build.
std::uint64_t ClientMessage::session() const {
    return std::visit([](const auto& m) { return m.session; }, value);
}

void ClientMessage::set_session(std::uint64_t session) {
    std::visit([session](auto& m) { m.session = session; }, value);
}

namespace {

// Reads one record whose fields are declared in `fields`; `required` lists the
// fields that must be present. The positional (array) form must carry every
// field up to the last required one.
template <std::size_t N, class F>
json::Status read_fields(const json::Content& node, std::string_view name, const std::string_view (&fields)[N],
                         std::initializer_list<std::size_t> required, F&& read_field) {
    // Turns the highest required index into a minimum length for the array form. For `{0, 2}` this
    // gives 3: a key event written as an array must reach `modifiers`, and so has to hold a place
    // for the optional `character` at index 1.
    std::size_t elements = 0;
    for (std::size_t r : required) elements = std::max(elements, r + 1);
    const json::RecordShape shape{name, std::span<const std::string_view>(fields, N), elements};
    auto seen = json::read_record(node, shape, read_field);
    if (!seen) return err(std::move(seen).error());
    // Presence is checked after the fields have been read, so a failure while reading is reported
    // ahead of a missing field.
    return seen->require(required);
}

json::Status read_modifiers(const json::Content& node, KeyModifiers& out) {
    static constexpr std::string_view fields[] = {"ctrl", "shift", "alt", "win", "caps", "english_mode",
                                                  "vietnamese_mode"};
    // The last three flags may be absent and then keep the value `out` came with.
    return read_fields(node, "KeyModifiers", fields, {0, 1, 2, 3}, [&](std::size_t i, const json::Content& v) {
        // Must stand in the same order as `fields`, since one index serves both: index 4 is `caps`
        // in each.
        bool* targets[] = {&out.ctrl, &out.shift,        &out.alt,           &out.win,
                           &out.caps, &out.english_mode, &out.vietnamese_mode};
        return json::assign(*targets[i], json::read_bool(v));
    });
}

json::Status read_key_event(const json::Content& node, KeyEvent& out) {
    static constexpr std::string_view fields[] = {"virtual_key", "character", "modifiers"};
    // `character` is not required: leaving it out keeps the value already in `out`.
    return read_fields(node, "KeyEvent", fields, {0, 2}, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            case 0: return json::assign(out.virtual_key, json::read_u32(v));
            case 1: return json::assign(out.character, json::read_optional(v, json::read_char));
            // The index comes from the three names in `fields`, so the default branch can only be
            // `modifiers`.
            default: return read_modifiers(v, out.modifiers);
        }
    });
}

json::Status read_rect(const json::Content& node, ScreenRect& out) {
    static constexpr std::string_view fields[] = {"left", "top", "right", "bottom"};
    return read_fields(node, "ScreenRect", fields, {0, 1, 2, 3}, [&](std::size_t i, const json::Content& v) {
        // The edges are signed, so a rectangle may lie at negative coordinates.
        std::int32_t* targets[] = {&out.left, &out.top, &out.right, &out.bottom};
        return json::assign(*targets[i], json::read_i32(v));
    });
}

json::Status read_command(const json::Content& node, IndicatorCommand& out) {
    auto variant = json::read_variant(node, indicator_command_names);
    if (!variant) return err(std::move(variant).error());
    // This check precedes the assignment, so a command that fails it leaves `out` untouched.
    if (auto st = json::unit_variant(*variant); !st) return st;
    out = static_cast<IndicatorCommand>(variant->index);
    return {};
}

// The records that carry nothing but the session number.
template <class M>
json::Status read_session_only(const json::Content& node, std::string_view name, M& out) {
    static constexpr std::string_view fields[] = {"session"};
    return read_fields(node, name, fields, {0},
                       [&](std::size_t, const json::Content& v) { return json::assign(out.session, json::read_u64(v)); });
}

json::Read<ClientMessage> read_variant_record(ClientMessageKind kind, const json::Content& node) {
    using K = ClientMessageKind;
    const std::string_view name = client_message_name(kind);
    auto session = [](std::uint64_t& out, const json::Content& v) { return json::assign(out, json::read_u64(v)); };
    // The message is handed over even when reading failed, and is then dropped: a partly filled
    // record never reaches the caller.
    auto done = [](json::Status st, auto&& message) -> json::Read<ClientMessage> {
        if (!st) return err(std::move(st).error());
        return ClientMessage{std::move(message)};
    };
    switch (kind) {
        case K::OpenSession: {
            static constexpr std::string_view fields[] = {"session", "app", "protocol"};
            OpenSession m;
            // Only the session is required. Without `app` or `protocol` the message keeps the
            // defaults of a fresh `OpenSession`, so `{"session":7}` is a complete record.
            auto st = read_fields(node, name, fields, {0}, [&](std::size_t i, const json::Content& v) -> json::Status {
                switch (i) {
                    case 0: return session(m.session, v);
                    case 1: return json::assign(m.app, json::read_optional(v, json::read_string));
                    default: return json::assign(m.protocol, json::read_u32(v));
                }
            });
            return done(std::move(st), std::move(m));
        }
        case K::Key: {
            static constexpr std::string_view fields[] = {"session", "event"};
            Key m;
            auto st = read_fields(node, name, fields, {0, 1}, [&](std::size_t i, const json::Content& v) {
                return i == 0 ? session(m.session, v) : read_key_event(v, m.event);
            });
            return done(std::move(st), std::move(m));
        }
        case K::Surrounding: {
            static constexpr std::string_view fields[] = {"session", "text"};
            Surrounding m;
            auto st = read_fields(node, name, fields, {0, 1}, [&](std::size_t i, const json::Content& v) {
                return i == 0 ? session(m.session, v) : json::assign(m.text, json::read_string(v));
            });
            return done(std::move(st), std::move(m));
        }
        case K::Privacy: {
            static constexpr std::string_view fields[] = {"session", "private"};
            Privacy m;
            auto st = read_fields(node, name, fields, {0, 1}, [&](std::size_t i, const json::Content& v) {
                // The wire name `private` is a C++ keyword, hence the different member name.
                return i == 0 ? session(m.session, v) : json::assign(m.is_private, json::read_bool(v));
            });
            return done(std::move(st), std::move(m));
        }
        case K::Selection: {
            static constexpr std::string_view fields[] = {"session", "request", "text", "rect"};
            Selection m;
            auto st =
                read_fields(node, name, fields, {0, 1, 2, 3}, [&](std::size_t i, const json::Content& v) -> json::Status {
                    switch (i) {
                        case 0: return session(m.session, v);
                        case 1: return json::assign(m.request, json::read_u64(v));
                        case 2: return json::assign(m.text, json::read_string(v));
                        default: return read_rect(v, m.rect);
                    }
                });
            return done(std::move(st), std::move(m));
        }
        case K::PositionCandidates: {
            static constexpr std::string_view fields[] = {"session", "rect"};
            PositionCandidates m;
            auto st = read_fields(node, name, fields, {0, 1}, [&](std::size_t i, const json::Content& v) {
                return i == 0 ? session(m.session, v) : read_rect(v, m.rect);
            });
            return done(std::move(st), std::move(m));
        }
        case K::ModeChanged: {
            static constexpr std::string_view fields[] = {"session", "english", "vietnamese"};
            ModeChanged m;
            // `vietnamese` may be missing and then keeps its default, while `english` must be
            // given.
            auto st = read_fields(node, name, fields, {0, 1}, [&](std::size_t i, const json::Content& v) -> json::Status {
                switch (i) {
                    case 0: return session(m.session, v);
                    case 1: return json::assign(m.english, json::read_bool(v));
                    default: return json::assign(m.vietnamese, json::read_bool(v));
                }
            });
            return done(std::move(st), std::move(m));
        }
        case K::Indicator: {
            static constexpr std::string_view fields[] = {"session", "command"};
            Indicator m;
            auto st = read_fields(node, name, fields, {0, 1}, [&](std::size_t i, const json::Content& v) {
                return i == 0 ? session(m.session, v) : read_command(v, m.command);
            });
            return done(std::move(st), std::move(m));
        }
        case K::Commit: {
            Commit m;
            // `done` takes `m` by reference and its body runs after both arguments are evaluated,
            // so it sees the session just read into `m`. Passing a copy here could capture `m`
            // before it is filled.
            return done(read_session_only(node, name, m), m);
        }
        case K::Poll: {
            Poll m;
            return done(read_session_only(node, name, m), m);
        }
        case K::HideCandidates: {
            HideCandidates m;
            return done(read_session_only(node, name, m), m);
        }
        case K::SyncMode: {
            SyncMode m;
            return done(read_session_only(node, name, m), m);
        }
        case K::ImeSwitched: {
            ImeSwitched m;
            return done(read_session_only(node, name, m), m);
        }
        case K::CloseSession: {
            CloseSession m;
            return done(read_session_only(node, name, m), m);
        }
    }
    // Reached only when `kind` matches no case above; a new kind needs its own case or its
    // messages end here.
    return err(json::error_at(node, "unknown message kind"));
}

}  // namespace

// Expects the outer object, for example `{"Commit":{"session":7}}`, and picks the record reader by
// the key.
json::Read<ClientMessage> read_client_message(const json::Content& node) {
    // Every variant is a record, so the bare-name form of an enumeration
    // never names a message.
    if (!node.is_object()) return err(json::type_error(node, json::expected::struct_variant));
    auto members = node.members();
    if (members.empty()) return err(json::value_error(node, json::expected::single_key_map));
    const json::Member& first = members.front();
    auto kind = client_message_kind(first.key);
    if (!kind) return err(json::Error(base::serde::unknown_variant(first.key, client_message_names), first.key_position));
    auto message = read_variant_record(*kind, first.value);
    if (!message) return message;
    // Looked at only after the first member has been read, so an error inside that record is
    // reported before a surplus member. The error points at the second key, the first one that
    // does not belong.
    if (members.size() > 1) {
        return err(json::Error("unexpected member `" + members[1].key + "`, expected map with a single key",
                               members[1].key_position));
    }
    return message;
}

namespace {

// A key comes on every keystroke, always in the one form
// write_client_message gives it. A body in exactly that form, byte for byte,
// is read here without building a tree; anything else, however slightly
// different, goes to the general reader, which alone says what is wrong.
// Only what that reader would read alike is taken: plain integers without
// leading zeros and within range, and a character written without escapes
// that is one whole UTF-8 scalar.
class WrittenKey {
public:
    // Holds only a view of `body`, which must outlive the reader.
    explicit WrittenKey(std::string_view body) : rest_(body) {}

    // Good for one call: each successful step shortens `rest_`, and a failure leaves it part-way
    // through the text. The half-filled `m` is discarded then, and the caller starts again from
    // its own copy of the view.
    std::optional<Key> read() {
        Key m;
        KeyModifiers& mods = m.event.modifiers;
        // `number` yields 64 bits, so the value is held wide and compared before it is narrowed.
        // 4294967296 is refused here instead of wrapping to 0.
        std::uint64_t virtual_key = 0;
        // The steps run strictly left to right and spell out what `write_client_message`,
        // `write_key_event` and `write_key_modifiers` produce. If a writer changes its order or
        // spacing and this chain does not, keys are still read correctly but always by the slower
        // path. The four closing braces end the modifiers, the event, the key record and the outer
        // object; after them nothing may follow, not even a space.
        if (!(literal(R"({"Key":{"session":)") && number(m.session) && literal(R"(,"event":{"virtual_key":)") &&
              number(virtual_key) && virtual_key <= std::numeric_limits<std::uint32_t>::max() &&
              literal(R"(,"character":)") && character(m.event.character) &&
              literal(R"(,"modifiers":{"ctrl":)") && boolean(mods.ctrl) && literal(R"(,"shift":)") &&
              boolean(mods.shift) && literal(R"(,"alt":)") && boolean(mods.alt) && literal(R"(,"win":)") &&
              boolean(mods.win) && literal(R"(,"caps":)") && boolean(mods.caps) &&
              literal(R"(,"english_mode":)") && boolean(mods.english_mode) && literal(R"(,"vietnamese_mode":)") &&
              boolean(mods.vietnamese_mode) && literal("}}}}") && rest_.empty())) {
            return std::nullopt;
        }
        m.event.virtual_key = static_cast<std::uint32_t>(virtual_key);
        return m;
    }

private:
    // Consumes text only on a full match, which lets `boolean` and `character` try one spelling
    // and then another from the same place.
    bool literal(std::string_view text) {
        if (!rest_.starts_with(text)) return false;
        rest_.remove_prefix(text.size());
        return true;
    }
    bool number(std::uint64_t& out) {
        std::size_t digits = 0;
        while (digits < rest_.size() && rest_[digits] >= '0' && rest_[digits] <= '9') ++digits;
        // Accepts `0` but not `07` or an empty run of digits.
        if (digits == 0 || (digits > 1 && rest_[0] == '0')) return false;
        // The digit run can still be too large for 64 bits: 18446744073709551616 gives a range
        // error and is refused.
        const auto [end, ec] = std::from_chars(rest_.data(), rest_.data() + digits, out);
        if (ec != std::errc() || end != rest_.data() + digits) return false;
        rest_.remove_prefix(digits);
        return true;
    }
    bool boolean(bool& out) {
        if (literal("true")) {
            out = true;
            return true;
        }
        // Written before the match is known; on a mismatch `read` throws the whole key away, so
        // the value does not matter.
        out = false;
        return literal("false");
    }
    bool character(std::optional<char32_t>& out) {
        if (literal("null")) {
            out.reset();
            return true;
        }
        if (!literal("\"")) return false;
        // The first quote is certain to be the closing one only because the loop below refuses a
        // backslash. For an escaped quote the slice ends just after the backslash, and the body
        // goes to the general reader.
        const std::size_t end = rest_.find('"');
        if (end == std::string_view::npos) return false;
        const std::string_view text = rest_.substr(0, end);
        for (char c : text) {
            // Without the cast, the bytes of a multi-byte UTF-8 character would be negative where
            // `char` is signed, and would be taken for control characters.
            if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
        }
        const std::optional<char32_t> scalar = base::text::single_scalar(text);
        if (!scalar) return false;
        out = *scalar;
        // Drops the closing quote along with the text.
        rest_.remove_prefix(end + 1);
        return true;
    }

    std::string_view rest_;
};

}  // namespace

json::Read<ClientMessage> decode_client_message(std::string_view body) {
    // A miss here is not an error. The whole body is parsed again below, so a key with reordered
    // members or extra spaces is still accepted.
    if (auto key = WrittenKey(body).read()) return ClientMessage{std::move(*key)};
    auto content = json::parse(body);
    if (!content) return err(std::move(content).error());
    return read_client_message(*content);
}

// All seven flags are written, including those the general reader lets a sender omit, because
// `WrittenKey` matches only the complete set in this order.
void write_key_modifiers(json::Writer& w, const KeyModifiers& m) {
    w.begin_object();
    w.key("ctrl").boolean(m.ctrl).key("shift").boolean(m.shift).key("alt").boolean(m.alt).key("win").boolean(m.win);
    w.key("caps").boolean(m.caps).key("english_mode").boolean(m.english_mode);
    w.key("vietnamese_mode").boolean(m.vietnamese_mode);
    w.end_object();
}

void write_key_event(json::Writer& w, const KeyEvent& e) {
    w.begin_object().key("virtual_key").integer(e.virtual_key).key("character");
    if (e.character) {
        wire::character(w, *e.character);
    } else {
        // A missing character is written as `null` and not left out; `WrittenKey` expects the
        // member to be there.
        w.null();
    }
    w.key("modifiers");
    write_key_modifiers(w, e.modifiers);
    w.end_object();
}

// The four names must match those in `read_rect`, which requires each of them.
void write_screen_rect(json::Writer& w, const ScreenRect& r) {
    w.begin_object();
    w.key("left").integer(r.left).key("top").integer(r.top).key("right").integer(r.right).key("bottom").integer(r.bottom);
    w.end_object();
}

namespace {

// The members after the session, per variant.
struct ClientFields {
    json::Writer& w;
    void operator()(const OpenSession& m) const {
        w.key("app");
        if (m.app) {
            wire::text(w, *m.app);
        } else {
            w.null();
        }
        // Written even though the reader treats it as optional, so a message from here states its
        // protocol number outright.
        w.key("protocol").integer(m.protocol);
    }
    void operator()(const Key& m) const {
        w.key("event");
        write_key_event(w, m.event);
    }
    void operator()(const Surrounding& m) const {
        w.key("text");
        wire::text(w, m.text);
    }
    void operator()(const Privacy& m) const { w.key("private").boolean(m.is_private); }
    void operator()(const Selection& m) const {
        w.key("request").integer(m.request).key("text");
        wire::text(w, m.text);
        w.key("rect");
        write_screen_rect(w, m.rect);
    }
    void operator()(const PositionCandidates& m) const {
        w.key("rect");
        write_screen_rect(w, m.rect);
    }
    void operator()(const ModeChanged& m) const {
        w.key("english").boolean(m.english).key("vietnamese").boolean(m.vietnamese);
    }
    // Sent by name, since `read_command` looks the command up in the same name table.
    void operator()(const Indicator& m) const { w.key("command").string(indicator_command_name(m.command)); }
    // The rest carry the session alone.
    void operator()(const auto&) const {}
};

}  // namespace

// The session goes first for every kind, as `WrittenKey` needs for keys. A `Poll` for session 7
// comes out as `{"Poll":{"session":7}}`, with nothing added by the visit.
void write_client_message(json::Writer& w, const ClientMessage& message) {
    w.begin_object().key(client_message_name(message.kind())).begin_object();
    w.key("session").integer(message.session());
    std::visit(ClientFields{w}, message.value);
    w.end_object().end_object();
}

void write_client_message(const ClientMessage& message, std::string& buffer) {
    json::Writer w(buffer);
    write_client_message(w, message);
}

// Only a key message fills `view.key`; for other kinds it keeps its default, so readers should
// check `kind` first. The caps and language mode flags are not carried over.
ClientMessageView view_of(const ClientMessage& message) {
    ClientMessageView view;
    view.kind = message.kind();
    if (const auto* key = std::get_if<Key>(&message.value)) {
        const KeyEvent& e = key->event;
        view.key = KeyView{e.virtual_key, e.character, e.modifiers.ctrl, e.modifiers.shift, e.modifiers.alt,
                           e.modifiers.win};
    }
    return view;
}

}  // namespace veltrana::platform::pipe::protocol
