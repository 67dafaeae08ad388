/*
 * Turns nine-key input, digits possibly mixed with letters, into candidates, a reading to display
 * and syllable choices. The input is segmented into paths; the first few give word records, which
 * are ranked together, and a converted sentence that may go in front of them. The first path alone
 * decides the interjection, the order under the user's pins and the displayed reading. Order
 * matters in the query: sentence, interjection and pin order come before the shortcuts, emoji and
 * time words, so pins never reorder those extras.
 */
#include "veltrana-core/engine/query/nine_key.hpp"

#include "veltrana-core/composition/text.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/converting.hpp"
#include "veltrana-core/engine/extras.hpp"
#include "veltrana-core/engine/query/query.hpp"
#include "veltrana-core/nine_key/pins.hpp"
#include "veltrana-core/nine_key/table.hpp"
#include "veltrana-core/ranking/phonetic.hpp"

#include "veltrana-dictionary/spelling.hpp"

#include "veltrana-base/clock/clock.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace veltrana::core::engine::query::nine_key {

namespace {

// Extras added behind the words, as the other queries add them.
constexpr std::size_t emoji_per_word = 2;
constexpr std::size_t kaomoji_per_word = 1;
constexpr std::size_t symbols_per_word = 2;

// One row per segment, one alternative per option. The lookup gives no hits at all when a row is
// empty, so a segment without options silences the whole path.
std::vector<std::vector<LookupKey>> lookup_keys(const NineKeyPath& path) {
    std::vector<std::vector<LookupKey>> keys;
    keys.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        std::vector<LookupKey> options;
        // Beginnings and bare initials stand for any syllable they begin.
        for (const std::string& o : path[i].options) options.push_back({o, !path[i].loose});
        keys.push_back(std::move(options));
    }
    return keys;
}

std::vector<std::string> split_reading(std::string_view reading) {
    std::vector<std::string> out;
    for (std::string_view s : dictionary::SyllableRange(reading)) out.emplace_back(s);
    return out;
}

// Turns a key such as "ni hao" into "nihao", the form under which the user's choices are counted
// for nine-key input.
std::string without_spaces(std::string_view reading) {
    std::string out;
    for (char c : reading) {
        if (c != ' ') out += c;
    }
    return out;
}

// The hit's syllable at `index` is one of the segment's spellings itself,
// not a longer syllable that a beginning or an initial stands for.
bool spelled_out(const DictionaryHit& hit, std::size_t index, const core::nine_key::NineKeySegment& segment) {
    // Counts syllables up to the wanted one; a hit with fewer syllables falls through to false.
    // The option is normalized before it is compared, the hit's syllable is taken as it stands.
    std::size_t i = 0;
    for (std::string_view syllable : hit.syllables()) {
        if (i++ != index) continue;
        return std::any_of(segment.options.begin(), segment.options.end(), [&](const std::string& o) {
            return dictionary::pinyin::normalize_syllable(o) == syllable;
        });
    }
    return false;
}

// The entries of every dictionary spelled by exactly the first k segments.
std::vector<DictionaryHit> exact_hits(const Engine& engine, const NineKeyPath& path, std::size_t k) {
    std::vector<std::vector<dictionary::SyllablePattern>> positions;
    positions.reserve(k);
    for (std::size_t i = 0; i < k; ++i) {
        std::vector<dictionary::SyllablePattern> options;
        for (const std::string& o : path[i].options) options.push_back({o, !path[i].loose});
        positions.push_back(std::move(options));
    }
    std::vector<DictionaryHit> out;
    for (const DictionaryRef& ref : engine.dictionaries()) {
        // The flag true limits hits to keys of exactly k syllables. Each dictionary appends to the
        // same list, so hits stay in the order of the engine's dictionaries.
        if (ref.dictionary != nullptr) ref.dictionary->lookup_into(positions, true, out);
    }
    return out;
}

// The word records of one path: every hit of the whole path, then the hits
// of exactly the first k segments for each shorter k. Longer entries found
// for a shorter prefix would guess at syllables the digits after it rule
// out, so those keep to their own length (and are never looked up: a lone
// initial would continue into most of the dictionary).
void add_records(const Engine& engine, const NineKeyPath& path, std::vector<PhoneticCandidate>& out) {
    // Counts down to 1, which also ends the loop before the unsigned k could wrap; an empty path
    // adds nothing. With segments of 2, 3 and 2 bytes the rounds cover 7, then 5, then 2 bytes.
    for (std::size_t k = path.size(); k >= 1; --k) {
        std::uint64_t covered = 0;
        std::uint64_t abbreviations = 0;
        for (std::size_t i = 0; i < k; ++i) {
            covered += path[i].length;
            // The last of the k segments is not counted even when loose: whether it was spelled
            // out is told by last_exact instead.
            if (i + 1 < k && path[i].loose) ++abbreviations;
        }
        const std::vector<DictionaryHit> hits =
            k == path.size() ? lookup(engine, lookup_keys(path)) : exact_hits(engine, path, k);
        for (const DictionaryHit& hit : hits) {
            PhoneticCandidate r;
            r.hit = hit;
            r.covered = covered;
            r.abbreviations = abbreviations;
            r.use_count = engine.user_data->use_count(hit.word);
            r.last_exact = spelled_out(hit, k - 1, path[k - 1]);
            out.push_back(r);
        }
    }
}

