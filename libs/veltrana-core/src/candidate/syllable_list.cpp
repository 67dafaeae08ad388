#include "veltrana-core/candidate/syllable_list.hpp"

#include <algorithm>

namespace veltrana::core {

SyllableList::SyllableList(std::initializer_list<std::string_view> syllables) {
    for (std::string_view s : syllables) push_back(s);
}

SyllableList::SyllableList(std::span<const std::string> syllables) {
    for (const std::string& s : syllables) push_back(s);
}

SyllableList::SyllableList(std::span<const std::string_view> syllables) {
    for (std::string_view s : syllables) push_back(s);
}

SyllableList SyllableList::from_spaced(std::string_view key) {
    SyllableList list;
    list.assign_spaced(key);
    return list;
}

void SyllableList::assign_spaced(std::string_view key) {
    const std::size_t n = key.size();
    if (n >= long_mark) {
        // A syllable this long needs the long form of its length.
        bytes_.clear();
        std::size_t start = 0;
        for (std::size_t i = 0; i <= n; ++i) {
            if (i == n || key[i] == ' ') {
                push_back(key.substr(start, i - start));
                start = i + 1;
            }
        }
        return;
    }
    // Every syllable is shorter than the key: each takes one length byte in
    // place of the space before it, so the list is the key shifted by one.
    // Keys are short: a plain loop beats calls to memchr and memcpy. It
    // writes every byte, so it fills a buffer of its own, copied in once,
    // rather than the list cleared to its new size first.
    char out[long_mark];
    std::size_t head = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (key[i] == ' ') {
            out[head] = static_cast<char>(i - head);
            head = i + 1;
        } else {
            out[i + 1] = key[i];
        }
    }
    out[head] = static_cast<char>(n - head);
    bytes_.assign(out, n + 1);
}

std::size_t SyllableList::size() const {
    std::size_t n = 0;
    for (auto it = begin(), stop = end(); it != stop; ++it) ++n;
    return n;
}

std::string_view SyllableList::operator[](std::size_t index) const {
    auto it = begin();
    for (; index > 0; --index) ++it;
    return *it;
}

std::string_view SyllableList::back() const {
    std::string_view last;
    for (std::string_view s : *this) last = s;
    return last;
}

void SyllableList::push_back(std::string_view syllable) {
    const std::size_t n = syllable.size();
    if (n < long_mark) {
        bytes_.push_back(static_cast<char>(n));
    } else {
        bytes_.push_back(static_cast<char>(long_mark));
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
    }
    bytes_.append(syllable);
}

std::vector<std::string> SyllableList::to_vector() const { return {begin(), end()}; }

bool operator==(const SyllableList& a, std::span<const std::string> b) {
    auto it = a.begin();
    for (const std::string& s : b) {
        if (it == a.end() || *it != s) return false;
        ++it;
    }
    return it == a.end();
}

}  // namespace veltrana::core
