// Lookups of the main dictionary. Every keystroke of pinyin input goes
// through here, so a lookup works on the sorted index with binary searches and
// one key buffer that stays on the stack for usual queries, and results view
// the arenas instead of copying text.

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/spelling.hpp"

#include "dictionary/internal.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>

namespace veltrana::dictionary {
namespace {

// Ranges up to this size are tested record by record, which is cheaper than
// narrowing them position by position.
constexpr std::size_t scan_limit = 48;

// The query key built so far. Usual queries fit the inline storage, so a
// lookup allocates nothing but its results.
class KeyBuffer {
public:
    explicit KeyBuffer(std::size_t capacity) {
        if (capacity > inline_.size()) grow(capacity);
    }
    KeyBuffer(const KeyBuffer&) = delete;
    KeyBuffer& operator=(const KeyBuffer&) = delete;

    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_, size_}; }
    void truncate(std::size_t n) { size_ = std::min(n, size_); }
    void append(std::string_view s) {
        if (size_ + s.size() > capacity_) grow(std::max(capacity_ * 2, size_ + s.size()));
        if (!s.empty()) std::memcpy(data_ + size_, s.data(), s.size());
        size_ += s.size();
    }
    void push(char c) { append(std::string_view(&c, 1)); }

private:
    void grow(std::size_t capacity) {
        std::string bigger(capacity, '\0');
        if (size_ > 0) std::memcpy(bigger.data(), data_, size_);
        heap_ = std::move(bigger);
        data_ = heap_.data();
        capacity_ = capacity;
    }

    std::array<char, 128> inline_{};
    std::string heap_;
    char* data_ = inline_.data();
    std::size_t size_ = 0;
    std::size_t capacity_ = inline_.size();
};

// The ways callers hold their positions, seen through one interface:
// size(), count(k) alternatives of position k, at(k, i).
struct NestedLists {
    const std::vector<std::vector<SyllablePattern>>& positions;
    std::size_t size() const { return positions.size(); }
    std::size_t count(std::size_t k) const { return positions[k].size(); }
    SyllablePattern at(std::size_t k, std::size_t i) const { return positions[k][i]; }
};

struct Slices {
    std::span<const std::span<const SyllablePattern>> positions;
    std::size_t size() const { return positions.size(); }
    std::size_t count(std::size_t k) const { return positions[k].size(); }
    SyllablePattern at(std::size_t k, std::size_t i) const { return positions[k][i]; }
};

struct OnePerPosition {
    std::span<const SyllablePattern> patterns;
    std::size_t size() const { return patterns.size(); }
    std::size_t count(std::size_t) const { return 1; }
    SyllablePattern at(std::size_t k, std::size_t) const { return patterns[k]; }
};

struct PlainSyllables {
    std::span<const std::string_view> syllables;
    bool last_is_prefix = false;
    std::size_t size() const { return syllables.size(); }
    std::size_t count(std::size_t) const { return 1; }
    SyllablePattern at(std::size_t k, std::size_t) const {
        return {syllables[k], !(last_is_prefix && k + 1 == syllables.size())};
    }
};

// `a` already normalised; keys are canonical once a dictionary is loaded.
bool matches(const SyllablePattern& a, std::string_view piece) {
    return a.exact ? piece == a.syllable : piece.starts_with(a.syllable);
}

// The key from byte `at` on; empty for a key shorter than that, which only an
// index out of order (not checked when opening) can put in a prefix range.
std::string_view tail(std::string_view key, std::size_t at) { return at <= key.size() ? key.substr(at) : std::string_view(); }

// What every walk over the sorted index needs: the positions' alternatives,
// normalised once (the scans test every alternative against many keys), and
// the key built so far.
class Walk {
protected:
    template <class Positions>
    Walk(const Dictionary& dict, const Positions& positions) : dict_(dict), buffer_(6 * positions.size()) {
        first_.reserve(positions.size() + 1);
        for (std::size_t k = 0; k < positions.size(); ++k) {
            first_.push_back(patterns_.size());
            for (std::size_t i = 0; i < positions.count(k); ++i) {
                SyllablePattern a = positions.at(k, i);
                a.syllable = pinyin::normalize_syllable(a.syllable);
                patterns_.push_back(a);
            }
        }
        first_.push_back(patterns_.size());
    }