bool has_digit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The pin covering byte `at` of the digit input, or null.
const NineKeyPin* pin_at(std::span<const NineKeyPin> pins, std::size_t at) {
    // The range is half open: a pin at 3 with the text "hao" covers bytes 3, 4 and 5, not 6. If
    // several pins cover the byte, the first in the span is returned.
    for (const NineKeyPin& p : pins) {
        if (p.start <= at && at < p.start + p.text.size()) return &p;
    }
    return nullptr;
}

// Both must agree: the same characters under another reading count as a different candidate.
bool same_candidate(const Candidate& c, std::string_view text, const std::vector<std::string>& syllables) {
    return c.text == text && c.syllables == syllables;
}

std::string_view trim_apostrophes(std::string_view text) {
    while (!text.empty() && text.front() == '\'') text.remove_prefix(1);
    while (!text.empty() && text.back() == '\'') text.remove_suffix(1);
    return text;
}

// Empty text is refused explicitly, since all_of alone would accept it.
bool lower_letters_only(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

// Returns a reference to the one stored function, so assigning to it changes what later queries
// call. The phonetic query's default collaborator goes through the same function, which keeps both
// kinds of query on one source of extras.
FillExtras& fill_extras() {
    static FillExtras seam = [](Engine& engine, CandidateList& candidates, std::string_view typed) {
        engine::extras::fill_extras(engine, candidates, typed, seams().now());
    };
    return seam;
}

// Gathers the records of the first word_paths paths, scores them as one list and returns at most
// record_limit of them, each word once and best first.
std::vector<PhoneticCandidate> ranked_records(const Engine& engine, std::span<const NineKeyPath> paths) {
    std::vector<PhoneticCandidate> records;
    for (std::size_t i = 0; i < paths.size() && i < word_paths; ++i) add_records(engine, paths[i], records);

    // A cheap cut by the entry key before the costlier scoring. It starts only above four times
    // the limit and then keeps twice the limit: if the limit were 500, 2,000 records would stay
    // whole and 2,001 would become 1,000. The stable sort keeps records of earlier paths ahead
    // among equal keys.
    if (records.size() > 4 * record_limit) {
        std::stable_sort(records.begin(), records.end(), [](const PhoneticCandidate& a, const PhoneticCandidate& b) {
            return entry_sort_key(a) > entry_sort_key(b);
        });
        records.resize(2 * record_limit);
    }
    const EngineScoring scoring(engine);
    const double total = total_log_frequency(engine);
    struct Ranked {
        ranking::SortRecord key;
        std::size_t index;
    };
    // Only the sort key and an index are sorted, so the records themselves stay where they are
    // until the winners are copied out.
    std::vector<Ranked> ranked;
    ranked.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const PhoneticCandidate& r = records[i];
        // The nine-key choice score is the plain count under the reading.
        const std::uint32_t choice = engine.user_data->count_under_input(without_spaces(r.hit.key), r.hit.word);
        const std::int64_t score = ranking::score_of(r, candidate_log_probability(r, scoring, total));
        ranked.push_back({ranking::sort_record(r, choice, score), i});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked& a, const Ranked& b) { return ranking::ranks_before(a.key, b.key); });
    std::vector<PhoneticCandidate> out;
    // The set views the words of the records, which live until the return. As the list is already
    // ranked, the first sighting of a word is its best reading; later ones are dropped and do not
    // use up the limit.
    std::unordered_set<std::string_view> seen;
    for (const Ranked& r : ranked) {
        if (out.size() >= record_limit) break;
        const PhoneticCandidate& record = records[r.index];
        if (seen.insert(record.hit.word).second) out.push_back(record);
    }
    return out;
}

