/*
 * Builds a trie once from a fixed table of lowercase syllable spellings and answers prefix
 * questions about input text against it. Nodes sit in one vector and refer to each other by 16-bit
 * index, with the root at 0. The build step inserts the table, and the shared accessor keeps one
 * constant instance. A single walk finds where syllables end and whether the text could still
 * grow; the two yes/no queries just read its result.
 */
#include "veltrana-core/parser/trie.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "veltrana-base/log/log.hpp"

namespace veltrana::core::parser {

// Spellings with v stand beside those with u as separate entries, such as "jue" and "jve", because
// the trie does no folding of its own. The size must be kept in step with the list: too many
// entries fail to compile, but too few leave empty views at the tail. Order and duplicates do not
// change which texts match.
const std::array<std::string_view, 431> builtin_syllables = {
    "a", "ai", "an", "ang", "ao", "e", "ei", "en", "eng", "er", "o", "ou", "yi", "ya", "yao", "ye", "you", "yan",
    "yin", "yang", "ying", "yong", "yu", "yv", "yue", "yve", "yuan", "yvan", "yun", "yvn", "yo", "wu", "wa", "wo",
    "wai", "wei", "wan", "wen", "wang", "weng", "ba", "bo", "bai", "bei", "bao", "ban", "ben", "bang", "beng", "bi",
    "bie", "biao", "bian", "biang", "bin", "bing", "bu", "pa", "po", "pai", "pei", "pao", "pou", "pan", "pen",
    "pang", "peng", "pi", "pie", "piao", "pian", "pin", "ping", "pu", "ma", "mo", "me", "mai", "mei", "mao", "mou",
    "man", "men", "mang", "meng", "mi", "mie", "miao", "miu", "mian", "min", "ming", "mu", "fa", "fo", "fei", "fou",
    "fan", "fen", "fang", "feng", "fu", "fiao", "da", "de", "dai", "dei", "dao", "dou", "dan", "den", "dang", "deng",
    "dong", "di", "dia", "die", "diao", "diu", "dian", "ding", "du", "duo", "dui", "duan", "dun", "ta", "te", "tai",
    "tao", "tou", "tan", "tang", "teng", "tong", "ti", "tie", "tiao", "tian", "ting", "tu", "tuo", "tui", "tuan",
    "tun", "na", "ne", "nai", "nei", "nao", "nou", "nan", "nen", "nang", "neng", "nong", "ni", "nie", "niao", "niu",
    "nian", "nin", "niang", "ning", "nu", "nuo", "nuan", "nun", "nv", "nve", "nue", "la", "le", "lai", "lei", "lao",
    "lou", "lan", "lang", "leng", "long", "li", "lia", "lie", "liao", "liu", "lian", "lin", "liang", "ling", "lu",
    "luo", "luan", "lun", "lv", "lve", "lue", "lo", "ga", "ge", "gai", "gei", "gao", "gou", "gan", "gen", "gang",
    "geng", "gong", "gu", "gua", "guo", "guai", "gui", "guan", "gun", "guang", "ka", "ke", "kai", "kei", "kao", "kou",
    "kan", "ken", "kang", "keng", "kong", "ku", "kua", "kuo", "kuai", "kui", "kuan", "kun", "kuang", "ha", "he",
    "hai", "hei", "hao", "hou", "han", "hen", "hang", "heng", "hong", "hu", "hua", "huo", "huai", "hui", "huan",
    "hun", "huang", "ji", "jia", "jie", "jiao", "jiu", "jian", "jin", "jiang", "jing", "jiong", "ju", "jv", "jue",
    "jve", "juan", "jvan", "jun", "jvn", "qi", "qia", "qie", "qiao", "qiu", "qian", "qin", "qiang", "qing", "qiong",
    "qu", "qv", "que", "qve", "quan", "qvan", "qun", "qvn", "xi", "xia", "xie", "xiao", "xiu", "xian", "xin",
    "xiang", "xing", "xiong", "xu", "xv", "xue", "xve", "xuan", "xvan", "xun", "xvn", "zha", "zhe", "zhi", "zhai",
    "zhei", "zhao", "zhou", "zhan", "zhen", "zhang", "zheng", "zhong", "zhu", "zhua", "zhuo", "zhuai", "zhui",
    "zhuan", "zhun", "zhuang", "cha", "che", "chi", "chai", "chao", "chou", "chan", "chen", "chang", "cheng",
    "chong", "chu", "chua", "chuo", "chuai", "chui", "chuan", "chun", "chuang", "sha", "she", "shi", "shai", "shei",
    "shao", "shou", "shan", "shen", "shang", "sheng", "shu", "shua", "shuo", "shuai", "shui", "shuan", "shun",
    "shuang", "re", "ri", "rao", "rou", "ran", "ren", "rang", "reng", "rong", "ru", "rua", "ruo", "rui", "ruan",
    "run", "za", "ze", "zi", "zai", "zei", "zao", "zou", "zan", "zen", "zang", "zeng", "zong", "zu", "zuo", "zui",
    "zuan", "zun", "ca", "ce", "ci", "cai", "cao", "cou", "can", "cen", "cang", "ceng", "cong", "cu", "cuo", "cui",
    "cuan", "cun", "sa", "se", "si", "sai", "sao", "sou", "san", "sen", "sang", "seng", "song", "su", "suo", "sui",
    "suan", "sun",
};

// Each two-letter entry precedes its one-letter prefix ("zh" before "z"), so a front-to-back
// prefix scan meets the longer one first.
const std::array<std::string_view, 23> initials = {
    "b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h", "j", "q", "x", "zh", "ch", "sh", "r", "z", "c", "s", "y", "w",
};

}  // namespace veltrana::core::parser

