#include "veltrana-core/correction/typo.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "veltrana-core/parser/trie.hpp"

namespace veltrana::core::correction {

double typo_penalty(TypoKind kind) {
    switch (kind) {
        case TypoKind::Swap:
        case TypoKind::AdjacentKey:
            return 5.0;
        case TypoKind::Deletion:
        case TypoKind::Insertion:
            return 5.5;
    }
    return 5.5;
}

namespace typo {

namespace {

constexpr std::array<std::string_view, 3> rows = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};

class VariantList {
public:
    VariantList(std::string_view word) : word_(word) {}

    void offer(std::string_view text, TypoKind kind) {
        if (text == word_ || !trie_.is_syllable(text)) return;
        auto found = std::find_if(list_.begin(), list_.end(), [&](const TypoVariant& v) { return v.text == text; });
        if (found == list_.end()) {
            list_.push_back({std::string(text), kind});
        } else if (typo_penalty(kind) < typo_penalty(found->kind)) {
            found->kind = kind;
        }
    }
    std::vector<TypoVariant> take() { return std::move(list_); }

private:
    std::string_view word_;
    const parser::trie::SyllableTrie& trie_ = parser::trie::SyllableTrie::shared();
    std::vector<TypoVariant> list_;
};

// For each letter a to z, the letters whose keys neighbour its key, as bits.
const std::array<std::uint32_t, 26>& neighbours() {
    static const std::array<std::uint32_t, 26> masks = [] {
        std::array<std::uint32_t, 26> out{};
        for (char a = 'a'; a <= 'z'; ++a) {
            for (char b = 'a'; b <= 'z'; ++b) {
                if (adjacent_keys(a, b)) out[static_cast<std::size_t>(a - 'a')] |= std::uint32_t{1} << (b - 'a');
            }
        }
        return out;
    }();
    return masks;
}

}  // namespace

std::optional<KeyPosition> key_position(char letter) {
    for (std::uint8_t r = 0; r < rows.size(); ++r) {
        std::size_t at = rows[r].find(letter);
        if (at != std::string_view::npos) return KeyPosition{r, static_cast<std::uint8_t>(at)};
    }
    return std::nullopt;
}

bool adjacent_keys(char a, char b) {
    if (a == b) return false;
    auto pa = key_position(a), pb = key_position(b);
    if (!pa || !pb) return false;
    if (pa->row == pb->row) return pa->index + 1 == pb->index || pb->index + 1 == pa->index;
    if (pa->row + 1 != pb->row && pb->row + 1 != pa->row) return false;
    const KeyPosition& upper = pa->row < pb->row ? *pa : *pb;
    const KeyPosition& lower = pa->row < pb->row ? *pb : *pa;
    return upper.index == lower.index || upper.index == lower.index + 1;
}

std::vector<TypoVariant> variants(std::string_view word) {
    if (word.size() < 2) return {};
    // The slips are the single edits in their order (swaps, replacements,
    // deletions, insertions), a replacement counting only by a neighbouring
    // key. Each edit is made in one buffer and kept only when it spells a
    // syllable, which few do: the table of every syllable is built on the
    // first keystroke.
    VariantList list(word);
    const std::size_t n = word.size();
    std::string text;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (word[i] == word[i + 1]) continue;
        text.assign(word);
        std::swap(text[i], text[i + 1]);
        list.offer(text, TypoKind::Swap);
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Only letters sit on keys.
        if (word[i] < 'a' || word[i] > 'z') continue;
        const std::uint32_t near = neighbours()[static_cast<std::size_t>(word[i] - 'a')];
        for (char c = 'a'; c <= 'z'; ++c) {
            if ((near >> (c - 'a') & 1) == 0) continue;
            text.assign(word);
            text[i] = c;
            list.offer(text, TypoKind::AdjacentKey);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        text.assign(word);
        text.erase(i, 1);
        list.offer(text, TypoKind::Deletion);
    }
    for (std::size_t p = 0; p <= n; ++p) {
        for (char c = 'a'; c <= 'z'; ++c) {
            text.assign(word);
            text.insert(p, 1, c);
            list.offer(text, TypoKind::Insertion);
        }
    }
    return list.take();
}

const std::vector<TypoVariant>& table_lookup(std::string_view syllable) {
    // Keys view the constant syllable list, so they outlive the table.
    static const std::unordered_map<std::string_view, std::vector<TypoVariant>> table = [] {
        std::unordered_map<std::string_view, std::vector<TypoVariant>> built;
        built.reserve(parser::builtin_syllables.size());
        for (std::string_view s : parser::builtin_syllables) built.emplace(s, variants(s));
        return built;
    }();
    static const std::vector<TypoVariant> none;
    auto found = table.find(syllable);
    return found == table.end() ? none : found->second;
}

}  // namespace typo

}  // namespace veltrana::core::correction
