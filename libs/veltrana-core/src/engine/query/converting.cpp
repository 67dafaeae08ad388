#include "veltrana-core/engine/query/converting.hpp"

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/converting_rescoring.hpp"

#include "engine/query/path_spellings.hpp"
#include "engine/query/search_memo.hpp"

#include "veltrana-base/thread_borrowed.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>

namespace veltrana::core::engine::query::converting {

namespace {

bool shuangpin_active(const Engine& engine) { return engine.shuangpin_layout != nullptr; }

thread_local SearchMemoScope* open_scope = nullptr;

// Everything a conversion's lattice depends on that may differ between the
// conversions of one scope, put into `key`. Whether a trailing letter is
// kept matters only through the rows searched: with and without it the
// lattice over the same rows is one.
void memo_key_into(std::string& key, std::span<const Spelling> spellings, bool typo, std::size_t searched,
                   std::size_t beam, const void* distribution) {
    key.clear();
    for (const auto& [text, complete] : spellings) {
        key += text;
        key += complete ? '\x01' : '\x02';
    }
    key += typo ? 'T' : 't';
    key += std::to_string(searched);
    key += '/';
    key += std::to_string(beam);
    key += '@';
    key += std::to_string(reinterpret_cast<std::uintptr_t>(distribution));
}

}  // namespace

SearchMemoScope::SearchMemoScope(const Engine& engine) : engine_(&engine), outer_(open_scope) { open_scope = this; }

SearchMemoScope::~SearchMemoScope() { open_scope = outer_; }

SearchMemoScope* SearchMemoScope::active(const Engine& engine) {
    for (SearchMemoScope* s = open_scope; s != nullptr; s = s->outer_) {
        if (s->engine_ == &engine) return s;
    }
    return nullptr;
}

SearchMemoScope::Search* SearchMemoScope::find(std::string_view key) const {
    for (const auto& [k, search] : lattices_) {
        if (k == key) return search.get();
    }
    return nullptr;
}

SearchMemoScope::Search& SearchMemoScope::store(std::string_view key, sentence::viterbi::SearchLattice lattice) {
    // A keystroke's query builds a few lattices: room for them at once
    // rather than growing the list one by one.
    constexpr std::size_t usual_lattices = 4;
    if (lattices_.empty()) lattices_.reserve(usual_lattices);
    lattices_.emplace_back(std::string(key), std::make_unique<Search>(std::move(lattice)));
    return *lattices_.back().second;
}

const std::vector<sentence::viterbi::Sentence>* SearchMemoScope::Search::read(std::size_t count) const {
    if (first_count_ == count) return &first_;
    for (const auto& [read_count, sentences] : more_reads_) {
        if (read_count == count) return &sentences;
    }
    return nullptr;
}

const std::vector<sentence::viterbi::Sentence>& SearchMemoScope::Search::sentences(
    const sentence::viterbi::SearchContext& context, std::size_t count) {
    if (const auto* held = read(count)) return *held;
    if (!first_count_) {
        first_ = sentence::viterbi::read_sentences(context, lattice_, count);
        first_count_ = count;
        return first_;
    }
    return more_reads_.emplace_back(count, sentence::viterbi::read_sentences(context, lattice_, count)).second;
}

void SearchMemoScope::hold(choice::SharedHints hints) {
    if (hints && std::find(hints_.begin(), hints_.end(), hints) == hints_.end()) hints_.push_back(std::move(hints));
}

bool has_marked_word(const ConvertedSentence& sentence) {
    return std::any_of(sentence.segments.begin(), sentence.segments.end(), is_marked);
}

namespace {

// The rows a search reads depend only on each row's first spelling, which
// is the typed one: fuzzy and typo readings come after it.
std::size_t searched_spellings(std::span<const Spelling> spellings, bool keep_unfinished) {
    return sentence::viterbi::searched_length(spellings, keep_unfinished);
}

}  // namespace

SyllableAlternatives syllable_alternatives(const Engine& engine, std::span<const Spelling> spellings, bool typo) {
    SyllableAlternatives out;
    syllable_alternatives_into(engine, spellings, typo, out);
    return out;
}

void syllable_alternatives_into(const Engine& engine, std::span<const Spelling> spellings, bool typo,
                                SyllableAlternatives& out) {
    if (!typo_alternatives_apply(spellings, typo, engine.spelling_correction, shuangpin_active(engine))) {
        SyllableAlternatives::from_spellings_into(out, spellings, engine.fuzzy_rules);
        return;
    }
    const UserDataStore& store = *engine.user_data;
    // A store without any slip is not asked about each variant.
    const bool any_typo = store.has_typos();
    const auto count = [&](std::string_view typed, std::string_view intended) {
        return any_typo ? store.typo_count(typed, intended) : 0u;
    };
    const TypoSource typos{count, TypoCosts{engine.tuning.typo_variant_costs, engine.tuning.typo_bonus_cap}, any_typo};
    SyllableAlternatives::from_spellings_into(out, spellings, engine.fuzzy_rules, &typos,
                                              &*engine.syllable_rows.borrow());
}

sentence::viterbi::SearchContext engine_search_context(const Engine& engine) {
    sentence::viterbi::SearchContext context;
    engine_search_context_into(engine, context);
    return context;
}

void engine_search_context_into(const Engine& engine, sentence::viterbi::SearchContext& context) {
    // Everything starts afresh but the dictionaries' buffer.
    std::vector<const dictionary::Dictionary*> held = std::move(context.dictionaries);
    context = sentence::viterbi::SearchContext();
    held.clear();
    context.dictionaries = std::move(held);
    const DictionaryList dictionaries = engine.dictionaries();
    context.dictionaries.reserve(dictionaries.size());
    for (const DictionaryRef& ref : dictionaries) context.dictionaries.push_back(ref.dictionary);
    context.language_model = engine.language_model.get();
    const UserDataStore& store = *engine.user_data;
    context.decayed_count = [&store](std::string_view word) { return store.use_count(word); };
    const SearchTuning tuning = engine.search_tuning();
    context.ngram_blend = tuning.ngram_blend;
    // Known when the store can bound its counts (0 when it has learned
    // nothing) and the personal model can tell its largest count.
    const sentence::PersonalNgram* personal = context.ngram_blend.model;
    const std::uint32_t followers = personal != nullptr ? personal->follower_bound() : 0;
    const std::optional<std::uint32_t> uses =
        store.has_use_counts() ? store.use_count_bound() : std::optional<std::uint32_t>(0);
    if (uses && followers < std::numeric_limits<std::uint32_t>::max()) {
        context.learned_bound = std::uint64_t{*uses} + followers;
    }
    context.span_word_limit = tuning.span_word_limit;
    context.syllable_word_limit = tuning.syllable_word_limit;
    context.partial_span_word_limit = tuning.partial_span_word_limit;
    context.position_node_cap = tuning.position_node_cap;
}

namespace {

// A thread's alternatives, scope key and search context for one conversion
// at a time: they are read only while the conversion runs, so their buffers
// serve the next.
struct ConversionBuffers {
    SyllableAlternatives alternatives;
    std::string memo_key;
    sentence::viterbi::SearchContext context;

