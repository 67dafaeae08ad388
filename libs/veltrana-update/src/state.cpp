/*
 * Converts the update state to and from JSON and keeps it in a file. Writing serialises the state
 * and replaces the file atomically; reading takes a bounded amount of text, parses it and walks it
 * with read_state, which leaves the channel and the offer to read_channel and read_available.
 * Writer and readers must agree on member names and channel spellings. A reading error anywhere
 * discards the whole file for the default state, which has no channel, so the next maybe_check
 * does not take it as fresh.
 */
#include "veltrana-update/state.hpp"

#include "veltrana-base/json/content.hpp"
#include "veltrana-base/json/read.hpp"
#include "veltrana-base/json/writer.hpp"
#include "veltrana-platform/fs_util.hpp"

namespace veltrana::update {

namespace fs = std::filesystem;
namespace json = base::json;

std::string_view channel_name(Channel channel) { return channel == Channel::Beta ? "beta" : "stable"; }

namespace {

// Must know each spelling channel_name produces, or a state written here would not read back. The
// match is exact, so "Beta" gives none.
std::optional<Channel> channel_of(std::string_view text) {
    if (text == "stable") return Channel::Stable;
    if (text == "beta") return Channel::Beta;
    return std::nullopt;
}

// A unit variant: its name as a string, or an object whose one member is
// the name with a null value.
json::Read<Channel> read_channel(const json::Content& node) {
    if (const std::string* text = node.as_string()) {
        // A string with an unknown name is a value error; a node of the wrong form falls through
        // to the type error below.
        if (auto channel = channel_of(*text)) return *channel;
        return base::err(json::value_error(node, "`stable` or `beta`"));
    }
    // {"beta": null} reads the same as "beta". {"beta": 1}, or an object with a second member, is
    // refused.
    if (node.is_object() && node.members().size() == 1) {
        const auto& member = node.members().front();
        auto channel = channel_of(member.key);
        if (channel && member.value.is_null()) return *channel;
    }
    return base::err(json::type_error(node, "enum UpdateChannel"));
}

json::Read<Available> read_available(const json::Content& node) {
    static constexpr std::string_view fields[] = {"version", "channel", "date", "notes"};
    static constexpr json::RecordShape shape{"Available", fields, 4};
    Available out;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            case 0: return json::assign(out.version, json::read_string(v));
            case 1: return json::assign(out.channel, json::read_string(v));
            case 2: return json::assign(out.date, json::read_string(v));
            default: return json::assign(out.notes, json::read_vec(v, json::read_string));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    // An offer is read whole or not at all: one without notes, for example, makes the entire state
    // unreadable. to_json writes all four members even when they are empty, so its own output
    // passes.
    if (auto st = seen->require({0, 1, 2, 3}); !st) return base::err(std::move(st).error());
    return out;
}

json::Read<UpdateState> read_state(const json::Content& node) {
    static constexpr std::string_view fields[] = {"checked_at", "channel", "available"};
    static constexpr json::RecordShape shape{"UpdateState", fields, 0};
    UpdateState out;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            case 0: return json::assign(out.checked_at, json::read_u64(v));
            case 1: return json::assign(out.channel, json::read_optional(v, read_channel));
            default: return json::assign(out.available, json::read_optional(v, read_available));
        }
    });
    // There is no require() here, unlike in read_available: an absent member keeps its default.
    if (!seen) return base::err(std::move(seen).error());
    return out;
}

}  // namespace

namespace state {

std::string to_json(const UpdateState& state) {
    std::string out;
    // Only a starting size; the text grows past it when notes are long.
    out.reserve(128);
    json::Writer w(out, json::Style::Pretty);
    w.begin_object();
    w.key("checked_at").integer(state.checked_at);
    w.key("channel");
    // Each key must be followed by exactly one value, so an empty optional is written as null
    // rather than skipped after its key.
    if (state.channel) {
        w.string(channel_name(*state.channel));
    } else {
        w.null();
    }
    w.key("available");
    if (state.available) {
        const Available& a = *state.available;
        w.begin_object();
        w.key("version").string(a.version);
        w.key("channel").string(a.channel);
        w.key("date").string(a.date);
        w.key("notes").begin_array();
        for (const std::string& note : a.notes) w.string(note);
        w.end_array();
        w.end_object();
    } else {
        w.null();
    }
    w.end_object();
    return out;
}

// Drops the reason for a failure, because parse_state_file treats them all alike.
std::optional<UpdateState> from_json(std::string_view text) {
    auto content = json::parse(text);
    if (!content) return std::nullopt;
    auto read = read_state(*content);
    if (!read) return std::nullopt;
    return std::move(*read);
}

base::Result<void, std::string> write(const UpdateState& state, const fs::path& path) {
    // The text is complete before the file is touched. The error is flattened to a string, which
    // is what check() logs.
    if (auto written = platform::fs_util::write_atomically(path, to_json(state)); !written) {
        return base::err(written.error().to_string());
    }
    return {};
}

}  // namespace state

UpdateState parse_state_file(const fs::path& path) {
    auto text = platform::fs_util::read_bounded(path, max_state_file_bytes);
    // The outer test catches a failed read, the inner one a read that yielded no text. Both have
    // to pass before the double dereference below.
    if (!text || !*text) return {};
    return state::from_json(**text).value_or(UpdateState{});
}

}  // namespace veltrana::update
