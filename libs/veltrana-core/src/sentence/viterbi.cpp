#include "veltrana-core/sentence/viterbi.hpp"

#include "veltrana-core/sentence/diverse.hpp"
#include "veltrana-core/sentence/frames.hpp"
#include "veltrana-core/sentence/pronouns.hpp"
#include "veltrana-core/sentence/rivals.hpp"
#include "veltrana-core/sentence/splice.hpp"

#include "veltrana-base/thread_borrowed.hpp"

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-format/hash/index.hpp"
#include "veltrana-lm/language_model.hpp"
#include "veltrana-lm/trigram/model.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <compare>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

namespace veltrana::core::sentence::viterbi {

Lattice::Column& Lattice::operator[](std::size_t position) {
    std::shared_ptr<Column>& column = columns_[position];
    // Only the lattices holding the column count it: with one holder, that
    // is this lattice.
    if (!column) {
        column = std::make_shared<Column>();
    } else if (column.use_count() > 1) {
        column = std::make_shared<Column>(*column);
    }
    return *column;
}

namespace {

// A word's own score, its share of the dictionary's counts less this, stands
// in for the model's where the model does not know the word. On the whole
// development set 3 and 5 each broke a line and fixed none.
constexpr double word_offset = 4.0;
constexpr double marked_penalty = 2.0;
constexpr double user_bonus_scale = 0.5;
constexpr std::uint32_t user_bonus_cap = 20;
// With at least this many sentences wanted the search keeps k best paths and
// long inputs get splice and diverse alternatives.
constexpr std::size_t k_best_threshold = 9;
constexpr std::size_t wide_beam = 4;
constexpr std::size_t long_input = 13;
// The starting words scored after every node of a position in one model call.
constexpr std::size_t words_per_model_call = 32;

constexpr std::string_view initials = "bpmfdtnlgkhjqxrzcsyw";

// The main model's words for where a sentence starts and ends. A model
// without them answers as it did before they were asked: a path's first
// word with its own score, and nothing for the end.
constexpr std::string_view sentence_start_word = "<s>";
constexpr std::string_view sentence_end_word = "</s>";
// The end score's share: its counts come from another corpus than the
// model's, and at full weight it favoured short words ending a clause as
// much as it repaired clause-final 时 (measured on the development set;
// 0.35 and 0.65 did no better).
constexpr double sentence_end_weight = 0.5;

// The two words the main model reads before a word after `history`: a
// path's start is read as the sentence-start word.
lm::WordsBefore model_context(const NgramContext& history) {
    if (history.prev) return {history.prev2, history.prev};
    return {std::nullopt, sentence_start_word};
}

// The main model's scores of `words` after each of `histories` (read as
// `contexts`, one each), out[j × words + i] for words[i] after histories[j],
// in one call of the model: it looks each word up once for the whole column.
// A path's start the model has no score for is read as no word at all. The
// personal model keeps reading "no word" itself.
void model_scores_in(const lm::LanguageModel& model, std::span<const NgramContext> histories,
                     std::span<const lm::WordsBefore> contexts, std::span<const std::string_view> words,
                     std::span<std::optional<double>> out) {
    model.triple_scores_after_each(contexts, words, out);
    const std::size_t m = words.size();
    for (std::size_t j = 0; j < histories.size(); ++j) {
        if (histories[j].prev) continue;
        for (std::size_t i = 0; i < m; ++i) {
            std::optional<double>& score = out[j * m + i];
            if (!score) score = model.triple_score(std::nullopt, std::nullopt, words[i]);
        }
    }
}

// model_scores_in for a column of histories; `contexts` is a buffer kept
// between calls.
void model_scores_after_each(const lm::LanguageModel& model, std::span<const NgramContext> histories,
                             std::span<const std::string_view> words, std::span<std::optional<double>> out,
                             std::vector<lm::WordsBefore>& contexts) {
    contexts.clear();
    for (const NgramContext& history : histories) contexts.push_back(model_context(history));
    model_scores_in(model, histories, contexts, words, out);
}

// The same for one word after one history, without a buffer.
std::optional<double> model_score_after(const lm::LanguageModel& model, const NgramContext& history,
                                        std::string_view word) {
    const lm::WordsBefore context = model_context(history);
    std::optional<double> score;
    model_scores_in(model, std::span(&history, 1), std::span(&context, 1), std::span<const std::string_view>(&word, 1),
                    std::span(&score, 1));
    return score;
}

// The plain pair score the same way.
std::optional<double> model_pair_after(const lm::LanguageModel& model, std::optional<std::string_view> previous,
                                       std::string_view word) {
    if (previous) return model.pair_score(previous, word);
    if (auto score = model.pair_score(sentence_start_word, word)) return score;
    return model.pair_score(std::nullopt, word);
}

// Scores of (context, word) pairs by one model's numbers, kept on the thread
// from build to build: the several lattices of a keystroke, and those of the
// keystrokes after it, score most of their pairs again, and a pair's bigram
// and trigram searches cost about 300 instructions. One slot per hash, the
// newest pair in it. What scoring after a context reads is kept the same
// way by the context's key: the same lattices settle the same contexts, and
// reading one is a bigram search beside the previous word's run, about 400
// instructions; 256 of them take about 14 KB. The pairs' 8,192 slots take
// 128 KB: twice as many saved 0.06 % of typing's instructions, and the keys
// waited longer for the larger table (p50 3 to 11 % in five of six timed
// runs).
class ScoreMemo {
public:
    static constexpr unsigned bits = 13;
    static constexpr unsigned context_bits = 8;

    // A context's part of the key: both words before when the model knows
    // both, else the previous word, else none.
    static std::uint64_t context_key(std::optional<std::uint32_t> older, std::optional<std::uint32_t> previous) {
        if (previous && older) {
            return (std::uint64_t{2} << 62) | (std::uint64_t{*older} << (2 * word_bits)) |
                   (std::uint64_t{*previous} << word_bits);
        }
        if (previous) return (std::uint64_t{1} << 62) | (std::uint64_t{*previous} << word_bits);
        return 0;
    }

    // Empties the memo when it holds another model's scores.
    void use(const lm::trigram::TrigramModel& model) {
        if (identity_ == model.identity() && !slots_.empty()) return;
        identity_ = model.identity();
        slots_.assign(std::size_t{1} << bits, Slot{});
        contexts_.assign(std::size_t{1} << context_bits, ContextSlot{});
        usable_ = model.vocab_size() <= (std::uint32_t{1} << word_bits);
    }

    // after(), with `context` the key of what it gives; `after` is called
    // only when the context is not kept.
    template <class AfterOf>
    lm::trigram::TrigramModel::After context_after(AfterOf&& after, std::uint64_t context) {
        if (!usable_) return after();
        const auto at = static_cast<std::size_t>((context * 0x9E3779B97F4A7C15ull) >> (64 - context_bits));
        ContextSlot& slot = contexts_[at];
        if (slot.key != context) slot = {context, after()};
        return slot.after;
    }

    // model.score_in(after(), word), with `context` the key of what
    // `after` gives; `after` is called only when the pair is not kept.
    template <class AfterOf>
    double score(const lm::trigram::TrigramModel& model, AfterOf&& after, std::uint64_t context, std::uint32_t word) {
        if (!usable_) return model.score_in(after(), word);
        const std::uint64_t key = context | word;
        Slot& slot = slots_[static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits))];
        if (slot.key != key) slot = {key, model.score_in(after(), word)};
        return slot.score;
    }

private:
    // Three numbers and two bits of kind fill a key; a larger model is
    // scored without the memo.
    static constexpr unsigned word_bits = 20;
    struct Slot {
        // Never a key: its kind bits are 3.
        std::uint64_t key = ~std::uint64_t{0};
        double score = 0.0;
    };
    struct ContextSlot {
        std::uint64_t key = ~std::uint64_t{0};
        lm::trigram::TrigramModel::After after;
    };
    std::uint64_t identity_ = 0;
    bool usable_ = false;
    std::vector<Slot> slots_;
    std::vector<ContextSlot> contexts_;
};

