// Every built-in input scheme of a fresh installation, typed as a user types
// it into the real engine: whole sentences (words for the shape codes), each
// committed with Space. The text that reaches the host must be the first
// candidate shown, and nothing of the typed keys may stay behind.

#include "typist.hpp"

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/shuangpin/layout.hpp"
#include "veltrana-core/zhuyin/keys.hpp"
#include "veltrana-core/zhuyin/parse.hpp"
#include "veltrana-dictionary/code_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace veltrana::server {
namespace {

using namespace test_support;

// Sentences the installed data converts whole, written as toned pinyin
// (tone 5 for the neutral tone).
constexpr std::string_view sentences[] = {
    "wo3 xiang3 qu4 bei3 jing1 kan4 kan4",
    "jin1 tian1 tian1 qi4 hen3 hao3",
    "ni3 hao3",
    "wo3 men5 yi4 qi3 chi1 fan4",
    "zhong1 guo2 ren2 min2",
    "xie4 xie4 ni3",
    "ming2 tian1 jian4",
    "wo3 ai4 ni3",
    "ta1 shi4 wo3 de5 peng2 you3",
    "xian4 zai4 ji3 dian3",
    "zhe4 ge4 wen4 ti2 hen3 jian3 dan1",
    "wo3 bu4 zhi1 dao4",
    "qing3 gei3 wo3 yi4 bei1 shui3",
    "da4 jia1 hao3",
    "dui4 bu4 qi3",
    "mei2 guan1 xi5",
    "wo3 men5 xue2 xi2 zhong1 wen2",
    "zhe4 li3 hen3 piao4 liang5",
    "ni3 chi1 fan4 le5 ma5",
    "huan1 ying2 guang1 lin2",
};

struct Syllable {
    std::string letters;
    int tone = 0;
};

std::vector<Syllable> syllables_of(std::string_view sentence) {
    std::vector<Syllable> out;
    std::istringstream in{std::string(sentence)};
    std::string word;
    while (in >> word) out.push_back({word.substr(0, word.size() - 1), word.back() - '0'});
    return out;
}

std::string full_pinyin_keys(std::string_view sentence) {
    std::string keys;
    for (const Syllable& s : syllables_of(sentence)) keys += s.letters;
    return keys;
}

// The first key pair (in keyboard order) the layout reads as the syllable.
std::string shuangpin_keys(core::shuangpin::ShuangpinScheme scheme, std::string_view sentence) {
    const core::shuangpin::Layout& layout = core::shuangpin::builtin_layout(scheme);
    constexpr std::string_view keys = "abcdefghijklmnopqrstuvwxyz;";
    std::string out;
    for (const Syllable& s : syllables_of(sentence)) {
        std::string pair;
        for (char first : keys) {
            for (char second : keys) {
                if (pair.empty() && layout.decode_pair(first, second) == s.letters) pair = {first, second};
            }
        }
        EXPECT_FALSE(pair.empty()) << layout.name << " cannot type " << s.letters;
        out += pair;
    }
    return out;
}

// The zhuyin keys of a syllable: the shortest keys the parser reads as it.
const std::map<std::string, std::string>& zhuyin_spellings() {
    static const std::map<std::string, std::string> spellings = [] {
        std::vector<char> initials{0}, medials{0}, finals{0};
        for (char c = ' '; c < 'z' + 1; ++c) {
            auto symbol = core::zhuyin::key_symbol(static_cast<unsigned char>(c));
            if (!symbol) continue;
            switch (symbol->cls) {
                case core::zhuyin::SymbolClass::Initial: initials.push_back(c); break;
                case core::zhuyin::SymbolClass::Medial: medials.push_back(c); break;
                case core::zhuyin::SymbolClass::Final: finals.push_back(c); break;
                case core::zhuyin::SymbolClass::Tone: break;
            }
        }
        std::map<std::string, std::string> found;
        for (char i : initials) {
            for (char m : medials) {
                for (char f : finals) {
                    std::string keys;
                    for (char k : {i, m, f}) {
                        if (k != 0) keys.push_back(k);
                    }
                    if (keys.empty()) continue;
                    const auto parse = core::zhuyin::parse_keys(keys + "3", 0);
                    if (parse.segments.size() != 1 || !parse.rest.empty()) continue;
                    found.try_emplace(parse.segments.front().pinyin, keys);
                }
            }
        }
        return found;
    }();
    return spellings;
}

std::string zhuyin_keys(std::string_view sentence) {
    static constexpr std::string_view tone_keys = "? 6347";
    std::string out;
    for (const Syllable& s : syllables_of(sentence)) {
        const auto it = zhuyin_spellings().find(s.letters);
        EXPECT_NE(it, zhuyin_spellings().end()) << "no zhuyin keys for " << s.letters;
        if (it == zhuyin_spellings().end()) continue;
        out += it->second;
        out += tone_keys[static_cast<std::size_t>(s.tone)];
    }
    return out;
}

// Types one entry and commits it with Space: the commit is the first
// candidate shown, and the composition is empty afterwards.
void commit_first(Typist& user, std::string_view keys, std::size_t characters, const std::string& what) {
    SCOPED_TRACE(what + ": " + std::string(keys));
    const Screen typed = user.type(keys);
    ASSERT_TRUE(typed.answered);
    ASSERT_FALSE(typed.candidates.empty()) << "no candidates; preedit " << typed.preedit;
    EXPECT_FALSE(typed.commit) << "committed while typing: " << *typed.commit;
    const std::string first = typed.first();
    const Screen committed = user.press(U' ');
    ASSERT_TRUE(committed.answered);
    EXPECT_EQ(committed.commit.value_or("(nothing)"), first);
    EXPECT_FALSE(committed.composing()) << "left behind: preedit \"" << committed.preedit << "\", first candidate \""
                                        << committed.first() << "\"";
    if (characters != 0) {
        EXPECT_EQ(base::text::count_scalars(first), characters) << first;
    }
    if (committed.composing()) user.escape();
}

struct PhoneticScheme {
    std::string_view name;  // the `scheme` of [general]
    std::string (*keys)(std::string_view sentence);

