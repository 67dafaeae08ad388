// Reads word n-grams on standard input and prints the scores that the
// libime-data language model gives them, so that the installation's own
// models can be made from that model's statistics. Only the public API of
// libime is used.
//
//   libime_scores LM unigram   lines "word"            -> "word<TAB>log10p<TAB>known"
//   libime_scores LM pair      lines "w1<TAB>w2"       -> "w1<TAB>w2<TAB>log10p<TAB>backoff(w1)"
//   libime_scores LM start     lines "word"            -> "word<TAB>log10 p(word | <s>)<TAB>backoff(<s>)"
//   libime_scores LM triple    lines "w1<TAB>w2<TAB>w3" -> "...<TAB>log10p<TAB>backoff(w1 w2)"
//   libime_scores LM scan VOCAB THREADS   lines "w1" -> "w1<TAB>w2<TAB>log10p" for every
//                              word w2 of VOCAB that is a stored successor of w1, then
//                              "w1<TAB><TAB>backoff(w1)"
//   libime_scores LM scan3 PAIRS THREADS MAX   lines "w1<TAB>w2" -> "w1<TAB>w2<TAB>w3<TAB>log10p"
//                              for every stored trigram whose w3 is among the MAX likeliest
//                              stored successors of w2 (PAIRS: the output of scan), then
//                              "w1<TAB>w2<TAB><TAB>backoff(w1 w2)"
//
// A back-off weight is not exposed by the API; it is recovered as the
// score of a context followed by words that cannot follow it (rare single
// characters), minus their own unigram scores: when two such probes agree,
// neither continuation is a stored n-gram and the difference is the weight.
#include <libime/core/languagemodel.h>
#include <libime/core/lattice.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using libime::LanguageModel;
using libime::State;
using libime::WordNode;

const char* const probes[] = {"鼗", "彀", "丌", "夤", "黉", "蓥"};

std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return out;
}

struct Scorer {
    LanguageModel& lm;
    std::vector<std::pair<WordNode, float>> probe_nodes;

    explicit Scorer(LanguageModel& model) : lm(model) {
        for (const char* p : probes) {
            WordNode node(p, lm.index(p));
            State out;
            float u = lm.score(lm.nullState(), node, out);
            probe_nodes.emplace_back(std::move(node), u);
        }
    }

    float next(const State& from, std::string_view word, State& out) const {
        WordNode node(word, lm.index(word));
        return lm.score(from, node, out);
    }

    // Back-off weight of the context held in `state`; NaN when the probes
    // never agree.
    float backoff(const State& state) const {
        std::vector<float> diffs;
        for (const auto& [node, uni] : probe_nodes) {
            State out;
            diffs.push_back(lm.score(state, node, out) - uni);
        }
        for (size_t i = 0; i < diffs.size(); ++i)
            for (size_t j = i + 1; j < diffs.size(); ++j)
                if (std::fabs(diffs[i] - diffs[j]) < 1e-4f) return std::min(diffs[i], diffs[j]);
        return NAN;
    }
};

}  // namespace