namespace veltrana::core::parser::trie {

namespace {

// The built-in list is constant data: breaking one of its invariants is a
// fault of the program, not of any input, so the process stops.
[[noreturn]] void internal_fault(std::string_view message) {
    VLOG_ERROR("parser::trie", message);
    // A string_view need not end in a null byte, so the length is passed as the precision.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::abort();
}

// Gives 0 to 25, or -1 for anything else, including uppercase, digits, apostrophes and the bytes
// of multibyte characters. Callers must test for -1 before using it as an index.
int letter_index(char c) { return c >= 'a' && c <= 'z' ? c - 'a' : -1; }

}  // namespace

SyllableTrie SyllableTrie::build() {
    SyllableTrie trie;
    trie.nodes_.reserve(520);
    // The root must exist first: it takes index 0, and since no node has the root as a child, 0 in
    // a child slot can mean "no child".
    trie.nodes_.emplace_back();
    for (std::string_view syllable : builtin_syllables) {
        std::size_t at = 0;
        for (char c : syllable) {
            int letter = letter_index(c);
            if (letter < 0) internal_fault("音节表只能含小写字母");
            std::uint16_t next = trie.nodes_[at].children[static_cast<std::size_t>(letter)];
            if (next == 0) {
                std::size_t index = trie.nodes_.size();
                // Checked before the narrowing cast; index 65536 would wrap to 0 and read as a
                // missing child.
                if (index > std::numeric_limits<std::uint16_t>::max()) internal_fault("音节 trie 节点数不会超过 u16");
                // Growing the vector may move the nodes, so the parent is looked up again by index
                // below instead of through a reference held across this call.
                trie.nodes_.emplace_back();
                next = static_cast<std::uint16_t>(index);
                trie.nodes_[at].children[static_cast<std::size_t>(letter)] = next;
            }
            at = next;
        }
        // Marks a whole syllable, not just a path: "xi" stays terminal even though "xian" runs on
        // through it.
        trie.nodes_[at].terminal = true;
    }
    return trie;
}

const SyllableTrie& SyllableTrie::shared() {
    // Built on the first call, with initialization that C++ guarantees runs once even under
    // concurrent calls. The reference stays valid until static objects are destroyed at exit.
    static const SyllableTrie instance = build();
    return instance;
}

// Ends are recorded shortest first, as byte counts from the start of the text. For "xian" they are
// 2, 3 and 4, and continues is set because "xiang" exists. For "xianb" the ends are the same, but
// the walk returns at "b" before continues can be set.
PrefixEnds SyllableTrie::prefix_ends(std::string_view text) const {
    PrefixEnds out;
    std::size_t at = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int letter = letter_index(text[i]);
        if (letter < 0) return out;
        std::uint16_t next = nodes_[at].children[static_cast<std::size_t>(letter)];
        if (next == 0) return out;
        at = next;
        if (nodes_[at].terminal) {
            // Guards both the fixed-size array and the 8-bit end value before the write.
            if (out.count >= out.ends.size() || i + 1 > std::numeric_limits<std::uint8_t>::max()) {
                internal_fault("音节长度不超过 6");
            }
            out.ends[out.count++] = static_cast<std::uint8_t>(i + 1);
        }
    }
    // Reached only when the whole text was matched. Empty text also gets here, still at the root,
    // so it has no ends but does continue.
    for (std::uint16_t child : nodes_[at].children) {
        if (child != 0) {
            out.continues = true;
            break;
        }
    }
    return out;
}

// The text is a syllable when one of the recorded ends falls exactly on its length; "xianb" has
// length 5 and no such end.
bool SyllableTrie::is_syllable(std::string_view text) const {
    return !text.empty() && prefix_ends(text).has_end(text.size());
}

// True for a partial spelling such as "zhu" or "xia", whether or not it is a syllable itself, and
// false for "zhuang", which has no longer form.
bool SyllableTrie::can_extend(std::string_view text) const { return prefix_ends(text).continues; }

}  // namespace veltrana::core::parser::trie
