#include "veltrana-dictionary/spelling.hpp"

#include <array>

namespace veltrana::dictionary::pinyin {
namespace {

// The whole table: jv → ju, jve → jue, jvn → jun, jvan → juan for each of
// j, q, x, y, and lue → lve, nue → nve. Every mapped spelling is one of these
// shapes, so the input is classified by a few byte tests instead of being
// compared with every row: this runs for every syllable of every key when a
// dictionary is opened.
enum Form { Bare, E, N, An };
constexpr std::array<std::array<std::string_view, 4>, 4> u_forms = {{
    {"ju", "jue", "jun", "juan"},
    {"qu", "que", "qun", "quan"},
    {"xu", "xue", "xun", "xuan"},
    {"yu", "yue", "yun", "yuan"},
}};

int u_initial(char c) {
    switch (c) {
        case 'j': return 0;
        case 'q': return 1;
        case 'x': return 2;
        case 'y': return 3;
        default: return -1;
    }
}

}  // namespace

std::string_view normalize_syllable(std::string_view s) {
    const std::size_t n = s.size();
    if (n < 2 || n > 4) return s;
    if (s[1] == 'v') {
        int initial = u_initial(s[0]);
        if (initial < 0) return s;
        const auto& forms = u_forms[static_cast<std::size_t>(initial)];
        if (n == 2) return forms[Bare];
        if (n == 3 && s[2] == 'e') return forms[E];
        if (n == 3 && s[2] == 'n') return forms[N];
        if (n == 4 && s[2] == 'a' && s[3] == 'n') return forms[An];
        return s;
    }
    if (n == 3 && s[1] == 'u' && s[2] == 'e') {
        if (s[0] == 'l') return "lve";
        if (s[0] == 'n') return "nve";
    }
    return s;
}

bool syllable_eq(const SyllableMatcher& matcher, std::string_view candidate) {
    std::string_view want = normalize_syllable(matcher.syllable);
    std::string_view have = normalize_syllable(candidate);
    if (matcher.mode == MatchMode::Exact) return have == want;
    return have.starts_with(want);
}

}  // namespace veltrana::dictionary::pinyin