// Word numbers by text, kept on the thread like the scores: the lattices of
// a keystroke start the same span words at most positions, and finding a
// word in the model costs about 300 instructions. One slot per hash; a word
// longer than a slot holds is looked up every time.
class NumberMemo {
public:
    static constexpr unsigned bits = 11;

    // Empties the memo when it holds another model's numbers.
    void use(const lm::trigram::TrigramModel& model) {
        if (identity_ == model.identity() && !slots_.empty()) return;
        identity_ = model.identity();
        slots_.assign(std::size_t{1} << bits, Slot{});
    }

    std::optional<std::uint32_t> find(const lm::trigram::TrigramModel& model, std::string_view text) {
        if (text.size() > max_text) return model.find_word(text);
        Slot& slot = slot_of(text);
        if (holds(slot, text)) return slot.known ? std::optional<std::uint32_t>(slot.number) : std::nullopt;
        const std::optional<std::uint32_t> number = model.find_word(text);
        slot.size = static_cast<std::uint8_t>(text.size());
        std::memcpy(slot.text.data(), text.data(), text.size());
        slot.known = number.has_value();
        slot.number = number.value_or(0);
        return number;
    }

    // Starts fetching from the model what find() will read of those of
    // `texts` it does not hold, all at once: a position's starting words
    // are looked up one after another, each waiting for memory of its own.
    void fetch_ahead(const lm::trigram::TrigramModel& model, std::span<const std::string_view> texts) {
        thread_local std::vector<std::string_view> missed;
        missed.clear();
        for (const std::string_view text : texts) {
            if (text.size() > max_text || !holds(slot_of(text), text)) missed.push_back(text);
        }
        if (missed.size() > 1) model.prefetch_words(missed);
    }

private:
    static constexpr std::size_t max_text = 24;
    struct Slot {
        std::array<char, max_text> text{};
        // Never a text's size while empty.
        std::uint8_t size = 0xFF;
        bool known = false;
        std::uint32_t number = 0;
    };
    // The one slot `text` (at most max_text bytes) may be held in. Inline:
    // a word is a few characters, and the library's string hash is a call
    // that cost as much as the rest of a hit.
    Slot& slot_of(std::string_view text) {
        return slots_[(format::hash::hash(text) * 0x9E3779B97F4A7C15ull) >> (64 - bits)];
    }
    static bool holds(const Slot& slot, std::string_view text) {
        return slot.size == text.size() && std::memcmp(slot.text.data(), text.data(), text.size()) == 0;
    }

    std::uint64_t identity_ = 0;
    std::vector<Slot> slots_;
};

// The numbered model's words for a sentence's start and end, and the
// average end score, kept for the model they were asked of: every build
// asked for the start word and every read for the end word and the
// average, text look-ups of about 250 instructions each. The average is
// the model's own text score, the same as its numbered model gives.
class SentenceWords {
public:
    struct Words {
        std::optional<std::uint32_t> start;
        std::optional<std::uint32_t> end;
        std::optional<double> average;
    };

    const Words& of(const lm::LanguageModel& model, const lm::trigram::TrigramModel& numbered) {
        if (model_ == &model && identity_ == numbered.identity()) return words_;
        model_ = &model;
        identity_ = numbered.identity();
        words_.start = numbered.find_word(sentence_start_word);
        words_.end = numbered.find_word(sentence_end_word);
        words_.average = model.pair_score(std::nullopt, sentence_end_word);
        return words_;
    }

private:
    const lm::LanguageModel* model_ = nullptr;
    std::uint64_t identity_ = 0;
    Words words_;
};

// The memos, kept together.
struct Memos {
    ScoreMemo scores;
    NumberMemo numbers;
    SentenceWords sentence_words;
};

// The main model scored by its word numbers, when it numbers its words.
// Every settled node keeps its word's number, so the words after a node are
// scored without looking its words up again: the model's text look-ups were
// most of what the search paid for its contexts. The scores are the model's
// text scores to the last bit.
struct Numbering {
    const lm::trigram::TrigramModel* model = nullptr;
    // The sentence-start word's number, the context of a path's start.
    std::optional<std::uint32_t> start_word;

    static Numbering of(const lm::LanguageModel* model, Memos& memos) {
        Numbering n;
        if (model == nullptr) return n;
        n.model = model->numbered();
        if (n.model != nullptr) n.start_word = memos.sentence_words.of(*model, *n.model).start;
        return n;
    }

    // The numbers of the two words a word after node `index` of `position`
    // is scored after, as model_context reads the node's words; unknown
    // ones are LatticeNode::unknown_model_word.
    struct Before {
        std::uint32_t older = LatticeNode::unknown_model_word;
        std::uint32_t previous = LatticeNode::unknown_model_word;
    };
    Before context_of(const Lattice& lattice, std::size_t position, std::size_t index) const {
        Before before;
        if (position == 0 || position >= lattice.size() || index >= lattice[position].size()) {
            before.previous = start_word.value_or(LatticeNode::unknown_model_word);
            return before;
        }
        const LatticeNode& node = lattice[position][index];
        before.previous = node.model_word;
        if (node.start > 0 && node.predecessor < lattice[node.start].size()) {
            before.older = lattice[node.start][node.predecessor].model_word;
        }
        return before;
    }
    static std::optional<std::uint32_t> known(std::uint32_t number) {
        if (number == LatticeNode::unknown_model_word) return std::nullopt;
        return number;
    }
    static std::uint64_t key_of(const Before& before) {
        return ScoreMemo::context_key(known(before.older), known(before.previous));
    }

    // What scoring after `before` reads, as the model's text scores read
    // those words: an unknown previous word drops both, an unknown older
    // word only itself.
    lm::trigram::TrigramModel::After after(const Before& before) const {
        const std::optional<std::uint32_t> older = known(before.older);
        const std::optional<std::uint32_t> previous = known(before.previous);
        const std::optional<std::uint32_t> pair =
            previous && older ? model->find_bigram(*older, *previous) : std::nullopt;
        return model->after(previous, pair);
    }

    // What the scores after one context read, and the key the memo keeps
    // them under. Two words the model has no trigrams after score a word as
    // the pair's back-off (none for an unknown pair) plus its score after
    // the previous word alone, the sum the model makes: those scores are
    // kept under the previous word, where the paths that end in it with
    // other words before it find them too.
    struct Scored {
        lm::trigram::TrigramModel::After after;
        std::uint64_t key = 0;
        std::optional<double> backoff;
    };
    Scored scored(const Before& before, Memos& memos) const {
        Scored out;
        const std::uint64_t key = key_of(before);
        out.after = memos.scores.context_after([&] { return after(before); }, key);
        out.key = key;
        if (out.after.pair && out.after.pair->first >= out.after.pair->last) {
            out.backoff = out.after.pair->backoff;
            out.after.pair.reset();
        }
        if (!out.after.pair) out.key = ScoreMemo::context_key(std::nullopt, known(before.previous));
        return out;
    }

    // The main model's scores, natural logs, of the words numbered `words`
    // after `context`; none for a word it does not know.
    void scores_into(const Scored& context, Memos& memos, std::span<const std::optional<std::uint32_t>> words,
                     std::span<std::optional<double>> out) const {
        const auto after_of = [&]() -> const lm::trigram::TrigramModel::After& { return context.after; };
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (!words[i]) {
                out[i].reset();
                continue;
            }
            double score = memos.scores.score(*model, after_of, context.key, *words[i]);
            if (context.backoff) score = *context.backoff + score;
            out[i] = score * std::numbers::ln10;
        }
    }
};

