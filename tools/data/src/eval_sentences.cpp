// eval-sentences: measures how well a dictionary and a language model
// convert whole sentences, to choose between data sources by measurement.
// The search is the engine's sentence search reduced to what the data
// decides: the best syllable path of the parser, the six most frequent words
// of every run of one to eight syllables, language-model transitions with the
// word's own score as the fallback, one best predecessor per word, raw
// syllables at -30. No user data, fuzzy spellings or rescoring.
#include "command.hpp"
#include "common.hpp"

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/parser/parser.hpp"
#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-format/file.hpp"
#include "veltrana-lm/bigram_model.hpp"
#include "veltrana-lm/language_model.hpp"
#include "veltrana-lm/trigram/model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace veltrana::tools::data {
namespace {

using dictionary::Dictionary;

// Not constant, because run_eval may replace it from the environment before the first conversion.
std::size_t span_limit = 6;
constexpr std::size_t max_span = 8;
// Nodes kept at one position for each unit of beam: 8 with a beam of 1, 32 with a beam of 4.
constexpr std::size_t position_cap = 8;
// Stands in for the transition score when no word starts at a position. It lies far below usual
// word scores, yet it is finite, so the sentence can still be completed.
constexpr double raw_transition = -30.0;

// One word ending at a lattice position. The position itself is not stored: it is the index of the
// list that holds the node. predecessor is an index into the list at start, so that list must not
// be reordered once nodes refer to it. score is the total of the path up to and including this
// word.
struct Node {
    std::string text;
    std::size_t start = 0;
    std::size_t predecessor = 0;
    double score = 0.0;
};

struct Word {
    std::string text;
    std::uint32_t count = 0;
};

// Returns the words that cover syllables s up to but not including e, most frequent first. Needs s
// < e, since the key size starts from e - s - 1 separators.
std::vector<Word> span_words(const Dictionary& dict, const std::vector<std::string>& syllables, std::size_t s,
                             std::size_t e) {
    std::vector<std::string_view> views;
    for (std::size_t i = s; i < e; ++i) views.push_back(syllables[i]);
    std::unordered_map<std::string, std::uint32_t> best;
    // The length of the full key, syllables plus single spaces: "ni" and "hao" give 1 + 2 + 3 = 6.
    // Results with another key length do not cover exactly this run and are skipped.
    const std::size_t key_size = [&] {
        std::size_t n = e - s - 1;
        for (auto v : views) n += v.size();
        return n;
    }();
    for (const auto& ref : dict.lookup_syllables(views, false)) {
        if (ref.key.size() != key_size) continue;
        auto& c = best[std::string(ref.word)];
        // A word may come back more than once for the same syllables. It stays one candidate with
        // its highest frequency, so repeats do not use up places under span_limit.
        c = std::max(c, ref.frequency);
    }
    std::vector<Word> words;
    for (auto& [w, c] : best) words.push_back({w, c});
    // The map has no fixed order, so equal counts are ordered by text. Without that, the words cut
    // off by the limit could vary between library implementations and so change the measured
    // score.
    std::sort(words.begin(), words.end(),
              [](const Word& a, const Word& b) { return a.count != b.count ? a.count > b.count : a.text < b.text; });
    if (words.size() > span_limit) words.resize(span_limit);
    return words;
}

// How many predecessors each word keeps. With 1, a word at a given start has a single best
// history; a larger value keeps alternatives that a later word may favour.
std::size_t beam = 1;

// Searches from left to right. lattice[i] holds the words that end after i syllables, with an
// empty start node at 0. Nodes at s are extended by the words starting there, and the best node at
// the end is followed back to the start. No syllables give an empty string.
std::string convert(const Dictionary& dict, const lm::LanguageModel& model, double total_log,
                    const std::vector<std::string>& syllables) {
    const std::size_t n = syllables.size();
    std::vector<std::vector<Node>> lattice(n + 1);
    lattice[0].push_back(Node{});
    auto prune = [&](std::vector<Node>& nodes) {
        // Highest score first. Both the cap below and the final choice rely on this order.
        std::stable_sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.score > b.score; });
        if (beam > 1) {
            std::vector<Node> kept;
            std::unordered_map<std::string, std::size_t> seen;
            for (auto& node : nodes) {
                // Counts nodes with the same word and start, keeping at most beam of them. The
                // separator stops a text ending in a digit from running into the start number.
                // With a beam of 1 this step is not needed, as each word is pushed once per start.
                auto& k = seen[node.text + '\x1f' + std::to_string(node.start)];
                if (k < beam) {
                    ++k;
                    kept.push_back(std::move(node));
                }
            }
            nodes = std::move(kept);
        }
        if (nodes.size() > beam * position_cap) nodes.resize(beam * position_cap);
    };
    std::vector<std::pair<double, std::size_t>> values;
    for (std::size_t s = 0; s < n; ++s) {
        auto& here = lattice[s];
        // Words ending at s all start earlier, so this list is complete by now. It must be pruned
        // before it is extended, because the new nodes store indices into it.
        prune(here);
        // Empty when no path ends a word here, as in the middle of a longer word.
        if (here.empty()) continue;
        bool found = false;
        for (std::size_t e = s + 1; e <= std::min(s + max_span, n); ++e) {
            auto words = span_words(dict, syllables, s, e);
            if (words.empty()) continue;
            found = true;
            for (const auto& w : words) {
                // The fallback score is the logarithm of the word's share of the dictionary, less
                // a fixed 4. A count of 999 in a total of 1,000,000 gives 6.91 - 13.82 - 4 =
                // -10.91. Adding one to the count keeps a word with frequency 0 finite.
                const double own = std::log(double(w.count) + 1.0) - total_log - 4.0;
                values.clear();
                for (std::size_t i = 0; i < here.size(); ++i) {
                    std::optional<std::string_view> prev1, prev2;
                    if (s > 0) {
                        prev1 = here[i].text;
                        // The word before the previous one exists only if the previous one does
                        // not start the sentence. The start node's empty text is thus never passed
                        // to the model as a word.
                        if (here[i].start > 0) prev2 = lattice[here[i].start][here[i].predecessor].text;
                    }
                    double t = model.triple_score(prev2, prev1, w.text).value_or(own);
                    values.emplace_back(here[i].score + t, i);
                }
                // On equal scores the stable sort keeps the lower index first, which is the
                // predecessor that pruning ranked higher.
                std::stable_sort(values.begin(), values.end(),
                                 [](const auto& a, const auto& b) { return a.first > b.first; });
                for (std::size_t k = 0; k < std::min(beam, values.size()); ++k)
                    lattice[e].push_back(Node{w.text, s, values[k].second, values[k].first});
            }
        }
        // No word of any length starts here, so the syllable itself is taken as text. This keeps
        // at least one path going to the end of the sentence.
        if (!found) {
            std::size_t best_index = 0;
            for (std::size_t i = 1; i < here.size(); ++i)
                if (here[i].score > here[best_index].score) best_index = i;
            lattice[s + 1].push_back(Node{syllables[s], s, best_index, here[best_index].score + raw_transition});
        }
    }
    auto& last = lattice[n];
    prune(last);
    if (last.empty()) return {};
    // Pruning has just sorted the list, so index 0 is the best complete path.
    std::size_t best = 0;
    std::vector<std::string> words;
    std::size_t pos = n, index = best;
    // Each step moves to a smaller position, since a word starts before it ends, so the walk stops
    // at 0. It gathers the words from last to first, and they are joined in reverse below.
    while (pos > 0) {
        const Node& node = lattice[pos][index];
        words.push_back(node.text);
        pos = node.start;
        index = node.predecessor;
    }
    std::string out;
    for (auto it = words.rbegin(); it != words.rend(); ++it) out += *it;
    return out;
}

