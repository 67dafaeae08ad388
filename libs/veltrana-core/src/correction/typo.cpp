/*
 * Finds the syllables a mistyped syllable may stand for, by trying each single slip or by looking
 * in a table prepared beforehand. The live search filters the edits of the word through the
 * syllable trie and lets a replacement count only for neighbouring keys. The table lookup turns
 * the syllable into a number, finds it by binary search and returns its row of slips.
 */
#include "veltrana-core/correction/typo.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "veltrana-core/correction/edit.hpp"
#include "veltrana-core/parser/trie.hpp"

namespace veltrana::core::correction {

// The lower penalty wins when one text can be reached by two kinds of slip.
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
    // Only a view is kept, so the word must outlive the list.
    VariantList(std::string_view word) : word_(word) {}

    void offer(std::string_view text, TypoKind kind) {
        if (text == word_ || !trie_.is_syllable(text)) return;
        // One text can come from several edits, as deleting either a of "haao" gives "hao". It is
        // listed once, at its first place, with the cheaper kind.
        auto found = std::find_if(list_.begin(), list_.end(), [&](const TypoVariant& v) { return v.text == text; });
        if (found == list_.end()) {
            list_.push_back({std::string(text), kind});
        } else if (typo_penalty(kind) < typo_penalty(found->kind)) {
            found->kind = kind;
        }
    }
    // Moves the list out, so it is meant as the last call on the object.
    std::vector<TypoVariant> take() { return std::move(list_); }

private:
    std::string_view word_;
    const parser::trie::SyllableTrie& trie_ = parser::trie::SyllableTrie::shared();
    std::vector<TypoVariant> list_;
};

// For each letter a to z, the letters whose keys neighbour its key, as bits.
const std::array<std::uint32_t, 26>& neighbours();

// adjacent_keys from a table: it is asked for every replacement of every
// syllable's letters.
bool near_keys(char a, char b) {
    // Guards the table index and the shift, since the word may hold bytes other than a to z.
    if (a < 'a' || a > 'z' || b < 'a' || b > 'z') return false;
    return (neighbours()[static_cast<std::size_t>(a - 'a')] >> (b - 'a') & 1) != 0;
}

const std::array<std::uint32_t, 26>& neighbours() {
    // Filled once, on first use, by asking adjacent_keys for all pairs of letters; bit 0 stands
    // for a and bit 25 for z.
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
        // Only lower-case letters are in the rows; anything else ends with no position.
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
    // The rows are staggered: a key touches the key below with its own index and the one before
    // that. So w, index 1, is next to s (1) and a (0), but not to d (2).
    return upper.index == lower.index || upper.index == lower.index + 1;
}

std::vector<TypoVariant> variants(std::string_view word) {
    if (word.size() < 2) return {};
    // The slips are the single edits in their order (swaps, replacements,
    // deletions, insertions), a replacement counting only by a neighbouring
    // key. Few edits spell a syllable, so none is kept as text before that
    // test.
    VariantList list(word);
    edit::for_each_single_edit(word, [&](const EditOp& op, std::string_view text) {
        switch (op.kind) {
            case EditKind::Transpose:
                list.offer(text, TypoKind::Swap);
                break;
            case EditKind::Substitute:
                // The text holds the replacement at this position and op.first the letter typed
                // there.
                if (near_keys(text[op.position], static_cast<char>(op.first))) list.offer(text, TypoKind::AdjacentKey);
                break;
            case EditKind::Delete:
                list.offer(text, TypoKind::Deletion);
                break;
            case EditKind::Insert:
                list.offer(text, TypoKind::Insertion);
                break;
        }
    });
    return list.take();
}

namespace {

#include "typo_table.inc"

// One start more than there are syllables, so the last row also has an end to read at place + 1.
static_assert(typo_row_starts.size() == parser::builtin_syllables.size() + 1);
static_assert(syllables_by_text.size() == parser::builtin_syllables.size());
static_assert(syllable_codes.size() == parser::builtin_syllables.size());

}  // namespace

// Packs up to six letters into a number of base 27, with a to z as 1 to 26 and 0 for the places
// left over. The largest code is below 27^6 = 387420489 and fits 32 bits.
std::optional<std::uint32_t> syllable_code(std::string_view text) {
    if (text.empty() || text.size() > 6) return std::nullopt;
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        std::uint32_t letter = 0;
        if (i < text.size()) {
            if (text[i] < 'a' || text[i] > 'z') return std::nullopt;
            letter = static_cast<std::uint32_t>(text[i] - 'a' + 1);
        }
        // Filling up to six places keeps the order of the texts: "a" gives 14348907 and "ai"
        // 19131876, so the shorter one still sorts first.
        code = code * 27 + letter;
    }
    return code;
}

TypoRow table_lookup(std::string_view syllable) {
    // Looked up for every complete syllable of every keystroke: numbers
    // compare in a few instructions where texts would each call memcmp.
    const std::optional<std::uint32_t> code = syllable_code(syllable);
    if (!code) return {};
    // Relies on syllable_codes being in ascending order.
    auto at = std::lower_bound(syllable_codes.begin(), syllable_codes.end(), *code);
    if (at == syllable_codes.end() || *at != *code) return {};
    // The position found is one in code order; this turns it into the place by which the rows are
    // numbered.
    const std::uint16_t place = syllables_by_text[static_cast<std::size_t>(at - syllable_codes.begin())];
    // A row runs from its own start to the start of the next, so two equal starts make an empty
    // row.
    const std::size_t first = typo_row_starts[place], last = typo_row_starts[place + 1u];
    return TypoRow(std::span<const std::uint16_t>(typo_slips).subspan(first, last - first));
}

}  // namespace typo

}  // namespace veltrana::core::correction
