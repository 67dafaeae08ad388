// The search with a trigram model scores by the model's word numbers and
// keeps scores between searches: it finds the sentences, scores bit for bit,
// that the same model asked by text gives, with prefixes reused or not, and
// a search with another model never takes the first one's kept scores. The
// model's contexts cover each way a score is made: a trigram, a pair with
// trigrams but not this one, a pair with a back-off and no trigrams, a pair
// the model does not know, and a homophone weighed against its rival.

#include "fixtures.hpp"

#include "veltrana-lm/trigram/model.hpp"
#include "veltrana-lm/trigram/writer.hpp"
#include "veltrana-testing/scratch.hpp"

#include <memory>

namespace veltrana::core::sentence::testing {
namespace {

constexpr std::string_view words =
    "你\tni\t100\n泥\tni\t50\n好\thao\t100\n号\thao\t40\n你好\tni hao\t500\n不\tbu\t80\n"
    "不好\tbu hao\t90\n好不\thao bu\t10\n里\tli\t60\n李\tli\t30\n我\two\t100\n得\tde\t30\n的\tde\t200\n"
    "去\tqu\t80\n书\tshu\t60\n";

// The same model's scores through the text calls only.
class TextOnly final : public lm::LanguageModel {
public:
    explicit TextOnly(const lm::LanguageModel& model) : model_(model) {}
    std::optional<double> pair_score(std::optional<std::string_view> previous, std::string_view word) const override {
        return model_.pair_score(previous, word);
    }
    std::optional<double> triple_score(std::optional<std::string_view> older, std::optional<std::string_view> previous,
                                       std::string_view word) const override {
        return model_.triple_score(older, previous, word);
    }
    std::vector<std::string> successors(std::string_view, std::size_t) const override { return {}; }
    bool is_empty() const override { return false; }

private:
    const lm::LanguageModel& model_;
};

// A personal model that reads both words before a word, as the user's
// pairs and triples do.
class ContextReader final : public PersonalNgram {
public:
    double bigram_score(const NgramContext& context, std::string_view word, double base,
                        const NgramBlend&) const override {
        if (context.prev == "你好" && word == "不") base += 0.75;
        if (context.prev2 == "我" && context.prev == "的") base += 0.5;
        return base;
    }
    std::uint32_t follower_count(std::string_view) const override { return 0; }
};

lm::trigram::TrigramModel model_of(const std::filesystem::path& path, double shift) {
    lm::trigram::NgramBuilder b;
    const std::vector<std::pair<std::string, double>> unigrams = {
        {"<s>", -3.0}, {"</s>", -2.0}, {"<unk>", -6.0}, {"你", -2.0}, {"好", -2.0},   {"号", -3.0},
        {"你好", -1.5}, {"不", -2.0},   {"不好", -2.5}, {"里", -2.5}, {"李", -2.25}, {"我", -2.0},
        {"得", -3.0},   {"的", -1.5},   {"去", -2.5},   {"书", -2.75}};
    for (const auto& [w, s] : unigrams) b.add_unigram(w, s - shift, -0.25);
    b.add_bigram("<s>", "你好", -0.5 - shift, -0.125);
    b.add_bigram("你好", "不", -0.75, -0.25);
    b.add_bigram("不", "好", -0.375 - shift, 0.0);
    b.add_bigram("好", "</s>", -0.25, 0.0);
    b.add_bigram("李", "好", -1.0 + shift, -0.5);
    b.add_trigram("<s>", "你好", "不", -0.25);
    b.add_trigram("你好", "不", "好", -0.125 - shift);
    // 得 and 的 are rivals: what follows each after 我 decides between them.
    b.add_bigram("我", "得", -1.5, -0.375);
    b.add_bigram("我", "的", -0.5 - shift, -0.25);
    b.add_bigram("得", "去", -0.75, -0.125);
    b.add_bigram("的", "书", -0.625, 0.0);
    b.add_bigram("的", "去", -2.0 + shift, -0.5);
    b.add_trigram("我", "得", "去", -0.25);
    b.add_trigram("我", "的", "书", -0.375 - shift);
    EXPECT_TRUE(lm::trigram::write_ngram(path, b.build(), lm::trigram::NgramForm::Packed).ok());
    auto model = lm::trigram::TrigramModel::map(path);
    EXPECT_TRUE(model.ok());
    return std::move(*model);
}

std::vector<std::vector<SyllableRow>> inputs() {
    std::vector<std::vector<SyllableRow>> out = {rows_of({"ni", "hao", "bu"}), rows_of({"ni", "hao", "b\u2026"}),
                                                 rows_of({"ni|li", "hao", "bu", "hao"}), rows_of({"li", "hao"}),
                                                 rows_of({"wo", "de", "qu"}), rows_of({"ni", "hao", "de", "shu|qu"})};
    std::vector<SyllableRow> long_rows;
    for (int k = 0; k < 5; ++k) {
        for (const auto& row : rows_of({"ni|li", "hao", "bu"})) long_rows.push_back(row);
    }
    out.push_back(long_rows);
    return out;
}

// Every input, as typed letter by letter (rows growing) when `prefixes`.
void expect_as_by_text(const lm::LanguageModel& model, const dictionary::Dictionary& dict, bool prefixes,
                       const PersonalNgram* personal = nullptr) {
    const TextOnly by_text(model);
    ASSERT_NE(model.numbered(), nullptr);
    ASSERT_EQ(by_text.numbered(), nullptr);
    viterbi::SearchContext numbered;
    numbered.dictionaries = {&dict};
    numbered.language_model = &model;
    numbered.ngram_blend.model = personal;
    viterbi::SearchContext text = numbered;
    text.language_model = &by_text;
    for (const auto& rows : inputs()) {
        span::SpanCache numbered_cache, text_cache;
        viterbi::PrefixLattices numbered_prefixes, text_prefixes;
        for (std::size_t n = prefixes ? 1 : rows.size(); n <= rows.size(); ++n) {
            const auto some = std::span<const SyllableRow>(rows).first(n);
            for (std::size_t count : {1u, 9u}) {
                viterbi::PrefixLattices* numbered_store = prefixes ? &numbered_prefixes : nullptr;
                viterbi::PrefixLattices* text_store = prefixes ? &text_prefixes : nullptr;
                expect_same_sentences(viterbi::search(numbered, some, false, count, numbered_cache, numbered_store),
                                      viterbi::search(text, some, false, count, text_cache, text_store));
            }
        }
    }
}

TEST(NumberedModelSearch, FindsWhatTheTextScoresFind) {
    veltrana::testing::ScratchDir dir;
    const dictionary::Dictionary dict = dictionary_of(words);
    const auto first = model_of(dir / "first.ngram", 0.0);
    const auto second = model_of(dir / "second.ngram", 0.5);
    for (bool prefixes : {false, true}) {
        SCOPED_TRACE(prefixes);
        // One model after the other and back: the scores kept for one are
        // never read for another, though their words are numbered alike.
        expect_as_by_text(first, dict, prefixes);
        expect_as_by_text(second, dict, prefixes);
        expect_as_by_text(first, dict, prefixes);
    }
}

TEST(NumberedModelSearch, GivesThePersonalModelTheWordsBeforeEachWord) {
    veltrana::testing::ScratchDir dir;
    const dictionary::Dictionary dict = dictionary_of(words);
    const auto model = model_of(dir / "model.ngram", 0.0);
    const ContextReader personal;
    for (bool prefixes : {false, true}) {
        SCOPED_TRACE(prefixes);
        expect_as_by_text(model, dict, prefixes, &personal);
    }
}

}  // namespace
}  // namespace veltrana::core::sentence::testing
