/*
 * Checks the Telex rules that turn ASCII keys into Vietnamese letters: doubled letters and w add
 * marks, s, f, r, x and j set a tone, and z takes it away. Most tests hand whole key strings to
 * telex_to_vietnamese through one helper. The last also pushes keys singly into a TelexConverter,
 * which keeps its word until clear().
 */
#include "veltrana-core/vietnamese/telex.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using veltrana::core::vietnamese::TelexConverter;
using veltrana::core::vietnamese::telex_to_vietnamese;

struct Case {
    std::string_view keys;
    std::string_view expected;
};

void check(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(telex_to_vietnamese(c.keys), c.expected) << c.keys;
}

TEST(Telex, Words) {
    // In vieetj the ee gives ê and j puts its tone there. One w after uo marks both vowels when
    // another letter follows (dduowngf, đường), but just the o when none does (huow, huơ).
    check({
        {"vieetj", "việt"},     {"nuwowcs", "nước"},   {"dduowngf", "đường"}, {"tieengs", "tiếng"},
        {"xin", "xin"},         {"chaof", "chào"},     {"camr", "cảm"},       {"own", "ơn"},
        {"ddaay", "đây"},       {"laf", "là"},         {"gif", "gì"},         {"giaf", "già"},
        {"quas", "quá"},        {"quoocs", "quốc"},    {"nguowif", "người"},  {"truwowngf", "trường"},
        {"hocj", "học"},        {"sinh", "sinh"},      {"muaw", "mưa"},       {"chuwa", "chưa"},
        {"cuar", "của"},        {"xoawns", "xoắn"},    {"quawng", "quăng"},   {"luaatj", "luật"},
        {"tuaans", "tuấn"},     {"thuowr", "thuở"},    {"huow", "huơ"},       {"giowf", "giờ"},
        {"gioongs", "giống"},   {"quyeenf", "quyền"},  {"khuyur", "khuỷu"},   {"ruwowuj", "rượu"},
        {"nghiax", "nghĩa"},    {"yeeus", "yếu"},      {"huwux", "hữu"},      {"guwir", "gửi"},
        {"nhw", "như"},         {"trwa", "trưa"},      {"ddi", "đi"},         {"ddeem", "đêm"},
        {"nawm", "năm"},        {"mootj", "một"},      {"hai", "hai"},        {"khoong", "không"},
        {"ddepj", "đẹp"},      {"vowj", "vợ"},      {"banj", "bạn"},       {"tooi", "tôi"},
    });
}

TEST(Telex, ToneKeyMayComeAnywhereAfterTheVowel) {
    // Mark keys reach back too: in tene the second e skips the n to make ê, and in did the last d
    // turns the first into đ. In viejet the tone set by j stays when the e becomes ê.
    check({
        {"vieejt", "việt"}, {"viejet", "việt"}, {"tiengse", "tiếng"}, {"nuocws", "nước"},
        {"dduongwf", "đường"}, {"ddungs", "đúng"}, {"tene", "tên"}, {"did", "đi"},
    });
}

TEST(Telex, TonePlacement) {
    // A later tone key replaces the earlier tone, so asf gives à. z drops the tone but keeps the
    // mark (viêt), and with no tone to drop it stays a letter (az).
    check({
        // One vowel; a marked vowel takes the tone (ươ: the ơ).
        {"mas", "má"}, {"tuooir", "tuổi"}, {"muoons", "muốn"}, {"nguwowif", "người"},
        // Open syllables: the first of two vowels, the middle of three (classic style).
        {"hoaf", "hòa"}, {"thuyr", "thủy"}, {"muaf", "mùa"}, {"kiaf", "kìa"}, {"ngoaif", "ngoài"},
        // A final consonant: the last vowel.
        {"hoangf", "hoàng"}, {"toans", "toán"}, {"huynhf", "huỳnh"}, {"khoangr", "khoảng"},
        // qu and gi are initials before another vowel.
        {"quys", "quý"}, {"giuwax", "giữa"}, {"ginf", "gìn"},
        // Changing and removing the tone.
        {"asf", "à"}, {"asz", "a"}, {"vieetjz", "viêt"}, {"az", "az"},
    });
}

TEST(Telex, DoublingAMarkKeyUndoesIt) {
    // In classs the first s sets a tone, the second removes it and stays as a letter, and the
    // third is then plain text.
    check({
        {"ass", "as"}, {"aff", "af"}, {"vieetjj", "viêtj"}, {"aaa", "aa"}, {"eee", "ee"},
        {"ooo", "oo"}, {"ddd", "dd"}, {"aww", "aw"}, {"uww", "uw"}, {"tww", "tw"},
        {"nuwoww", "nuow"}, {"xooong", "xoong"},
        // After an undo the rest of the word is taken as typed.
        {"classs", "class"}, {"asss", "ass"},
    });
}

TEST(Telex, KeysWithoutAVowelStayLetters) {
    // A tone key needs a vowel before it, so even ss keeps both letters here.
    check({{"s", "s"}, {"tr", "tr"}, {"ng", "ng"}, {"x", "x"}, {"ss", "ss"}, {"d", "d"}, {"", ""}});
}

TEST(Telex, UpperCase) {
    // Case comes from the letter that carries the mark, not from the key that adds it: aS gives á
    // and As gives Á.
    check({
        {"VIEETJ", "VIỆT"}, {"Vieetj", "Việt"}, {"DDUWOWNGF", "ĐƯỜNG"}, {"Dduowngf", "Đường"},
        {"NUWOWCS", "NƯỚC"}, {"Nuwowcs", "Nước"}, {"TIEENGS", "TIẾNG"}, {"AS", "Á"}, {"aS", "á"},
        {"As", "Á"}, {"Aa", "Â"}, {"AAA", "AA"}, {"TW", "TƯ"}, {"DDi", "Đi"},
    });
}

TEST(Telex, OtherKeysAreTakenAsTyped) {
    check({{"a1s", "a1s"}, {"ca-", "ca-"}, {"é", "é"}});
    TelexConverter c;
    for (char32_t k : std::u32string_view(U"vieetj")) c.push(k);
    EXPECT_EQ(c.text(), "việt");
    // Without a full reset the next key would join the old word instead of giving a lone "a".
    c.clear();
    c.push(U'a');
    EXPECT_EQ(c.text(), "a");
}

}  // namespace
