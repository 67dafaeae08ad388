// glossary IN.tsv OUT.vt NAME LICENSE SOURCE: a glossary container (data
// kind 3) from its text form: word TAB sense [TAB sense] lines, a sense being
// "[label. ]text[|reading]". The engine maps the container and checks every
// span and the hash index when it opens it; the command opens nothing back,
// as the engine's reader lives in the engine program.
#include "command.hpp"
#include "common.hpp"

#include "veltrana-base/text/trim.hpp"
#include "veltrana-format/file.hpp"
#include "veltrana-format/glossary_records.hpp"
#include "veltrana-format/hash/index.hpp"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace veltrana::tools::data {
namespace {

namespace file = format::file;

using format::glossary::EntryRecord;
using format::glossary::SenseRecord;

struct Sense {
    std::string label;
    std::string text;
    std::string reading;
};

// The reader takes at most two senses of a word.
constexpr std::size_t max_senses = 2;

// "n. apple|ping2 guo3" -> label "n.", text "apple", reading "ping2 guo3".
Sense parse_sense(std::string_view field) {
    Sense sense;
    if (const auto bar = field.find('|'); bar != std::string_view::npos) {
        const std::string_view reading = base::text::trim(field.substr(bar + 1));
        if (!reading.empty()) {
            sense.reading = std::string(reading);
            field = base::text::trim(field.substr(0, bar));
        }
    }
    if (const auto space = field.find(' '); space != std::string_view::npos && space > 0 && field[space - 1] == '.') {
        sense.label = std::string(field.substr(0, space));
        field = base::text::trim(field.substr(space + 1));
    }
    sense.text = std::string(field);
    return sense;
}

class Arena {
public:
    // Offset and length of the text, stored once however often it is used.
    std::pair<std::uint32_t, std::uint16_t> add(const std::string& text, bool& too_long) {
        if (text.size() > std::numeric_limits<std::uint16_t>::max()) too_long = true;
        const auto length = static_cast<std::uint16_t>(text.size());
        if (text.empty()) return {0, 0};
        auto [it, inserted] = offsets_.try_emplace(text, static_cast<std::uint32_t>(bytes_.size()));
        if (inserted) bytes_ += text;
        return {it->second, length};
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::map<std::string, std::uint32_t> offsets_;
};

int run_glossary(std::span<const std::string_view> args) {
    constexpr std::string_view usage = "glossary IN.tsv OUT.vt NAME LICENSE SOURCE";
    if (args.size() != 5) return usage_error(usage);
    const std::string in(args[0]);
    auto text = read_whole_file(in);
    if (!text) return fail("glossary: cannot read %s", in.c_str());

    // A later line of the same word replaces the earlier one, as in the
    // engine's reader of the text form.
    std::map<std::string, std::vector<Sense>> words;
    std::size_t bad_line = 0;
    for_each_tsv_row(*text, [&](std::size_t number, const std::vector<std::string_view>& fields) {
        const std::string_view word = base::text::trim(fields.front());
        std::vector<Sense> senses;
        for (std::size_t i = 1; i < fields.size() && senses.size() < max_senses; ++i) {
            const std::string_view field = base::text::trim(fields[i]);
            if (!field.empty()) senses.push_back(parse_sense(field));
        }
        if (word.empty() || senses.empty()) {
            if (bad_line == 0) bad_line = number;
            return;
        }
        words.insert_or_assign(std::string(word), std::move(senses));
    });
    if (bad_line != 0) return fail("glossary: %s: line %zu: missing senses", in.c_str(), bad_line);

    Arena arena;
    bool too_long = false;
    std::vector<EntryRecord> entries;
    std::vector<SenseRecord> senses;
    std::vector<std::string_view> keys;
    entries.reserve(words.size());
    for (const auto& [word, word_senses] : words) {
        const auto [offset, length] = arena.add(word, too_long);
        entries.push_back({offset, static_cast<std::uint32_t>(senses.size()), length,
                           static_cast<std::uint16_t>(word_senses.size())});
        keys.push_back(word);
        for (const Sense& s : word_senses) {
            SenseRecord r{};
            std::tie(r.text_offset, r.text_len) = arena.add(s.text, too_long);
            std::tie(r.reading_offset, r.reading_len) = arena.add(s.reading, too_long);
            std::tie(r.pos_offset, r.pos_len) = arena.add(s.label, too_long);
            senses.push_back(r);
        }
    }
    if (too_long) return fail("glossary: %s: a text is longer than 65535 bytes", in.c_str());
    if (arena.bytes().size() > std::numeric_limits<std::uint32_t>::max()) {
        return fail("glossary: %s: the texts exceed 4 GiB", in.c_str());
    }
    const std::vector<std::uint32_t> slots =
        format::hash::build(keys.size(), [&](std::uint32_t i) { return keys[i]; });

    file::Metadata meta;
    meta.name = std::string(args[2]);
    meta.license = std::string(args[3]);
    meta.source = std::string(args[4]);
    meta.entries = entries.size();
    meta.generator = "veltrana-data glossary";
    auto writer = file::ContainerWriter::create(file::DataKind::Glossary, meta);
    if (!writer) return fail("glossary: %s", writer.error().to_string().c_str());
    writer->add_section(format::glossary::text_tag, std::string_view(arena.bytes()))
        .add_records(format::glossary::entries_tag, std::span<const EntryRecord>(entries))
        .add_records(format::glossary::senses_tag, std::span<const SenseRecord>(senses))
        .add_records(format::glossary::hash_tag, std::span<const std::uint32_t>(slots));
    const std::filesystem::path out{std::string(args[1])};
    if (auto written = std::move(*writer).write_atomically(out); !written) {
        return fail("glossary: write %s: %s", out.c_str(), written.error().to_string().c_str());
    }
    std::printf("glossary: %s: %zu words, %zu senses\n", out.c_str(), entries.size(), senses.size());
    return 0;
}

const CommandRegistration reg{{"glossary", "IN.tsv OUT.vt NAME LICENSE SOURCE", &run_glossary}};

}  // namespace
}  // namespace veltrana::tools::data
