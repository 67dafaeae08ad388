// The sentence candidates of a keystroke and their place in the list.

#include "veltrana-core/engine/query/converting.hpp"

#include "veltrana-core/composition/text.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/converting_rescoring.hpp"
#include "veltrana-core/engine/query/pending_words.hpp"
#include "veltrana-core/engine/query/result.hpp"
#include "veltrana-core/text/script.hpp"

#include "veltrana-base/text/utf8.hpp"

#include "veltrana-dictionary/spelling.hpp"

#include "engine/query/path_spellings.hpp"
#include "engine/query/search_memo.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace veltrana::core::engine::query::converting {

namespace {

// Read where the search scope holds them, or from `owned`: the walk only
// reads them.
std::span<const ConvertedSentence> convert_path(Engine& engine, const parser::SyllablePath& path, bool typo,
                                                std::size_t count, std::vector<ConvertedSentence>& owned) {
    const BorrowedSpellings lent;
    parser::syllable_spellings_into(path, lent->spellings);
    return converted_sentences(engine, lent->spellings, typo, false, count, owned);
}

const ConvertedSentence* first_of(std::span<const ConvertedSentence> results) {
    return results.empty() ? nullptr : &results.front();
}

// The English candidates at the head of the list.
std::size_t english_head(const std::vector<Candidate>& list) {
    std::size_t k = 0;
    while (k < list.size() && list[k].kind == CandidateKind::English) ++k;
    return k;
}

bool holds_text(std::span<const Candidate> list, std::string_view text) {
    return candidate::find_text(list, text).has_value();
}

bool holds_text(std::span<const Candidate> list, const PendingWords& pending, std::string_view text) {
    return holds_text(list, text) || pending.holds_text(text);
}

// candidate::covers for a pending word, read from its key (syllables
// joined by single spaces) without making it a candidate.
bool key_covers(std::string_view key, std::span<const parser::Syllable> typed) {
    // Each syllable of a key has a letter at least and a space before the
    // next: a key too short for as many syllables is passed over without
    // counting them, which most pending words of a long input are.
    if (key.size() + 1 < 2 * typed.size()) return false;
    if (static_cast<std::size_t>(std::count(key.begin(), key.end(), ' ')) + 1 != typed.size()) return false;
    std::size_t start = 0;
    for (const parser::Syllable& syllable : typed) {
        const std::size_t end = std::min(key.find(' ', start), key.size());
        const dictionary::pinyin::SyllableMatcher matcher{
            syllable.text, syllable.complete ? dictionary::pinyin::MatchMode::Exact : dictionary::pinyin::MatchMode::Prefix};
        if (!dictionary::pinyin::syllable_eq(matcher, key.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

// Whether a candidate of the whole list satisfies `test`: the pending words
// are made candidates only when none made so far does.
template <class Test>
bool any_candidate(std::vector<Candidate>& list, PendingWords& pending, Test test) {
    if (std::any_of(list.begin(), list.end(), test)) return true;
    if (pending.empty()) return false;
    const std::size_t made = list.size();
    pending.finish(list);
    return std::any_of(list.begin() + static_cast<std::ptrdiff_t>(made), list.end(), test);
}

std::size_t char_count(std::string_view text) { return base::text::count_scalars(text); }

// Every word is known, or (with a typo reading) also a word of that reading.
bool plain_good(const Engine& engine, const ConvertedSentence* plain,
                const std::optional<ConvertedSentence>& typo_reading) {
    if (!plain || has_marked_word(*plain)) return false;
    const auto& words = plain->segments;
    if (std::none_of(words.begin(), words.end(), [](const ConvertedWord& w) { return char_count(w.text) >= 2; })) {
        return false;
    }
    return std::all_of(words.begin(), words.end(), [&](const ConvertedWord& w) {
        if (is_known_word(engine, w.text, w.syllables)) return true;
        return typo_reading && std::any_of(typo_reading->segments.begin(), typo_reading->segments.end(),
                                           [&](const ConvertedWord& t) { return t.text == w.text; });
    });
}

// The texts the conversion produces are noted for the choice ranking, which
// leaves them alone.
void record_converted(const Engine& engine, std::string_view text) {
    engine.converted_texts.borrow()->emplace_back(text);
}

Candidate sentence_candidate(const Engine& engine, CandidateKind kind, const ConvertedSentence& sentence) {
    record_converted(engine, sentence.text);
    Candidate out;
    out.text = sentence.text;
    out.kind = kind;
    out.syllables = SyllableList(sentence.syllables);
    return out;
}

// Inserts at `position`, clamped to the end.
void insert_at(std::vector<Candidate>& list, std::size_t position, Candidate candidate) {
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(position, list.size())), std::move(candidate));
}

std::size_t incomplete_count(const parser::SyllablePath& path) {
    return static_cast<std::size_t>(
        std::count_if(path.begin(), path.end(), [](const parser::Syllable& s) { return !s.complete; }));
}

bool all_lower_letters(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool has_ideograph(std::string_view text) {
    for (char32_t c : base::text::scalars(text)) {
        if (text::is_cjk_ideograph(c)) return true;
    }
    return false;
}

bool is_english_word(const Engine& engine, std::string_view text) {
    if (const auto* personal = engine.user_data->english_words(); personal != nullptr && personal->word_text(text)) {
        return true;
    }
    return engine.english_words && engine.english_words->word_text(text).has_value();
}

// The dictionary holds the word under exactly these syllables (strings or a
// candidate's list).
template <class Syllables>
bool holds_word(const Dictionary& dictionary, std::string_view word, const Syllables& syllables) {
    if (syllables.empty()) return false;
    std::vector<dictionary::SyllablePattern> patterns;
    patterns.reserve(syllables.size());
    for (std::string_view syllable : syllables) patterns.push_back({syllable, true});
    auto hits = dictionary.entry_refs(patterns);
    return std::any_of(hits.begin(), hits.end(), [&](const auto& hit) { return hit.word == word; });
}

// The user's own word table holds the word under its syllables.
bool user_table_has_word(const Engine& engine, const Candidate& word) {
    const Dictionary* table = engine.user_data->user_word_list();
    return table != nullptr && holds_word(*table, word.text, word.syllables);
}

// The generated candidates for the typed text and whether they go ahead of
// the first sentence.
struct Generation {
    std::vector<Candidate> candidates;
    bool first = false;
};

Generation generation_for(Engine& engine, std::string_view text, const parser::SyllablePath& path, bool typo,
                          bool have_sentences) {
    Generation out;
    std::size_t letters = 0;
    for (const auto& syllable : path) letters += syllable.text.size();
    const bool full = letters == text.size();
    const std::size_t incomplete = incomplete_count(path);
    const bool strict = incomplete == 0 && typo && full;
    const bool can_generate = rescoring::generates(engine);
    if (strict && !can_generate) return out;

    if (strict) {
        out.first = have_sentences && path.size() >= 6;
    } else if (incomplete == 1 && !path.empty() && !path.back().complete) {
        out.first = can_generate ? typo && !full : true;
    } else {
        out.first = typo || !can_generate;
    }

    const bool plain_letters = text.size() >= 6 && all_lower_letters(text) && engine.shuangpin_layout == nullptr &&
                               !engine.zhuyin;
    if (!plain_letters) return out;
    auto texts = rescoring::generated_sentences(engine, text);
    if (texts.size() > 2) texts.resize(2);
    for (auto& generated : texts) {
        if (!has_ideograph(generated) || holds_text(out.candidates, generated)) continue;
        record_converted(engine, generated);
        Candidate candidate;
        candidate.text = std::move(generated);
        candidate.kind = CandidateKind::Generated;
        out.candidates.push_back(std::move(candidate));
    }
    return out;
}

}  // namespace

bool dictionary_has_word(const Engine& engine, std::string_view word, std::span<const std::string> syllables) {
    const auto list = engine.dictionaries();
    return std::any_of(list.begin(), list.end(), [&](const DictionaryRef& ref) {
        return !ref.excluded && holds_word(*ref.dictionary, word, syllables);
    });
}

bool is_known_word(const Engine& engine, std::string_view word, std::span<const std::string> syllables) {
    if (engine.language_model->is_empty()) return dictionary_has_word(engine, word, syllables);
    return engine.language_model->pair_score(std::nullopt, word).has_value();
}

std::vector<Candidate> convert_span(Engine& engine, std::vector<Candidate>& candidates,
                                    const parser::SyllablePath& path, bool typo, bool alternatives,
                                    PendingWords* pending_words) {
    const std::size_t n = path.size();
    if (n < 2) return {};
    PendingWords none;
    PendingWords& pending = pending_words != nullptr ? *pending_words : none;
    if (!path.back().complete && path.back().text.size() == 1 &&
        (std::any_of(candidates.begin(), candidates.end(),
                     [&](const Candidate& c) { return c.kind == CandidateKind::Chinese && candidate::covers(c, path); }) ||
         pending.any_key([&](std::string_view, std::string_view key) { return key_covers(key, path); }))) {
        return {};
    }

    std::size_t count = 1;
    if (alternatives && n >= 4) count = engine.choice_worker ? ranked_sentence_alternatives : sentence_alternatives;

    std::optional<ConvertedSentence> corrected;
    bool main_typo = false;
    if (typo && incomplete_count(path) > 0) {
        main_typo = true;
    } else if (typo) {
        std::vector<ConvertedSentence> typo_owned;
        const ConvertedSentence* with_typo = first_of(convert_path(engine, path, true, 1, typo_owned));
        if (with_typo && with_typo->cost_sum > 0 && !has_marked_word(*with_typo)) corrected = *with_typo;
        std::vector<ConvertedSentence> plain_owned;
        const ConvertedSentence* plain = first_of(convert_path(engine, path, false, 1, plain_owned));
        const bool good = plain_good(engine, plain, corrected);
        if (corrected && !good) corrected.reset();
        main_typo = !good;
    }

    // What the spans below view when the scope does not hold the sentences.
    std::vector<ConvertedSentence> owned;
    std::vector<ConvertedSentence> plain_fit_owned;
    auto sentences = convert_path(engine, path, main_typo, count, owned);
    if (!sentences.empty() && sentences.front().cost_sum > 0) {
        const std::string typed = result::join_path_syllables(path, "");
        const bool plain_word_fits = any_candidate(candidates, pending, [&](const Candidate& c) {
            if (c.kind != CandidateKind::Chinese) return false;
            std::string joined;
            for (std::string_view syllable : c.syllables) joined += syllable;
            if (joined != typed) return false;
            const std::vector<std::string> syllables = c.syllables.to_vector();
            return dictionary_has_word(engine, c.text, syllables) && is_known_word(engine, c.text, syllables);
        });
        if (plain_word_fits) sentences = convert_path(engine, path, false, count, plain_fit_owned);
    }

    std::vector<Candidate> out;
    for (std::size_t i = 0; i < sentences.size() && out.size() < count; ++i) {
        const ConvertedSentence& sentence = sentences[i];
        // A first sentence that cannot be offered leaves the whole walk empty.
        if (has_marked_word(sentence)) {
            if (i == 0) break;
            continue;
        }
        const std::size_t words = sentence.segments.size();
        CandidateKind kind = CandidateKind::Sentence;
        if (i > 0) {
            if (words <= 1) continue;
        } else if (words < 2) {
            const bool corrects = sentence.cost_sum > 0;
            const bool needed = words == 0 ? corrects
                                           : corrects || !dictionary_has_word(engine, sentence.segments[0].text,
                                                                               sentence.syllables);
            if (!needed || sentence.syllables.size() != n) break;
            kind = CandidateKind::Chinese;
        }
        if (holds_text(out, sentence.text)) continue;
        // The first word of that text, made or pending, stays when its
        // reading is the sentence's and a dictionary has it.
        auto same_word = [&](const SyllableList& syllables) {
            return syllables == sentence.syllables && dictionary_has_word(engine, sentence.text, sentence.syllables);
        };
        if (auto existing = candidate::find_text(candidates, sentence.text)) {
            if (same_word(candidates[*existing].syllables)) {
                if (i == 0) break;
                continue;
            }
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(*existing));
        } else if (auto waiting = pending.find_text(sentence.text)) {
            if (same_word(SyllableList::from_spaced(pending.key(*waiting)))) {
                if (i == 0) break;
                continue;
            }
            pending.drop(*waiting);
        }
        out.push_back(sentence_candidate(engine, kind, sentence));
    }

    if (corrected && !holds_text(candidates, pending, corrected->text) && !holds_text(out, corrected->text)) {
        engine.corrected_texts.borrow()->push_back(corrected->text);
        const CandidateKind kind =
            corrected->segments.size() >= 2 ? CandidateKind::Sentence : CandidateKind::Chinese;
        Candidate typo_candidate = sentence_candidate(engine, kind, *corrected);
        if (!out.empty()) {
            out.insert(out.begin() + 1, std::move(typo_candidate));
            out.resize(std::min(out.size(), std::max<std::size_t>(count, 2)));
        } else {
            const std::size_t at = english_head(candidates) + 1;
            pending.reach(candidates, at);
            insert_at(candidates, at, std::move(typo_candidate));
        }
    }
    return out;
}

void convert_with_spans(Engine& engine, std::vector<Candidate>& candidates,
                        std::span<const parser::SyllablePath> paths, bool typo, const std::optional<TailMatch>& tail,
                        bool tail_wins, PendingWords* pending_words) {
    PendingWords none;
    PendingWords& pending = pending_words != nullptr ? *pending_words : none;
    const SharedSearchMemo memo(engine);
    auto path = choose_path(engine, paths, typo);
    if (!path) return;
    const std::string text(engine.composition.text_before_cursor());

    if (tail && tail_wins) {
        std::vector<ConvertedSentence> head_owned;
        const ConvertedSentence* head = first_of(convert_path(engine, *path, typo, 1, head_owned));
        if (head && !has_marked_word(*head)) {
            Candidate mixed;
            mixed.text = head->text + tail->word;
            mixed.kind = CandidateKind::Sentence;
            mixed.syllables = SyllableList(head->syllables);
            mixed.syllables.push_back(text.substr(std::min(tail->head_length, text.size())));
            record_converted(engine, mixed.text);
            insert_at(candidates, 0, std::move(mixed));
        }
        if (tail->whole_parses) {
            const auto whole = parser::parse_pinyin_shared(text);
            if (whole->ok()) {
                if (auto whole_path = choose_path(engine, **whole, typo)) {
                    auto reading = convert_span(engine, candidates, *whole_path, typo, false, &pending);
                    if (!reading.empty()) {
                        pending.reach(candidates, 1);
                        insert_at(candidates, candidates.empty() ? 0 : 1, std::move(reading.front()));
                    }
                }
            }
        }
        return;
    }

    const bool exact_english = engine.english_in_chinese && !text.empty() && is_english_word(engine, text);
    auto sentences = convert_span(engine, candidates, *path, typo, !exact_english, &pending);
    const std::size_t english = english_head(candidates);
    // Every place read or written below is within the two behind the
    // English words.
    pending.reach(candidates, english + 2);
    Generation generated = generation_for(engine, text, *path, typo, !sentences.empty());

    // With no sentence to lead, the first word that is not English leads the
    // run. It stays where it stands rather than being taken out and put back,
    // each of which would move every word behind it.
    std::vector<Candidate> merged;
    bool word_leads = false;
    if (!generated.first) {
        if (!sentences.empty()) {
            merged.push_back(std::move(sentences.front()));
            sentences.erase(sentences.begin());
        } else if (english < candidates.size()) {
            word_leads = true;
        }
    }
    for (auto& g : generated.candidates) {
        if (holds_text(candidates, pending, g.text) || holds_text(merged, g.text)) continue;
        if (auto same = candidate::find_text(sentences, g.text)) {
            merged.push_back(std::move(sentences[*same]));
            sentences.erase(sentences.begin() + static_cast<std::ptrdiff_t>(*same));
        } else {
            merged.push_back(std::move(g));
        }
    }
    for (auto& sentence : sentences) merged.push_back(std::move(sentence));
    auto is_whole = [](const Candidate& c) {
        return c.kind == CandidateKind::Sentence || c.kind == CandidateKind::Generated;
    };
    if (!generated.candidates.empty()) {
        std::size_t whole = word_leads && is_whole(candidates[english]) ? 1 : 0;
        std::erase_if(merged, [&](const Candidate& c) { return is_whole(c) && ++whole > 3; });
    }

    const std::string input = text::strip_apostrophes(text);
    const UserDataStore& store = *engine.user_data;
    const Candidate* leader = word_leads ? &candidates[english] : merged.empty() ? nullptr : &merged.front();
    const std::uint32_t first_count = leader == nullptr ? 0 : store.count_under_input(input, leader->text);
    // The word that may stay above the run: the first that is not English,
    // or behind a leading word the next one.
    const std::size_t above = english + (word_leads ? 1 : 0);
    std::size_t offset = 0;
    if (above < candidates.size()) {
        const Candidate& word = candidates[above];
        if (word.kind == CandidateKind::Chinese && !word.syllables.empty() && word.syllables.size() == path->size() &&
            user_table_has_word(engine, word) && store.count_under_input(input, word.text) >= first_count) {
            offset = 1;
        }
    }
    std::size_t at = std::min(english + offset, candidates.size());
    if (word_leads) {
        if (offset == 1) std::swap(candidates[english], candidates[english + 1]);
        ++at;
    }
    // One placing of the whole run: placed one by one, each sentence would
    // shift the several hundred words behind it again. The words are moved
    // into a list of their own rather than shifted inside theirs: a move into
    // empty room costs less than an assignment over a moved-from word.
    if (merged.empty()) return;
    std::vector<Candidate> placed;
    // The room the list had for what later steps add stays.
    placed.reserve(std::max(candidates.capacity(), candidates.size() + merged.size()));
    const auto split = candidates.begin() + static_cast<std::ptrdiff_t>(at);
    placed.insert(placed.end(), std::make_move_iterator(candidates.begin()), std::make_move_iterator(split));
    placed.insert(placed.end(), std::make_move_iterator(merged.begin()), std::make_move_iterator(merged.end()));
    placed.insert(placed.end(), std::make_move_iterator(split), std::make_move_iterator(candidates.end()));
    candidates = std::move(placed);
}

}  // namespace veltrana::core::engine::query::converting
