/*
 * Splits text into runs of CJK ideographs and each run into the words a language model scores
 * highest together. The function segment collects the byte offsets of a run's characters and
 * passes them to segment_run once another character or the end of the text closes it. There, a
 * forward pass keeps the best predecessor of each word it can place, and the links are followed
 * back from the best final node. The flag recognised is shared by the runs: if no chosen word got
 * a model score, there is no result.
 */
#include "veltrana-core/sentence/text_segment.hpp"

#include "veltrana-core/text/script.hpp"

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-lm/language_model.hpp"

#include <algorithm>

namespace veltrana::core::sentence::text_segment {

namespace {

constexpr std::size_t no_node = static_cast<std::size_t>(-1);

struct Node {
    std::string_view text;
    double total = 0.0;
    std::size_t previous = no_node;
    bool scored = false;
};

// The best words of one run. `bounds` holds the byte offset of every
// character of the run and the run's end, so a word is bounds[s]..bounds[s+l].
std::vector<std::string> segment_run(std::string_view text, const std::vector<std::size_t>& bounds,
                                     const lm::LanguageModel& model, bool& recognised) {
    const std::size_t n = bounds.size() - 1;
    std::vector<Node> nodes;
    // Nodes ending at each position, in the order they were made.
    std::vector<std::vector<std::size_t>> ending(n + 1);
    const std::vector<std::size_t> virtual_start{no_node};

    for (std::size_t s = 0; s < n; ++s) {
        // Words have at least one character, so ending[s] doesn't grow while this reference is in
        // use.
        const std::vector<std::size_t>& predecessors = s == 0 ? virtual_start : ending[s];
        if (predecessors.empty()) continue;
        for (std::size_t l = 1; l <= std::min(n - s, max_word_chars); ++l) {
            const std::string_view word = text.substr(bounds[s], bounds[s + l] - bounds[s]);
            std::optional<Node> best;
            for (std::size_t from : predecessors) {
                const std::optional<std::string_view> previous =
                    from == no_node ? std::nullopt : std::optional<std::string_view>(nodes[from].text);
                const std::optional<double> answer = model.pair_score(previous, word);
                // Only a single character may go without a model score, at unknown_char_score;
                // this keeps a path open through characters the model doesn't know.
                if (!answer && l > 1) continue;
                const double start = from == no_node ? 0.0 : nodes[from].total;
                const double total = start + answer.value_or(unknown_char_score);
                // An equal total keeps the earlier predecessor.
                if (!best || total > best->total) best = Node{word, total, from, answer.has_value()};
            }
            if (!best) continue;
            ending[s + l].push_back(nodes.size());
            nodes.push_back(*best);
        }
    }

    // On equal totals the node made last wins: the one whose last word is shortest.
    std::size_t at = no_node;
    for (std::size_t index : ending[n]) {
        if (at == no_node || nodes[index].total >= nodes[at].total) at = index;
    }
    std::vector<std::string> words;
    for (; at != no_node; at = nodes[at].previous) {
        // Only nodes on the winning path count, and a true value from an earlier run is kept.
        recognised = recognised || nodes[at].scored;
        words.emplace_back(nodes[at].text);
    }
    std::reverse(words.begin(), words.end());
    return words;
}

}  // namespace

std::optional<Runs> segment(std::string_view text, const lm::LanguageModel& model) {
    Runs runs;
    bool recognised = false;
    std::vector<std::size_t> bounds;
    auto close_run = [&](std::size_t end) {
        // Without this test, each character outside a run would add an empty run.
        if (bounds.empty()) return;
        bounds.push_back(end);
        // For two ASCII letters, two three-byte ideographs and another letter, bounds is 2, 5 and
        // then 8: one run of two characters.
        runs.push_back(segment_run(text, bounds, model, recognised));
        bounds.clear();
    };
    for (const auto [offset, length, c] : base::text::scalar_indices(text)) {
        if (text::is_cjk_ideograph(c)) {
            bounds.push_back(offset);
        } else {
            close_run(offset);
        }
    }
    close_run(text.size());
    if (!recognised) return std::nullopt;
    return runs;
}

}  // namespace veltrana::core::sentence::text_segment