    friend void PrintTo(const PhoneticScheme& scheme, std::ostream* out) { *out << scheme.name; }
};

template <core::shuangpin::ShuangpinScheme S>
std::string shuangpin_of(std::string_view sentence) {
    return shuangpin_keys(S, sentence);
}

using core::shuangpin::ShuangpinScheme;
const PhoneticScheme phonetic_schemes[] = {
    {"pinyin", full_pinyin_keys},
    {"xiaohe", shuangpin_of<ShuangpinScheme::Xiaohe>},
    {"ziranma", shuangpin_of<ShuangpinScheme::Ziranma>},
    {"microsoft", shuangpin_of<ShuangpinScheme::Microsoft>},
    {"sogou", shuangpin_of<ShuangpinScheme::Sogou>},
    {"abc", shuangpin_of<ShuangpinScheme::Abc>},
    {"xiaolang", shuangpin_of<ShuangpinScheme::Xiaolang>},
    {"shoudao", shuangpin_of<ShuangpinScheme::Shoudao>},
    {"jiajia", shuangpin_of<ShuangpinScheme::Jiajia>},
    {"ziguang", shuangpin_of<ShuangpinScheme::Ziguang>},
    {"zhuyin", zhuyin_keys},
};

class PhoneticTyping : public ::testing::TestWithParam<PhoneticScheme> {};

TEST_P(PhoneticTyping, EverySentenceCommitsItsFirstCandidateAndLeavesNothing) {
    const PhoneticScheme& scheme = GetParam();
    Desk desk;
    ASSERT_TRUE(desk.start("[general]\nscheme = \"" + std::string(scheme.name) + "\"\n"));
    for (std::string_view sentence : sentences) {
        commit_first(desk.user(), scheme.keys(sentence), syllables_of(sentence).size(), std::string(sentence));
    }
    EXPECT_EQ(desk.server->stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Schemes, PhoneticTyping, ::testing::ValuesIn(phonetic_schemes),
                         [](const auto& info) { return std::string(info.param.name); });

// Shape codes: entries of the scheme's own table typed as their codes and
// committed with Space.
class ShapeTyping : public ::testing::TestWithParam<std::string_view> {};

// The table of a built-in shape-code scheme in the generated data.
std::optional<dictionary::code_table::CodeTable> shape_table(std::string_view scheme) {
    const fs::path schemes = fs::path(VELTRANA_SOURCE_DIR) / "data" / "generated" / "schemes";
    for (const fs::path& path : {schemes / scheme / "table.vt", schemes / (std::string(scheme) + ".vt")}) {
        std::error_code ec;
        if (!fs::exists(path, ec)) continue;
        auto table = dictionary::code_table::CodeTable::open_container(path);
        if (table) return std::move(*table);
    }
    return std::nullopt;
}

// Up to `count` codes that the table lists several entries under (so that
// none is committed before Space): codes of words where the table has
// words, else of characters.
std::vector<std::string> entry_codes(const dictionary::code_table::CodeTable& table, std::size_t count) {
    std::map<std::string, std::size_t> per_code;
    for (const auto& entry : table.entries()) ++per_code[entry.code];
    std::vector<std::string> codes;
    for (const std::size_t characters : {2u, 1u}) {
        for (const auto& entry : table.entries()) {
            if (codes.size() >= count) return codes;
            if (base::text::count_scalars(entry.word) < characters || per_code[entry.code] < 2) continue;
            if (std::find(codes.begin(), codes.end(), entry.code) == codes.end()) codes.push_back(entry.code);
        }
    }
    return codes;
}

TEST_P(ShapeTyping, EveryWordCommitsItsFirstCandidateAndLeavesNothing) {
    const std::string scheme(GetParam());
    Desk desk;
    auto table = shape_table(scheme);
    if (!table || !desk.install_generated_data()) GTEST_SKIP() << "no generated data for " << scheme;
    const std::vector<std::string> codes = entry_codes(*table, 20);
    ASSERT_EQ(codes.size(), 20u);
    ASSERT_TRUE(desk.start("[general]\nscheme = \"off\"\ncode = \"" + scheme + "\"\n"));
    for (const std::string& code : codes) commit_first(desk.user(), code, 0, scheme);
    EXPECT_EQ(desk.server->stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Schemes, ShapeTyping, ::testing::Values("wubi86", "cangjie", "stroke"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace veltrana::server
