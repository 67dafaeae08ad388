#pragma once
// The JSON records paired devices exchange inside channel messages: item
// stamps and stamp lists, id lists, the record message that carries one item
// in full, and the pairing greeting. Written compact with every field in
// declared order; read strictly (no number is converted, a field given twice
// or missing is refused, unknown fields are skipped).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/json/content.hpp"
#include "veltrana-base/json/writer.hpp"
#include "veltrana-clipboard-sync/error.hpp"
#include "veltrana-clipboard/history_access.hpp"

namespace veltrana::clipboard_sync::wire {

using clipboard::Stamp;
using clipboard::SyncKind;
using clipboard::SyncRecord;

// A JSON reader's or writer's error as Protocol with its message.
Error protocol_error(const base::json::Error& error);

void serialize_stamp(base::json::Writer& out, const Stamp& stamp);
Result<Stamp> read_stamp(const base::json::Content& node);

// "[" stamps "]", compact.
std::string write_stamps(std::span<const Stamp> stamps);
// The whole message as one array of stamps.
Result<std::vector<Stamp>> read_stamps(std::string_view message);

// A compact array of strings.
std::string write_ids(std::span<const std::string> ids);
Result<std::vector<std::string>> read_ids(std::string_view message);

// "text" or "image"; also {"text": null}.
Result<SyncKind> read_kind(const base::json::Content& node);

// The description that precedes an item's bytes in a record message.
struct Header {
    Stamp stamp;
    SyncKind kind = SyncKind::Text;
    std::string text;
    std::string extension;
};
std::string write_header(const Header& header);
Result<Header> read_header(const base::json::Content& node);

// 4-byte big-endian header length, the header JSON, then the payload.
Result<std::string> encode_record(const SyncRecord& record);
Result<SyncRecord> decode_record(std::string_view message);

// The greeting of a pairing: the sender's name and its sync port.
struct PairHello {
    std::string name;
    std::uint16_t port = 0;

    std::string to_json() const;
    static Result<PairHello> from_json(std::string_view bytes);

    friend bool operator==(const PairHello&, const PairHello&) = default;
};

}  // namespace veltrana::clipboard_sync::wire
