/*
 * Turns stamps, ids, record headers and the pairing hello into JSON and back, and packs a whole
 * record into one binary message. The static read_*_json functions do the parsing and return json
 * errors; the public functions pass their results through from_json, which turns those errors into
 * protocol errors. A record message is a four-byte big-endian header length, the JSON header, then
 * the raw payload, which has no length of its own and runs to the end. encode_record and
 * decode_record must agree on that layout, so a change to one needs the same change in the other.
 */
#include "veltrana-clipboard-sync/wire.hpp"

#include <limits>

#include "veltrana-base/json/read.hpp"

namespace veltrana::clipboard_sync::wire {

namespace json = base::json;

namespace {

// The position of a name is the index that read_record hands to the callback, so this order must
// match the switch in read_stamp_json and the numbers given to require().
constexpr std::string_view stamp_fields[] = {"id", "at", "deleted", "forgotten"};
constexpr json::RecordShape stamp_shape{"Stamp", stamp_fields, 3};
constexpr std::string_view header_fields[] = {"stamp", "kind", "text", "extension"};
constexpr json::RecordShape header_shape{"Header", header_fields, 4};
constexpr std::string_view hello_fields[] = {"name", "port"};
constexpr json::RecordShape hello_shape{"PairHello", hello_fields, 2};
// read_kind_json takes index 0 as Text and the other as Image, and write_kind spells the same two
// words by hand. Adding a kind means changing all three.
constexpr std::string_view kind_names[] = {"text", "image"};

// Takes the read result as an rvalue so that its value can be moved out instead of copied.
template <class T>
Result<T> from_json(json::Read<T>&& read) {
    if (!read) return base::err(protocol_error(read.error()));
    return std::move(*read);
}

json::Read<Stamp> read_stamp_json(const json::Content& node) {
    Stamp s;
    auto seen = json::read_record(node, stamp_shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            case 0: return json::assign(s.id, json::read_string(v));
            case 1: return json::assign(s.at, json::read_i64(v));
            case 2: return json::assign(s.deleted, json::read_bool(v));
            default: return json::assign(s.forgotten, json::read_bool(v));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    // Index 3, "forgotten", is left out on purpose of the required set: a stamp without it is
    // accepted and keeps the value that Stamp s began with. The other three must be present.
    if (auto st = seen->require({0, 1, 2}); !st) return base::err(std::move(st).error());
    return s;
}

json::Read<SyncKind> read_kind_json(const json::Content& node) {
    auto variant = json::read_variant(node, kind_names);
    if (!variant) return base::err(std::move(variant).error());
    if (auto st = json::unit_variant(*variant); !st) return base::err(std::move(st).error());
    return variant->index == 0 ? SyncKind::Text : SyncKind::Image;
}

json::Read<Header> read_header_json(const json::Content& node) {
    Header h;
    auto seen = json::read_record(node, header_shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            case 0: return json::assign(h.stamp, read_stamp_json(v));
            case 1: return json::assign(h.kind, read_kind_json(v));
            case 2: return json::assign(h.text, json::read_string(v));
            default: return json::assign(h.extension, json::read_string(v));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    // Unlike in a stamp, all four fields are required here, so a record without text or extension
    // must still carry both keys.
    if (auto st = seen->require({0, 1, 2, 3}); !st) return base::err(std::move(st).error());
    return h;
}

void write_kind(json::Writer& w, SyncKind kind) { w.string(kind == SyncKind::Image ? "image" : "text"); }

// Most significant byte first, whatever the byte order of the machine. Each cast keeps the low
// eight bits of the shifted value, so 258 becomes the bytes 0, 0, 1, 2.
void put_u32(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

}  // namespace

Error protocol_error(const json::Error& error) { return Error::protocol(error.to_string()); }

// Writes "forgotten" even when it is false, although the reader can do without it.
void serialize_stamp(json::Writer& out, const Stamp& stamp) {
    out.begin_object();
    out.key("id").string(stamp.id);
    out.key("at").integer(stamp.at);
    out.key("deleted").boolean(stamp.deleted);
    out.key("forgotten").boolean(stamp.forgotten);
    out.end_object();
}

Result<Stamp> read_stamp(const json::Content& node) { return from_json(read_stamp_json(node)); }

std::string write_stamps(std::span<const Stamp> stamps) {
    std::string out;
    // Two bytes for the brackets and a rough 80 for each stamp. This sets capacity only; longer
    // stamps make the string grow.
    out.reserve(2 + stamps.size() * 80);
    json::Writer w(out);
    w.begin_array();
    for (const Stamp& s : stamps) serialize_stamp(w, s);
    w.end_array();
    return out;
}

Result<std::vector<Stamp>> read_stamps(std::string_view message) {
    // One bad element fails the whole list, since read_vec yields a single result for the array.
    return from_json(json::read(message, [](const json::Content& node) { return json::read_vec(node, read_stamp_json); }));
}

std::string write_ids(std::span<const std::string> ids) {
    std::string out;
    json::Writer w(out);
    w.begin_array();
    for (const std::string& id : ids) w.string(id);
    w.end_array();
    return out;
}

Result<std::vector<std::string>> read_ids(std::string_view message) {
    return from_json(json::read(message, [](const json::Content& node) { return json::read_vec(node, json::read_string); }));
}

Result<SyncKind> read_kind(const json::Content& node) { return from_json(read_kind_json(node)); }

std::string write_header(const Header& header) {
    std::string out;
    json::Writer w(out);
    w.begin_object();
    w.key("stamp");
    serialize_stamp(w, header.stamp);
    w.key("kind");
    write_kind(w, header.kind);
    w.key("text").string(header.text);
    w.key("extension").string(header.extension);
    w.end_object();
    return out;
}

Result<Header> read_header(const json::Content& node) { return from_json(read_header_json(node)); }

Result<std::string> encode_record(const SyncRecord& record) {
    // Stamp and Header are filled by position, so reordering their members would change what is
    // sent. The payload stays out of the header and follows it as raw bytes, without JSON
    // escaping.
    Header h{Stamp{record.id, record.at, record.deleted, record.forgotten}, record.kind, record.text, record.extension};
    std::string json_text = write_header(h);
    // Must come before the cast below, which would cut a larger size down to 32 bits and make the
    // decoder split the message in the wrong place.
    if (json_text.size() > std::numeric_limits<std::uint32_t>::max()) {
        return base::err(Error::protocol("record header too large"));
    }
    std::string out;
    out.reserve(4 + json_text.size() + record.payload.size());
    put_u32(out, static_cast<std::uint32_t>(json_text.size()));
    out += json_text;
    out += record.payload;
    return out;
}

Result<SyncRecord> decode_record(std::string_view message) {
    // Guards the four byte reads below, and keeps the subtraction from size() from wrapping round.
    if (message.size() < 4) return base::err(Error::protocol("truncated record"));
    // Read as unsigned, because a plain char of 0x80 or more may be negative and would spoil the
    // length when widened.
    const auto* b = reinterpret_cast<const unsigned char*>(message.data());
    std::uint64_t h = (std::uint64_t{b[0]} << 24) | (std::uint64_t{b[1]} << 16) | (std::uint64_t{b[2]} << 8) | b[3];
    // The length comes from the peer, so it is checked against what is really there. In a 10-byte
    // message a length of 7 is refused, as only 6 bytes follow the prefix; a length of 6 passes
    // and leaves an empty payload.
    if (message.size() - 4 < h) return base::err(Error::protocol("truncated record"));
    auto header = from_json(json::read(message.substr(4, h), read_header_json));
    if (!header) return base::err(std::move(header).error());
    SyncRecord r;
    r.id = std::move(header->stamp.id);
    r.at = header->stamp.at;
    r.deleted = header->stamp.deleted;
    r.forgotten = header->stamp.forgotten;
    r.kind = header->kind;
    r.text = std::move(header->text);
    r.extension = std::move(header->extension);
    // When the header fills the message, 4 + h equals its size and substr gives an empty view
    // rather than throwing. The copy lets the record outlive the message.
    r.payload = std::string(message.substr(4 + h));
    return r;
}

std::string PairHello::to_json() const {
    std::string out;
    json::Writer w(out);
    w.begin_object().key("name").string(name).key("port").integer(port).end_object();
    return out;
}

Result<PairHello> PairHello::from_json(std::string_view bytes) {
    // The wire:: prefix is needed: inside this member a bare from_json would find
    // PairHello::from_json itself, not the helper template above.
    return wire::from_json(json::read(bytes, [](const json::Content& node) -> json::Read<PairHello> {
            PairHello hello;
        auto seen = json::read_record(node, hello_shape, [&](std::size_t i, const json::Content& v) -> json::Status {
            if (i == 0) return json::assign(hello.name, json::read_string(v));
            // Read as 16 bits, so the range of a port is checked while parsing and not cut down
            // afterwards.
            return json::assign(hello.port, json::read_u16(v));
        });
        if (!seen) return base::err(std::move(seen).error());
        if (auto st = seen->require({0, 1}); !st) return base::err(std::move(st).error());
        return hello;
    }));
}

}  // namespace veltrana::clipboard_sync::wire
