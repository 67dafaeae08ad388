#include "veltrana-core/correction/edit.hpp"

#include <algorithm>
#include <numeric>

namespace veltrana::core::correction {

namespace edit {

namespace {

char32_t letter(char c) { return static_cast<char32_t>(static_cast<unsigned char>(c)); }

void add_transpositions(std::string_view word, std::vector<Edit>& out) {
    for (std::size_t i = 0; i + 1 < word.size(); ++i) {
        if (word[i] == word[i + 1]) continue;
        std::string text(word);
        std::swap(text[i], text[i + 1]);
        out.push_back({{EditKind::Transpose, letter(word[i]), letter(word[i + 1]), i}, std::move(text)});
    }
}

}  // namespace

std::vector<Edit> transposition_variants(std::string_view word) {
    std::vector<Edit> out;
    out.reserve(word.size());
    add_transpositions(word, out);
    return out;
}

std::vector<Edit> single_edit_variants(std::string_view word) {
    const std::size_t n = word.size();
    std::vector<Edit> out;
    out.reserve(55 * n);
    add_transpositions(word, out);
    for (std::size_t i = 0; i < n; ++i) {
        for (char c = 'a'; c <= 'z'; ++c) {
            if (c == word[i]) continue;
            std::string text(word);
            text[i] = c;
            out.push_back({{EditKind::Substitute, letter(word[i]), 0, i}, std::move(text)});
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::string text(word);
        text.erase(i, 1);
        out.push_back({{EditKind::Delete, letter(word[i]), 0, i}, std::move(text)});
    }
    for (std::size_t p = 0; p <= n; ++p) {
        for (char c = 'a'; c <= 'z'; ++c) {
            std::string text(word);
            text.insert(text.begin() + static_cast<std::ptrdiff_t>(p), c);
            out.push_back({{EditKind::Insert, 0, 0, p}, std::move(text)});
        }
    }
    return out;
}

}  // namespace edit

std::size_t edit_distance(std::string_view a, std::string_view b) {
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

}  // namespace veltrana::core::correction