// Splits into code points, so that a wrong Chinese character counts as one error rather than three
// UTF-8 bytes.
std::vector<char32_t> chars(std::string_view s) {
    std::vector<char32_t> out;
    for (char32_t c : base::text::scalars(s)) out.push_back(c);
    return out;
}

// Levenshtein distance in a single row. diag holds the value up and to the left, which the row has
// already overwritten, so it is saved in up first. For "ab" against "b" the row goes from 0 1 to 1
// 1 to 2 1, and the distance is 1.
std::size_t edit_distance(const std::vector<char32_t>& a, const std::vector<char32_t>& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

// Returns null only when a file cannot be opened, after printing the reason. Two "-" arguments are
// a valid choice and give a NoLanguageModel object, so the caller can treat null as failure.
std::unique_ptr<lm::LanguageModel> open_model(std::string_view bigram, std::string_view trigram) {
    std::unique_ptr<lm::LanguageModel> two, three;
    if (bigram != "-") {
        auto m = lm::BigramModel::map(std::string(bigram));
        if (!m.ok()) {
            std::fprintf(stderr, "eval-sentences: %s\n", m.error().to_string().c_str());
            return nullptr;
        }
        two = std::make_unique<lm::BigramModel>(std::move(*m));
    }
    if (trigram != "-") {
        auto m = lm::trigram::TrigramModel::map(std::string(trigram));
        if (!m.ok()) {
            std::fprintf(stderr, "eval-sentences: %s\n", m.error().to_string().c_str());
            return nullptr;
        }
        three = std::make_unique<lm::trigram::TrigramModel>(std::move(*m));
    }
    // Same order and weight as in eval-engine, so that the two commands measure the same mix.
    if (two && three) return std::make_unique<lm::InterpolatedModel>(std::move(three), std::move(two), 0.5);
    if (two) return two;
    if (three) return three;
    return std::make_unique<lm::NoLanguageModel>();
}

int run_eval(std::span<const std::string_view> args) {
    constexpr std::string_view usage = "eval-sentences DICT LM.vt|- NGRAM|- EVAL.tsv [ERRORS_OUT|- [MIN_TOP1_PERCENT]]";
    if (args.size() < 4 || args.size() > 6) return usage_error(usage);
    std::optional<std::size_t> min_percent;
    // The minimum is parsed before any data is loaded, so a mistyped number fails at once.
    if (args.size() == 6) {
        min_percent = parse_count(args[5]);
        if (!min_percent) return usage_error(usage);
    }
    const std::filesystem::path dict_path{std::string(args[0])};
    auto dict = format::file::is_container_file(dict_path) ? Dictionary::open_mapped(dict_path)
                                                           : Dictionary::load(dict_path);
    if (!dict.ok()) return fail("eval-sentences: %s", dict.error().fmt().c_str());
    auto model = open_model(args[1], args[2]);
    if (!model) return 1;
    auto text = read_whole_file(std::string(args[3]));
    if (!text) return fail("eval-sentences: cannot read %s", std::string(args[3]).c_str());
    // Experiments: a wider span list than the engine's six words.
    if (const char* limit = std::getenv("VELTRANA_EVAL_SPAN_LIMIT")) span_limit = std::max(1, std::atoi(limit));
    // The engine keeps four predecessors per word when it lists many sentences.
    if (const char* b = std::getenv("VELTRANA_EVAL_BEAM")) beam = std::max(1, std::atoi(b));
    std::FILE* errors = nullptr;
    if (args.size() >= 5 && args[4] != "-") {
        errors = std::fopen(std::string(args[4]).c_str(), "w");
        if (!errors) return fail("eval-sentences: cannot write %s", std::string(args[4]).c_str());
    }
    // Raising the total to at least 1 keeps the logarithm finite for a dictionary whose
    // frequencies add up to 0.
    const double total_log = std::log(std::max(double(dict->total_frequency()), 1.0));
    std::size_t lines = 0, exact = 0, unparsed = 0, ref_chars = 0, char_errors = 0;
    for_each_tsv_row(*text, [&](std::size_t, const std::vector<std::string_view>& cols) {
        if (cols.size() < 2) return;
        ++lines;
        auto paths = core::parser::parse_pinyin(cols[0]);
        std::string got;
        if (paths.ok() && !paths->empty()) {
            std::vector<std::string> syllables;
            // Only the parser's first path is converted, so a wrong split into syllables counts
            // against the result too.
            for (const auto& s : paths->front()) syllables.push_back(s.text);
            got = convert(*dict, *model, total_log, syllables);
        } else {
            // got stays empty, so the line still counts, and its whole expected text is charged as
            // character errors.
            ++unparsed;
        }
        auto want = chars(cols[1]);
        ref_chars += want.size();
        char_errors += edit_distance(chars(got), want);
        if (got == cols[1]) {
            ++exact;
        } else if (errors) {
            std::fprintf(errors, "%.*s\t%.*s\t%s\n", int(cols[0].size()), cols[0].data(), int(cols[1].size()),
                         cols[1].data(), got.c_str());
        }
    });
    if (errors) std::fclose(errors);
    // Character accuracy is 1 less errors over expected characters. Surplus output counts as
    // errors too, so the figure can fall below zero: 3 errors against 2 expected characters give
    // -50.0 %.
    std::printf("eval-sentences: %zu lines, top-1 %.1f %%, characters %.1f %%, %zu unparsed\n", lines,
                lines ? 100.0 * double(exact) / double(lines) : 0.0,
                ref_chars ? 100.0 * (1.0 - double(char_errors) / double(ref_chars)) : 0.0, unparsed);
    // Multiplying both sides avoids a division by lines and the rounding of the printed figure.
    // With 3 of 4 lines exact, a minimum of 75 compares 300 with 300 and passes, while 76 fails.
    if (min_percent && double(exact) * 100.0 < double(*min_percent) * double(lines))
        return fail("eval-sentences: below the required %zu %%", *min_percent);
    return 0;
}

const CommandRegistration reg{
    {"eval-sentences", "DICT LM.vt|- NGRAM|- EVAL.tsv [ERRORS_OUT|- [MIN_TOP1_PERCENT]]", &run_eval}};

}  // namespace
}  // namespace veltrana::tools::data