    std::size_t size() const { return first_.size() - 1; }
    std::size_t count(std::size_t k) const { return first_[k + 1] - first_[k]; }
    const SyllablePattern& at(std::size_t k, std::size_t i) const { return patterns_[first_[k] + i]; }
    std::string_view key(std::size_t t) const { return dict_.key_at(t); }
    // Every range asked for while position k is filled lies inside that
    // position's range, whose keys all begin with the first `shared` bytes
    // (and inside an alternative's range, whose keys begin with it too).
    std::pair<std::size_t, std::size_t> range(std::size_t lo, std::size_t hi, std::size_t shared) const {
        return dict_.prefix_range_sharing(buffer_.view(), shared, lo, hi);
    }
    // Each alternative of position k that some key in [lo, hi) begins with,
    // with where it starts in the key and its range; the buffer then holds
    // the key up to the alternative, and it is restored afterwards.
    template <class Visit>
    void for_each_alternative(std::size_t k, std::size_t lo, std::size_t hi, Visit visit) {
        const std::size_t start = buffer_.size();
        for (std::size_t i = 0; i < count(k); ++i) {
            const SyllablePattern& a = at(k, i);
            buffer_.truncate(start);
            buffer_.append(a.syllable);
            auto [rlo, rhi] = range(lo, hi, start);
            if (rlo < rhi) visit(a, start, rlo, rhi);
        }
        buffer_.truncate(start);
    }
    // For a prefix alternative over its range [lo, hi): each whole syllable
    // the range's keys begin with, once, with its first key t, whether that
    // key is the syllable alone, and the range of the keys that go on after
    // it; the buffer then holds the syllable and a space.
    template <class Visit>
    void for_each_syllable(std::size_t start, const SyllablePattern& a, std::size_t lo, std::size_t hi, Visit visit) {
        std::size_t t = lo;
        while (t < hi) {
            std::string_view k_text = key(t);
            std::string_view rest = tail(k_text, start);
            buffer_.truncate(start);
            buffer_.append(rest.substr(0, rest.find(' ')));
            bool whole = k_text.size() == buffer_.size();
            buffer_.push(' ');
            auto [slo, shi] = range(t, hi, start + a.syllable.size());
            visit(t, whole, slo, shi);
            t = std::max(shi, t + 1);
        }
    }
    bool any_matches(std::size_t k, std::string_view piece) const {
        for (std::size_t i = 0; i < count(k); ++i) {
            if (matches(at(k, i), piece)) return true;
        }
        return false;
    }

    const Dictionary& dict_;
    std::vector<SyllablePattern> patterns_;
    // patterns_[first_[k], first_[k + 1]): the alternatives of position k.
    std::vector<std::size_t> first_;
    KeyBuffer buffer_;
};

class Lookup : Walk {
public:
    template <class Positions>
    Lookup(const Dictionary& dict, const Positions& positions, bool exact_length, std::vector<EntryRef>& out)
        : Walk(dict, positions), exact_length_(exact_length), out_(out) {}

    void run() {
        std::size_t m = size();
        if (m == 0) return;
        for (std::size_t k = 0; k < m; ++k) {
            if (count(k) == 0) return;
        }
        position(0, 0, dict_.key_count());
    }

private:
    void position(std::size_t k, std::size_t lo, std::size_t hi) {
        const bool last = k + 1 == size();
        for_each_alternative(k, lo, hi, [&](const SyllablePattern& a, std::size_t start, std::size_t rlo,
                                            std::size_t rhi) {
            if (rhi - rlo <= scan_limit) {
                scan(k, start, a, rlo, rhi);
            } else if (a.exact && last) {
                if (key(rlo).size() == buffer_.size()) dict_.key_entries(rlo, true, out_);
                if (!exact_length_) {
                    buffer_.push(' ');
                    auto [slo, shi] = range(rlo, rhi, start + a.syllable.size());
                    for (std::size_t t = slo; t < shi; ++t) dict_.key_entries(t, false, out_);
                }
            } else if (a.exact) {
                buffer_.push(' ');
                auto [slo, shi] = range(rlo, rhi, start + a.syllable.size());
                if (slo < shi) position(k + 1, slo, shi);
            } else if (!last || exact_length_) {
                for_each_syllable(start, a, rlo, rhi, [&](std::size_t t, bool whole, std::size_t slo, std::size_t shi) {
                    if (last) {
                        if (whole) dict_.key_entries(t, true, out_);
                    } else if (slo < shi) {
                        position(k + 1, slo, shi);
                    }
                });
            } else {
                for (std::size_t t = rlo; t < rhi; ++t) {
                    bool complete = key(t).find(' ', start) == std::string_view::npos;
                    dict_.key_entries(t, complete, out_);
                }
            }
        });
    }