    // Buffers grown by a long composition are not kept for the next one.
    void release() {
        constexpr std::size_t kept_rows = 64;
        constexpr std::size_t kept_key = 512;
        if (alternatives.rows.capacity() > kept_rows) alternatives = SyllableAlternatives();
        if (memo_key.capacity() > kept_key) memo_key = std::string();
        // The scorers view what the conversion had at hand: let go with it.
        context.char_match = nullptr;
        context.decayed_count = nullptr;
    }
};

// The sentences of one conversion as the search reads them, before any
// rescoring: the open scope's own when it holds the lattice (read, not
// copied), else put into `owned`. `count` is the count the search is asked
// for, rescoring's included.
const std::vector<ConvertedSentence>& searched_sentences(Engine& engine, std::span<const Spelling> spellings,
                                                         bool typo, bool keep_unfinished, std::size_t count,
                                                         std::vector<ConvertedSentence>& owned) {
    // Held for the whole search: the scorer views the distribution.
    std::optional<choice::SharedHints> hints = engine.char_distribution(spellings);
    const choice::CharDistribution* distribution = hints && *hints ? hints->get() : nullptr;

    const base::ThreadBorrowed<ConversionBuffers> lent;
    SearchMemoScope* memo = SearchMemoScope::active(engine);
    std::string& memo_at = lent->memo_key;
    if (memo != nullptr) {
        if (distribution != nullptr) memo->hold(*hints);
        memo_key_into(memo_at, spellings, typo, searched_spellings(spellings, keep_unfinished),
                      sentence::viterbi::search_beam(count), distribution);
        if (SearchMemoScope::Search* held = memo->find(memo_at)) {
            // A lattice the scope holds is only read, with the engine's
            // context as it is; a count read before needs not even that.
            if (const auto* read = held->read(count)) return *read;
            engine_search_context_into(engine, lent->context);
            return held->sentences(lent->context, count);
        }
    }

    sentence::viterbi::SearchContext& context = lent->context;
    engine_search_context_into(engine, context);
    if (engine.zhuyin) context.tone_marks = zhuyin_tones(engine.composition.text_before_cursor(), spellings);
    // Without hints the scorer stays empty, which scores 0.0 as the
    // distribution-less scorer would and lets the search start from the
    // lattices of earlier keystrokes.
    if (distribution != nullptr) context.char_match = char_match_scorer(distribution, spellings);
    SyllableAlternatives& alternatives = lent->alternatives;
    syllable_alternatives_into(engine, spellings, typo, alternatives);
    auto prefixes = engine.prefix_lattices.borrow();
    // Built in the rows of a lattice let go where there are some.
    std::vector<sentence::viterbi::SyllableRow> rows = prefixes->take_spare_rows();
    alternatives.search_rows_into(rows);
    // Lent to the search and taken back once its sentences are read.
    context.source_rows.swap(alternatives.rows);
    auto cache = engine.span_cache.borrow();
    if (memo == nullptr) {
        owned = sentence::viterbi::search(context, rows, keep_unfinished, count, *cache, &*prefixes);
        alternatives.rows.swap(context.source_rows);
        prefixes->give_back_rows(std::move(rows));
        return owned;
    }
    // The lattice keeps the rows it was built over: handed over, not copied.
    // Rows it does not keep go back for the next search.
    SearchMemoScope::Search& built = memo->store(
        memo_at,
        sentence::viterbi::build_search_lattice(context, std::move(rows), keep_unfinished, count, *cache, &*prefixes));
    prefixes->give_back_rows(std::move(rows));
    const auto& sentences = built.sentences(context, count);
    alternatives.rows.swap(context.source_rows);
    return sentences;
}

}  // namespace

std::span<const ConvertedSentence> converted_sentences(Engine& engine, std::span<const Spelling> spellings, bool typo,
                                                       bool keep_unfinished, std::size_t count,
                                                       std::vector<ConvertedSentence>& owned) {
    const bool rescored = rescoring::sentence_rescoring_applies(engine);
    if (rescored) count = std::max(count, rescored_sentence_count);

    const std::vector<ConvertedSentence>& searched =
        searched_sentences(engine, spellings, typo, keep_unfinished, count, owned);
    if (&searched != &owned && !rescored) {
        // Copied, the held sentences were most of what a conversion cost
        // beyond its search.
        if (const auto kept = rescoring::kept_by_margin(engine, searched)) {
            return std::span<const ConvertedSentence>(searched).first(*kept);
        }
    }
    std::vector<ConvertedSentence> results = &searched == &owned ? std::move(owned) : searched;

    // The typed key is read only by the rescoring model.
    std::string key;
    if (rescored) {
        std::size_t letters = 0;
        for (const auto& spelling : spellings) letters += spelling.first.size();
        key.reserve(letters);
        for (const auto& spelling : spellings) key += spelling.first;
    }
    owned = rescoring::rescore(engine, std::move(results), key);
    return owned;
}

std::vector<ConvertedSentence> convert_sentence(Engine& engine, std::span<const Spelling> spellings, bool typo,
                                                bool keep_unfinished, std::size_t count) {
    std::vector<ConvertedSentence> owned;
    const auto sentences = converted_sentences(engine, spellings, typo, keep_unfinished, count, owned);
    if (sentences.data() == owned.data()) return owned;
    return {sentences.begin(), sentences.end()};
}

namespace {

// True when `alt` is `first` with one syllable cut in two before a syllable
// that starts with a vowel: xian as xi'an, xuan as xu'an, jie as ji'e.
// Fewest syllables ranks the whole syllable first, so without this the
// model never weighs the cut reading. At most two such readings are
// converted beside the whole ones.
constexpr std::size_t max_vowel_resplits = 2;

// The paths of the first one's length and incomplete syllables weighed.
constexpr std::size_t max_same_shape_paths = 3;

// The score of convert_sentence's first sentence when one is asked for,
// −infinity for none or one with a marked word. Without the rescoring
// model one sentence is read and rescoring leaves it as it is, so the
// scope's is read where it holds one rather than copied.
double first_sentence_score(Engine& engine, std::span<const Spelling> spellings, bool typo) {
    constexpr double none = -std::numeric_limits<double>::infinity();
    if (rescoring::sentence_rescoring_applies(engine)) {
        const auto results = convert_sentence(engine, spellings, typo, false, 1);
        return results.empty() || has_marked_word(results.front()) ? none : results.front().score;
    }
    std::vector<ConvertedSentence> owned;
    const auto& results = searched_sentences(engine, spellings, typo, false, 1, owned);
    return results.empty() || has_marked_word(results.front()) ? none : results.front().score;
}

// Where `alt` first differs from `first`: the cut's head syllable.
std::size_t cut_at(const parser::SyllablePath& first, const parser::SyllablePath& alt) {
    std::size_t i = 0;
    while (i < first.size() && i < alt.size() && first[i] == alt[i]) ++i;
    return i;
}

bool is_vowel_resplit(const parser::SyllablePath& first, const parser::SyllablePath& alt) {
    if (alt.size() != first.size() + 1) return false;
    const std::size_t i = cut_at(first, alt);
    if (i == first.size()) return false;
    const parser::Syllable& head = alt[i];
    const parser::Syllable& tail = alt[i + 1];
    if (!head.complete || !tail.complete || tail.text.empty()) return false;
    const char v = tail.text.front();
    if (v != 'a' && v != 'e' && v != 'o') return false;
    if (head.text + tail.text != first[i].text) return false;
    return std::equal(first.begin() + static_cast<std::ptrdiff_t>(i) + 1, first.end(),
                      alt.begin() + static_cast<std::ptrdiff_t>(i) + 2);
}

// Whether a dictionary the search reads holds a word of exactly the two
// syllables at `at`, the second one a prefix while it is unfinished.
bool pair_is_word(const Engine& engine, const parser::SyllablePath& path, std::size_t at) {
    if (at + 1 >= path.size()) return false;
    std::string key;
    for (std::size_t i = at; i < at + 2; ++i) {
        key += path[i].text;
        key += path[i].complete ? '\x01' : '\x02';
    }
    auto known = engine.pair_words.borrow();
    if (const std::optional<bool> held = known->find(key)) return *held;
    const dictionary::SyllablePattern patterns[2] = {{path[at].text, path[at].complete},
                                                     {path[at + 1].text, path[at + 1].complete}};
    const DictionaryList dictionaries = engine.dictionaries();
    const bool word = std::any_of(dictionaries.begin(), dictionaries.end(), [&](const DictionaryRef& ref) {
        return !ref.dictionary->entry_refs(patterns).empty();
    });
    known->note(std::move(key), word);
    return word;
}

// Whether the vowel syllable a cut makes reads as more than a character
// alone: it ends the input (a closing particle), or it forms a word with
// the half before it (xi'an) or with the syllable after it (yonghu'anzhuang).
// A lone vowel character inside a sentence seldom outscores the whole
// syllable, and the cut's search costs a lattice on every keystroke for as
// long as the cut stays in the input.
bool cut_vowel_reads(const Engine& engine, const parser::SyllablePath& first, const parser::SyllablePath& alt) {
    const std::size_t i = cut_at(first, alt);
    return i + 2 >= alt.size() || pair_is_word(engine, alt, i) || pair_is_word(engine, alt, i + 1);
}

// A cut with this many syllables after it, whose reading lost by this
// margin or more, is not converted again while as many follow it: past the
// cut both readings go on with the same syllables, and their searches carry
// the same words forward. Over the development set's keystrokes (both with
// and without learned counts) no cut lost by 8 with two syllables after it
// and won later; with one syllable after it, or a margin of 4, some did.
// A margin of 12 passes over three fifths as many cuts.
constexpr std::size_t settled_cut_tail = 2;
constexpr double settled_cut_margin = 8.0;

// The name LostCuts keeps a cut by, empty while too few syllables follow it.
std::string settled_cut_key(const parser::SyllablePath& first, const parser::SyllablePath& alt, bool typo) {
    const std::size_t end = cut_at(first, alt) + 2;
    if (end + settled_cut_tail > alt.size()) return {};
    std::string key(1, typo ? 'T' : 't');
    for (std::size_t i = 0; i < end; ++i) {
        key += alt[i].text;
        key += alt[i].complete ? '\x01' : '\x02';
    }
    return key;
}

}  // namespace

std::optional<parser::SyllablePath> choose_path(Engine& engine, std::span<const parser::SyllablePath> paths,
                                                bool typo) {
    if (paths.empty()) return std::nullopt;
    auto incomplete = [](const parser::SyllablePath& path) {
        return std::count_if(path.begin(), path.end(), [](const parser::Syllable& s) { return !s.complete; });
    };
    const auto& first = paths.front();
    const auto first_incomplete = incomplete(first);

    // The paths weighed, the first among them, each with the name its cut
    // is kept by. Whether that name is held is asked again at the cut's
    // turn: a cut converted before it may have been noted meanwhile.
    struct Contender {
        std::size_t index = 0;
        std::string cut;
    };
    std::array<Contender, max_same_shape_paths + max_vowel_resplits> contenders;
    std::size_t count = 0;
    std::size_t open = 0;
    std::size_t resplits = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto& path = paths[i];
        std::string cut;
        if (path.size() != first.size() || incomplete(path) != first_incomplete) {
            if (resplits == max_vowel_resplits || !is_vowel_resplit(first, path)) continue;
            ++resplits;
            // A cut passed over still counts toward the two: no later cut
            // takes its place.
            if (!cut_vowel_reads(engine, first, path)) continue;
            cut = settled_cut_key(first, path, typo);
        } else if (i >= max_same_shape_paths) {
            continue;
        }
        if (cut.empty() || !engine.lost_cuts.borrow()->holds(cut)) ++open;
        contenders[count++] = {i, std::move(cut)};
    }
    // The first path alone is chosen without a conversion: its search, often
    // with typo readings, is left to the callers that read its sentences,
    // and many read none (a lone letter a word covers, one syllable).
    if (open == 1) return paths.front();

