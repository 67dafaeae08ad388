// Strict decoding and exact writing of a pipe message of about 500 bytes: a
// key press with nested records, Chinese text, numbers of each kind and an
// enumeration, the shape the engine reads on every key.

#include "veltrana-base/json/read.hpp"
#include "veltrana-base/json/writer.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace json = veltrana::base::json;
using veltrana::base::err;

namespace {

enum class Mode { Chinese, English, Symbols };
// The order must follow Mode, because write_message uses the enumerator's value as the index:
// Mode::English is 1 and gives "English".
constexpr std::string_view mode_names[] = {"Chinese", "English", "Symbols"};

struct Modifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

struct KeyEvent {
    std::uint32_t virtual_key = 0;
    std::optional<char32_t> character;
    Modifiers modifiers;
    // The default matters: read_event doesn't require this field, so a message without it keeps 1.
    std::uint16_t repeat = 1;
};

struct Caret {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t height = 0;
    float scale = 1;
};

struct KeyMessage {
    std::uint64_t session = 0;
    KeyEvent event;
    std::string app;
    std::string title;
    std::string surrounding;
    Caret caret;
    Mode mode = Mode::Chinese;
    std::uint64_t timestamp_ms = 0;
    std::vector<std::string> shown;
    double weight = 0;
};

// The text has to be exactly what write_message produces, with the same key order, no spaces and
// the same escapes, since BM_WriteKeyMessage compares the two byte for byte. The weight is the
// next double above 0.75, so a writer that rounds to 15 digits would print 0.75 and fail. The
// timestamp needs more than 32 bits.
const std::string message =
    R"({"Key":{"session":42,"event":{"virtual_key":65,"character":"a","modifiers":{"shift":false,"control":true,)"
    R"("alt":false},"repeat":1},"app":"notepad.exe","title":"无标题 - 记事本","surrounding":"你好，世界。今天)"
    R"(天气很好，我们去公园散步吧。\"引号\"\n第二行","caret":{"x":1280,"y":-720,"height":24,"scale":1.25},)"
    R"("mode":"Chinese","timestamp_ms":1718000000123,"shown":["你好","拟好","你号","泥嚎","nihao"],)"
    R"("weight":0.7500000000000001}})";

// Like the other record readers, fills its target in place: read_record passes the position of a
// key in fields, the callback stores the value, and require then checks which positions were seen.
// The last number in the shape equals the count of positions required.
json::Status read_modifiers(const json::Content& node, Modifiers& m) {
    static constexpr std::string_view fields[] = {"shift", "control", "alt"};
    static constexpr json::RecordShape shape{"KeyModifiers", fields, 3};
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) {
        // The conditional yields a reference to one of the three bools, so position 1 assigns to
        // m.control.
        return json::assign(i == 0 ? m.shift : i == 1 ? m.control : m.alt, json::read_bool(v));
    });
    if (!seen) return err(std::move(seen).error());
    return seen->require({0, 1, 2});
}

json::Status read_event(const json::Content& node, KeyEvent& e) {
    // The switch below depends on this order; moving a name here without moving its case would
    // store a value in the wrong member.
    static constexpr std::string_view fields[] = {"virtual_key", "character", "modifiers", "repeat"};
    static constexpr json::RecordShape shape{"KeyEvent", fields, 3};
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            case 0: return json::assign(e.virtual_key, json::read_u32(v));
            case 1: return json::assign(e.character, json::read_optional(v, json::read_char));
            case 2: return read_modifiers(v, e.modifiers);
            default: return json::assign(e.repeat, json::read_u16(v));
        }
    });
    if (!seen) return err(std::move(seen).error());
    // Position 3, repeat, is left out and so may be absent, which is why the shape has four fields
    // but the number 3.
    return seen->require({0, 1, 2});
}

json::Status read_caret(const json::Content& node, Caret& c) {
    static constexpr std::string_view fields[] = {"x", "y", "height", "scale"};
    static constexpr json::RecordShape shape{"Caret", fields, 4};
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            // The coordinates are read as signed numbers because a caret can have a negative
            // position, such as the sample's y of -720.
            case 0: return json::assign(c.x, json::read_i32(v));
            case 1: return json::assign(c.y, json::read_i32(v));
            case 2: return json::assign(c.height, json::read_u32(v));
            default: return json::assign(c.scale, json::read_f32(v));
        }
    });
    if (!seen) return err(std::move(seen).error());
    return seen->require({0, 1, 2, 3});
}

