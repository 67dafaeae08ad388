#pragma once
// A candidate list whose words behind the first places may still be waiting
// to be made. A keystroke ranks several hundred words, and a frame shows one
// page of them: making every word a candidate (its text, its syllables) took
// a good share of each key, for places hardly anyone pages to. The list
// knows its length exactly, hands out the places it is asked for, and makes
// the words up to there, in order, when they are first read.
//
// Reading the whole list (iteration, back(), data(), the vector) makes
// every word; so does any change of its length or order, so that a step
// written for a vector sees the list it always saw. A step that only
// touches the first places and knows the words left behind (all of them
// Chinese words, none a sentence, a pin or an extra) may work on made().
//
// Places handed out stay where they are while more words are made: room
// for the whole list is kept from the first read on. A list may be read
// from several threads; changing it needs it to oneself, as a vector does.

#include "veltrana-core/candidate/candidate.hpp"

#include "veltrana-base/function_ref.hpp"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::core {

// The words of a list not made yet, in the list's order: Chinese words,
// each made a candidate of that kind.
class CandidateTail {
public:
    virtual ~CandidateTail() = default;
    // Words left to make.
    virtual std::size_t size() const = 0;
    // The text of the word `i` places behind the next one to make.
    virtual std::string_view text(std::size_t i) const = 0;
    // The first word from `from` on (counted as in text()) whose text
    // `stop` holds for; size() when none.
    virtual std::size_t scan(std::size_t from, base::FunctionRef<bool(std::string_view)> stop) const = 0;
    // Appends the next `count` (at most size()) as candidates.
    virtual void make(std::vector<Candidate>& out, std::size_t count) = 0;
    // Whether a word left to make has this text.
    virtual bool holds_text(std::string_view text) const = 0;
};

class CandidateList {
public:
    using value_type = Candidate;
    using size_type = std::size_t;
    using iterator = std::vector<Candidate>::iterator;
    using const_iterator = std::vector<Candidate>::const_iterator;

    CandidateList() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): a vector is a list with nothing pending.
    CandidateList(std::vector<Candidate> made) noexcept : made_(std::move(made)) {}
    CandidateList(std::initializer_list<Candidate> made) : made_(made) {}
    // A copy is of the whole list, made.
    CandidateList(const CandidateList& other) : made_(other.all()) {}
    CandidateList(CandidateList&& other) noexcept;
    CandidateList& operator=(const CandidateList& other);
    CandidateList& operator=(CandidateList&& other) noexcept;
    CandidateList& operator=(std::vector<Candidate> made) noexcept;
    ~CandidateList() = default;

    // `tail` waits behind the candidates made so far.
    void set_tail(std::unique_ptr<CandidateTail> tail);

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // Whether words are still waiting to be made.
    bool pending() const;

    // Makes waiting words until `count` are made or none waits.
    void reach(std::size_t count) const;
    // The candidates made so far, nothing more made: the words left behind
    // them keep their order and stay behind whatever is done to these.
    std::vector<Candidate>& made() { return made_; }
    std::span<const Candidate> made() const;
    // Whether a word still waiting has this text.
    bool waiting_text(std::string_view text) const;
    // The text of a place, read without making it.
    std::string_view text_at(std::size_t i) const;
    // The first place from `from` on whose kind and text `stop` holds for,
    // read without making any; size() when none. `stop` runs under the
    // list's lock and must not read the list itself.
    std::size_t scan(std::size_t from, base::FunctionRef<bool(CandidateKind, std::string_view)> stop) const;

    // The whole list, every word made.
    std::vector<Candidate>& all();
    const std::vector<Candidate>& all() const;
    // The whole list taken out; this one is left empty.
    std::vector<Candidate> take() &&;

    // Reading one place makes the words up to it.
    const Candidate& operator[](std::size_t i) const;
    Candidate& operator[](std::size_t i);
    const Candidate& front() const { return (*this)[0]; }
    Candidate& front() { return (*this)[0]; }
    const Candidate& back() const { return all().back(); }
    Candidate& back() { return all().back(); }

    iterator begin() { return all().begin(); }
    iterator end() { return all().end(); }
    const_iterator begin() const { return all().begin(); }
    const_iterator end() const { return all().end(); }
    const Candidate* data() const { return all().data(); }
    Candidate* data() { return all().data(); }

    // What a vector does, on the whole list.
    void push_back(const Candidate& c) { all().push_back(c); }
    void push_back(Candidate&& c) { all().push_back(std::move(c)); }
    template <class... Args>
    Candidate& emplace_back(Args&&... args) {
        return all().emplace_back(std::forward<Args>(args)...);
    }
    template <class... Args>
    iterator insert(const_iterator at, Args&&... args) {
        return made_.insert(at, std::forward<Args>(args)...);
    }
    iterator erase(const_iterator at) { return made_.erase(at); }
    iterator erase(const_iterator first, const_iterator last) { return made_.erase(first, last); }
    void clear() noexcept;
    void reserve(std::size_t n) { all().reserve(n); }
    void resize(std::size_t n) { all().resize(n); }

private:
    // The waiting words and the lock over making them.
    struct Pending {
        std::mutex lock;
        std::unique_ptr<CandidateTail> words;
    };

    // Under the lock.
    void reach_locked(std::size_t count) const;

    mutable std::vector<Candidate> made_;
    mutable std::unique_ptr<Pending> pending_;
};

}  // namespace veltrana::core
