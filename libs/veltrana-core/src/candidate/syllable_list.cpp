#include "veltrana-core/candidate/syllable_list.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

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
    size_ = 0;
    if (n >= long_mark) {
        // A syllable this long needs the long form of its length.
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
    // writes every byte, straight into the list's own buffer.
    make_room(n + 1);
    char* const out = data_;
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
    size_ = static_cast<std::uint32_t>(n + 1);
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

void SyllableList::grow(std::size_t more, const char* tail, std::size_t count) {
    // The lengths are kept in 32 bits: a list this long is no reading.
    constexpr std::size_t most = std::numeric_limits<std::uint32_t>::max();
    if (more > most - size_) throw std::length_error("syllable list too long");
    const std::size_t need = size_ + more;
    const std::size_t grown = std::min<std::size_t>(most, std::max<std::size_t>(need, 2 * std::size_t{capacity_}));
    char* bytes = new char[grown];
    if (size_ != 0) std::memcpy(bytes, data_, size_);
    if (count != 0) std::memcpy(bytes + size_, tail, count);
    if (on_heap()) delete[] data_;
    data_ = bytes;
    size_ += static_cast<std::uint32_t>(count);
    capacity_ = static_cast<std::uint32_t>(grown);
}

void SyllableList::append_bytes(const char* bytes, std::size_t count) {
    if (count == 0) return;
    if (count > capacity_ - size_) {
        grow(count, bytes, count);
        return;
    }
    std::memcpy(data_ + size_, bytes, count);
    size_ += static_cast<std::uint32_t>(count);
}

void SyllableList::push_back(std::string_view syllable) {
    const std::size_t n = syllable.size();
    if (n < long_mark) {
        const char head = static_cast<char>(n);
        append_bytes(&head, 1);
    } else {
        if (n > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("syllable too long");
        char head[5] = {static_cast<char>(long_mark)};
        for (int i = 0; i < 4; ++i) head[1 + i] = static_cast<char>((n >> (8 * i)) & 0xff);
        append_bytes(head, 5);
    }
    append_bytes(syllable.data(), n);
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
