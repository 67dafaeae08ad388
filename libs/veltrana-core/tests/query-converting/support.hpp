/*
 * Builds small engines from tab-separated text tables and gives tests the means to type letters,
 * make candidates and read results as plain texts. make_engine parses the words, hands a FakeStore
 * to the engine and, unless told otherwise, attaches a bigram model made from the unigram and pair
 * tables. The Fixture it returns keeps a raw pointer to that store, so a test can set learned
 * counts after the engine has taken ownership.
 */
#pragma once
// Small engines for the conversion tests: a fixture dictionary, a tiny
// bigram model and a learning store whose answers the test sets.

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/converting.hpp"

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-lm/bigram_model.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace converting_test {

using veltrana::core::Candidate;
using veltrana::core::CandidateKind;
using veltrana::core::engine::Engine;
using veltrana::core::parser::Syllable;
using veltrana::core::parser::SyllablePath;
namespace converting = veltrana::core::engine::query::converting;

// word TAB pinyin TAB frequency
inline constexpr std::string_view base_words =
    "你\tni\t1000\n"
    "尼\tni\t200\n"
    "好\thao\t1000\n"
    "号\thao\t300\n"
    "你好\tni hao\t5000\n"
    "吗\tma\t800\n"
    "马\tma\t300\n"
    "妈\tma\t200\n"
    "码\tma\t150\n"
    "麻\tma\t120\n"
    "骂\tma\t100\n"
    "嘛\tma\t90\n"
    "蚂\tma\t80\n"
    "泥\tni\t100\n"
    "豪\thao\t100\n"
    "毫\thao\t90\n"
    "我\two\t1000\n"
    "们\tmen\t300\n"
    "我们\two men\t900\n"
    "他\tta\t900\n"
    "还\thai\t800\n"
    "你还\tni hai\t100\n"
    "中国\tzhong guo\t800\n"
    "人民\tren min\t800\n"
    "钟国仁敏\tzhong guo ren min\t1\n"
    "在\tzai\t900\n"
    "你好在\tni hao zai\t50\n";

// Word TAB count. Some dictionary words, such as 尼 and 钟国仁敏, have no row here, so a test can set
// known words against words the model never counted.
inline constexpr std::string_view base_unigrams =
    "<s>\t1000\n"
    "你\t500\n"
    "好\t300\n"
    "你好\t2000\n"
    "吗\t300\n"
    "马\t50\n"
    "我\t700\n"
    "们\t10\n"
    "我们\t800\n"
    "他\t500\n"
    "还\t200\n"
    "你还\t100\n"
    "中国\t600\n"
    "人民\t500\n"
    "在\t400\n";

// Left word TAB right word TAB count, with <s> standing for the sentence start. Each word used
// here also has a unigram row: 你好 has 2000 there, and 200 of its pairs continue with 吗.
inline constexpr std::string_view base_pairs =
    "<s>\t你好\t300\n"
    "<s>\t我们\t200\n"
    "<s>\t他\t100\n"
    "你好\t吗\t200\n"
    "我们\t你好\t50\n"
    "他\t你好\t20\n"
    "中国\t人民\t300\n";

// A learning store whose counts the test fills.
class FakeStore final : public veltrana::core::engine::UserDataStore {
public:
    // Keyed by (typed, intended), in that order.
    std::map<std::pair<std::string, std::string>, std::uint32_t> typos;
    // Keyed by (input, word); the same word under another input is a separate count.
    std::map<std::pair<std::string, std::string>, std::uint32_t> under_input;
    std::optional<veltrana::dictionary::Dictionary> user_words;
    std::optional<veltrana::dictionary::word_list::WordList> english;

    std::uint32_t typo_count(std::string_view typed, std::string_view intended) const override {
        // find rather than operator[]: the method is const, and an inserted zero entry would turn
        // has_typos true.
        auto it = typos.find({std::string(typed), std::string(intended)});
        return it == typos.end() ? 0 : it->second;
    }
    // Looks at entries, not counts: a pair stored with count 0 already makes this true.
    bool has_typos() const override { return !typos.empty(); }
    std::uint32_t count_under_input(std::string_view input, std::string_view word) const override {
        auto it = under_input.find({std::string(input), std::string(word)});
        return it == under_input.end() ? 0 : it->second;
    }
    const veltrana::dictionary::Dictionary* user_word_list() const override {
        // Points into the optional, so the result is valid until the test resets or replaces
        // user_words.
        return user_words ? &*user_words : nullptr;
    }
    const veltrana::dictionary::word_list::WordList* english_words() const override {
        return english ? &*english : nullptr;
    }
};

inline veltrana::dictionary::Dictionary dictionary(std::string_view text) {
    auto parsed = veltrana::dictionary::Dictionary::parse_text(text);
    // EXPECT, since ASSERT cannot be used in a function that returns a value. After a failed parse
    // the test goes on with an empty dictionary.
    EXPECT_TRUE(parsed.ok());
    return parsed.ok() ? std::move(*parsed) : veltrana::dictionary::Dictionary();
}

// The members are views: text passed in must stay alive until make_engine has returned.
struct EngineOptions {
    std::string_view words = base_words;
    std::string_view unigrams = base_unigrams;
    std::string_view pairs = base_pairs;
    bool language_model = true;
};

// The engine and a handle on its store (owned by the engine).
struct Fixture {
    Engine engine;
    // Usable as long as the engine keeps the store; the fixture does not own it.
    FakeStore* store = nullptr;
};

inline Fixture make_engine(const EngineOptions& options = {}) {
    auto store = std::make_unique<FakeStore>();
    // Taken before the move below, which leaves the unique_ptr null.
    FakeStore* handle = store.get();
    Engine engine = Engine::create(dictionary(options.words)).with_user_data(std::move(store));
    if (options.language_model) {
        auto model = veltrana::lm::bigram_model::BigramModel::from_tsv(options.unigrams, options.pairs);
        EXPECT_TRUE(model.ok());
        if (model.ok()) {
            engine = std::move(engine).with_language_model(
                std::make_unique<veltrana::lm::bigram_model::BigramModel>(std::move(*model)));
        }
    }
    return Fixture{std::move(engine), handle};
}

// Each pair is a syllable's text and whether it is complete: {{"ni", true}, {"h", false}} is ni
// followed by an unfinished h.
inline SyllablePath path(std::initializer_list<std::pair<const char*, bool>> syllables) {
    SyllablePath out;
    for (const auto& [text, complete] : syllables) out.push_back({text, complete});
    return out;
}

// Nothing is cleared first, so a second call adds to the letters already there. Bytes go in one by
// one, which suits ASCII letters alone.
inline void type(Engine& engine, std::string_view letters) {
    for (char c : letters) engine.composition.insert_char(static_cast<char32_t>(c));
}

inline Candidate word(std::string text, std::vector<std::string> syllables,
                      CandidateKind kind = CandidateKind::Chinese) {
    Candidate out;
    out.text = std::move(text);
    out.kind = kind;
    out.syllables = veltrana::core::SyllableList(syllables);
    return out;
}

inline std::vector<std::string> texts(const std::vector<Candidate>& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c.text);
    return out;
}

inline std::vector<std::string> texts(const std::vector<converting::ConvertedSentence>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.text);
    return out;
}

}  // namespace converting_test