// How much likelier than average the model finds a sentence to end after
// each of `last`, as natural logs; all 0 for a model without an end word. A
// typed composition ends where it is committed, and a clause before
// punctuation is the model's sentence, so "shi" closing a clause is 时 more
// often than 是.
// The end is scored after each last word alone, a pair the lattices' scores
// keep in `memos` as they keep any word after one word: the same lattice is
// read for one sentence and for several, and the keystrokes after it end
// most paths with the same words. Written over `out`.
void sentence_end_scores_into(const lm::LanguageModel* model, const std::vector<LatticeNode>& last, Memos& memos,
                              std::vector<double>& out) {
    out.assign(last.size(), 0.0);
    if (model == nullptr) return;
    if (const lm::trigram::TrigramModel* numbered = model->numbered()) {
        const SentenceWords::Words& words = memos.sentence_words.of(*model, *numbered);
        const std::optional<double> average = words.average;
        if (!average) return;
        const std::optional<std::uint32_t> end = words.end;
        if (end) memos.scores.use(*numbered);
        for (std::size_t i = 0; end && i < last.size(); ++i) {
            const std::optional<std::uint32_t> previous = Numbering::known(last[i].model_word);
            const auto after = [&] { return numbered->after(previous, std::nullopt); };
            const double score =
                memos.scores.score(*numbered, after, ScoreMemo::context_key(std::nullopt, previous), *end) *
                std::numbers::ln10;
            out[i] = sentence_end_weight * (score - *average);
        }
        return;
    }
    const std::optional<double> average = model->pair_score(std::nullopt, sentence_end_word);
    if (!average) return;
    for (std::size_t i = 0; i < last.size(); ++i) {
        out[i] = sentence_end_weight * (model->pair_score(last[i].text, sentence_end_word).value_or(*average) - *average);
    }
}

// The result list's order: descending in the total order of f64, except
// that a NaN (a broken hint score, say) sorts after every number, so that
// it never outranks a real sentence.
bool before(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return std::strong_order(a, b) > 0;
}

// The order of nodes and of predecessors: descending, a NaN below every
// number as above.
bool better(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a > b;
}


double dictionary_total(const SearchContext& context) {
    double sum = 0.0;
    for (const auto* dict : context.dictionaries) {
        if (dict != nullptr) sum += static_cast<double>(dict->total_frequency());
    }
    return context.dictionaries.empty() ? 0.0 : std::log(std::max(sum, 1.0));
}

NgramContext history_of(const Lattice& lattice, std::size_t position, std::size_t index) {
    const auto [prev, prev2] = node_pair(lattice, position, index);
    return {prev, prev2};
}

// The words of the path through node `index` of `position` before that
// node's own word, nearest first, raw syllables left out.
void earlier_words_into(const Lattice& lattice, std::size_t position, std::size_t index,
                        std::vector<std::string_view>& out) {
    out.clear();
    if (position >= lattice.size() || index >= lattice[position].size()) return;
    std::size_t at = lattice[position][index].start;
    std::size_t i = lattice[position][index].predecessor;
    // Every word starts before it ends; anything else would loop.
    while (at > 0 && at < position && i < lattice[at].size()) {
        const LatticeNode& node = lattice[at][i];
        if (!node.raw) out.emplace_back(node.text);
        if (node.start >= at) break;
        at = node.start;
        i = node.predecessor;
    }
}

double transition_from(const Lattice& lattice, std::size_t position, std::size_t index, std::string_view word,
                       const lm::LanguageModel* model, const NgramBlend& blend, double fallback) {
    return lattice[position][index].score +
           transition(model, blend, history_of(lattice, position, index), word, fallback);
}

// How many nodes of one (text, start) a pruning kept so far, in a flat
// table: a node-based map allocated for every text of every position.
struct KeptCount {
    std::string_view text;
    std::size_t start = 0;
    std::size_t count = 0;
    bool used = false;
};

// A table of at least twice `n` empty slots, a power of two.
void reset_counts(std::vector<KeptCount>& counts, std::size_t n) {
    std::size_t size = 16;
    while (size < 2 * n) size *= 2;
    counts.assign(size, KeptCount{});
}

// The slot of (text, start) in a table made by reset_counts, empty when new.
KeptCount& count_slot(std::vector<KeptCount>& counts, std::string_view text, std::size_t start) {
    const std::size_t mask = counts.size() - 1;
    std::size_t at = (std::hash<std::string_view>{}(text) ^ (start * 0x9E3779B97F4A7C15ull)) & mask;
    while (counts[at].used && (counts[at].start != start || counts[at].text != text)) at = (at + 1) & mask;
    return counts[at];
}

// The buffers of a pruning, kept from one position to the next.
struct PruneBuffers {
    std::vector<std::size_t> order;
    std::vector<KeptCount> counts;
};

// The indices of the nodes prune_position keeps, in their order, over any
// node type: `node_of` gives the lattice node whose score and start count,
// `text_of` its text. The nodes themselves stay where they are: a pending
// node is well over a hundred bytes, and sorting them moved each several
// times where an index is eight. Equal scores keep their index order, as a
// stable sort of the nodes would.
template <class Node, class NodeOf, class TextOf>
const std::vector<std::size_t>& kept_order(const std::vector<Node>& nodes, std::size_t position_node_cap,
                                           std::size_t beam, NodeOf node_of, TextOf text_of, PruneBuffers& buffers) {
    std::vector<std::size_t>& order = buffers.order;
    order.resize(nodes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto ahead = [&](std::size_t a, std::size_t b) {
        const double x = node_of(nodes[a]).score;
        const double y = node_of(nodes[b]).score;
        if (better(x, y)) return true;
        if (better(y, x)) return false;
        return a < b;
    };
    const std::size_t cap = beam * position_node_cap;
    // The order is total (index breaks ties), so the best `cap` come out the
    // same whether the rest is sorted or not; with a beam of one no text is
    // counted, and only those are needed.
    if (beam <= 1 && order.size() > cap) {
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(cap), order.end(), ahead);
        order.resize(cap);
        return order;
    }
    std::sort(order.begin(), order.end(), ahead);
    if (beam > 1) {
        reset_counts(buffers.counts, nodes.size());
        std::size_t kept = 0;
        for (const std::size_t i : order) {
            const Node& node = nodes[i];
            const std::size_t start = node_of(node).start;
            KeptCount& slot = count_slot(buffers.counts, text_of(node), start);
            if (slot.used && slot.count >= beam) continue;
            if (!slot.used) slot = {text_of(node), start, 0, true};
            ++slot.count;
            order[kept++] = i;
        }
        order.resize(kept);
        // The table views the nodes' texts: emptied before they go.
        buffers.counts.clear();
    }
    if (order.size() > cap) order.resize(cap);
    return order;
}

// A node before pruning. Most nodes of a position are pruned away, so the
// text and syllables are copied, and the plain model score of the word after
// its predecessor is asked, only for those kept. Text and syllables come from
// the span word or, for a raw syllable, the row's first spelling; lm_score
// holds the predecessor's until then.
struct PendingNode {
    LatticeNode node;
    const span::SpanWord* word = nullptr;
    // The held span list `word` belongs to.
    std::size_t list = 0;
    const std::string* raw_text = nullptr;
    // The word's number in the numbered model, when the scoring that made
    // the node looked it up already.
    std::optional<std::uint32_t> number;
    bool numbered = false;

    std::string_view text() const { return word != nullptr ? std::string_view(word->text) : std::string_view(*raw_text); }
};

