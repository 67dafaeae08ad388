#pragma once
// The syllables of a candidate as one owned text: a query builds several
// hundred candidates a keystroke, and a list of strings per candidate cost
// one heap block each plus a string per syllable to move and destroy. Here
// each syllable is its length followed by its bytes, in one buffer whose
// inline part holds the readings of most words, so a typical candidate's
// list needs no heap at all. The buffer is the list's own rather than a
// std::string: a reading is written straight into it, and its inline part
// moves as a few fixed stores, where the string's assignment and move each
// took a library call and a copy of their own.
//
// The list owns its bytes: a copy kept beyond the query (the learner, a
// committed word, the server's last result) never points into the query.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core {

class SyllableList {
public:
    // Forward iteration over the syllables as views into the list.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        std::string_view operator*() const { return {at_ + head_, length_}; }
        const_iterator& operator++() {
            at_ += head_ + length_;
            read();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }

    private:
        friend class SyllableList;
        const_iterator(const char* at, const char* end) : at_(at), end_(end) { read(); }
        void read();

        const char* at_ = nullptr;
        const char* end_ = nullptr;
        std::size_t head_ = 0;
        std::size_t length_ = 0;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;
    using size_type = std::size_t;

    SyllableList() noexcept {}
    SyllableList(const SyllableList& other) { copy_from(other); }
    SyllableList(SyllableList&& other) noexcept { take_from(other); }
    SyllableList& operator=(const SyllableList& other) {
        if (this != &other) {
            size_ = 0;
            copy_from(other);
        }
        return *this;
    }
    SyllableList& operator=(SyllableList&& other) noexcept {
        if (this != &other) {
            release();
            take_from(other);
        }
        return *this;
    }
    ~SyllableList() { release(); }

    SyllableList(std::initializer_list<std::string_view> syllables);
    explicit SyllableList(std::span<const std::string> syllables);
    explicit SyllableList(std::span<const std::string_view> syllables);
    // A key whose syllables are joined by single spaces, as the dictionary
    // stores them, split at each space (so an empty key is one empty
    // syllable, as the dictionary's own split reads it).
    static SyllableList from_spaced(std::string_view key);
    // The same in place of what the list held, reusing its storage.
    void assign_spaced(std::string_view key);

    const_iterator begin() const { return {data_, data_ + size_}; }
    const_iterator end() const { return {data_ + size_, data_ + size_}; }
    bool empty() const { return size_ == 0; }
    std::size_t size() const;
    std::string_view operator[](std::size_t index) const;
    std::string_view front() const { return *begin(); }
    std::string_view back() const;

    void push_back(std::string_view syllable);
    void append(const SyllableList& other) { append_bytes(other.data_, other.size_); }
    void clear() { size_ = 0; }
    // Room for `bytes` bytes of syllable text in `count` syllables.
    void reserve(std::size_t count, std::size_t bytes) { make_room(count + bytes); }

    // An owned copy as separate strings, for callers that store or edit them.
    std::vector<std::string> to_vector() const;

    // Each length has one encoding, so equal bytes mean equal lists.
    friend bool operator==(const SyllableList& a, const SyllableList& b) {
        return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
    }
    friend bool operator==(const SyllableList& a, std::span<const std::string> b);

private:
    // Lengths below this take one byte; longer ones this byte and four more.
    static constexpr unsigned char long_mark = 0xff;
    // Bytes held without the heap, a byte more than a string's own buffer
    // held, in a list the size of a string.
    static constexpr std::size_t inline_bytes = 16;

    bool on_heap() const { return data_ != local_; }
    void release() noexcept {
        if (on_heap()) delete[] data_;
        data_ = local_;
        size_ = 0;
        capacity_ = inline_bytes;
    }
    // Room for `more` bytes beyond those held; the held bytes stay. Asked
    // for each candidate built, nearly always already there.
    void make_room(std::size_t more) {
        if (more > capacity_ - size_) grow(more, nullptr, 0);
    }
    // A larger buffer with the held bytes and then `count` of `tail`, which
    // may lie in the old one: it is let go only once they are copied.
    void grow(std::size_t more, const char* tail, std::size_t count);
    void append_bytes(const char* bytes, std::size_t count);
    void copy_from(const SyllableList& other) { append_bytes(other.data_, other.size_); }
    // Takes `other`'s bytes, leaving it empty; this list holds none.
    void take_from(SyllableList& other) noexcept {
        if (other.on_heap()) {
            data_ = other.data_;
            capacity_ = other.capacity_;
            other.data_ = other.local_;
            other.capacity_ = inline_bytes;
        } else {
            std::memcpy(local_, other.local_, inline_bytes);
        }
        size_ = other.size_;
        other.size_ = 0;
    }

    char* data_ = local_;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = inline_bytes;
    // Zeroed, so that moving all of it never reads bytes not yet written.
    char local_[inline_bytes] = {};
};

inline void SyllableList::const_iterator::read() {
    if (at_ == end_) {
        head_ = length_ = 0;
        return;
    }
    const auto first = static_cast<unsigned char>(*at_);
    if (first != long_mark) {
        head_ = 1;
        length_ = first;
        return;
    }
    std::uint32_t n = 0;
    for (int i = 4; i >= 1; --i) n = (n << 8) | static_cast<unsigned char>(at_[i]);
    head_ = 5;
    length_ = n;
}

}  // namespace veltrana::core