// Runs work(i, out) for i = 0 .. count - 1 on `threads` threads; each item's
// text is written whole, so lines of different items never interleave.
template <class Work>
void run_parallel(std::size_t count, int threads, Work work) {
    std::atomic<size_t> next{0};
    std::mutex out_lock;
    auto loop = [&] {
        std::string text;
        while (true) {
            size_t i = next.fetch_add(1);
            if (i >= count) break;
            text.clear();
            work(i, text);
            std::lock_guard<std::mutex> g(out_lock);
            std::cout << text;
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(loop);
    for (auto& t : pool) t.join();
}

// Every stored successor of each context: a continuation is stored when its
// score differs from the context's back-off weight plus its own unigram score.
int scan(LanguageModel& lm, const Scorer& scorer, const char* vocab_path, int threads) {
    std::vector<std::string> vocab;
    std::vector<float> uni;
    std::vector<WordNode> nodes;
    {
        std::ifstream in(vocab_path);
        std::string w;
        while (std::getline(in, w)) vocab.push_back(w);
    }
    nodes.reserve(vocab.size());
    for (const auto& w : vocab) {
        nodes.emplace_back(w, lm.index(w));
        State out;
        uni.push_back(lm.score(lm.nullState(), nodes.back(), out));
    }
    std::vector<std::string> contexts;
    std::string line;
    while (std::getline(std::cin, line)) contexts.push_back(line);
    run_parallel(contexts.size(), threads, [&](std::size_t c, std::string& text) {
        char buf[64];
        State ctx;
        scorer.next(lm.nullState(), contexts[c], ctx);
        float bo = scorer.backoff(ctx);
        for (size_t i = 0; i < nodes.size(); ++i) {
            State out;
            float s = lm.score(ctx, nodes[i], out);
            if (std::fabs(s - (bo + uni[i])) > 1e-4f) {
                std::snprintf(buf, sizeof buf, "\t%.6f\n", s);
                text += contexts[c];
                text += '\t';
                text += vocab[i];
                text += buf;
            }
        }
        std::snprintf(buf, sizeof buf, "\t\t%.6f\n", bo);
        text += contexts[c];
        text += buf;
    });
    return 0;
}

// Stored trigrams of each two-word context. A trigram is stored when its
// score differs from the context's back-off weight plus the bigram score.
int scan3(LanguageModel& lm, const Scorer& scorer, const char* pairs_path, int threads, std::size_t max_successors) {
    struct Next {
        std::string word;
        float score;
    };
    std::unordered_map<std::string, std::vector<Next>> successors;
    std::unordered_map<std::string, float> backoffs;
    {
        std::ifstream in(pairs_path);
        std::string line;
        while (std::getline(in, line)) {
            auto f = split_tabs(line);
            if (f.size() != 3) continue;
            float v = std::strtof(std::string(f[2]).c_str(), nullptr);
            if (f[1].empty())
                backoffs[std::string(f[0])] = v;
            else
                successors[std::string(f[0])].push_back({std::string(f[1]), v});
        }
    }
    for (auto& [w, list] : successors) {
        std::stable_sort(list.begin(), list.end(), [](const Next& a, const Next& b) { return a.score > b.score; });
        if (list.size() > max_successors) list.resize(max_successors);
    }
    std::vector<std::pair<std::string, std::string>> contexts;
    std::string line;
    while (std::getline(std::cin, line)) {
        auto f = split_tabs(line);
        if (f.size() >= 2) contexts.emplace_back(std::string(f[0]), std::string(f[1]));
    }
    run_parallel(contexts.size(), threads, [&](std::size_t c, std::string& text) {
        char buf[64];
        const auto& [w1, w2] = contexts[c];
        auto it = successors.find(w2);
        if (it == successors.end()) return;
        State s1, s12;
        scorer.next(lm.nullState(), w1, s1);
        scorer.next(s1, w2, s12);
        float bo = scorer.backoff(s12);
        auto b2 = backoffs.find(w2);
        float bo12 = bo - (b2 == backoffs.end() ? 0.0f : b2->second);
        for (const auto& n : it->second) {
            State out;
            float s = scorer.next(s12, n.word, out);
            if (std::fabs(s - (bo12 + n.score)) > 1e-4f) {
                std::snprintf(buf, sizeof buf, "\t%.6f\n", s);
                text += w1 + '\t' + w2 + '\t' + n.word + buf;
            }
        }
        std::snprintf(buf, sizeof buf, "\t\t%.6f\n", bo12);
        text += w1 + '\t' + w2 + buf;
    });
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[2]) == "scan3") {
        LanguageModel lm(argv[1]);
        Scorer scorer(lm);
        std::ios::sync_with_stdio(false);
        return scan3(lm, scorer, argv[3], std::max(1, std::atoi(argv[4])), std::size_t(std::max(1, std::atoi(argv[5]))));
    }
    if (argc == 5 && std::string(argv[2]) == "scan") {
        LanguageModel lm(argv[1]);
        Scorer scorer(lm);
        std::ios::sync_with_stdio(false);
        return scan(lm, scorer, argv[3], std::max(1, std::atoi(argv[4])));
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: libime_scores LM unigram|pair|start|triple < lines\n");
        return 2;
    }
    LanguageModel lm(argv[1]);
    Scorer scorer(lm);
    std::string mode = argv[2];
    std::ios::sync_with_stdio(false);
    std::string line;
    std::string last_context;
    float last_backoff = NAN;
    State last_state{};
    char buf[64];
    while (std::getline(std::cin, line)) {
        auto f = split_tabs(line);
        State out;
        if (mode == "unigram" && f.size() >= 1) {
            float s = scorer.next(lm.nullState(), f[0], out);
            bool known = !lm.isUnknown(lm.index(f[0]), f[0]);
            std::snprintf(buf, sizeof buf, "\t%.6f\t%d\n", s, known ? 1 : 0);
            std::cout << f[0] << buf;
        } else if (mode == "start" && f.size() >= 1) {
            if (std::isnan(last_backoff)) last_backoff = scorer.backoff(lm.beginState());
            float s = scorer.next(lm.beginState(), f[0], out);
            std::snprintf(buf, sizeof buf, "\t%.6f\t%.6f\n", s, last_backoff);
            std::cout << f[0] << buf;
        } else if (mode == "pair" && f.size() >= 2) {
            std::string context(f[0]);
            if (context != last_context) {
                scorer.next(lm.nullState(), f[0], last_state);
                last_backoff = scorer.backoff(last_state);
                last_context = context;
            }
            float s = scorer.next(last_state, f[1], out);
            std::snprintf(buf, sizeof buf, "\t%.6f\t%.6f\n", s, last_backoff);
            std::cout << f[0] << '\t' << f[1] << buf;
        } else if (mode == "triple" && f.size() >= 3) {
            std::string context = std::string(f[0]) + '\t' + std::string(f[1]);
            if (context != last_context) {
                State first;
                scorer.next(lm.nullState(), f[0], first);
                scorer.next(first, f[1], last_state);
                last_backoff = scorer.backoff(last_state);
                last_context = context;
            }
            float s = scorer.next(last_state, f[2], out);
            std::snprintf(buf, sizeof buf, "\t%.6f\t%.6f\n", s, last_backoff);
            std::cout << f[0] << '\t' << f[1] << '\t' << f[2] << buf;
        } else {
            std::cerr << "bad line: " << line << '\n';
            return 1;
        }
    }
    return 0;
}
