#pragma once
// The ranked words of a keystroke that are not candidates yet. The sentence
// and English steps place what they add among the first few places, while a
// list holds several hundred words a keystroke: made at once, every word
// behind those places would be moved at each insertion. So the query makes
// the first words candidates, hands the rest over as pending words behind
// them, and hands what is still pending to the list once the steps are
// done, to be made when read there. The list the steps see is the
// candidates made, then the pending words in order, less those dropped.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/engine/query/phonetic.hpp"

#include "veltrana-base/function_ref.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::core::engine::query {

class PendingWords {
public:
    // Appends the candidates of records, in their order, to the list: the
    // words behind the first few are handed over at once, not one call each.
    using MakeCandidates = std::function<void(std::vector<Candidate>&, std::span<const PhoneticCandidate>)>;

    // None pending.
    PendingWords() = default;
    PendingWords(std::span<const PhoneticCandidate> records, MakeCandidates make)
        : records_(records), dropped_(records.size(), false), make_(std::move(make)) {}

    // No word left to make.
    bool empty() const { return size() == 0; }
    std::size_t size() const { return records_.size() - next_ - dropped_count_; }

    // Makes pending words candidates at the end of `list` until it holds
    // `count` or none is left.
    void reach(std::vector<Candidate>& list, std::size_t count) {
        while (list.size() < count && advance()) make_(list, records_.subspan(next_++, 1));
    }
    // Makes every pending word a candidate at the end of `list`.
    void finish(std::vector<Candidate>& list) {
        while (dropped_count_ > 0 && advance()) make_(list, records_.subspan(next_++, 1));
        // No dropped word is left ahead: the several hundred words behind
        // are made in one go, without a look at their marks.
        if (next_ < records_.size()) make_(list, records_.subspan(next_));
        next_ = records_.size();
    }

    // The first pending word whose text is `text`. Most texts are no
    // pending word's: the dropped mark is read on a match only, and a text
    // of a length no word has (a sentence longer than every word) is not
    // compared with any.
    std::optional<std::size_t> find_text(std::string_view text) const {
        if ((word_lengths() & length_bit(text.size())) == 0) return std::nullopt;
        for (std::size_t i = next_; i < records_.size(); ++i) {
            const std::string_view word = records_[i].hit.word;
            if (word.size() == text.size() && word == text && !dropped_[i]) return i;
        }
        return std::nullopt;
    }
    // Whether `test` (text, spaced key) holds for a pending word. As in
    // find_text, the dropped mark is read only for a word that passes.
    template <class Test>
    bool any_key(Test test) const {
        for (std::size_t i = next_; i < records_.size(); ++i) {
            if (test(records_[i].hit.word, records_[i].hit.key) && !dropped_[i]) return true;
        }
        return false;
    }
    bool holds_text(std::string_view text) const { return find_text(text).has_value(); }
    // The text of the word `i` places behind the next one to make.
    std::string_view text(std::size_t i) const {
        std::size_t at = next_ + i;
        if (dropped_count_ > 0) {
            for (std::size_t k = next_; k <= at; ++k) {
                if (dropped_[k]) ++at;
            }
        }
        return records_[at].hit.word;
    }
    // The first pending word from `from` on (counted as in text()) whose
    // text `stop` holds for; size() when none.
    std::size_t scan(std::size_t from, base::FunctionRef<bool(std::string_view)> stop) const {
        std::size_t place = 0;
        for (std::size_t at = next_; at < records_.size(); ++at) {
            if (dropped_count_ > 0 && dropped_[at]) continue;
            if (place >= from && stop(records_[at].hit.word)) return place;
            ++place;
        }
        return place;
    }
    // How the words are made from here on.
    void set_make(MakeCandidates make) { make_ = std::move(make); }
    // The spaced key of a word `find_text` returned.
    std::string_view key(std::size_t word) const { return records_[word].hit.key; }
    // Takes a word `find_text` returned out of the list.
    void drop(std::size_t word) {
        if (!dropped_[word]) {
            dropped_[word] = true;
            ++dropped_count_;
        }
    }

private:
    // One bit per byte length of a word, lengths 64 apart sharing one: no
    // word is as long as a text whose bit no word has.
    static std::uint64_t length_bit(std::size_t length) { return std::uint64_t{1} << (length % 64); }
    // The lengths of all the words, made or not: read by every lookup of a
    // keystroke, gathered at the first.
    std::uint64_t word_lengths() const {
        if (!word_lengths_) {
            std::uint64_t lengths = 0;
            for (const PhoneticCandidate& record : records_) lengths |= length_bit(record.hit.word.size());
            word_lengths_ = lengths;
        }
        return *word_lengths_;
    }

    // Passes over dropped words to the next one to make; false at the end.
    bool advance() {
        while (next_ < records_.size() && dropped_[next_]) {
            ++next_;
            --dropped_count_;
        }
        return next_ < records_.size();
    }

    std::span<const PhoneticCandidate> records_;
    std::vector<bool> dropped_;
    std::size_t next_ = 0;
    // Dropped words not yet passed over.
    std::size_t dropped_count_ = 0;
    MakeCandidates make_;
    mutable std::optional<std::uint64_t> word_lengths_;
};

}  // namespace veltrana::core::engine::query
