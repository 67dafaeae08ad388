// Writes the n-grams of sunpinyin-data's language model (open-gram, trained
// on other text than libime's) as the lines `veltrana-data ngram` reads:
// "w1[<TAB>w2[<TAB>w3]]<TAB>log10 score<TAB>log10 back-off", words spelt out
// through the model's own lexicon. Only n-grams made of Chinese words are
// written: the reserved ids below the first word (sentence marks, the
// unknown word, punctuation classes) have no text of ours to meet.
//
//   sunpinyin_ngrams LM.t3g LEXICON.bin > ngrams.tsv
//
// The model is read through the library's own loader; its level arrays are
// protected members, reached from a subclass.
#include <slm/slm.h>
#include <lexicon/pytrie.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class ModelLevels : public CThreadSlm {
public:
    unsigned order() const { return m_N; }
    bool log_scores() const { return m_UseLogPr != 0; }
    unsigned level_size(unsigned level) const { return m_LevelSizes[level]; }
    const TNode* nodes(unsigned level) const { return static_cast<const TNode*>(m_Levels[level]); }
    const TLeaf* leaves() const { return static_cast<const TLeaf*>(m_Levels[m_N]); }
    // log10 of a stored probability or back-off weight.
    double pr10(unsigned index) const { return to_log10(m_prTable[index]); }
    double bow10(unsigned index) const { return to_log10(m_bowTable[index]); }

private:
    double to_log10(float v) const { return log_scores() ? -double(v) / std::log(10.0) : std::log10(double(v)); }
};

// First id of a real word in sunpinyin's lexicon; smaller ones are reserved.
constexpr unsigned first_word_id = 70;
constexpr unsigned max_word_length = 32;

std::string utf8_of(const TWCHAR* w) {
    std::string out;
    for (unsigned n = 0; w != nullptr && *w != 0 && n < max_word_length; ++w, ++n) {
        const unsigned c = *w;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool is_han_word(const TWCHAR* w) {
    if (w == nullptr || *w == 0) return false;
    for (unsigned n = 0; *w != 0; ++w, ++n) {
        if (n >= max_word_length) return false;
        const unsigned c = *w;
        const bool han = (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2FFFF);
        if (!han) return false;
    }
    return true;
}

// The file stores log10 values in steps of 1/2048; a representative on
// that grid reads back as itself.
double on_grid(double v) { return std::round(v * 2048.0) / 2048.0; }

void quantise(std::vector<double*>& values) {
    constexpr std::size_t levels = 256;
    std::sort(values.begin(), values.end(), [](const double* a, const double* b) { return *a < *b; });
    const std::size_t n = values.size();
    for (std::size_t level = 0; level < levels; ++level) {
        const std::size_t begin = n * level / levels, end = n * (level + 1) / levels;
        if (begin == end) continue;
        double sum = 0;
        for (std::size_t i = begin; i < end; ++i) sum += *values[i];
        const double mean = on_grid(sum / double(end - begin));
        for (std::size_t i = begin; i < end; ++i) *values[i] = mean;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sunpinyin_ngrams LM.t3g LEXICON.bin\n");
        return 2;
    }
    ModelLevels lm;
    if (!lm.load(argv[1])) {
        std::fprintf(stderr, "sunpinyin_ngrams: cannot load %s\n", argv[1]);
        return 1;
    }
    CPinyinTrie lexicon;
    if (!lexicon.load(argv[2])) {
        std::fprintf(stderr, "sunpinyin_ngrams: cannot load %s\n", argv[2]);
        return 1;
    }
    if (lm.order() != 3) {
        std::fprintf(stderr, "sunpinyin_ngrams: %s is a %u-gram model, a trigram model was expected\n", argv[1],
                     lm.order());
        return 1;
    }
    const unsigned words = lexicon.getWordCount();
    std::vector<std::string> text(words);
    std::vector<bool> usable(words, false);
    for (unsigned id = first_word_id; id < words; ++id) {
        const TWCHAR* w = lexicon[id];
        if (!is_han_word(w)) continue;
        text[id] = utf8_of(w);
        usable[id] = true;
    }
    auto known = [&](unsigned id) { return id < words && usable[id]; };

    // Each level's last node is a sentinel that closes its predecessor's
    // child range; level 0 holds the root alone.
    using TNode = CThreadSlm::TNode;
    using TLeaf = CThreadSlm::TLeaf;
    const TNode* uni = lm.nodes(1);
    const TNode* bi = lm.nodes(2);
    const TLeaf* tri = lm.leaves();
    const unsigned n1 = lm.level_size(1) - 1, n2 = lm.level_size(2) - 1, n3 = lm.level_size(3) - 1;
    struct Row {
        unsigned a, b, c;  // c == 0: a bigram; b == 0 too: a unigram
        double score, backoff;
    };
    std::vector<Row> rows;
    for (unsigned i = 0; i < n1; ++i) {
        const unsigned a = uni[i].wid();
        if (!known(a)) continue;
        rows.push_back({a, 0, 0, lm.pr10(uni[i].pr()), lm.bow10(uni[i].bow())});
        for (unsigned j = uni[i].ch(); j < uni[i + 1].ch() && j < n2; ++j) {
            const unsigned b = bi[j].wid();
            if (!known(b)) continue;
            rows.push_back({a, b, 0, lm.pr10(bi[j].pr()), lm.bow10(bi[j].bow())});
            for (unsigned k = bi[j].ch(); k < bi[j + 1].ch() && k < n3; ++k) {
                const unsigned c = tri[k].wid();
                if (known(c)) rows.push_back({a, b, c, lm.pr10(tri[k].pr()), 0.0});
            }
        }
    }
    // The compact model file holds at most 256 distinct values of each of
    // the bigram scores, bigram back-offs and trigram scores: each becomes
    // the mean of its quantile of the stored values.
    std::vector<double*> bigram_scores, bigram_backoffs, trigram_scores;
    for (Row& r : rows) {
        if (r.c != 0) {
            trigram_scores.push_back(&r.score);
        } else if (r.b != 0) {
            bigram_scores.push_back(&r.score);
            bigram_backoffs.push_back(&r.backoff);
        }
    }
    quantise(bigram_scores);
    quantise(bigram_backoffs);
    quantise(trigram_scores);
    unsigned long written[3] = {0, 0, 0};
    for (const Row& r : rows) {
        if (r.b == 0) {
            std::printf("%s\t%.6f\t%.6f\n", text[r.a].c_str(), r.score, r.backoff);
            ++written[0];
        } else if (r.c == 0) {
            std::printf("%s\t%s\t%.6f\t%.6f\n", text[r.a].c_str(), text[r.b].c_str(), r.score, r.backoff);
            ++written[1];
        } else {
            std::printf("%s\t%s\t%s\t%.6f\t0\n", text[r.a].c_str(), text[r.b].c_str(), text[r.c].c_str(), r.score);
            ++written[2];
        }
    }
    std::fprintf(stderr, "sunpinyin_ngrams: %lu unigrams, %lu bigrams, %lu trigrams\n", written[0], written[1],
                 written[2]);
    return 0;
}
