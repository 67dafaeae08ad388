#include "veltrana-platform/config/root.hpp"

#include <algorithm>
#include <utility>

#include "veltrana-platform/config/phrases.hpp"

namespace veltrana::platform::config::root {

namespace de = base::toml::de;
using base::err;
using base::toml::Node;

std::size_t field_of(std::string_view key) {
    auto it = std::find(std::begin(section_names), std::end(section_names), key);
    return static_cast<std::size_t>(it - std::begin(section_names));
}

namespace {

de::Status read_section(Config& out, std::size_t section, const Node& v) {
    switch (section) {
        case 0: return de::assign(out.auto_phrase, auto_phrase::reader(v));
        case 1: return de::assign(out.general, general::reader(v));
        case 2: return de::assign(out.custom_phrases, phrases::read_list(v));
        case 3: return de::assign(out.shortcut, shortcut::reader_table(v));
        case 4: return de::assign(out.fuzzy, fuzzy::reader(v));
        case 5: return de::assign(out.dictionaries, dictionaries::reader(v));
        case 6: return de::assign(out.aux_code, aux_code::reader(v));
        case 7: return de::assign(out.apps, apps::reader(v));
        case 8: return de::assign(out.predict, predict::reader(v));
        case 9: return de::assign(out.status_bar, status_bar::reader(v));
        case 10: return de::assign(out.model, local_model::reader(v));
        case 11: return de::assign(out.clipboard, clipboard::reader(v));
        case 12: return de::assign(out.update, update::reader(v));
        default: return de::assign(out.code, code::read_map(v));
    }
}

}  // namespace

de::Read<Config> reader(const Node& root) {
    // The root is a table, so the record reader walks it in byte order of
    // the keys, skips unknown ones (failing only on a number beyond every
    // width inside them) and puts the section in front of a failure's path.
    static constexpr de::RecordShape shape{"Config", section_names};
    Config out;
    auto seen = de::read_record(root, shape, [&](std::size_t i, const Node& v) { return read_section(out, i, v); });
    if (!seen) return err(std::move(seen).error());
    return out;
}

de::Read<Config> reader(const base::toml::Document& document) {
    auto read = reader(document.root());
    if (!read) return err(std::move(read).error().with_span(base::toml::Span{0, document.text().size()}));
    return read;
}

}  // namespace veltrana::platform::config::root
