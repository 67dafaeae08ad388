#include "dispatch/update.hpp"

#include "veltrana-base/json/content.hpp"
#include "veltrana-base/json/read.hpp"
#include "veltrana-base/json/writer.hpp"
#include "veltrana-platform/fs_util.hpp"

#include <charconv>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace veltrana::server::dispatch::update {

namespace fs = std::filesystem;
namespace json = base::json;

namespace {

std::string_view channel_name(UpdateChannel channel) {
    return platform::config::value_names::word(channel);
}

json::Read<UpdateChannel> read_channel(const json::Content& node) {
    auto text = json::read_str(node);
    if (!text) return base::err(std::move(text).error());
    if (*text == "stable") return UpdateChannel::Stable;
    if (*text == "beta") return UpdateChannel::Beta;
    return base::err(json::value_error(node, "\"stable\" or \"beta\""));
}

json::Read<Release> read_release(const json::Content& node) {
    static constexpr std::string_view fields[] = {"version", "channel", "date", "notes"};
    static constexpr json::RecordShape shape{"Release", fields, 4};
    Release release;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            case 0: return json::assign(release.version, json::read_string(v));
            case 1: return json::assign(release.channel, json::read_optional(v, read_channel));
            case 2: return json::assign(release.date, json::read_string(v));
            default: return json::assign(release.notes, json::read_string(v));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    if (auto st = seen->require({0}); !st) return base::err(std::move(st).error());
    return release;
}

json::Read<UpdateState> read_state(const json::Content& node) {
    static constexpr std::string_view fields[] = {"checked_at", "channel", "available"};
    static constexpr json::RecordShape shape{"UpdateState", fields, 3};
    UpdateState state;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            case 0: return json::assign(state.checked_at, json::read_u64(v));
            case 1: return json::assign(state.channel, json::read_optional(v, read_channel));
            default: return json::assign(state.available, json::read_optional(v, read_release));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    return state;
}

// A version as numbers and pre-release identifiers; none for other text.
struct Version {
    std::vector<std::uint64_t> numbers;
    std::vector<std::string_view> pre;
};

std::optional<std::uint64_t> number_of(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

std::optional<Version> parse_version(std::string_view text) {
    if (text.starts_with('v') || text.starts_with('V')) text.remove_prefix(1);
    // Build metadata takes no part in the order.
    text = text.substr(0, text.find('+'));
    std::size_t dash = text.find('-');
    Version version;
    for (std::string_view part : split(text.substr(0, dash), '.')) {
        auto n = number_of(part);
        if (!n) return std::nullopt;
        version.numbers.push_back(*n);
    }
    if (dash != std::string_view::npos) {
        version.pre = split(text.substr(dash + 1), '.');
        for (std::string_view id : version.pre) {
            if (id.empty()) return std::nullopt;
        }
    }
    return version;
}

// -1, 0, 1 in the order of semantic versions; missing numbers count as 0.
int compare(const Version& a, const Version& b) {
    std::size_t n = std::max(a.numbers.size(), b.numbers.size());
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t x = i < a.numbers.size() ? a.numbers[i] : 0;
        std::uint64_t y = i < b.numbers.size() ? b.numbers[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    // A release comes after its own pre-releases.
    if (a.pre.empty() || b.pre.empty()) {
        if (a.pre.empty() == b.pre.empty()) return 0;
        return a.pre.empty() ? 1 : -1;
    }
    std::size_t m = std::min(a.pre.size(), b.pre.size());
    for (std::size_t i = 0; i < m; ++i) {
        auto x = number_of(a.pre[i]);
        auto y = number_of(b.pre[i]);
        if (x && y) {
            if (*x != *y) return *x < *y ? -1 : 1;
        } else if (x || y) {
            // Numeric identifiers sort before alphanumeric ones.
            return x ? -1 : 1;
        } else if (a.pre[i] != b.pre[i]) {
            return a.pre[i] < b.pre[i] ? -1 : 1;
        }
    }
    if (a.pre.size() == b.pre.size()) return 0;
    return a.pre.size() < b.pre.size() ? -1 : 1;
}

}  // namespace

fs::path state_file_path(const platform::UserDirs& dirs) { return dirs.cache_dir() / "update.json"; }

UpdateState parse_state_file(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > max_state_file_bytes) return {};
    auto text = platform::fs_util::read_optional(path);
    if (!text || !*text) return {};
    auto content = json::parse(**text);
    if (!content) return {};
    auto state = read_state(*content);
    if (!state) return {};
    return std::move(*state);
}

std::string state_to_json(const UpdateState& state) {
    std::string out;
    json::Writer w(out, json::Style::Pretty);
    w.begin_object();
    w.key("checked_at").integer(state.checked_at);
    w.key("channel");
    if (state.channel) {
        w.string(channel_name(*state.channel));
    } else {
        w.null();
    }
    w.key("available");
    if (state.available) {
        const Release& r = *state.available;
        w.begin_object();
        w.key("version").string(r.version);
        w.key("channel");
        if (r.channel) {
            w.string(channel_name(*r.channel));
        } else {
            w.null();
        }
        w.key("date").string(r.date);
        w.key("notes").string(r.notes);
        w.end_object();
    } else {
        w.null();
    }
    w.end_object();
    out.push_back('\n');
    return out;
}

base::Result<void, platform::IoError> write_state_file(const fs::path& path, const UpdateState& state) {
    return platform::fs_util::write_atomically(path, state_to_json(state));
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
    auto a = parse_version(candidate);
    auto b = parse_version(current);
    return a && b && compare(*a, *b) > 0;
}

UpdateChecker::UpdateChecker(fs::path state_path, std::string_view version)
    : state_path_(std::move(state_path)), version_(version), state_(parse_state_file(state_path_)) {
    if (const char* env = std::getenv("VELTRANA_UPDATE_VERSION"); env != nullptr && *env != '\0') version_ = env;
}

void UpdateChecker::maybe_check(const UpdateConfig&) {}

std::optional<Release> UpdateChecker::available(const UpdateConfig& settings) const {
    if (!state_.available) return std::nullopt;
    const Release& release = *state_.available;
    const UpdateChannel channel = release.channel.value_or(UpdateChannel::Stable);
    if (settings.channel == UpdateChannel::Stable && channel != UpdateChannel::Stable) return std::nullopt;
    if (!is_newer_version(release.version, version_)) return std::nullopt;
    return release;
}

}  // namespace veltrana::server::dispatch::update