    // Tests every record of a small range against this and the later
    // positions directly.
    void scan(std::size_t k, std::size_t start, const SyllablePattern& a, std::size_t lo, std::size_t hi) {
        const std::size_t m = size();
        for (std::size_t t = lo; t < hi; ++t) {
            SyllableRange pieces(tail(key(t), start));
            auto piece = pieces.begin();
            if (!matches(a, *piece)) continue;
            bool ok = true;
            for (std::size_t j = k + 1; j < m && ok; ++j) {
                if (++piece == pieces.end()) {
                    ok = false;
                    break;
                }
                ok = any_matches(j, *piece);
            }
            if (!ok) continue;
            if (++piece == pieces.end()) {
                dict_.key_entries(t, true, out_);
            } else if (!exact_length_) {
                dict_.key_entries(t, false, out_);
            }
        }
    }

    bool exact_length_;
    std::vector<EntryRef>& out_;
};

// The exact-length lookups of every leading run of the positions in one walk.
// It visits the index as the lookup of the longest run does and hands each
// key to the run it is as long as, so every run's results come in the order
// its own lookup would give them; the ranges a shorter run narrows to are
// the ones the longer runs narrow to on their way.
class RunsLookup : Walk {
public:
    template <class Positions>
    RunsLookup(const Dictionary& dict, const Positions& positions, std::span<std::vector<EntryRef>* const> outs)
        : Walk(dict, positions), outs_(outs) {
        // A run over a position without alternatives finds nothing, and the
        // walk need not go deeper than the longest run asked for.
        for (std::size_t k = 0; k < std::min(size(), outs_.size()); ++k) {
            if (count(k) == 0) break;
            if (outs_[k] != nullptr) deepest_ = k + 1;
        }
    }

    void run() {
        if (deepest_ > 0) position(0, 0, dict_.key_count());
    }

private:
    bool wanted(std::size_t length) const { return length <= deepest_ && outs_[length - 1] != nullptr; }
    void emit(std::size_t length, std::size_t t) { dict_.key_entries(t, true, *outs_[length - 1]); }

    void position(std::size_t k, std::size_t lo, std::size_t hi) {
        const bool deeper = k + 1 < deepest_;
        for_each_alternative(k, lo, hi, [&](const SyllablePattern& a, std::size_t start, std::size_t rlo,
                                            std::size_t rhi) {
            if (rhi - rlo <= scan_limit) {
                scan(k, start, a, rlo, rhi);
            } else if (a.exact) {
                if (wanted(k + 1) && key(rlo).size() == buffer_.size()) emit(k + 1, rlo);
                if (!deeper) return;
                buffer_.push(' ');
                auto [slo, shi] = range(rlo, rhi, start + a.syllable.size());
                if (slo < shi) position(k + 1, slo, shi);
            } else {
                for_each_syllable(start, a, rlo, rhi, [&](std::size_t t, bool whole, std::size_t slo, std::size_t shi) {
                    if (whole && wanted(k + 1)) emit(k + 1, t);
                    if (deeper && slo < shi) position(k + 1, slo, shi);
                });
            }
        });
    }

    // A key of a small range belongs to the run as long as it is, when its
    // syllables after the first match the positions that follow.
    void scan(std::size_t k, std::size_t start, const SyllablePattern& a, std::size_t lo, std::size_t hi) {
        for (std::size_t t = lo; t < hi; ++t) {
            SyllableRange pieces(tail(key(t), start));
            auto piece = pieces.begin();
            if (!matches(a, *piece)) continue;
            std::size_t length = k + 1;
            bool ok = true;
            while (ok && ++piece != pieces.end()) {
                ok = length < deepest_ && any_matches(length, *piece);
                ++length;
            }
            if (ok && wanted(length)) emit(length, t);
        }
    }

