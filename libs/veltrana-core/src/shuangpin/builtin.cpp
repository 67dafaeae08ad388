// The nine built-in layouts, written as the tables users know them from:
// one row per key with the finals of each layout, one row per zero-initial
// syllable with its key pairs.

#include <array>
#include <string_view>

#include "veltrana-core/shuangpin/layout.hpp"

namespace veltrana::core::shuangpin {

namespace {

using Cells = std::array<std::string_view, builtin_count>;

// Initial keys of zh, ch, sh per layout.
constexpr std::array<std::string_view, builtin_count> initial_keys = {
    "viu", "viu", "viu", "viu", "aev", "eiv", "vie", "vui", "uai",
};

// Cells are indexed by the numeric value of ShuangpinScheme, so the column order here, in
// initial_keys and in zero_rows must follow that enum. A swapped column would give a layout
// another one's keys under its own name.
struct FinalRow {
    char key;
    // Order within a cell matters, because Layout::decode_pair() takes the first final that forms
    // a common syllable. For uo/o, d gives duo at once, while b has no buo and falls through to
    // bo.
    Cells cells;  // "a/b" lists the finals in order, "-" marks no entry
};

// In the keyboard order that every built-in finals list keeps.
constexpr FinalRow final_rows[] = {
    {'q', {"iu", "iu", "iu", "iu", "ei", "-", "iu", "ing", "ao"}},
    {'w', {"ei", "ia/ua", "ia/ua", "ia/ua", "ian", "ei", "ua", "ei", "en"}},
    {'e', {"e", "e", "e", "e", "e", "e", "e", "e", "e"}},
    {'r', {"uan", "uan", "uan", "uan", "iu", "ou", "ie", "en", "an"}},
    {'t', {"ve/ue", "ve/ue", "ve/ue", "ve/ue", "iang/uang", "iu", "uan", "eng", "eng"}},
    {'y', {"un", "uai/ing", "uai/v", "uai/v", "ing", "un/vn", "ang", "iong/ong", "in/uai"}},
    {'u', {"u", "u", "u", "u", "u", "u", "u", "u", "u"}},
    {'i', {"i", "i", "i", "i", "i", "i", "i", "i", "i"}},
    {'o', {"uo/o", "uo/o", "uo/o", "uo/o", "uo/o", "uo/o", "uo/o", "uo/o", "uo/o"}},
    {'p', {"ie", "un", "un", "un", "uan", "ie", "iao", "ou", "ai"}},
    {'a', {"a", "a", "a", "a", "a", "a", "a", "a", "a"}},
    {'s', {"iong/ong", "iong/ong", "iong/ong", "iong/ong", "iong/ong", "ao", "ou", "ai", "ang"}},
    {'d', {"ai", "iang/uang", "iang/uang", "iang/uang", "ia/ua", "ui/in", "ao", "ao", "ie"}},
    {'f', {"en", "en", "en", "en", "en", "ian/ua", "eng", "an", "ian"}},
    {'g', {"eng", "eng", "eng", "eng", "eng", "uan", "uai/ing", "ang", "iang/uang"}},
    {'h', {"ang", "ang", "ang", "ang", "ang", "ang", "ong/iong", "iang/uang", "iong/ong"}},
    {'j', {"an", "an", "an", "an", "an", "an/iong", "an", "ian", "er/iu"}},
    {'k', {"ing/uai", "ao", "ao", "ao", "ao", "ai/ia", "en/ia", "iao", "ei"}},
    {'l', {"iang/uang", "ai", "ai", "ai", "ai", "ong", "ai/ue", "in", "uan"}},
    {';', {"-", "-", "ing", "ing", "-", "-", "-", "-", "ing"}},
    {'z', {"ou", "ei", "ei", "ei", "iao", "uang", "un", "un", "ou"}},
    {'x', {"ia/ua", "ie", "ie", "ie", "ie", "v/u", "iang/uang", "ve/ue/uai", "ia/ua"}},
    {'c', {"ao", "iao", "iao", "iao", "in/uai", "iao", "in", "uan", "-"}},
    {'v', {"ui/v", "ui/v", "ui/ve/ue", "ui", "v", "uai/ing", "ui/v", "ui/v", "v"}},
    {'b', {"in", "ou", "ou", "ou", "ou", "ve/ue", "ve", "ia/ua", "iao"}},
    {'n', {"iao", "in", "in", "in", "un", "eng", "ian", "iu", "ve/ue/ui"}},
    {'m', {"ian", "ian", "ian", "ian", "ui/ve/ue", "iang/en", "ei", "ie", "un"}},
};

// One syllable that has no initial, with the key pairs that type it in each layout. Pairs joined
// by a slash are alternatives: oa/aa means that either one yields a.
struct ZeroRow {
    std::string_view syllable;
    Cells cells;
};

// decode_pair() looks at these pairs before it combines an initial with a final, so a pair listed
// here hides whatever its two keys would otherwise form. Unlike the finals there is no "-" cell,
// since make_layout() copies each row without testing for one.
constexpr ZeroRow zero_rows[] = {
    {"a", {"aa", "aa", "oa/aa", "oa/aa", "oa", "aa", "aa", "aa/oa", "oa"}},
    {"ai", {"ai/ad", "ai/al", "ol/al", "ol/al", "ol", "ai", "ai", "as/os", "op"}},
    {"an", {"an/aj", "an/aj", "oj/aj", "oj/aj", "oj", "an", "an", "af/of", "or"}},
    {"ang", {"ah", "ah", "oh/ah", "oh/ah", "oh", "ah", "ay", "ag/og", "os"}},
    {"ao", {"ao/ac", "ao/ak", "ok/ak", "ok/ak", "ok", "ao", "ao", "ad/od", "oq"}},
    {"e", {"ee", "ee", "oe/ee", "oe/ee", "oe", "uu", "ue", "ee/oe", "oe"}},
    {"ei", {"ei/ew", "ei/ez", "oz/ez", "oz/ez", "oq", "ui", "ui", "ew/ow", "ok"}},
    {"en", {"en/ef", "en/ef", "of/ef", "of/ef", "of", "un", "en", "er/or", "ow"}},
    {"eng", {"eg", "eg", "og/eg", "og/eg", "og", "un", "uf", "et/ot", "ot"}},
    {"er", {"er", "er", "or/er", "or/er", "or", "ur", "er", "eq/oq", "oj"}},
    {"o", {"oo", "oo", "oo", "oo", "oo", "oo", "oo", "oo", "oo"}},
    {"ou", {"ou/oz", "ou/ob", "ob/ou", "ob/ou", "ob", "ou", "ou", "op", "oz"}},
};

// Splits at each slash and keeps the order, so ui/ve/ue gives three strings. An empty cell gives
// an empty list, and a slash at the end adds no empty piece.
std::vector<std::string> split_cell(std::string_view cell) {
    std::vector<std::string> out;
    while (!cell.empty()) {
        auto slash = cell.find('/');
        out.emplace_back(cell.substr(0, slash));
        // When no slash is left, the view is emptied so that the loop ends after the last piece.
        cell = slash == std::string_view::npos ? std::string_view{} : cell.substr(slash + 1);
    }
    return out;
}

// Builds one layout by reading a single column from each table. The index must be below
// builtin_count, because it is used on the arrays unchecked.
Layout make_layout(std::size_t index) {
    Layout layout;
    layout.name = std::string(scheme_name(static_cast<ShuangpinScheme>(index)));
    constexpr std::string_view retroflex[] = {"zh", "ch", "sh"};
    for (std::size_t i = 0; i < 3; ++i) {
        // The position in the three-letter string picks the initial: aev puts zh on a, ch on e and
        // sh on v.
        layout.initials.emplace_back(static_cast<char32_t>(initial_keys[index][i]), std::string(retroflex[i]));
    }
    for (const auto& row : final_rows) {
        // Skipping the cell leaves the key without a finals entry, which is what the lookups test.
        // It also decides whether ; counts as a key at all: layouts with ing in that row have it,
        // the others do not.
        if (row.cells[index] == "-") continue;
        layout.finals.emplace_back(static_cast<char32_t>(row.key), split_cell(row.cells[index]));
    }
    for (const auto& row : zero_rows) {
        layout.zero_initial.emplace_back(std::string(row.syllable), split_cell(row.cells[index]));
    }
    return layout;
}

}  // namespace

const Layout& builtin_layout(ShuangpinScheme scheme) {
    // All layouts are built together on the first call. Initialisation of a local static is
    // thread-safe, and the references handed out stay valid until the program ends.
    static const std::array<Layout, builtin_count> layouts = [] {
        std::array<Layout, builtin_count> all;
        for (std::size_t i = 0; i < builtin_count; ++i) all[i] = make_layout(i);
        return all;
    }();
    auto index = static_cast<std::size_t>(scheme);
    // A value outside the enum falls back to the first layout, so callers need no null check. A
    // negative value turns into a huge index in the cast and is caught as well.
    return layouts[index < builtin_count ? index : 0];
}

}  // namespace veltrana::core::shuangpin
