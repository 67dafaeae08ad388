// Opening a 100,000-entry main dictionary container and looking up typical
// syllable sequences in it, on generated data.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "veltrana-dictionary/dictionary.hpp"

namespace dictionary = veltrana::dictionary;
namespace fs = std::filesystem;

namespace {

constexpr int entry_count = 100000;

const std::vector<std::string>& syllables() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        const char* initials[] = {"", "b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h", "j", "q", "x",
                                  "zh", "ch", "sh", "r", "z", "c", "s", "y", "w"};
        const char* finals[] = {"a", "ai", "an", "ang", "ao", "e", "ei", "en", "eng", "i", "ian", "iang",
                                "iao", "ie", "in", "ing", "ong", "ou", "u", "uan", "ui", "un", "uo"};
        for (const char* i : initials) {
            for (const char* f : finals) out.push_back(std::string(i) + f);
        }
        return out;
    }();
    return list;
}

// Syllables that make up most running text; drawn for seven syllables in
// ten so that queries of common words meet realistic runs of keys.
const std::vector<std::string> common = {
    "de", "shi", "yi", "bu", "le", "zai", "ren", "you", "wo", "ta", "zhe", "ge", "men", "zhong", "da",
    "lai", "shang", "guo", "dao", "shuo", "shi", "sheng", "zi", "ni", "hao", "xue", "jing", "bei", "xian",
    "xi", "zhi", "dian", "nian", "fa", "qi", "jia", "gong", "hui", "ye", "dui", "hou", "kan", "wei", "neng",
    "xiang", "zuo", "mei", "yao", "ji", "chu", "an", "min", "hua", "guan", "qian", "tian", "fang", "li"};

// Rows "word⇥pinyin⇥frequency": words of 1 to 4 CJK characters, mostly two,
// with Zipf-like frequencies.
std::string generated_text() {
    std::mt19937 rng(2024);
    const auto& syl = syllables();
    std::string text;
    for (int i = 0; i < entry_count; ++i) {
        int r = static_cast<int>(rng() % 100);
        int n = r < 20 ? 1 : r < 75 ? 2 : r < 90 ? 3 : 4;
        std::string word;
        std::string pinyin;
        for (int k = 0; k < n; ++k) {
            char32_t c = 0x4E00 + rng() % 0x5000;
            word += static_cast<char>(0xE0 | (c >> 12));
            word += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            word += static_cast<char>(0x80 | (c & 0x3F));
            if (k > 0) pinyin += ' ';
            pinyin += rng() % 10 < 7 ? common[rng() % common.size()] : syl[rng() % syl.size()];
            pinyin += static_cast<char>('1' + rng() % 5);
        }
        text += word + "\t" + pinyin + "\t" + std::to_string(1000000 / (1 + rng() % 5000)) + "\n";
    }
    return text;
}

const fs::path& container_path() {
    static const fs::path path = [] {
        fs::path p = fs::temp_directory_path() / ("veltrana-bench-dictionary-" + std::to_string(::getpid()) + ".vt");
        auto built = dictionary::Dictionary::parse_text(generated_text());
        if (!built.ok()) std::abort();
        veltrana::format::file::Metadata meta;
        meta.name = "bench";
        if (!built->write_container(p, meta).ok()) std::abort();
        std::atexit([] { fs::remove(container_path()); });
        return p;
    }();
    return path;
}

double resident_mib() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_DictionaryOpenMapped(benchmark::State& state) {
    const fs::path& path = container_path();
    double before = resident_mib();
    double after = before;
    for (auto _ : state) {
        auto d = dictionary::Dictionary::open_mapped(path);
        if (!d.ok()) state.SkipWithError("open failed");
        after = resident_mib();
        benchmark::DoNotOptimize(d);
    }
    state.counters["entries"] = entry_count;
    state.counters["file_MiB"] = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
    state.counters["resident_MiB"] = after;
    state.counters["open_added_MiB"] = after - before;
}
BENCHMARK(BM_DictionaryOpenMapped)->Unit(benchmark::kMillisecond);

void BM_DictionaryParseText(benchmark::State& state) {
    const std::string text = generated_text();
    for (auto _ : state) {
        auto d = dictionary::Dictionary::parse_text(text);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DictionaryParseText)->Unit(benchmark::kMillisecond);

using Query = std::vector<std::vector<dictionary::SyllablePattern>>;

// Queries as the engine builds them while a user types: whole syllables,
// a last syllable still being typed, and fuzzy alternatives.
std::vector<Query> typical_queries() {
    return {
        {{{"shi", true}}},
        {{{"zhong", true}}, {{"guo", true}}},
        {{{"zh", false}}},
        {{{"ni", true}}, {{"hao", true}}},
        {{{"xian", true}, {"xi", true}}, {{"zai", true}}},
        {{{"wo", true}}, {{"men", true}}, {{"d", false}}},
        {{{"zhi", true}, {"zi", true}}, {{"dao", true}}},
        {{{"bei", true}}, {{"jing", true}}, {{"da", true}}, {{"xue", true}}},
    };
}

std::string describe(const Query& q) {
    std::string out;
    for (const auto& position : q) {
        if (!out.empty()) out += ' ';
        for (std::size_t i = 0; i < position.size(); ++i) {
            if (i > 0) out += '|';
            out += position[i].syllable;
            if (!position[i].exact) out += '*';
        }
    }
    return out;
}

// One typical query (argument 0) with or without longer keys (argument 1).
void BM_DictionaryLookup(benchmark::State& state) {
    auto d = dictionary::Dictionary::open_mapped(container_path());
    if (!d.ok()) {
        state.SkipWithError("open failed");
        return;
    }
    const Query query = typical_queries()[static_cast<std::size_t>(state.range(0))];
    const bool exact_length = state.range(1) != 0;
    std::vector<dictionary::EntryRef> results;
    for (auto _ : state) {
        results.clear();
        d->lookup_into(query, exact_length, results);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetLabel(describe(query));
    state.counters["results"] = static_cast<double>(results.size());
}
BENCHMARK(BM_DictionaryLookup)->ArgNames({"query", "exact_length"})->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {1, 0}});

void BM_DictionaryLookupReturningVector(benchmark::State& state) {
    auto d = dictionary::Dictionary::open_mapped(container_path());
    if (!d.ok()) {
        state.SkipWithError("open failed");
        return;
    }
    const auto queries = typical_queries();
    std::size_t i = 0;
    for (auto _ : state) {
        auto results = d->lookup(queries[i++ % queries.size()], true);
        benchmark::DoNotOptimize(results);
    }
}
BENCHMARK(BM_DictionaryLookupReturningVector);

}  // namespace
