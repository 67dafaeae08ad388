// The container's hot paths: hash-index lookups of a 100,000-key table read
// in place from a mapped file (what a word-list or auxiliary-code query does
// per keystroke), and opening plus validating such a file once.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "veltrana-format/file.hpp"

namespace file = veltrana::format::file;
namespace hash = veltrana::format::hash;
namespace view = veltrana::format::view;

namespace {

constexpr std::size_t key_count = 100'000;

// These structs are written to the ENTR section as raw records and read back through Table<Entry>,
// so a change of field order or width changes the file's layout.
struct Entry {
    std::uint32_t offset;
    std::uint32_t length;
};

// The factor and the prime modulus scatter the numbers without repeating one for i below
// key_count: 1 gives 词7919w, and 127 gives 1005713 - 1000003, so 词5710w.
std::string key_text(std::size_t i) { return "词" + std::to_string(i * 7919 % 1'000'003) + "w"; }

std::filesystem::path sample_path() {
    static const std::filesystem::path path = [] {
        std::string text;
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < key_count; ++i) {
            const auto k = key_text(i);
            // The offset must be taken before the append: the first key has 5 bytes and gets {0,
            // 5}, the second has 8 and gets {5, 8}.
            entries.push_back({static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(k.size())});
            text += k;
        }
        // Returns views into text, which has to stay unchanged while hash::build calls this.
        auto key_of = [&](std::uint32_t i) { return std::string_view(text).substr(entries[i].offset, entries[i].length); };
        const auto slots = hash::build(key_count, key_of);
        auto p = std::filesystem::temp_directory_path() / ("bench-format-" + std::to_string(::getpid()) + ".vt");
        auto w = file::ContainerWriter::create(file::DataKind::AuxCodeTable, file::Metadata{.name = "bench", .entries = key_count});
        auto st = std::move(*w)
                      .add_section(file::tag("TEXT"), std::string_view(text))
                      .add_records(file::tag("ENTR"), std::span<const Entry>(entries))
                      .add_records(file::tag("HASH"), std::span<const std::uint32_t>(slots))
                      .write_atomically(p);
        if (!st) std::abort();
        // std::atexit takes a plain function pointer, so the lambda can't capture and builds the
        // path again. The static path is also destroyed before this handler runs.
        std::atexit([] { std::filesystem::remove(std::filesystem::temp_directory_path() /
                                                 ("bench-format-" + std::to_string(::getpid()) + ".vt")); });
        return p;
    }();
    return path;
}

// What a kind keeps after opening: the mapped text, entries and slots.
struct Opened {
    view::SectionBytes text;
    view::Table<Entry> entries;
    view::Table<std::uint32_t> slots;

    // Does no range check of its own; it relies on the loop in open_sample having compared each
    // entry with the text size.
    std::string_view key(std::uint32_t i) const { return text.as_slice().substr(entries[i].offset, entries[i].length); }
};

enum class Check { Shape, Keys };

bool open_sample(Opened& out, Check check) {
    auto c = file::Container::open(sample_path(), file::DataKind::AuxCodeTable);
    if (!c) return false;
    auto text = c->section(file::tag("TEXT"));
    auto entries = c->table<Entry>(file::tag("ENTR"));
    auto slots = c->table<std::uint32_t>(file::tag("HASH"));
    if (!text || !entries || !slots) return false;
    // The test subtracts because offset + length could wrap in 32 bits: 4294967290 + 20 would
    // become 14. The first comparison keeps the subtraction from going below zero.
    for (const Entry& e : entries->records())
        if (e.offset > text->size() || e.length > text->size() - e.offset) return false;
    // The sections move into out before the index checks because the key check reads through
    // out.key. A false result can therefore leave out filled.
    out = Opened{std::move(*text), std::move(*entries), std::move(*slots)};
    if (!hash::validate(out.slots.records(), out.entries.size())) return false;
    if (check == Check::Keys &&
        !hash::validate_keys(out.slots.records(), out.entries.size(), [&](std::uint32_t i) { return out.key(i); }))
        return false;
    return true;
}

// The fixed seed gives the same queries on every run. Stored keys end in "w", so an appended "x"
// can't match one.
std::vector<std::string> queries(bool present) {
    std::vector<std::string> q;
    std::mt19937 rng(42);
    for (std::size_t i = 0; i < 4096; ++i) {
        const std::size_t n = rng() % key_count;
        q.push_back(present ? key_text(n) : key_text(n) + "x");
    }
    return q;
}

void lookups(benchmark::State& state, bool present) {
    Opened o;
    if (!open_sample(o, Check::Shape)) {
        state.SkipWithError("cannot open the sample container");
        return;
    }
    const auto q = queries(present);
    auto key_of = [&](std::uint32_t i) { return o.key(i); };
    std::size_t i = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        // The mask wraps the index from 4095 back to 0, which works because queries returns
        // exactly 4096 strings, a power of two.
        auto r = hash::lookup(o.slots.records(), q[i++ & 4095], key_of);
        found += r.has_value();
        benchmark::DoNotOptimize(r);
    }
    // Present keys must hit on every iteration and absent ones never, so the total exposes a wrong
    // answer without a check inside the timed loop.
    if (found != (present ? static_cast<std::size_t>(state.iterations()) : 0)) state.SkipWithError("wrong lookup results");
}

void BM_HashLookupPresent(benchmark::State& state) { lookups(state, true); }
void BM_HashLookupAbsent(benchmark::State& state) { lookups(state, false); }

void BM_OpenAndValidate(benchmark::State& state) {
    const Check check = state.range(0) ? Check::Keys : Check::Shape;
    for (auto _ : state) {
        // Created inside the loop, so releasing the opened sections is timed along with opening
        // them.
        Opened o;
        if (!open_sample(o, check)) {
            state.SkipWithError("cannot open the sample container");
            return;
        }
        benchmark::DoNotOptimize(o);
    }
}

}  // namespace

BENCHMARK(BM_HashLookupPresent);
BENCHMARK(BM_HashLookupAbsent);
// 0: header, table, META, UTF-8 text, entry bounds and the index's shape;
// 1: also every entry found on its key's probe path.
BENCHMARK(BM_OpenAndValidate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