// Takes the message apart from the outside in: the variant name, then its data, then the record's
// fields. An error at any level is passed up and no partly filled message is returned.
json::Read<KeyMessage> read_message(const json::Content& node) {
    // "Key" must stay at position 1, which the index test below relies on.
    static constexpr std::string_view variants[] = {"OpenSession", "Key", "Commit"};
    auto variant = json::read_variant(node, variants);
    if (!variant) return err(std::move(variant).error());
    auto data = json::variant_data(*variant, json::expected::struct_variant);
    if (!data) return err(std::move(data).error());
    // The other two names are known variants, so read_variant can accept them; they are refused
    // here because the fields below belong to a key message.
    if (variant->index != 1) return err(json::error_at(node, "not a key message"));

    // Positions serve the switch and need not follow the order in the text: the sample has
    // timestamp_ms before shown, while here shown is 7 and timestamp_ms is 8.
    static constexpr std::string_view fields[] = {"session", "event", "app",  "title",        "surrounding",
                                                  "caret",   "mode",  "shown", "timestamp_ms", "weight"};
    static constexpr json::RecordShape shape{"Key", fields, 10};
    KeyMessage m;
    // The first * unwraps the checked result, the second reaches the node it refers to.
    auto seen = json::read_record(**data, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            case 0: return json::assign(m.session, json::read_u64(v));
            case 1: return read_event(v, m.event);
            case 2: return json::assign(m.app, json::read_string(v));
            case 3: return json::assign(m.title, json::read_string(v));
            case 4: return json::assign(m.surrounding, json::read_string(v));
            case 5: return read_caret(v, m.caret);
            case 6: return json::assign(m.mode, json::read_enum<Mode>(v, mode_names));
            case 7: return json::assign(m.shown, json::read_vec(v, json::read_string));
            case 8: return json::assign(m.timestamp_ms, json::read_u64(v));
            default: return json::assign(m.weight, json::read_f64(v));
        }
    });
    if (!seen) return err(std::move(seen).error());
    if (auto st = seen->require({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}); !st) return err(std::move(st).error());
    return m;
}

// The sequence of calls fixes the order of keys in the output, so a new or moved field must be
// changed in the sample message too.
void write_message(json::Writer& w, const KeyMessage& m) {
    w.begin_object().key("Key").begin_object();
    w.key("session").integer(m.session);
    w.key("event").begin_object().key("virtual_key").integer(m.event.virtual_key).key("character");
    // The code point is written as a UTF-8 string, and a missing one as null, so the key itself is
    // present in both cases.
    if (m.event.character) {
        w.string(veltrana::base::text::encode_utf8(*m.event.character));
    } else {
        w.null();
    }
    w.key("modifiers")
        .begin_object()
        .key("shift")
        .boolean(m.event.modifiers.shift)
        .key("control")
        .boolean(m.event.modifiers.control)
        .key("alt")
        .boolean(m.event.modifiers.alt)
        .end_object();
    w.key("repeat").integer(m.event.repeat).end_object();
    w.key("app").string(m.app).key("title").string(m.title).key("surrounding").string(m.surrounding);
    w.key("caret")
        .begin_object()
        .key("x")
        .integer(m.caret.x)
        .key("y")
        .integer(m.caret.y)
        .key("height")
        .integer(m.caret.height)
        .key("scale")
        .f32(m.caret.scale)
        .end_object();
    // The value is used as an array index, so m.mode must be one of the three enumerators.
    w.key("mode").string(mode_names[static_cast<std::size_t>(m.mode)]);
    w.key("timestamp_ms").integer(m.timestamp_ms);
    w.key("shown").begin_array();
    for (const auto& s : m.shown) w.string(s);
    w.end_array();
    w.key("weight").f64(m.weight);
    // Closes the inner record first, then the outer object that holds "Key".
    w.end_object().end_object();
}

// Stops the program with the decoder's own error when the sample and the readers disagree, so the
// writing benchmark never starts from an incomplete message.
KeyMessage decoded() {
    auto m = json::read(message, read_message);
    if (!m) {
        std::fprintf(stderr, "bench message does not decode: %s\n", m.error().to_string().c_str());
        std::abort();
    }
    return *m;
}

void BM_DecodeKeyMessage(benchmark::State& state) {
    for (auto _ : state) {
        auto m = json::read(message, read_message);
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
    state.counters["bytes"] = static_cast<double>(message.size());
}
BENCHMARK(BM_DecodeKeyMessage);

// Uses the same text as BM_DecodeKeyMessage but builds no KeyMessage, so comparing the two shows
// what the typed readers add.
void BM_ParseOnly(benchmark::State& state) {
    for (auto _ : state) {
        auto c = json::parse(message);
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_ParseOnly);

void BM_WriteKeyMessage(benchmark::State& state) {
    const KeyMessage m = decoded();
    std::string out;
    // Less than the message needs, so the string grows during the check below and not in the timed
    // loop.
    out.reserve(128);
    json::Writer check(out);
    write_message(check, m);
    // Checked once before timing, so a fast but wrong writer can't yield a result.
    if (out != message) {
        std::fprintf(stderr, "written message differs:\n%s\n%s\n", out.c_str(), message.c_str());
        std::abort();
    }
    for (auto _ : state) {
        // Drops the previous message but keeps the string's capacity, so later iterations reuse
        // the same buffer.
        out.clear();
        json::Writer w(out);
        write_message(w, m);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_WriteKeyMessage);

}  // namespace