// Prunes the pending nodes of `position` into the lattice's list.
void settle(Lattice& lattice, std::size_t position, std::vector<PendingNode>& pending,
            std::span<const span::SpanWords> held, const lm::LanguageModel* model, const Numbering& numbering,
            Memos& memos, std::size_t position_node_cap, std::size_t beam, PruneBuffers& buffers) {
    const std::vector<std::size_t>& order = kept_order(
        pending, position_node_cap, beam, [](const PendingNode& p) -> const LatticeNode& { return p.node; },
        [](const PendingNode& p) { return p.text(); }, buffers);
    // Earlier positions are only read, and may be shared with other lattices.
    const Lattice& earlier = lattice;
    std::vector<LatticeNode>& nodes = lattice[position];
    nodes.reserve(nodes.size() + order.size());
    for (const std::size_t kept : order) {
        PendingNode& p = pending[kept];
        LatticeNode& node = nodes.emplace_back(std::move(p.node));
        if (p.word != nullptr) {
            node.text = p.word->text;
            // The node keeps the word's list alive, as the lattice outlives
            // the span cache's hold on it.
            node.syllables = {held[p.list], p.word->syllables};
            std::optional<double> pair;
            if (numbering.model != nullptr) {
                const std::optional<std::uint32_t> word =
                    p.numbered ? p.number : memos.numbers.find(*numbering.model, node.text);
                if (word) node.model_word = *word;
                const std::optional<std::uint32_t> before =
                    node.start > 0 ? Numbering::known(earlier[node.start][node.predecessor].model_word)
                                   : numbering.start_word;
                if (word) {
                    const auto after = [&] { return numbering.model->after(before, std::nullopt); };
                    pair = memos.scores.score(*numbering.model, after, ScoreMemo::context_key(std::nullopt, before),
                                              *word) *
                           std::numbers::ln10;
                }
            } else if (model != nullptr) {
                std::optional<std::string_view> prev_text;
                if (node.start > 0) prev_text = earlier[node.start][node.predecessor].text;
                pair = model_pair_after(*model, prev_text, node.text);
            }
            node.lm_score += pair.value_or(node.word_score);
        } else {
            node.text = *p.raw_text;
            auto own = std::make_shared<const std::vector<std::string>>(1, *p.raw_text);
            node.syllables = {own, *own};
            node.raw = true;
            if (numbering.model != nullptr) {
                const std::optional<std::uint32_t> word = memos.numbers.find(*numbering.model, node.text);
                if (word) node.model_word = *word;
            }
        }
    }
    pending.clear();
}

// The transition score once the model has answered (or not) for the word.
double finish_transition(const NgramBlend& blend, const NgramContext& history, std::string_view word,
                         std::optional<double> model_score, double fallback) {
    double score = model_score.value_or(fallback);
    if (blend.model != nullptr) score = blend.model->bigram_score(history, word, score, blend);
    return score;
}

// The first of n values that no later one exceeds, with its index; (0,
// −infinity) for none.
template <class ValueAt>
std::pair<std::size_t, double> first_best(std::size_t n, ValueAt value_at) {
    std::pair<std::size_t, double> best{0, -std::numeric_limits<double>::infinity()};
    for (std::size_t i = 0; i < n; ++i) {
        const double value = value_at(i);
        if (value > best.second) best = {i, value};
    }
    return best;
}

// The `beam` best of n (value, index) pairs, best first, equal values in index order.
template <class ValueAt>
std::vector<std::pair<double, std::size_t>> best_few(std::size_t n, ValueAt value_at, std::size_t beam) {
    std::vector<std::pair<double, std::size_t>> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.emplace_back(value_at(i), i);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return better(a.first, b.first); });
    if (out.size() > beam) out.resize(beam);
    return out;
}

// A word a span offers at the current position, with its own scores.
struct StartingWord {
    const span::SpanWord* word = nullptr;
    std::size_t end = 0;
    double own = 0.0;
    double bonus = 0.0;
    double match = 0.0;
    // The held span list the word belongs to.
    std::size_t list = 0;
};

struct Run {
    bool nine_key = false;
    std::size_t beam = 1;
};

// Where a search starts from: the first `from` positions of `lattice` are
// taken as they are; positions before `from` then only add the words that
// reach past it. `first_found` is filled as PrefixLattices::Entry describes.
struct Start {
    const PrefixLattices::Entry* reuse = nullptr;
    std::size_t from = 0;
    std::vector<std::size_t>* first_found = nullptr;
};

// What a lattice is built with besides the lattice itself, kept from one
// build to the next with its storage: every keystroke builds several
// lattices, and growing these afresh each time was a good part of the
// allocations of a key. Only the buffers' capacity stays between builds.
struct BuildBuffers {
    std::vector<std::vector<PendingNode>> pending;
    // The span lists the pending nodes view stay alive until the end.
    std::vector<span::SpanWords> held;
    std::vector<span::SpanWords> lists;
    std::vector<StartingWord> starting;
    std::vector<span::kept::KeptWord> kept;
    std::vector<span::SpanRequest> requests;
    std::vector<std::string> keys;
    span::RowsKeys row_keys;
    std::vector<std::string_view> texts;
    // model_scores[j × count + i]: the main model's score of word first + i
    // after node j.
    std::vector<std::optional<double>> model_scores;
    std::vector<NgramContext> histories;
    std::vector<lm::WordsBefore> model_contexts;
    // With a numbered model: the numbers of the position's starting words
    // and what scoring after each of its nodes reads.
    std::vector<std::optional<std::uint32_t>> word_numbers;
    std::vector<Numbering::Scored> scored;
    std::vector<Numbering::Before> contexts;
    // A node's scores of the position's words after its own word and after
    // that word's rival.
    std::vector<std::optional<double>> following;
    std::vector<std::optional<double>> after_rival;
    // Kept whole between builds, unlike the rest.
    Memos memos;
    std::vector<std::string_view> earlier;
    // The starting words of a position that close a frame.
    std::vector<std::size_t> closers;
    // values[j × words + i]: the path score through node j into word i.
    std::vector<double> values;
    std::vector<std::size_t> unused_found;
    PruneBuffers prune;
    // A read's end scores of the last position's nodes, and their order.
    std::vector<double> ends;
    std::vector<std::size_t> order;

    // Positions whose pending lists keep their storage: a rare long
    // composition does not hold its hundreds of nodes per position.
    static constexpr std::size_t kept_positions = 32;

    // Lets go of the lists and views a build leaves.
    void release() {
        if (pending.size() > kept_positions) pending.resize(kept_positions);
        for (auto& nodes : pending) nodes.clear();
        held.clear();
        lists.clear();
        starting.clear();
        kept.clear();
        requests.clear();
        texts.clear();
        histories.clear();
        model_contexts.clear();
        word_numbers.clear();
        scored.clear();
        earlier.clear();
    }
};

// Empties the buffers when a build ends, however it ends; a build that
// starts while another runs on this thread (none does) gets its own.
using BorrowedBuffers = base::ThreadBorrowed<BuildBuffers>;

