// The text service's side of every key: decoding the engine's reply, a
// KeyResult with a full page of candidates glossed in English as the
// engine sends them by default (about 4 KB of JSON), and, for comparison,
// writing it as the engine does.

#include "veltrana-base/json/writer.hpp"
#include "veltrana-platform/pipe/server_message.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

namespace protocol = veltrana::platform::pipe::protocol;
namespace json = veltrana::base::json;

// Builds one reply in memory that both benchmarks share: the decoder gets it as JSON text, the
// encoder as the struct itself.
protocol::ServerMessage full_page() {
    protocol::KeyResult r;
    r.session = 3;
    r.frame.preedit = {{"我们学习", protocol::SegmentKind::Typed}, {"le", protocol::SegmentKind::Rest}};
    r.frame.cursor = 6;
    const char* words[] = {"我们学习了", "我们", "我", "喔", "窝", "握", "卧", "沃", "蜗"};
    for (const char* w : words) {
        protocol::Candidate c;
        c.text = w;
        c.syllables = {"wo", "men", "xue", "xi", "le"};
        // Each of these characters takes three bytes in UTF-8, so the byte length over three is
        // the syllable count: 我们 has 6 bytes and keeps "wo", "men". A word of more than five
        // characters would be padded with empty syllables.
        c.syllables.resize(std::string(w).size() / 3);
        protocol::Translation t;
        t.language = protocol::Language::English;
        t.senses.push_back({std::nullopt, "we; us (used for a group that includes the speaker); (literary) I", std::nullopt,
                            std::nullopt, true});
        t.senses.push_back({protocol::PartOfSpeech::Verb, "to learn; to study", "xue2 xi2", std::nullopt, false});
        c.translation = std::move(t);
        r.frame.candidates.items.push_back(std::move(c));
        // One default entry per candidate keeps this list as long as the items.
        r.frame.differs.emplace_back();
    }
    r.frame.page_count = 12;
    return protocol::ServerMessage{std::move(r)};
}

std::string full_page_body() {
    std::string body;
    json::Writer w(body);
    protocol::write_server_message(w, full_page());
    return body;
}

void BM_DecodeKeyResult(benchmark::State& state) {
    // Encoded once ahead of the loop, so only decoding is timed.
    const std::string body = full_page_body();
    for (auto _ : state) {
        auto message = protocol::decode_server_message(body);
        // A reply that does not decode ends the whole process, so the time of a failed decode is
        // never reported as a result.
        if (!message) {
            std::fprintf(stderr, "%s\n", message.error().to_string().c_str());
            std::abort();
        }
        benchmark::DoNotOptimize(message);
    }
    // Total bytes over all iterations, from which the library derives a throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DecodeKeyResult);

void BM_EncodeKeyResult(benchmark::State& state) {
    const protocol::ServerMessage message = full_page();
    std::string body;
    for (auto _ : state) {
        // Emptied but reused: the string normally keeps its capacity, so later iterations mostly
        // measure writing rather than growing the buffer.
        body.clear();
        json::Writer w(body);
        protocol::write_server_message(w, message);
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(BM_EncodeKeyResult);

}  // namespace