    std::span<std::vector<EntryRef>* const> outs_;
    std::size_t deepest_ = 0;
};

template <class Positions>
void run_lookup(const Dictionary& dict, const Positions& positions, bool exact_length, std::vector<EntryRef>& out) {
    Lookup(dict, positions, exact_length, out).run();
}

}  // namespace

void Dictionary::index_first_syllables() {
    auto groups = std::make_shared<FirstSyllables>();
    for (std::size_t t = 0; t < key_count(); ++t) {
        const std::string_view key = key_at(t);
        const std::string_view first = key.substr(0, key.find(' '));
        if (!groups->groups.empty() && groups->groups.back().syllable == first) {
            groups->groups.back().hi = t + 1;
            continue;
        }
        // Out of order (a built index is sorted, a mapped one is checked):
        // the binary search over every key stays the only way.
        if (!groups->groups.empty() && !(groups->groups.back().syllable < first)) {
            first_syllables_.reset();
            return;
        }
        groups->groups.push_back({first, t, t + 1});
    }
    if (groups->groups.empty()) {
        first_syllables_.reset();
    } else {
        first_syllables_ = std::move(groups);
    }
}

namespace {

// The first index in [lo, hi) for which `pred` is false, `pred` being true
// for a leading part of the range and false after it.
template <class Pred>
std::size_t partition_index(std::size_t lo, std::size_t hi, Pred pred) {
    std::size_t count = hi - lo;
    while (count > 0) {
        const std::size_t half = count / 2;
        if (pred(lo + half)) {
            lo += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return lo;
}

}  // namespace

std::pair<std::size_t, std::size_t> Dictionary::prefix_range(std::string_view prefix, std::size_t lo,
                                                             std::size_t hi) const {
    const std::size_t keys = key_count();
    hi = std::min(hi, keys);
    lo = std::min(lo, hi);
    // Over the whole index, a prefix without a space matches exactly the keys
    // whose first syllable starts with it, and the first key not below it is
    // the first of the first group not below it.
    if (first_syllables_ && lo == 0 && hi == keys && prefix.find(' ') == std::string_view::npos) {
        const auto& groups = first_syllables_->groups;
        auto first = std::partition_point(groups.begin(), groups.end(),
                                          [&](const FirstSyllables::Group& g) { return g.syllable < prefix; });
        auto last = std::partition_point(
            first, groups.end(), [&](const FirstSyllables::Group& g) { return g.syllable.starts_with(prefix); });
        if (first == last) {
            const std::size_t at = first == groups.end() ? keys : first->lo;
            return {at, at};
        }
        return {first->lo, std::prev(last)->hi};
    }
    const std::size_t start = partition_index(lo, hi, [&](std::size_t t) { return key_at(t) < prefix; });
    const std::size_t end = partition_index(start, hi, [&](std::size_t t) { return key_at(t).starts_with(prefix); });
    return {start, end};
}

std::pair<std::size_t, std::size_t> Dictionary::prefix_range_sharing(std::string_view prefix, std::size_t shared,
                                                                     std::size_t lo, std::size_t hi) const {
    const std::size_t keys = key_count();
    hi = std::min(hi, keys);
    lo = std::min(lo, hi);
    if ((lo == 0 && hi == keys) || shared == 0) return prefix_range(prefix, lo, hi);
    shared = std::min(shared, prefix.size());
    const std::string_view rest = prefix.substr(shared);
    // The key after the shared bytes; empty for a key shorter than them,
    // which only an index out of order could put in the range.
    auto after_shared = [&](std::size_t t) {
        const std::string_view key = key_at(t);
        return shared <= key.size() ? key.substr(shared) : std::string_view();
    };
    // Keys part from the prefix within a byte or two, so a byte loop stops
    // well before a library compare has got going.
    auto below = [&](std::size_t t) {
        const std::string_view key = after_shared(t);
        const std::size_t n = std::min(key.size(), rest.size());
        for (std::size_t i = 0; i < n; ++i) {
            const auto a = static_cast<unsigned char>(key[i]);
            const auto b = static_cast<unsigned char>(rest[i]);
            if (a != b) return a < b;
        }
        return key.size() < rest.size();
    };
    auto begins = [&](std::size_t t) {
        const std::string_view key = after_shared(t);
        if (key.size() < rest.size()) return false;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (key[i] != rest[i]) return false;
        }
        return true;
    };
    const std::size_t start = partition_index(lo, hi, below);
    const std::size_t end = partition_index(start, hi, begins);
    return {start, end};
}

void Dictionary::key_entries(std::size_t key_index, bool complete, std::vector<EntryRef>& out) const {
    std::string_view key = key_at(key_index);
    bool one_syllable = key.find(' ') == std::string_view::npos;
    if (base_disabled_ && !one_syllable) return;
    bool with_totals = one_syllable && !polyphones_->totals.empty();
    const KeyRun run = run_at(key_index);
    // Filled in place: building the aggregate first and copying it makes
    // GCC stall on store forwarding, which doubled the cost per result.
    auto emit = [&](std::size_t s, std::string_view word, std::uint32_t frequency, std::uint16_t tone_field) {
        EntryRef& r = out.emplace_back();
        r.tones = (tone_field & tone_spill_mark) == 0 ? EntryTones::packed(tone_field)
                                                      : slot_tones(s, SlotRecord{0, frequency, 0, tone_field});
        r.word = word;
        r.key = key;
        r.frequency = frequency;
        r.polyphone_total = with_totals ? polyphones_->find(word) : 0;
        r.exact_only = exact_only_;
        r.complete = complete;
    };
    // One loop per form, so that no slot asks which form it is in.
    if (compact_) {
        const std::string_view text = text_arena_.text();
        const std::size_t frequencies = frequencies_.size();
        for (std::size_t s = run.first; s < run.first + run.count; ++s) {
            const CompactSlotRecord& c = compact_slots_[s];
            emit(s, detail::clamped_slice(text, compact_ref_offset(c.word_ref), compact_ref_length(c.word_ref)),
                 c.frequency_index < frequencies ? frequencies_[c.frequency_index] : 0, c.tone_field);
        }
        return;
    }
    for (std::size_t s = run.first; s < run.first + run.count; ++s) {
        const SlotRecord& slot = slots_[s];
        emit(s, word_text(slot), slot.frequency, slot.tone_field);
    }
}

void Dictionary::lookup_into(const std::vector<std::vector<SyllablePattern>>& positions, bool exact_length,
                             std::vector<EntryRef>& out) const {
    run_lookup(*this, NestedLists{positions}, exact_length, out);
}

void Dictionary::lookup_runs_into(const std::vector<std::vector<SyllablePattern>>& positions,
                                  std::span<std::vector<EntryRef>* const> outs) const {
    RunsLookup(*this, NestedLists{positions}, outs).run();
}

void Dictionary::lookup_slices_into(std::span<const std::span<const SyllablePattern>> positions, bool exact_length,
                                    std::vector<EntryRef>& out) const {
    run_lookup(*this, Slices{positions}, exact_length, out);
}

std::vector<EntryRef> Dictionary::lookup(const std::vector<std::vector<SyllablePattern>>& positions,
                                         bool exact_length) const {
    std::vector<EntryRef> out;
    lookup_into(positions, exact_length, out);
    return out;
}

std::vector<EntryRef> Dictionary::lookup_slices(std::span<const std::span<const SyllablePattern>> positions,
                                                bool exact_length) const {
    std::vector<EntryRef> out;
    lookup_slices_into(positions, exact_length, out);
    return out;
}

std::vector<EntryRef> Dictionary::entry_refs(std::span<const SyllablePattern> patterns) const {
    std::vector<EntryRef> out;
    run_lookup(*this, OnePerPosition{patterns}, true, out);
    return out;
}

std::vector<EntryRef> Dictionary::lookup_syllables(std::span<const std::string_view> syllables,
                                                   bool last_is_prefix) const {
    std::vector<EntryRef> out;
    run_lookup(*this, PlainSyllables{syllables, last_is_prefix}, false, out);
    return out;
}

}  // namespace veltrana::dictionary
