// Word-list completion and code-table lookup over generated 100,000-entry
// tables: the lookups the English candidates and shape-code input make on
// every keystroke.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "veltrana-dictionary/aux_code_table.hpp"
#include "veltrana-dictionary/code_table.hpp"
#include "veltrana-dictionary/word_list.hpp"

namespace dict = veltrana::dictionary;

namespace {

constexpr int table_size = 100000;

// English-like words lean on the front of the alphabet; shape codes spread
// over the 25 keys of a wubi layout.
std::string skewed_letters(std::mt19937& rng, int min_length, int max_length) {
    std::uniform_int_distribution<int> length(min_length, max_length);
    std::geometric_distribution<int> letter(0.12);
    std::string out;
    // The geometric distribution has no upper bound, so the remainder keeps the letter within a to
    // z: 0 gives 'a' (12% of draws), 1 gives 'b' (about 10.6%), and 26 wraps to 'a' again.
    for (int i = length(rng); i > 0; --i) out += static_cast<char>('a' + letter(rng) % 26);
    return out;
}

std::string code_letters(std::mt19937& rng, int min_length, int max_length) {
    std::uniform_int_distribution<int> length(min_length, max_length);
    std::uniform_int_distribution<int> letter(0, 24);
    std::string out;
    for (int i = length(rng); i > 0; --i) out += static_cast<char>('a' + letter(rng));
    return out;
}

// Encodes one character as UTF-8. The remainder keeps it within U+4E00 to U+9C1F, where three
// bytes are always right; i = 0 gives E4 B8 80, and i = 20000 gives the same character again.
std::string han(std::uint32_t i) {
    char32_t c = U'\u4E00' + i % 20000;
    std::string out;
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
    return out;
}

// Both lists hold the same entries, one parsed in memory and one reopened from a container file,
// so their timings differ by storage alone. prefixes[k] is the beginning of words[k].
struct WordLists {
    dict::word_list::WordList owned;
    dict::word_list::WordList mapped;
    std::vector<std::string> prefixes;
    std::vector<std::string> words;
};

const WordLists& word_lists() {
    // Built once, on the first call, which the callers make before their timed loops. The fixed
    // seed repeats the same data from run to run.
    static const WordLists lists = [] {
        std::mt19937 rng(7);
        std::string text;
        std::vector<std::string> words;
        for (int i = 0; i < table_size; ++i) {
            std::string w = skewed_letters(rng, 3, 10);
            text += w + "\t\t" + std::to_string(rng() % 100000) + "\n";
            words.push_back(w);
        }
        WordLists out{*dict::english_words::parse(text), {}, {}, {}};
        // The process id keeps two runs at the same time from writing the same file.
        auto path = std::filesystem::temp_directory_path() / ("bench-tables-" + std::to_string(::getpid()) + ".vt");
        veltrana::format::file::Metadata meta;
        meta.name = "bench";
        (void)out.owned.write_container(path, meta);
        out.mapped = *dict::word_list::WordList::open_mapped(path);
        std::filesystem::remove(path);  // the mapping stays
        for (int i = 0; i < 1024; ++i) {
            const std::string& w = words[rng() % words.size()];
            // Prefix lengths cycle through 2, 3 and 4. A three-letter word cut at 4 stays whole,
            // as substr stops at the end.
            out.prefixes.push_back(w.substr(0, 2 + i % 3));
            out.words.push_back(w);
        }
        return out;
    }();
    return lists;
}

void complete(benchmark::State& state, const dict::word_list::WordList& list) {
    const auto& prefixes = word_lists().prefixes;
    const auto limit = static_cast<std::size_t>(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        auto found = list.lookup_code(prefixes[i++ % prefixes.size()], limit);
        benchmark::DoNotOptimize(found);
    }
    double matches = 0;
    // Counted after the timed loop and without the limit, so the mean describes the data and is
    // the same for each limit.
    for (const auto& p : prefixes) matches += static_cast<double>(list.collect_extensions(p).size());
    state.counters["matches"] = matches / static_cast<double>(prefixes.size());
}

void BM_WordListComplete(benchmark::State& state) { complete(state, word_lists().owned); }
void BM_WordListCompleteMapped(benchmark::State& state) { complete(state, word_lists().mapped); }
BENCHMARK(BM_WordListComplete)->Arg(1)->Arg(5);
BENCHMARK(BM_WordListCompleteMapped)->Arg(1)->Arg(5);

void BM_WordListExact(benchmark::State& state) {
    const auto& lists = word_lists();
    std::size_t i = 0;
    for (auto _ : state) {
        // The words come from the generated rows, so this times lookups of words that were put
        // into the list, not misses.
        auto found = lists.mapped.word_text(lists.words[i++ % lists.words.size()]);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_WordListExact);

struct CodeTables {
    dict::code_table::CodeTable table;
    std::vector<std::string> codes;
};

const CodeTables& code_tables() {
    static const CodeTables tables = [] {
        std::mt19937 rng(11);
        std::string text;
        std::vector<std::string> codes;
        for (int i = 0; i < table_size; ++i) {
            // Mostly full four-letter codes, as in wubi86.
            std::string code = code_letters(rng, i % 10 == 0 ? 1 : 4, 4);
            // Every third row gets a two-character word, the others a single character.
            std::string word = han(rng()) + (i % 3 == 0 ? han(rng()) : "");
            text += word + "\t" + code + "\t" + std::to_string(rng() % 50000) + "\n";
            codes.push_back(code);
        }
        CodeTables out{*dict::code_table::CodeTable::parse_text(text), {}};
        // Drawn from the rows with repeats, so the sample has the same mix of code lengths as the
        // table.
        for (int i = 0; i < 1024; ++i) out.codes.push_back(codes[rng() % codes.size()]);
        return out;
    }();
    return tables;
}

// Typed codes of range(0) letters (cut from real codes), limit range(1).
void BM_CodeTableLookup(benchmark::State& state) {
    const auto& tables = code_tables();
    const auto letters = static_cast<std::size_t>(state.range(0));
    const auto limit = static_cast<std::size_t>(state.range(1));
    std::vector<std::string> typed;
    for (const auto& c : tables.codes) {
        // Codes shorter than the wanted length are left out rather than typed short. Lengths above
        // 4 would leave nothing, and the remainder in the loop below would then divide by zero.
        if (c.size() >= letters) typed.push_back(c.substr(0, letters));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        auto found = tables.table.lookup(typed[i++ % typed.size()], limit);
        benchmark::DoNotOptimize(found);
    }
    double matches = 0;
    // A limit as large as the number of rows cuts nothing off, so this mean does not depend on
    // range(1).
    for (const auto& t : typed) matches += static_cast<double>(tables.table.lookup(t, table_size).size());
    state.counters["matches"] = matches / static_cast<double>(typed.size());
}
BENCHMARK(BM_CodeTableLookup)->ArgsProduct({{1, 2, 3, 4}, {10, 500}});

void BM_AuxCodeWithPrefix(benchmark::State& state) {
    // The library may call this function several times while it looks for an iteration count; the
    // static table is built only the first time.
    static const auto table = [] {
        std::mt19937 rng(13);
        std::vector<std::string> words;
        std::vector<std::string> codes;
        for (int i = 0; i < table_size; ++i) {
            // The first 20000 rows are the single characters, each once. Later rows start with the
            // same characters again but add a second one, so they are different words.
            words.push_back(han(static_cast<std::uint32_t>(i)) + (i >= 20000 ? han(rng()) : ""));
            codes.push_back(code_letters(rng, 1, 4));
        }
        std::vector<dict::aux_code_table::AuxCodePair> rows;
        for (int i = 0; i < table_size; ++i) rows.push_back({words[i], codes[i]});
        return *dict::aux_code_table::AuxCodeTable::build(rows);
    }();
    std::uint32_t i = 0;
    for (auto _ : state) {
        // The key walks through the 20000 single-character words in order and then starts over.
        // Building it is part of the measured time. About one code in 25 starts with "a".
        auto found = table.code_with_prefix(han(i++), "a");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_AuxCodeWithPrefix);

}  // namespace