namespace conversion {

// Runs the given search over the first sentence_paths paths and keeps the highest score. The
// result is empty when no path yields a sentence.
std::optional<ConvertedSentence> best_of(std::span<const NineKeyPath> paths,
                                         base::FunctionRef<std::optional<ConvertedSentence>(const NineKeyPath&)> search) {
    std::optional<ConvertedSentence> kept;
    for (std::size_t i = 0; i < paths.size() && i < sentence_paths; ++i) {
        // A path of one segment can only be a single word, which the records already offer. It
        // still uses up one of the sentence_paths places.
        if (paths[i].size() < 2) continue;
        auto sentence = search(paths[i]);
        if (!sentence) continue;
        // Equal scores: the later path wins.
        if (!kept || sentence->score >= kept->score) kept = std::move(sentence);
    }
    return kept;
}

std::optional<ConvertedSentence> convert(Engine& engine, std::span<const NineKeyPath> paths) {
    return best_of(paths, [&](const NineKeyPath& path) { return convert_path(engine, path); });
}

// Builds one row per segment for the sentence search, with the options of a loose segment marked
// as beginnings rather than whole syllables, as lookup_keys marks them for the word lookup.
std::optional<ConvertedSentence> convert_path(Engine& engine, const NineKeyPath& path) {
    const sentence::viterbi::SearchContext context = converting::engine_search_context(engine);

    std::vector<sentence::viterbi::SyllableRow> rows;
    rows.reserve(path.size());
    for (const auto& segment : path) {
        sentence::viterbi::SyllableRow row;
        for (const std::string& o : segment.options) row.push_back({o, !segment.loose});
        rows.push_back(std::move(row));
    }
    // Borrowed once the rows are ready and held only for the search; the searches of a query's
    // other paths borrow the same engine cache in turn.
    auto cache = engine.span_cache.borrow();
    return sentence::viterbi::nine_key_search(context, rows, *cache);
}

}  // namespace conversion

std::vector<NineKeyPin> pins_of(const NineKeyPins& pins) {
    std::vector<NineKeyPin> out;
    out.reserve(pins.pins.size());
    for (const auto& [start, text] : pins.pins) out.push_back({start, text});
    return out;
}

// Joins the first path's spellings and the unsegmented rest with apostrophes: "ni" and "hao" with
// the rest "4" give ni'hao'4. Without a path only the rest is shown, and no apostrophe leads or
// trails on account of an empty part.
std::string display_text(const NineKeyPath* path, std::span<const NineKeyPin> pins, std::string_view rest) {
    std::string out;
    if (path != nullptr) {
        for (std::string_view shown : core::nine_key::pinned_texts(*path, pins, 0)) {
            if (!out.empty()) out += '\'';
            out += shown;
        }
    }
    if (!rest.empty()) {
        if (!out.empty()) out += '\'';
        out += rest;
    }
    return out;
}

void order_by_pins(std::vector<Candidate>& candidates, const NineKeyPath& path, std::span<const NineKeyPin> pins) {
    core::nine_key::pin_match_order(candidates, core::nine_key::pin_slices(path, pins));
}

// Gives the interjection character for the first segment's letters a fixed place near the top,
// whatever its rank was. Nothing changes when the letters name no such character.
void place_interjection(std::vector<Candidate>& candidates, const NineKeyPath& path,
                        std::span<const NineKeyPin> pins, std::string_view typed) {
    if (path.empty()) return;
    const auto& first = path.front();
    // Guards the substr below: the segment has to lie wholly within the typed text.
    if (first.start + first.length > typed.size()) return;
    std::string letters(typed.substr(first.start, first.length));
    if (has_digit(letters)) {
        // Digits stand for several letters; only a pinned spelling says which.
        if (pin_at(pins, first.start) == nullptr) return;
        letters = std::string(core::nine_key::pinned_texts(path, pins, 0).front());
    }
    const auto character = core::nine_key::interjection_char(letters);
    if (!character) return;
    // Two or more letters put the character first. A single letter puts it second, and only when
    // that letter is the whole input apart from outer apostrophes: typed "a" qualifies, "a'b" does
    // not.
    std::size_t at = 0;
    if (letters.size() < 2) {
        if (trim_apostrophes(typed) != letters) return;
        at = 1;
    }
    // Earlier copies go first, whatever their reading, so the character appears once. The insert
    // place is clamped after this erasure: if the copy was the only candidate, the list is now
    // empty and place 1 becomes 0.
    std::erase_if(candidates, [&](const Candidate& c) { return c.text == *character; });
    Candidate c;
    c.text = std::string(*character);
    c.kind = CandidateKind::Chinese;
    c.syllables = {letters};
    candidates.insert(candidates.begin() + static_cast<std::ptrdiff_t>(std::min(at, candidates.size())),
                      std::move(c));
}

