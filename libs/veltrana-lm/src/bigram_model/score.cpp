// Scoring and successor lists of the bigram model. Both read the tables in
// place; pair_score allocates nothing.

#include "veltrana-lm/bigram_model.hpp"

#include "veltrana-format/hash/index.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace veltrana::lm::bigram_model {
namespace {

// 1 − 0.8 in double arithmetic, which is what the weights were tuned with.
constexpr double unigram_weight = 0.19999999999999996;
constexpr double pair_weight = 0.8;

}  // namespace

std::string_view BigramModel::word(std::uint32_t index) const {
    if (index >= entries_.size()) return {};
    const WordEntry& e = entries_[index];
    return text_.slice(e.offset, e.length);
}

std::optional<std::uint32_t> BigramModel::find_word(std::string_view text) const {
    // format::hash::lookup, reading the entries in place: every score asks
    // for one or two words, so the probe compares the stored length before
    // any bytes. The slots and entries were checked when the model was made;
    // the bounds are checked again on the way, since a mapped file rewritten
    // in place is not checked anew.
    const std::span<const std::uint32_t> slots = hash_index_.records();
    if (slots.empty()) return std::nullopt;
    const std::span<const WordEntry> entries = entries_.records();
    const std::string_view bytes = text_.as_slice();
    const std::size_t mask = slots.size() - 1;
    std::size_t p = static_cast<std::size_t>(format::hash::hash(text)) & mask;
    for (std::size_t probes = 0; probes < slots.size(); ++probes, p = (p + 1) & mask) {
        const std::uint32_t entry = slots[p];
        if (entry == format::hash::empty_slot) return std::nullopt;
        if (entry >= entries.size()) continue;
        const WordEntry& e = entries[entry];
        if (e.length == text.size() && e.offset <= bytes.size() && e.length <= bytes.size() - e.offset &&
            (e.length == 0 || std::memcmp(bytes.data() + e.offset, text.data(), e.length) == 0)) {
            return entry;
        }
    }
    return std::nullopt;
}

void BigramModel::compute_totals() {
    start_word_ = find_word(start_token);
    double sum = 0.0;
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        if (i != start_word_) sum += entries_[i].count;
    }
    total_ = sum < 1.0 ? 1.0 : sum;
}

std::optional<double> BigramModel::pair_score(std::optional<std::string_view> previous, std::string_view word) const {
    auto w = find_word(word);
    if (!w) return std::nullopt;
    return score_after(previous ? find_word(*previous) : start_word_, *w);
}

std::optional<double> BigramModel::triple_score(std::optional<std::string_view>,
                                                std::optional<std::string_view> previous,
                                                std::string_view word) const {
    return pair_score(previous, word);
}

void BigramModel::triple_scores(std::optional<std::string_view>, std::optional<std::string_view> previous,
                                std::span<const std::string_view> words, std::span<std::optional<double>> out) const {
    const std::optional<std::uint32_t> p = previous ? find_word(*previous) : start_word_;
    for (std::size_t i = 0; i < words.size() && i < out.size(); ++i) {
        const auto w = find_word(words[i]);
        out[i] = w ? std::optional<double>(score_after(p, *w)) : std::nullopt;
    }
}

double BigramModel::score_after(std::optional<std::uint32_t> p, std::uint32_t w) const {
    const double unigram = entries_[w].count / total_;
    auto fallback = [&] { return std::log(std::max(unigram, min_probability)); };
    if (!p) return fallback();
    const std::uint32_t context = entries_[*p].count;
    if (context == 0) return fallback();

    auto run = successor_entries().subspan(offsets_[*p], offsets_[*p + 1] - offsets_[*p]);
    auto it = std::partition_point(run.begin(), run.end(), [&](const SuccessorEntry& s) { return s.word < w; });
    const std::uint32_t pair = it != run.end() && it->word == w ? it->count : 0;
    const double probability = unigram * unigram_weight + (pair * pair_weight) / context;
    return std::log(std::max(probability, min_probability));
}

std::vector<std::string> BigramModel::successors(std::string_view text, std::size_t limit) const {
    auto w = find_word(text);
    if (!w || limit == 0) return {};
    auto run = successor_entries().subspan(offsets_[*w], offsets_[*w + 1] - offsets_[*w]);
    std::vector<SuccessorEntry> best(run.begin(), run.end());
    auto better = [](const SuccessorEntry& a, const SuccessorEntry& b) {
        return a.count != b.count ? a.count > b.count : a.word < b.word;
    };
    // A common word follows thousands of others; only the few asked for are sorted.
    if (best.size() > limit) {
        std::nth_element(best.begin(), best.begin() + static_cast<std::ptrdiff_t>(limit), best.end(), better);
        best.resize(limit);
    }
    std::sort(best.begin(), best.end(), better);
    std::vector<std::string> out;
    out.reserve(best.size());
    for (const SuccessorEntry& s : best) out.emplace_back(word(s.word));
    return out;
}

}  // namespace veltrana::lm::bigram_model