// Steps 3 to 7: fills the lattice over the first n rows and prunes position n.
Lattice build_lattice(const SearchContext& context, std::span<const SyllableRow> rows, std::size_t n, Run run,
                      span::SpanCache& cache, Start start = {}) {
    const double total = dictionary_total(context);
    const lm::LanguageModel* model = context.language_model;
    const BorrowedBuffers borrowed;
    BuildBuffers& buffers = *borrowed;
    const Numbering numbering = Numbering::of(model, buffers.memos);
    const NgramBlend& blend = context.ngram_blend;
    const NgramBlend raw_blend{blend.bigram_weight, blend.confidence_scale, blend.max_weight, blend.trigram_discount,
                               nullptr};
    // Nine-key input has no hints: a scorer that answers 0.0 is the empty one.
    static const CharMatchScorer no_hints;
    const CharMatchScorer& char_match = run.nine_key ? no_hints : context.char_match;
    const std::span<const ToneMark> tone_marks =
        run.nine_key ? std::span<const ToneMark>() : std::span<const ToneMark>(context.tone_marks);
    // Without a tone every span's key is a part of the rows' key.
    const bool toned = std::any_of(tone_marks.begin(), tone_marks.end(), [](const ToneMark& t) { return t.present; });

    if (numbering.model != nullptr) {
        buffers.memos.scores.use(*numbering.model);
        buffers.memos.numbers.use(*numbering.model);
    }
    Lattice lattice(n + 1);
    // Read through this: a non-const read of a shared position copies it.
    const Lattice& settled = lattice;
    const std::size_t from = start.reuse != nullptr ? std::min(start.from, n) : 0;
    std::vector<std::size_t>& unused_found = buffers.unused_found;
    std::vector<std::size_t>& first_found = start.first_found != nullptr ? *start.first_found : unused_found;
    first_found.assign(n, PrefixLattices::none_found);
    if (from > 0) {
        for (std::size_t p = 0; p <= from; ++p) lattice.share(p, *start.reuse->lattice);
        std::copy(start.reuse->first_found.begin(), start.reuse->first_found.begin() + static_cast<std::ptrdiff_t>(from),
                  first_found.begin());
    } else {
        lattice[0].push_back(LatticeNode{});
    }
    std::vector<std::vector<PendingNode>>& pending = buffers.pending;
    for (auto& nodes : pending) nodes.clear();
    if (pending.size() < n + 1) pending.resize(n + 1);
    std::vector<span::SpanWords>& held = buffers.held;
    std::vector<StartingWord>& starting = buffers.starting;
    std::vector<span::kept::KeptWord>& kept = buffers.kept;
    std::vector<span::SpanRequest>& requests = buffers.requests;
    std::vector<std::string>& keys = buffers.keys;
    std::vector<std::string_view>& texts = buffers.texts;
    std::vector<std::optional<double>>& model_scores = buffers.model_scores;
    std::vector<NgramContext>& histories = buffers.histories;
    std::vector<lm::WordsBefore>& model_contexts = buffers.model_contexts;
    std::vector<std::string_view>& earlier = buffers.earlier;
    std::vector<double>& values = buffers.values;

    // A taken position is settled, and its words that end at or before
    // `from` are in the lattice already: only those a span reaches past
    // `from` from are visited again.
    const std::size_t first_visited = from >= max_span ? from - max_span + 1 : 0;
    if (!toned && first_visited < n) buffers.row_keys.assign(rows.subspan(first_visited, n - first_visited), first_visited);
    for (std::size_t s = first_visited; s < n; ++s) {
        const bool taken = s < from;
        // Position `from` is taken whole too: every word ending there
        // starts before it.
        if (s == 0) {
            if (!taken) prune_position(lattice[s], context.position_node_cap, run.beam);
        } else if (s > from) {
            settle(lattice, s, pending[s], held, model, numbering, buffers.memos, context.position_node_cap, run.beam,
                   buffers.prune);
        }
        if (settled[s].empty()) {
            first_found[s] = 0;
            continue;
        }
        bool found = false;
        starting.clear();
        // The spans from here are asked for together: those not cached yet
        // share one dictionary walk over their common leading syllables.
        const std::size_t first_end = taken ? from + 1 : s + 1;
        const std::size_t last_end = std::min(s + max_span, n);
        requests.clear();
        // The keys' buffers stay from position to position.
        std::size_t key_count = 0;
        for (std::size_t e = first_end; e <= last_end; ++e) {
            const auto span_rows = rows.subspan(s, e - s);
            std::optional<std::span<const ToneMark>> tones;
            if (e <= tone_marks.size()) tones = tone_marks.subspan(s, e - s);
            const bool whole = std::all_of(span_rows.begin(), span_rows.end(), [](const SyllableRow& row) {
                return std::all_of(row.begin(), row.end(), [](const SyllableAlternative& a) { return a.complete; });
            });
            const std::size_t limit = !whole                ? context.partial_span_word_limit
                                      : span_rows.size() == 1 ? context.syllable_word_limit
                                                              : context.span_word_limit;
            // Only hints rescue words past the limit; with none the lists
            // stop there. A limit of none reads the window all the same.
            requests.push_back({context, span_rows, s, tones, limit, run.nine_key, char_match || limit == 0});
            if (key_count == keys.size()) keys.emplace_back();
            if (toned) {
                span::cache_key_into(span_rows, tones, keys[key_count]);
            } else {
                keys[key_count].assign(buffers.row_keys.of(s, e));
            }
            ++key_count;
        }
        std::vector<span::SpanWords>& lists = buffers.lists;
        cache.get_or_compute_run_into(std::span<const std::string>(keys).first(key_count), requests, lists);
        for (std::size_t r = 0; r < lists.size(); ++r) {
            const std::size_t e = first_end + r;
            const std::size_t limit = requests[r].limit;
            span::SpanWords& list = lists[r];
            if (!list || list->empty()) continue;
            found = true;
            first_found[s] = std::min(first_found[s], e);
            span::kept::keep_words_into(*list, limit, s, char_match, kept);
            for (const auto& [index, word] : kept) {
                (void)index;
                const double uses = std::min(context.decayed(word->text), user_bonus_cap);
                // log(1) is 0: most words the user never chose.
                const double bonus = uses > 0 ? user_bonus_scale * std::log(uses + 1.0) : 0.0;
                double own = std::log(static_cast<double>(word->count) + 1.0) - total - word_offset;
                if (word->marked) own -= marked_penalty;
                const double match = char_match ? char_match(s, word->text, word->syllables) : 0.0;
                starting.push_back({word, e, own, bonus, match, held.size()});
            }
            held.push_back(std::move(list));
        }

        // No word starts here: the nodes' histories are not needed. Most
        // positions a search only revisits for the spans that reach the
        // new last row are of this kind. A position that found no word at
        // all passes its best path on as a raw syllable.
        if (starting.empty()) {
            if (!taken && !found && !rows[s].empty()) {
                const std::string& text = rows[s].front().text;
                const auto [j, best] = best_predecessor(lattice, s, text, nullptr, raw_blend, raw_transition);
                const LatticeNode& p = settled[s][j];
                PendingNode& pended = pending[s + 1].emplace_back();
                pended.raw_text = &text;
                LatticeNode& node = pended.node;
                node.start = s;
                node.predecessor = j;
                node.score = best;
                node.lm_score = p.lm_score + raw_transition;
                node.cost_sum = p.cost_sum;
                node.word_score = raw_transition;
            }
            continue;
        }

        // Every node of the position into every word starting here, one
        // model call for all nodes and a few words: the model looks each
        // word and each node's words up once per call.
        const std::vector<LatticeNode>& nodes = settled[s];
        const std::size_t m = starting.size();
        texts.clear();
        for (const StartingWord& w : starting) texts.emplace_back(w.word->text);
        values.resize(nodes.size() * m);
        // The words before each node are read as texts by a model without
        // numbers and by the personal model; the numbered model reads the
        // nodes' numbers.
        const bool by_text = numbering.model == nullptr || blend.model != nullptr;
        static const NgramContext unread;
        histories.clear();
        for (std::size_t j = 0; by_text && j < nodes.size(); ++j) histories.push_back(history_of(lattice, s, j));
        if (numbering.model != nullptr) {
            buffers.word_numbers.clear();
            buffers.memos.numbers.fetch_ahead(*numbering.model, texts);
            for (std::string_view text : texts) {
                buffers.word_numbers.push_back(buffers.memos.numbers.find(*numbering.model, text));
            }
            buffers.scored.clear();
            buffers.contexts.resize(nodes.size());
            for (std::size_t j = 0; j < nodes.size(); ++j) {
                buffers.contexts[j] = numbering.context_of(lattice, s, j);
                buffers.scored.push_back(numbering.scored(buffers.contexts[j], buffers.memos));
            }
        }
        // A few words per call: a rare column of many words and nodes would
        // otherwise hold all their scores at once.
        for (std::size_t first = 0; first < m; first += words_per_model_call) {
            const std::size_t count = std::min(words_per_model_call, m - first);
            const auto some = std::span<const std::string_view>(texts).subspan(first, count);
            if (numbering.model != nullptr) {
                // Every word gets a score or none.
                model_scores.resize(nodes.size() * count);
                const auto numbers =
                    std::span<const std::optional<std::uint32_t>>(buffers.word_numbers).subspan(first, count);
                for (std::size_t j = 0; j < nodes.size(); ++j) {
                    numbering.scores_into(buffers.scored[j], buffers.memos, numbers,
                                          std::span(model_scores).subspan(j * count, count));
                }
            } else {
                model_scores.assign(nodes.size() * count, std::nullopt);
                if (model != nullptr) model_scores_after_each(*model, histories, some, model_scores, model_contexts);
            }
            // Without a personal model the transition is the model's score
            // or the word's own: the same sum without the blend asked of
            // every node and word.
            for (std::size_t j = 0; blend.model == nullptr && j < nodes.size(); ++j) {
                const double score = nodes[j].score;
                const std::optional<double>* scores = model_scores.data() + j * count;
                double* out = values.data() + j * m + first;
                for (std::size_t i = 0; i < count; ++i) out[i] = score + scores[i].value_or(starting[first + i].own);
            }
            for (std::size_t j = 0; blend.model != nullptr && j < nodes.size(); ++j) {
                for (std::size_t i = 0; i < count; ++i) {
                    values[j * m + first + i] =
                        nodes[j].score + finish_transition(blend, by_text ? histories[j] : unread, some[i],
                                                           model_scores[j * count + i], starting[first + i].own);
                }
            }
        }
        // Only a word that closes a frame needs the rest of each path, and
        // only such a word can have a frame's bonus.
        std::vector<std::size_t>& closers = buffers.closers;
        closers.clear();
        for (std::size_t i = 0; i < m; ++i) {
            if (frames::closes_frame(texts[i])) closers.push_back(i);
        }
        const bool pronoun = std::any_of(texts.begin(), texts.end(), pronouns::is_thing_pronoun);
        for (std::size_t j = 0; !closers.empty() && j < nodes.size(); ++j) {
            earlier_words_into(lattice, s, j, earlier);
            for (const std::size_t i : closers) values[j * m + i] += frames::frame_bonus(earlier, texts[i]);
        }
        for (std::size_t j = 0; pronoun && j < nodes.size(); ++j) {
            for (std::size_t i = 0; i < m; ++i) values[j * m + i] += pronouns::pronoun_bonus(s == 0, texts[i]);
        }
        // Only a node whose word has a rival needs the model asked again;
        // a numbered model is asked through the memo, which holds the
        // node's own scores already.
        // Position 0 holds only the start node, which has no word.
        for (std::size_t j = 0; model != nullptr && s > 0 && j < nodes.size(); ++j) {
            const std::optional<std::string_view> rival = rivals::rival_of(nodes[j].text);
            if (!rival) continue;
            const auto out = std::span<double>(values).subspan(j * m, m);
            if (numbering.model == nullptr) {
                rivals::add_following_bonuses(*model, histories[j].prev2, nodes[j].text, texts, out);
                continue;
            }
            Numbering::Before instead = buffers.contexts[j];
            instead.previous =
                buffers.memos.numbers.find(*numbering.model, *rival).value_or(LatticeNode::unknown_model_word);
            buffers.following.resize(m);
            buffers.after_rival.resize(m);
            numbering.scores_into(buffers.scored[j], buffers.memos, buffers.word_numbers, buffers.following);
            numbering.scores_into(numbering.scored(instead, buffers.memos), buffers.memos, buffers.word_numbers,
                                  buffers.after_rival);
            rivals::add_bonuses(buffers.following, buffers.after_rival, out);
        }
        for (std::size_t i = 0; i < m; ++i) {
            const StartingWord& w = starting[i];
            const span::SpanWord* word = w.word;
            auto add = [&](double p_score, std::size_t j) {
                const LatticeNode& p = nodes[j];
                PendingNode& pended = pending[w.end].emplace_back();
                pended.word = word;
                pended.list = w.list;
                if (numbering.model != nullptr) {
                    pended.number = buffers.word_numbers[i];
                    pended.numbered = true;
                }
                LatticeNode& node = pended.node;
                node.start = s;
                node.predecessor = j;
                // No prior on the word's length: the model weighs a long word
                // against its pieces already. On the whole development set a
                // penalty per word (0.15, 0.5) or a bonus (0.3) lost top-1, a
                // bonus for words of three characters or more (0.3) lost, a
                // penalty for them (0.3 to 1.0) moved a few lines each way,
                // and a penalty on a character alone after another (0.2,
                // 0.5) lost.
                node.score = p_score + w.bonus - word->cost - word->tone_penalty - word->reading_penalty + w.match;
                node.lm_score = p.lm_score;
                node.cost_sum = p.cost_sum + word->cost;
                node.word_score = w.own;
            };
            auto value_at = [&](std::size_t j) { return values[j * m + i]; };
            if (run.beam <= 1) {
                const auto [j, p_score] = first_best(nodes.size(), value_at);
                add(p_score, j);
            } else {
                for (const auto& [p_score, j] : best_few(nodes.size(), value_at, run.beam)) add(p_score, j);
            }
        }
    }
    if (n == 0) {
        prune_position(lattice[n], context.position_node_cap, run.beam);
    } else if (n > from) {
        settle(lattice, n, pending[n], held, model, numbering, buffers.memos, context.position_node_cap, run.beam,
               buffers.prune);
    }
    return lattice;
}