// Runs the whole nine-key query. Without any path there are no words or sentence, and the reading
// shows just the rest left by the segmentation.
QueryResult query(Engine& engine, std::string_view typed, std::string_view rest,
                  std::chrono::steady_clock::time_point start) {
    const core::nine_key::NineKeySegmentation segmentation = core::nine_key::segment(typed);
    const std::vector<NineKeyPath>& paths = segmentation.paths;
    // Points into segmentation, which has to stay unchanged until the result is complete.
    const NineKeyPath* first_path = paths.empty() ? nullptr : &paths.front();
    std::vector<NineKeyPin> pins;
    if (engine.nine_key_pins) pins = pins_of(*engine.nine_key_pins);

    QueryResult result;
    std::vector<Candidate> candidates;
    for (const PhoneticCandidate& r : ranked_records(engine, paths)) {
        std::vector<std::string> syllables = split_reading(r.hit.key);
        const bool repeated = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
            return same_candidate(c, r.hit.word, syllables);
        });
        if (repeated) continue;
        Candidate c;
        c.text = std::string(r.hit.word);
        c.kind = CandidateKind::Chinese;
        c.syllables = SyllableList(syllables);
        candidates.push_back(std::move(c));
    }

    if (auto sentence = conversion::convert(engine, paths)) {
        const bool marked = std::any_of(sentence->segments.begin(), sentence->segments.end(),
                                        [](const sentence::viterbi::SentenceSegment& s) { return s.raw; });
        const bool repeated = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
            return same_candidate(c, sentence->text, sentence->syllables);
        });
        // A sentence of one segment is just a word, and one with a raw segment holds input that
        // was not converted; neither is offered, nor one already listed with the same syllables.
        if (sentence->segments.size() > 1 && !marked && !repeated) {
            Candidate c;
            c.text = sentence->text;
            c.kind = CandidateKind::Sentence;
            c.syllables = SyllableList(sentence->syllables);
            candidates.insert(candidates.begin(), std::move(c));
        }
    }

    if (first_path != nullptr) {
        // Done after the sentence went in front, so a one-letter interjection in second place
        // stands right behind the sentence when there is one.
        place_interjection(candidates, *first_path, pins, typed);
        // The pins reorder only while the composition is a beginning of the digits they were set
        // on: for pins on "64426", a composition "644" still counts, while "644267" does not.
        const bool pinned_input = engine.nine_key_pins && engine.nine_key_pins->digits.starts_with(engine.composition.text());
        if (pinned_input && candidates.size() >= 2) order_by_pins(candidates, *first_path, pins);
    }

    const std::string letters = text::strip_apostrophes(typed);
    CandidateList listed(std::move(candidates));
    // Shortcut words are spelled in letters, so input still holding a digit skips them.
    // Apostrophes are ignored for this test, but the function receives the text as typed.
    if (lower_letters_only(letters)) fill_extras()(engine, listed, typed);
    candidates = std::move(listed).take();
    Seams& s = seams();
    if (engine.emoji_table) s.add_extras(candidates, *engine.emoji_table, CandidateKind::Emoji, emoji_per_word, engine.emoji_count);
    if (engine.kaomoji_table) {
        s.add_extras(candidates, *engine.kaomoji_table, CandidateKind::Kaomoji, kaomoji_per_word, engine.kaomoji_count);
    }
    if (engine.symbol_table) {
        s.add_extras(candidates, *engine.symbol_table, CandidateKind::Symbol, symbols_per_word, engine.symbol_count);
    }
    // The list type changes back and forth because add_extras works on the plain vector, while the
    // shortcut and time-word steps take a CandidateList.
    listed = std::move(candidates);
    s.add_time_words(listed, s.now());
    candidates = std::move(listed).take();

    // Collected after the last insertion, so the rows match the final candidates in number and
    // order. This has to precede the move of candidates into the result.
    std::vector<std::vector<std::string>> candidate_syllables;
    candidate_syllables.reserve(candidates.size());
    for (const Candidate& c : candidates) candidate_syllables.push_back(c.syllables.to_vector());
    result.syllable_choices = core::nine_key::syllable_choices(typed, first_path, candidate_syllables);
    result.reading_display = display_text(first_path, pins, segmentation.rest);

    for (const NineKeyPath& path : paths) {
        const auto shown = core::nine_key::pinned_texts(path, pins, 0);
        parser::SyllablePath syllables;
        // The shown text runs parallel to the path's segments, so the result carries the spellings
        // as displayed, pins included; loose segments are marked incomplete.
        for (std::size_t i = 0; i < path.size(); ++i) syllables.push_back({std::string(shown[i]), !path[i].loose});
        result.paths.push_back(std::move(syllables));
    }
    result.candidates = std::move(candidates);
    // Two different remainders: tail is what the segmentation of typed left over, while rest below
    // is passed through from the caller.
    result.tail = segmentation.rest;
    result.composition_text = engine.composition.text();
    result.cursor = engine.composition.cursor();
    result.rest = std::string(rest);
    result.block_cursor = true;
    // Measured from the caller's start, so it includes segmentation and lookup as well as ranking.
    result.rank_time = base::clock::steady_now() - start;
    return result;
}

}  // namespace veltrana::core::engine::query::nine_key
