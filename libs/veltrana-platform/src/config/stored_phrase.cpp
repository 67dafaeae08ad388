/*
 * Reads one custom phrase, either as a table with named keys or as an array by position. Both
 * entry points share read_phrase and differ only in whether they admit the positional form.
 */
#include "veltrana-platform/config/stored_phrase.hpp"

#include "section_reader.hpp"

namespace veltrana::platform::config::phrases {

namespace de = base::toml::de;
using base::err;

namespace {

constexpr std::string_view fields[] = {"code", "text", "weight", "position", "enabled"};
// The positional form must carry code, text, weight and position: TOML has
// no null, so only `enabled` can be left off the end.
constexpr de::RecordShape shape{"StoredPhrase", fields, 4};

de::Read<StoredPhrase> read_phrase(const base::toml::Node& node) {
    StoredPhrase out;
    auto seen = toml_value::read_record(node, shape, [&](std::size_t i, const base::toml::Node& v) -> de::Status {
        switch (i) {
            case 0: return de::assign(out.code, de::read_string(v));
            case 1: return de::assign(out.text, de::read_string(v));
            case 2: return de::assign(out.weight, de::read_u32(v));
            case 3: return de::assign(out.position, de::read_u32(v));
            default: return de::assign(out.enabled, de::read_bool(v));
        }
    });
    if (!seen) return err(std::move(seen).error());
    // Only code and text (indexes 0 and 1) are mandatory; a table without weight, position or
    // enabled keeps their defaults. The error spans the whole phrase, as a missing key has no
    // place of its own.
    if (auto st = seen->require({0, 1}); !st) return err(std::move(st).error().with_span(node.span()));
    return out;
}

}  // namespace

de::Read<StoredPhrase> entry_visitor(const base::toml::Node& element) { return read_phrase(element); }

de::Read<StoredPhrase> item_reader(const base::toml::Node& table) {
    // Checked before read_phrase, which would otherwise take an array by position.
    if (!table.is_table()) return err(de::type_error(table, "struct StoredPhrase"));
    return read_phrase(table);
}

}  // namespace veltrana::platform::config::phrases