void drop_repeated_texts(std::vector<Sentence>& sentences) {
    std::unordered_set<std::string> seen;
    std::erase_if(sentences, [&](const Sentence& s) { return !seen.insert(s.text).second; });
}

}  // namespace

double transition(const lm::LanguageModel* model, const NgramBlend& blend, const NgramContext& history,
                  std::string_view word, double fallback) {
    std::optional<double> t;
    if (model != nullptr) t = model_score_after(*model, history, word);
    return finish_transition(blend, history, word, t, fallback);
}

std::pair<std::size_t, double> best_predecessor(const Lattice& lattice, std::size_t position, std::string_view word,
                                                const lm::LanguageModel* model, const NgramBlend& blend,
                                                double fallback) {
    if (position >= lattice.size()) return {0, -std::numeric_limits<double>::infinity()};
    return first_best(lattice[position].size(), [&](std::size_t i) {
        return transition_from(lattice, position, i, word, model, blend, fallback);
    });
}

std::vector<std::pair<double, std::size_t>> predecessors(const Lattice& lattice, std::size_t position,
                                                         std::string_view word, const lm::LanguageModel* model,
                                                         const NgramBlend& blend, double fallback, std::size_t beam) {
    if (beam <= 1) {
        const auto [index, value] = best_predecessor(lattice, position, word, model, blend, fallback);
        return {{value, index}};
    }
    if (position >= lattice.size()) return {};
    return best_few(lattice[position].size(), [&](std::size_t i) {
        return transition_from(lattice, position, i, word, model, blend, fallback);
    }, beam);
}

void prune_position(std::vector<LatticeNode>& nodes, std::size_t position_node_cap, std::size_t beam) {
    thread_local PruneBuffers buffers;
    const std::vector<std::size_t>& order = kept_order(
        nodes, position_node_cap, beam, [](const LatticeNode& node) -> const LatticeNode& { return node; },
        [](const LatticeNode& node) { return std::string_view(node.text); }, buffers);
    std::vector<LatticeNode> kept;
    kept.reserve(order.size());
    for (const std::size_t i : order) kept.push_back(std::move(nodes[i]));
    nodes.swap(kept);
}