    std::size_t best = 0;
    double best_value = -std::numeric_limits<double>::infinity();
    const BorrowedSpellings lent;
    for (std::size_t c = 0; c < count; ++c) {
        const auto& [i, cut] = contenders[c];
        const auto& path = paths[i];
        if (!cut.empty() && engine.lost_cuts.borrow()->holds(cut)) continue;
        parser::syllable_spellings_into(path, lent->spellings);
        const double value = first_sentence_score(engine, lent->spellings, typo);
        if (!cut.empty() && best_value - value >= settled_cut_margin) engine.lost_cuts.borrow()->note(cut);
        // Strictly greater: the earlier path wins a tie.
        if (value > best_value) {
            best_value = value;
            best = i;
        }
    }
    return paths[best];
}

std::optional<ConvertedSentence> best_sentence_for_text(Engine& engine, std::string_view text,
                                                        bool keep_unfinished) {
    const auto kept = parser::parse_pinyin_shared(text);
    const parser::PinyinParse& parsed = *kept;
    if (!parsed.ok()) return std::nullopt;
    // Choosing among paths converted the chosen one; without unfinished
    // syllables the conversion below reads that lattice again.
    const SharedSearchMemo memo(engine);
    auto path = choose_path(engine, *parsed, true);
    if (!path) return std::nullopt;
    auto spellings = parser::syllable_spellings(*path);
    std::vector<ConvertedSentence> owned;
    const auto results = converted_sentences(engine, spellings, true, keep_unfinished, 1, owned);
    if (results.empty()) return std::nullopt;
    return results.front();
}

}  // namespace veltrana::core::engine::query::converting
