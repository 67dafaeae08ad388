/*
 * Generates the texts one edit away from a word and measures how far two texts are apart. A single
 * walk makes the edits in a fixed order and passes each to a visitor in a reused buffer; the
 * collecting functions copy them into a list. Everything works on bytes, and the letters put in
 * are a to z.
 */
#include "veltrana-core/correction/edit.hpp"

#include <algorithm>
#include <numeric>
#include <string>

namespace veltrana::core::correction {

namespace edit {

namespace {

// Through unsigned char, so that a byte of 0x80 or more does not turn into a huge value by sign
// extension.
char32_t letter(char c) { return static_cast<char32_t>(static_cast<unsigned char>(c)); }

void for_each_transposition(std::string_view word, std::string& text, EditVisit visit) {
    for (std::size_t i = 0; i + 1 < word.size(); ++i) {
        // Swapping two equal letters would give the word itself back.
        if (word[i] == word[i + 1]) continue;
        text.assign(word);
        std::swap(text[i], text[i + 1]);
        visit({EditKind::Transpose, letter(word[i]), letter(word[i + 1]), i}, text);
    }
}

std::vector<Edit> collected(std::string_view word, std::size_t expected,
                            void (*walk)(std::string_view, EditVisit)) {
    std::vector<Edit> out;
    out.reserve(expected);
    // The text has to be copied, because the walk overwrites its buffer for the next edit.
    walk(word, [&out](const EditOp& op, std::string_view text) { out.push_back({op, std::string(text)}); });
    return out;
}

}  // namespace

void for_each_single_edit(std::string_view word, EditVisit visit) {
    const std::size_t n = word.size();
    std::string text;
    for_each_transposition(word, text, visit);
    // The visits only read the buffer, so one copy serves every letter put
    // at a place.
    for (std::size_t i = 0; i < n; ++i) {
        text.assign(word);
        for (char c = 'a'; c <= 'z'; ++c) {
            if (c == word[i]) continue;
            text[i] = c;
            visit({EditKind::Substitute, letter(word[i]), 0, i}, text);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        text.assign(word);
        text.erase(i, 1);
        visit({EditKind::Delete, letter(word[i]), 0, i}, text);
    }
    // p runs up to n to include an insertion at the end. Inserting a letter before or after its
    // equal gives the same text twice, with different positions.
    for (std::size_t p = 0; p <= n; ++p) {
        text.assign(word);
        text.insert(p, 1, 'a');
        for (char c = 'a'; c <= 'z'; ++c) {
            text[p] = c;
            visit({EditKind::Insert, 0, 0, p}, text);
        }
    }
}

std::vector<Edit> single_edit_variants(std::string_view word) {
    // The size is only a hint for the reservation. Four different letters give 3 + 100 + 4 + 130 =
    // 237 edits against 220 reserved, and the vector then grows.
    return collected(word, 55 * word.size(), &for_each_single_edit);
}

std::vector<Edit> transposition_variants(std::string_view word) {
    return collected(word, word.size(), [](std::string_view w, EditVisit visit) {
        std::string text;
        for_each_transposition(w, text, visit);
    });
}

}  // namespace edit

std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Two rows suffice: `prev` holds the distances from the first i - 1 bytes of `a` to every
    // prefix of `b`. After the swap the newest row is in `prev`, which is why the result is read
    // there.
    std::vector<std::size_t> prev(b.size() + 1), row(b.size() + 1);
    std::iota(prev.begin(), prev.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({prev[j] + 1, row[j - 1] + 1, prev[j - 1] + cost});
        }
        std::swap(prev, row);
    }
    return prev[b.size()];
}

bool within_one_edit(std::string_view a, std::string_view b) {
    // From here on `a` is the shorter text, so only `b` can have an extra byte.
    if (a.size() > b.size()) std::swap(a, b);
    if (b.size() - a.size() > 1) return false;
    std::size_t same = 0;
    while (same < a.size() && a[same] == b[same]) ++same;
    if (same == a.size()) return true;
    // The first difference is the one edit: a substitution when the sizes
    // are equal, else the byte b has there and a lacks.
    const std::size_t skip = a.size() == b.size() ? 1 : 0;
    // The rests after the edit must match exactly. "hao" and "haao" differ at 2 and both leave
    // "o"; "hao" and "hoa" leave "o" and "a", so a swap is not one edit here.
    return a.substr(same + skip) == b.substr(same + 1);
}

}  // namespace veltrana::core::correction
