/*
 * Turns index text into typed releases and picks the one to offer. parse_index parses the JSON and
 * passes it to read_index, which reads the nested releases and their assets through read_release
 * and read_asset; an error at any depth rejects the whole index. newest_release then works on the
 * parsed value alone, filtering by channel, platform, CPU and version. The texts for the ways a
 * check can fail are built here as well.
 */
#include "veltrana-update/index.hpp"

#include "veltrana-base/json/content.hpp"
#include "veltrana-base/json/read.hpp"
#include "veltrana-base/serde/messages.hpp"

namespace veltrana::update {

namespace json = base::json;

std::string IndexError::to_string() const {
    switch (kind_) {
        case Kind::Request: return "request failed: " + cause_;
        case Kind::Runtime: return "runtime failed: " + cause_;
        // Printed from the constant, so the message follows a changed limit.
        case Kind::TooLarge: return "index is larger than " + std::to_string(max_index_bytes) + " bytes";
        case Kind::MalformedSignature: return "signature is malformed";
        case Kind::UntrustedSignature: return "signature does not match any trusted key";
        case Kind::InvalidJson: return "index is not valid JSON: " + cause_;
        case Kind::UnsupportedSchema: return "index schema " + std::to_string(schema_) + " is not supported";
    }
    // Reached only by a kind without a case above.
    return cause_;
}

namespace {

json::Read<Asset> read_asset(const json::Content& node) {
    static constexpr std::string_view fields[] = {"platform", "cpu"};
    static constexpr json::RecordShape shape{"Asset", fields, 1};
    Asset out;
    // The callback gets a position in `fields`, and require() below uses the same positions.
    // Reordering the names means changing both.
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        if (i == 0) return json::assign(out.platform, json::read_string(v));
        return json::assign(out.cpu, json::read_string(v));
    });
    if (!seen) return base::err(std::move(seen).error());
    // Only the platform is required. A missing cpu keeps the default of Asset.
    if (auto st = seen->require({0}); !st) return base::err(std::move(st).error());
    return out;
}

json::Read<Release> read_release(const json::Content& node) {
    static constexpr std::string_view fields[] = {"version", "date", "channel", "notes", "assets"};
    static constexpr json::RecordShape shape{"Release", fields, 0};
    // The array form may leave off trailing values with a default, but the
    // date before the channel has one: a short array is reported at the
    // position of the first required value it lacks.
    if (node.is_array() && node.items().size() < 3) {
        // An empty array lacks the version, position 0. One or two items supply the version but
        // not the channel, position 2; with one item the date is missing too, but it has a default
        // and so is not the one reported.
        const std::size_t missing = node.items().empty() ? 0 : 2;
        return base::err(json::error_at(
            node, base::serde::invalid_length(missing, base::serde::struct_with_elements(shape.name, 5))));
    }
    Release out;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            case 0: return json::assign(out.version, json::read_string(v));
            case 1: return json::assign(out.date, json::read_string(v));
            case 2: return json::assign(out.channel, json::read_string(v));
            case 3: return json::assign(out.notes, json::read_vec(v, json::read_string));
            default: return json::assign(out.assets, json::read_vec(v, read_asset));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    // Version and channel are required. A release without assets is still valid to read, but
    // newest_release never picks it because nothing can fit.
    if (auto st = seen->require({0, 2}); !st) return base::err(std::move(st).error());
    return out;
}

json::Read<Index> read_index(const json::Content& node) {
    static constexpr std::string_view fields[] = {"schema_version", "releases"};
    static constexpr json::RecordShape shape{"Index", fields, 2};
    Index out;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        if (i == 0) return json::assign(out.schema_version, json::read_u32(v));
        return json::assign(out.releases, json::read_vec(v, read_release));
    });
    if (!seen) return base::err(std::move(seen).error());
    if (auto st = seen->require({0, 1}); !st) return base::err(std::move(st).error());
    return out;
}

}  // namespace

namespace index {

// Maps parse errors and layout errors alike to invalid_json. The schema number is compared only
// once the whole document has been read, so a layout that read_index cannot take is reported as
// invalid JSON whatever its schema number.
base::Result<Index, IndexError> parse_index(std::string_view body) {
    auto content = json::parse(body);
    if (!content) return base::err(IndexError::invalid_json(content.error().to_string()));
    auto read = read_index(*content);
    if (!read) return base::err(IndexError::invalid_json(read.error().to_string()));
    if (read->schema_version != index_schema_version) {
        return base::err(IndexError::unsupported_schema(read->schema_version));
    }
    return std::move(*read);
}

// Makes one pass and keeps the best release so far. Entries that do not fit are skipped rather
// than treated as errors, and the list needs no particular order.
std::optional<Available> newest_release(const Index& index, const Version& current, std::string_view platform,
                                        std::string_view cpu, Channel channel) {
    const Release* best = nullptr;
    std::optional<Version> best_version;
    for (const Release& release : index.releases) {
        // Stable accepts only the exact label "stable"; Beta accepts any label, stable releases
        // included.
        if (channel != Channel::Beta && release.channel != "stable") continue;
        bool fits = false;
        for (const Asset& asset : release.assets) {
            // Platform and CPU must match within the same asset; two assets that each match one of
            // them do not make a fit.
            if (asset.platform == platform && asset.cpu == cpu) fits = true;
        }
        if (!fits) continue;
        auto version = Version::parse(release.version);
        // A version text that does not parse drops this release only. With 0.3.5 running, 0.3.5
        // and 0.3.5-rc.1 are dropped too, while 0.3.6-beta.1 stays.
        if (!version || *version <= current) continue;
        // `>=` lets the later entry win a tie. 0.3.6+a and 0.3.6+b compare equal because build
        // metadata is ignored, so the second one is offered.
        if (!best_version || *version >= *best_version) {
            // Points into index.releases, which does not change during the loop; the fields are
            // copied out before returning.
            best = &release;
            best_version = std::move(version);
        }
    }
    if (!best) return std::nullopt;
    return Available{best->version, best->channel, best->date, best->notes};
}

}  // namespace index

}  // namespace veltrana::update