Sentence backtrack(const Lattice& lattice, std::size_t position, std::size_t index) {
    Sentence sentence;
    if (position >= lattice.size() || index >= lattice[position].size()) return sentence;
    const LatticeNode& last = lattice[position][index];
    sentence.score = last.score;
    sentence.lm_score = last.lm_score;
    sentence.cost_sum = last.cost_sum;
    std::size_t words = 0;
    for (std::size_t p = position, i = index; p > 0 && i < lattice[p].size(); ++words) {
        const LatticeNode& node = lattice[p][i];
        if (node.start >= p) {
            ++words;
            break;
        }
        p = node.start;
        i = node.predecessor;
    }
    sentence.segments.reserve(words);
    while (position > 0 && index < lattice[position].size()) {
        const LatticeNode& node = lattice[position][index];
        sentence.segments.push_back(
            {node.text, std::vector<std::string>(node.syllables.list.begin(), node.syllables.list.end()), node.raw});
        // Every word starts before it ends; anything else would loop.
        if (node.start >= position) break;
        position = node.start;
        index = node.predecessor;
    }
    std::reverse(sentence.segments.begin(), sentence.segments.end());
    std::size_t bytes = 0;
    std::size_t syllables = 0;
    for (const auto& segment : sentence.segments) {
        bytes += segment.text.size();
        syllables += segment.syllables.size();
    }
    sentence.text.reserve(bytes);
    sentence.syllables.reserve(syllables);
    for (const auto& segment : sentence.segments) {
        sentence.text += segment.text;
        sentence.syllables.insert(sentence.syllables.end(), segment.syllables.begin(), segment.syllables.end());
    }
    return sentence;
}

std::pair<std::optional<std::string_view>, std::optional<std::string_view>> node_pair(const Lattice& lattice,
                                                                                     std::size_t position,
                                                                                     std::size_t index) {
    if (position == 0 || position >= lattice.size() || index >= lattice[position].size()) return {};
    const LatticeNode& node = lattice[position][index];
    std::optional<std::string_view> before_text;
    if (node.start > 0 && node.predecessor < lattice[node.start].size()) {
        before_text = std::string_view(lattice[node.start][node.predecessor].text);
    }
    return {std::string_view(node.text), before_text};
}

std::size_t search_beam(std::size_t max_results) { return max_results >= k_best_threshold ? wide_beam : 1; }

namespace {

// Step 1 of the search: a lone trailing vowel letter (i, u, v, a …) after
// whole syllables is left out unless the caller keeps it; a lone initial
// stays. `front(p)` is row p's first spelling as (text, complete), none for
// an empty row.
template <class Front>
std::size_t searched_length_by(std::size_t n, Front front, bool keep_trailing_letter) {
    if (n == 0) return 0;
    const std::optional<std::pair<std::string_view, bool>> last = front(n - 1);
    if (!last) return 0;
    bool earlier_complete = true;
    for (std::size_t p = 0; p + 1 < n && earlier_complete; ++p) {
        const auto row = front(p);
        earlier_complete = row && row->second;
    }
    const auto [text, complete] = *last;
    if (earlier_complete && !keep_trailing_letter && !complete && text.size() <= 1 &&
        (text.empty() || initials.find(text.front()) == std::string_view::npos)) {
        return n - 1;
    }
    return n;
}

}  // namespace

std::size_t searched_length(std::span<const SyllableRow> rows, bool keep_trailing_letter) {
    return searched_length_by(
        rows.size(),
        [&](std::size_t p) -> std::optional<std::pair<std::string_view, bool>> {
            if (rows[p].empty()) return std::nullopt;
            return std::pair<std::string_view, bool>(rows[p].front().text, rows[p].front().complete);
        },
        keep_trailing_letter);
}

std::size_t searched_length(std::span<const std::pair<std::string, bool>> fronts, bool keep_trailing_letter) {
    return searched_length_by(
        fronts.size(),
        [&](std::size_t p) -> std::optional<std::pair<std::string_view, bool>> {
            return std::pair<std::string_view, bool>(fronts[p].first, fronts[p].second);
        },
        keep_trailing_letter);
}

namespace {

std::uint64_t row_hash(const SyllableRow& row) {
    // Byte by byte: the texts are a few letters each, and a call to the
    // library's string hash for each of them cost more than the rest.
    std::uint64_t h = 0xcbf29ce484222325ull ^ row.size();
    for (const SyllableAlternative& alternative : row) {
        for (const char c : alternative.text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        h = (h ^ (alternative.complete ? 0x9E3779B97F4A7C15ull : 0x7F4A7C159E3779B9ull)) * 0x100000001b3ull;
    }
    return h;
}

void row_hashes_into(std::span<const SyllableRow> rows, std::vector<std::uint64_t>& out) {
    out.clear();
    out.reserve(rows.size());
    for (const SyllableRow& row : rows) out.push_back(row_hash(row));
}

// How many leading rows `entry` shares with `rows` and can give: a
// position's raw-syllable node stands or falls with the spans from it, so
// it is taken only when every span that decided it lies in the prefix.
// Cutting the prefix shorter can unsettle an earlier position, hence the
// repeat.
std::size_t settled_prefix(const PrefixLattices::Entry& entry, std::size_t shared) {
    std::size_t p = shared;
    for (bool cut = true; cut && p > 0;) {
        cut = false;
        for (std::size_t s = 0; s < p; ++s) {
            const std::size_t found = entry.first_found[s];
            const bool settled = found == PrefixLattices::none_found ? s + max_span <= p : found <= p;
            if (!settled) {
                p = s;
                cut = true;
                break;
            }
        }
    }
    return p;
}

std::size_t shared_rows(const PrefixLattices::Entry& entry, std::span<const SyllableRow> rows) {
    const std::size_t shared = std::min(entry.rows.size(), rows.size());
    return static_cast<std::size_t>(
        std::mismatch(entry.rows.begin(), entry.rows.begin() + static_cast<std::ptrdiff_t>(shared), rows.begin())
            .first -
        entry.rows.begin());
}

}  // namespace

std::optional<std::pair<const PrefixLattices::Entry*, std::size_t>> PrefixLattices::longest_prefix(
    const Stamp& stamp, std::span<const SyllableRow> rows) const {
    thread_local std::vector<std::uint64_t> hashes;
    row_hashes_into(rows, hashes);
    return longest_prefix(stamp, rows, hashes);
}

void PrefixLattices::hash_rows(std::span<const SyllableRow> rows, std::vector<std::uint64_t>& hashes) {
    row_hashes_into(rows, hashes);
}

std::optional<std::pair<const PrefixLattices::Entry*, std::size_t>> PrefixLattices::longest_prefix(
    const Stamp& stamp, std::span<const SyllableRow> rows, std::span<const std::uint64_t> hashes) const {
    // Rows whose hashes differ differ, so an entry shares at most as many
    // rows as it shares hashes. The best entry by hashes is then checked row
    // by row; should a collision make it share fewer, every entry is
    // compared row by row as if there were no hashes.
    std::optional<std::pair<const Entry*, std::size_t>> best;
    std::size_t best_shared = 0;
    for (const auto& held : entries_) {
        const Entry& entry = *held;
        std::size_t shared = 0;
        if (entry.row_hashes.size() == entry.rows.size()) {
            const std::size_t n = std::min(entry.row_hashes.size(), hashes.size());
            shared = static_cast<std::size_t>(std::mismatch(entry.row_hashes.begin(),
                                                            entry.row_hashes.begin() + static_cast<std::ptrdiff_t>(n),
                                                            hashes.begin())
                                                  .first -
                                              entry.row_hashes.begin());
        } else {
            shared = shared_rows(entry, rows);
        }
        // No more settled positions than shared rows: an entry that shares
        // no more than the best gives does not need its stamp compared.
        if (shared == 0 || (best && shared <= best->second) || entry.stamp != stamp) continue;
        const std::size_t p = settled_prefix(entry, shared);
        if (p > 0 && (!best || p > best->second)) {
            best = {&entry, p};
            best_shared = shared;
        }
    }
    if (!best || shared_rows(*best->first, rows) == best_shared) return best;
    best.reset();
    for (const auto& held : entries_) {
        const Entry& entry = *held;
        if (entry.stamp != stamp) continue;
        const std::size_t p = settled_prefix(entry, shared_rows(entry, rows));
        if (p > 0 && (!best || p > best->second)) best = {&entry, p};
    }
    return best;
}

PrefixLattices::Stamp PrefixLattices::stamp_of(const SearchContext& context, std::size_t beam) {
    const NgramBlend& blend = context.ngram_blend;
    return {context.dictionaries,      context.language_model, blend.bigram_weight,
            blend.confidence_scale,    blend.max_weight,       blend.trigram_discount,
            blend.model,               context.span_word_limit, context.syllable_word_limit,
            context.partial_span_word_limit, context.position_node_cap, beam};
}

void PrefixLattices::renew(const Entry* entry) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.get() == entry; });
    if (it != entries_.end()) std::rotate(it, it + 1, entries_.end());
}

void PrefixLattices::keep(Entry entry) {
    if (entry.row_hashes.size() != entry.rows.size()) row_hashes_into(entry.rows, entry.row_hashes);
    std::erase_if(entries_, [&](auto& e) {
        // The hashes first: they tell most entries apart at their first row.
        const bool same = e->row_hashes == entry.row_hashes && e->stamp == entry.stamp && e->rows == entry.rows;
        if (same) give_back_rows(std::move(e->rows));
        return same;
    });
    if (entries_.size() >= capacity) {
        give_back_rows(std::move(entries_.front()->rows));
        entries_.erase(entries_.begin());
    }
    entries_.push_back(std::make_unique<Entry>(std::move(entry)));
}

void PrefixLattices::give_back_rows(std::vector<SyllableRow>&& rows) {
    constexpr std::size_t spare_limit = 64;
    if (rows.capacity() > spare_limit || rows.capacity() <= spare_rows_.capacity()) return;
    spare_rows_ = std::move(rows);
}

namespace {

// build_search_lattice over `rows`; `owned`, when given, holds the same rows
// and may be taken by the kept entry.
SearchLattice build_search_lattice_of(const SearchContext& context, std::span<const SyllableRow> rows,
                                      std::vector<SyllableRow>* owned, bool keep_trailing_letter,
                                      std::size_t max_results, span::SpanCache& cache, PrefixLattices* prefixes) {
    SearchLattice built;
    const std::size_t n = searched_length(rows, keep_trailing_letter);
    if (max_results == 0 || n == 0) return built;
    built.beam = search_beam(max_results);
    built.length = n;
    const bool plain = !context.char_match &&
                       std::none_of(context.tone_marks.begin(), context.tone_marks.end(),
                                    [](const ToneMark& t) { return t.present; });
    if (prefixes == nullptr || !plain) {
        built.lattice = std::make_shared<const Lattice>(build_lattice(context, rows, n, Run{false, built.beam}, cache));
        return built;
    }
    PrefixLattices::Entry entry;
    entry.stamp = PrefixLattices::stamp_of(context, built.beam);
    const std::span<const SyllableRow> searched = rows.first(n);
    Start start;
    start.first_found = &entry.first_found;
    // Hashed once for the search and for keeping the entry.
    PrefixLattices::hash_rows(searched, entry.row_hashes);
    if (const auto found = prefixes->longest_prefix(entry.stamp, searched, entry.row_hashes)) {
        // The same rows, every position settled: building would copy that
        // lattice node by node. It is shared instead and kept as the latest.
        if (found->second == n && found->first->rows.size() == n) {
            built.lattice = found->first->lattice;
            prefixes->renew(found->first);
            return built;
        }
        start.reuse = found->first;
        start.from = found->second;
    }
    built.lattice = std::make_shared<const Lattice>(build_lattice(context, rows, n, Run{false, built.beam}, cache, start));
    if (owned != nullptr) {
        owned->resize(n);
        entry.rows = std::move(*owned);
    } else {
        entry.rows.assign(searched.begin(), searched.end());
    }
    entry.lattice = built.lattice;
    prefixes->keep(std::move(entry));
    return built;
}

}  // namespace

SearchLattice build_search_lattice(const SearchContext& context, std::span<const SyllableRow> rows,
                                   bool keep_trailing_letter, std::size_t max_results, span::SpanCache& cache,
                                   PrefixLattices* prefixes) {
    return build_search_lattice_of(context, rows, nullptr, keep_trailing_letter, max_results, cache, prefixes);
}

SearchLattice build_search_lattice(const SearchContext& context, std::vector<SyllableRow>&& rows,
                                   bool keep_trailing_letter, std::size_t max_results, span::SpanCache& cache,
                                   PrefixLattices* prefixes) {
    return build_search_lattice_of(context, rows, &rows, keep_trailing_letter, max_results, cache, prefixes);
}

std::vector<Sentence> read_sentences(const SearchContext& context, const SearchLattice& built,
                                     std::size_t max_results) {
    const std::size_t n = built.length;
    if (max_results == 0 || n == 0 || built.lattice == nullptr) return {};
    const Lattice& lattice = *built.lattice;
    if (n >= lattice.size() || lattice[n].empty()) return {};

    // The lattice's scores leave the end out, as its positions are read as
    // prefixes of longer input too; the complete sentences add it here.
    const std::vector<LatticeNode>& last = lattice[n];
    const BorrowedBuffers borrowed;
    std::vector<double>& ends = borrowed->ends;
    sentence_end_scores_into(context.language_model, last, borrowed->memos, ends);
    // One sentence is the first best node's: what sorting all of them and
    // dropping repeated texts would leave first.
    if (max_results == 1) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < last.size(); ++i) {
            if (better(last[i].score + ends[i], last[best].score + ends[best])) best = i;
        }
        std::vector<Sentence> one;
        Sentence& sentence = one.emplace_back(backtrack(lattice, n, best));
        sentence.score += ends[best];
        sentence.lm_score += ends[best];
        return one;
    }
    std::vector<std::size_t>& order = borrowed->order;
    order.resize(last.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Equals in their places, as a stable sort leaves them, without the
    // buffer one takes.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const double x = last[a].score + ends[a];
        const double y = last[b].score + ends[b];
        if (better(x, y)) return true;
        return !better(y, x) && a < b;
    });

    std::vector<Sentence> sentences;
    // A few sentences are asked for: each text is compared with those taken
    // rather than copied into a hashed set.
    const auto taken = [&](const std::string& text) {
        return std::any_of(sentences.begin(), sentences.end(), [&](const Sentence& s) { return s.text == text; });
    };
    for (std::size_t k = 0; k < order.size() && sentences.size() < max_results; ++k) {
        Sentence sentence = backtrack(lattice, n, order[k]);
        sentence.score += ends[order[k]];
        sentence.lm_score += ends[order[k]];
        if (!taken(sentence.text)) sentences.push_back(std::move(sentence));
    }

    if (max_results >= k_best_threshold && n >= long_input) {
        auto spliced = splice::search(lattice, n, max_results, context.language_model, context.ngram_blend);
        // A spliced sentence keeps the last word of the lattice's best path.
        for (Sentence& sentence : spliced) {
            sentence.score += ends.front();
            sentence.lm_score += ends.front();
        }
        sentences.insert(sentences.end(), std::make_move_iterator(spliced.begin()),
                         std::make_move_iterator(spliced.end()));
        if (sentences.size() >= 2) {
            std::stable_sort(sentences.begin(), sentences.end(),
                             [](const Sentence& a, const Sentence& b) { return before(a.score, b.score); });
        }
        drop_repeated_texts(sentences);
        diverse::alternatives(sentences);
        if (sentences.size() > max_results) sentences.resize(max_results);
    }
    return sentences;
}

std::vector<Sentence> search(const SearchContext& context, std::span<const SyllableRow> rows,
                             bool keep_trailing_letter, std::size_t max_results, span::SpanCache& cache,
                             PrefixLattices* prefixes) {
    return read_sentences(
        context, build_search_lattice(context, rows, keep_trailing_letter, max_results, cache, prefixes), max_results);
}

std::optional<Sentence> nine_key_search(const SearchContext& context, std::span<const SyllableRow> rows,
                                        span::SpanCache& cache) {
    const std::size_t n = searched_length(rows, false);
    if (n == 0) return std::nullopt;
    const Lattice lattice = build_lattice(context, rows, n, Run{true, 1}, cache);
    if (lattice[n].empty()) return std::nullopt;
    return backtrack(lattice, n, 0);
}

}  // namespace veltrana::core::sentence::viterbi
