#include "veltrana-core/engine/query/query.hpp"

#include "veltrana-core/chaizi/table.hpp"
#include "veltrana-core/composition/text.hpp"
#include "veltrana-core/email/candidates.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/code.hpp"
#include "veltrana-core/engine/query/modes.hpp"
#include "veltrana-core/engine/query/nine_key.hpp"
#include "veltrana-core/engine/query/phonetic.hpp"
#include "veltrana-core/sentence/model_segmenter.hpp"
#include "veltrana-core/engine/query/result.hpp"
#include "veltrana-core/engine/query/routing.hpp"
#include "veltrana-core/english/candidate.hpp"
#include "veltrana-core/english/words.hpp"
#include "veltrana-core/parser/parser.hpp"
#include "veltrana-core/shortcut/modes.hpp"

#include "veltrana-base/text/utf8.hpp"

#include "engine/query/search_memo.hpp"

#include <algorithm>
#include <utility>

namespace veltrana::core::engine::query {

namespace {

using Clock = std::chrono::steady_clock;

// The English word lookup of English mode asks for this many words.
constexpr std::size_t english_mode_words = 18;
// Results of the decomposition query in question mode.
constexpr std::size_t decomposition_results = 50;
// Extras per looked-up word and table.
constexpr std::size_t emoji_per_word = 2;
constexpr std::size_t kaomoji_per_word = 1;
constexpr std::size_t symbols_per_word = 2;

std::chrono::nanoseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
}

RouteSettings route_settings(const Engine& e) {
    RouteSettings s;
    s.english_mode = e.english_typing;
    // The engine holds no nine-key switch (nothing in the system turns the
    // mode on); the seam answers for it.
    s.nine_key = seams().nine_key_mode(e);
    s.code_scheme = e.code_scheme.has_value();
    s.phonetic_enabled = e.phonetic_enabled;
    s.shuangpin = e.shuangpin_layout != nullptr;
    s.zhuyin = e.zhuyin;
    s.expression_key = static_cast<unsigned char>(e.mode_keys.expression_key);
    s.question_key = static_cast<unsigned char>(e.mode_keys.question_key);
    s.question_mark = e.mode_keys.question_mark;
    return s;
}

// The display form of typed keys (the engine's display_text, which the
// query knows as parse_input).
std::string parse_input(const Engine& e, std::string_view text) {
    return text.empty() ? std::string() : e.display_text(text);
}

// The display form of the text after the cursor; empty at the end (the
// text before the cursor is the whole text then).
std::string rest_display(const Engine& e) {
    const std::string& text = e.composition.text();
    const std::size_t cursor = e.composition.cursor();
    if (cursor == 0 || cursor >= text.size()) {
        return {};
    }
    return parse_input(e, std::string_view(text).substr(cursor));
}

// The fields every branch assembled here fills alike.
QueryResult plain_result(const Engine& e, std::string_view before_cursor, std::string rest, bool shifted) {
    QueryResult r;
    r.tail = std::string(before_cursor);
    r.composition_text = e.composition.text();
    r.rest = std::move(rest);
    r.cursor = e.composition.cursor();
    r.block_cursor = shifted;
    return r;
}

void add_table_extras(const Engine& e, std::vector<Candidate>& candidates) {
    Seams& s = seams();
    if (e.emoji_table) s.add_extras(candidates, *e.emoji_table, CandidateKind::Emoji, emoji_per_word, e.emoji_count);
    if (e.kaomoji_table) {
        s.add_extras(candidates, *e.kaomoji_table, CandidateKind::Kaomoji, kaomoji_per_word, e.kaomoji_count);
    }
    if (e.symbol_table) s.add_extras(candidates, *e.symbol_table, CandidateKind::Symbol, symbols_per_word, e.symbol_count);
}

QueryResult english_mode(Engine& e, std::string_view before_cursor, std::string rest, bool shifted,
                         Clock::time_point start) {
    QueryResult r = plain_result(e, before_cursor, std::move(rest), shifted);
    const english::Sources sources = english::sources_of(e);
    for (const std::string& word : english::lookup_words(e, sources, before_cursor, english_mode_words)) {
        r.candidates.push_back(english_candidate(e, word));
    }
    add_table_extras(e, r.candidates.all());
    if (r.candidates.size() >= 2) {
        extras_last(r.candidates.all());
    }
    r.rank_time = since(start);
    return r;
}

QueryResult expression_mode(Engine& e, const RouteSettings& settings, std::string_view before_cursor,
                            std::string rest, bool shifted, Clock::time_point start) {
    QueryResult r = plain_result(e, before_cursor, std::move(rest), shifted);
    const char32_t key = *effective_mode_key(settings.expression_key, settings);
    const std::string_view body = before_cursor.substr(base::text::utf8_length(key));
    if (const auto mode = shortcut::modes::query_mode(body)) {
        r.candidates = modes::query(e, mode->word, mode->rest);
    } else {
        const bool mode_words = !settings.shuangpin && !settings.zhuyin && !settings.code_scheme;
        r.candidates = shortcut_candidates(seams().evaluate_shortcut(before_cursor, key, seams().now(), mode_words));
    }
    if (auto word = english_word_exact(e, before_cursor)) {
        r.candidates.push_back(std::move(*word));
    }
    r.rank_time = since(start);
    return r;
}

QueryResult question_mode(Engine& e, std::size_t prefix_length, std::string_view before_cursor, std::string rest,
                          bool shifted, Clock::time_point start) {
    QueryResult r = plain_result(e, before_cursor, std::move(rest), shifted);
    const std::string_view prefix = before_cursor.substr(0, prefix_length);
    const std::string_view body = before_cursor.substr(prefix_length);
    if (auto character = seams().code_point(body)) {
        Candidate c;
        c.text = std::move(*character);
        c.kind = CandidateKind::Shortcut;
        r.candidates.push_back(std::move(c));
    } else {
        const std::optional<Candidate> word = english_word_exact(e, before_cursor);
        if (word) {
            r.candidates.push_back(*word);
        }
        for (const chaizi::Match& m : chaizi::shared_table().query(body, decomposition_results)) {
            Candidate c;
            c.text = std::string(m.character);
            c.kind = CandidateKind::Chinese;
            if (!m.readings.empty()) {
                c.reading = std::string(m.readings);
            }
            r.candidates.push_back(std::move(c));
        }
        if (before_cursor == "uuid") {
            for (Candidate& c : modes::query(e, "uuid", "")) r.candidates.push_back(std::move(c));
        }
        if (!word) {
            r.tail = std::string(prefix) + parse_input(e, body);
        }
    }
    r.parse_time = since(start);
    return r;
}

std::optional<QueryResult> phonetic_result(Engine& e, std::string_view before_cursor, std::string_view rest,
                                           Clock::time_point start) {
    auto r = phonetic::query(e, before_cursor, rest, start);
    if (!r.ok()) {
        return std::nullopt;
    }
    return std::move(*r);
}

// The engine's side of the choice ranking.
class EngineChoice final : public choice::ChoiceBackend {
public:
    EngineChoice(Engine& e, ChoiceWorker& worker) : e_(e), worker_(worker), model_segmenter_(*e.language_model) {}

    std::optional<std::vector<std::uint32_t>> build_inputs(std::string_view input,
                                                           std::span<const std::string> syllables) override {
        return worker_.scorer ? worker_.scorer->build_inputs(input, syllables) : std::nullopt;
    }
    std::optional<std::vector<std::uint32_t>> encode_text(std::string_view text) override {
        return worker_.scorer ? worker_.scorer->encode_text(text) : std::nullopt;
    }
    std::optional<choice::CachedScores> cached_result(const choice::ChoiceRequest& request) override {
        return worker_.ranker.cached_result(request);
    }
    void store_pending(choice::ChoiceRequest request) override { worker_.ranker.store_pending(std::move(request)); }
    std::optional<std::vector<double>> sentence_scores(std::string_view context,
                                                       std::span<const std::string> texts) override {
        if (!e_.trigram_search) return std::nullopt;
        return e_.trigram_search->score_continuations(context, texts);
    }
    double segment_score(std::optional<std::string_view> previous, std::string_view text) override {
        const lm::LanguageModel& model = *e_.language_model;
        auto pair = [&model](std::optional<std::string_view> prev, std::string_view word) {
            return model.pair_score(prev, word);
        };
        return choice::segment_score(previous, text, segmenter(), pair);
    }
    std::optional<std::string> context_last_word(std::string_view context) override {
        return choice::context_last_word(context, segmenter());
    }
    std::uint32_t count_under_input(std::string_view input, std::string_view word) override {
        return e_.user_data->count_under_input(input, word);
    }

private:
    // The engine's own model segments the texts unless a segmenter was put
    // in place of the seam's default.
    const choice::Segmenter& segmenter() const {
        const choice::Segmenter* seam = seams().segmenter;
        return seam == &choice::no_segmenter() ? model_segmenter_ : *seam;
    }

    Engine& e_;
    ChoiceWorker& worker_;
    sentence::text_segment::ModelSegmenter model_segmenter_;
};

void rank_by_choice(Engine& e, std::vector<Candidate>& candidates, std::string_view before_cursor) {
    if (!e.choice_worker) {
        return;
    }
    const std::vector<std::string> converted = *e.converted_texts.borrow();
    auto history = [&e](std::size_t n) { return e.history.recent_text(n); };
    choice::RankingInput in{text::strip_apostrophes(before_cursor), e.choice_tier, e.english_typing,
                            std::nullopt, history, converted};
    if (e.surrounding_text) {
        in.surrounding_text = *e.surrounding_text;
    }
    EngineChoice backend(e, *e.choice_worker);
    auto outcome = choice::rank_candidates(candidates, in, backend);
    if (!outcome) {
        return;
    }
    *e.choice_scores.borrow() = std::move(outcome->scores);
    *e.choice_applied.borrow() = true;
    *e.last_choice.borrow() = outcome->last_choice;
    e.reordered_by_model = true;
}

// Without a result only a phrase can answer; English mode does not matter
// here (its branch always gives a result).
bool has_phrase_for(const Engine& e, std::string_view typed) {
    return !matching_phrases(e.custom_phrases, typed, false).empty();
}

// The choice model's verdict as the commit log writes it; none when no
// ranking was applied to this list.
std::optional<std::string> choice_record(const LastChoice& choice) {
    if (!choice.host_context) return std::nullopt;
    return "{\"from\":" + std::to_string(choice.shift) + ",\"ctx\":" + std::to_string(choice.context_chars) +
           ",\"app\":" + (*choice.host_context ? "true" : "false") + ",\"ms\":" + std::to_string(choice.reply_value) +
           "}";
}

std::string snapshot_preedit(const QueryResult& r, bool nine_key) {
    if (r.correction) {
        return result::join_path_syllables(r.correction->syllables, "'");
    }
    if (nine_key && r.reading_display) {
        return *r.reading_display;
    }
    // The joined syllables take the uncovered tail, not the whole typed
    // text, which would repeat the syllables' letters.
    return result::joined_syllables(r.paths, r.tail);
}

}  // namespace

Seams& seams() {
    static Seams installed;
    return installed;
}

QueryResult code_only(Engine& engine, std::string_view before_cursor, std::string rest_display,
                      std::chrono::steady_clock::time_point start) {
    code::CodeQueryResult found = code::query(engine, before_cursor, std::move(rest_display), start);
    QueryResult r = std::move(found.result);
    const auto now = seams().now();
    std::vector<Candidate> shortcuts = shortcut_candidates(seams().evaluate_shortcut(before_cursor, std::nullopt, now, true));
    const std::size_t at = std::min(found.exact_count, r.candidates.size());
    r.candidates.insert(r.candidates.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(shortcuts.begin()),
                        std::make_move_iterator(shortcuts.end()));
    add_table_extras(engine, r.candidates.all());
    seams().add_time_words(r.candidates, now);
    return r;
}

std::optional<QueryResult> code_and_pinyin(Engine& engine, std::string_view before_cursor, std::string rest_display,
                                           std::chrono::steady_clock::time_point start) {
    code::CodeQueryResult code = code::query(engine, before_cursor, rest_display, start);
    std::optional<QueryResult> pinyin = phonetic_result(engine, before_cursor, rest_display, start);
    if (!pinyin) {
        if (code.result.candidates.empty()) {
            return std::nullopt;
        }
        return std::move(code.result);
    }
    pinyin->candidates = merge_code_and_pinyin(std::move(code.result.candidates).take(), code.exact_count,
                                               std::move(pinyin->candidates).take());
    return pinyin;
}

std::optional<QueryResult> run_query(Engine& engine) {
    const Clock::time_point start = Clock::now();
    const std::string before_cursor(engine.composition.text_before_cursor());
    std::string rest = rest_display(engine);
    const bool shifted = engine.shuangpin_layout ? true : engine.zhuyin;
    const RouteSettings settings = route_settings(engine);
    const shuangpin::Layout* layout = engine.shuangpin_layout.get();
    auto is_layout_key = [layout](char32_t c) { return layout != nullptr && layout->is_layout_key(c); };

    switch (route_of(before_cursor, settings, is_layout_key)) {
        case Route::English:
            return english_mode(engine, before_cursor, std::move(rest), shifted, start);
        case Route::NineKey:
            return nine_key::query(engine, before_cursor, rest, start);
        case Route::Expression:
            return expression_mode(engine, settings, before_cursor, std::move(rest), shifted, start);
        case Route::Question:
            return question_mode(engine, *question_prefix(before_cursor, settings), before_cursor, std::move(rest),
                                 shifted, start);
        case Route::Email:
            return email_candidates(engine, before_cursor, rest, start);
        case Route::Phonetic:
            return phonetic_result(engine, before_cursor, rest, start);
        case Route::CodeAndPinyin:
            return code_and_pinyin(engine, before_cursor, std::move(rest), start);
        case Route::CodeOnly:
            return code_only(engine, before_cursor, std::move(rest), start);
    }
    return std::nullopt;
}

std::optional<QueryResult> query(Engine& engine) {
    Engine& e = engine;
    // One set of lattices for every conversion of this key.
    const converting::SharedSearchMemo memo(e);
    *e.choice_applied.borrow() = false;
    e.reordered_by_model = false;
    e.last_choice.borrow()->host_context.reset();
    e.choice_scores.replace({});
    // Emptied, not replaced: each key fills them again.
    e.corrected_texts.borrow()->clear();
    e.converted_texts.borrow()->clear();
    e.rescored.replace(false);
    if (choice::Ranker* ranker = e.choice_ranker()) {
        ranker->start_query();
    }

    const std::string typed(e.composition.text_before_cursor());
    std::optional<QueryResult> found = run_query(e);
    if (!found) {
        if (!has_phrase_for(e, typed)) {
            return std::nullopt;
        }
        const bool shuangpin = e.shuangpin_layout != nullptr;
        const std::string& text = e.composition.text();
        found = QueryResult::for_phrase_code(e.composition.prefix_string(text.size()), e.composition.cursor(),
                                             shuangpin ? true : e.zhuyin, shuangpin && e.shuangpin_raw_preedit,
                                             shuangpin && e.shuangpin_raw_window, typed, rest_display(e));
    }
    QueryResult& r = *found;

    if (e.aux_code_input) {
        r.aux_code = AuxCodeInput{*e.aux_code_input, e.aux_code_key};
    } else {
        r.aux_code.reset();
    }
    r.held.clear();
    for (const HeldSelection& held : e.held_selections) {
        r.held += held.candidate.text;
    }

    // The words still waiting in the list are Chinese words: no sentence, no
    // pin, no extra. A step that acts on one of the first places only, or
    // on none of those kinds, works on the places made; one that may act
    // anywhere makes the whole list, which happens only when it has
    // something to do.
    CandidateList& list = r.candidates;
    remove_blocked(list, e.blocked_words);
    if (e.user_data->has_demotions_under(typed)) {
        demotion_order(list.all(), [&](std::string_view text) { return e.user_data->demotion_count(typed, text); });
    }
    const auto now = seams().now();
    const bool aux_active = aux_code_active(e.aux_code_input);
    if (!aux_active) {
        insert_custom_phrases(list, e.custom_phrases, typed, e.english_typing, now, *seams().phrase_templates);
    }
    if (e.choice_worker) rank_by_choice(e, list.all(), typed);

    const std::map<std::string, std::string>* contacts = e.contacts ? &e.contacts->names : nullptr;
    auto is_contact = [contacts](std::string_view text) {
        return contacts != nullptr && contacts->find(std::string(text)) != contacts->end();
    };
    if (contacts != nullptr && !contacts->empty()) {
        promote_contact(list.all(), is_contact, [&](const Candidate& c) {
            return e.segment_composition(c.syllables.to_vector()).first >= typed.size();
        });
    }
    cap_sentences(list.made());
    if (e.composition.single_chars()) {
        keep_single_characters(list.all());
    }
    const bool multi_syllable = !aux_active && !r.paths.empty() && r.paths.front().size() >= 2;
    seams().first_page(list, multi_syllable, text::strip_apostrophes(typed), e);
    r.update_best_path(list.empty() ? nullptr : &list.front());

    std::string preedit = snapshot_preedit(r, seams().nine_key_mode(e));
    const LastChoice last_choice = *e.last_choice.borrow();
    const bool choice_applied = *e.choice_applied.borrow();
    const bool rescored = *e.rescored.borrow();
    {
        // Filled in place: the texts keep the room the last key's took.
        auto held = e.query_snapshot.borrow();
        QuerySnapshot& snapshot = held->has_value() ? **held : held->emplace();
        snapshot.input = typed;
        snapshot.preedit = std::move(preedit);
        top_texts_into(list, is_contact, snapshot.top_texts);
        snapshot.last_choice = last_choice;
        snapshot.choice_applied = choice_applied;
        snapshot.corrected = r.correction.has_value();
        // The commit log shows which of these texts the user took.
        QueryLog& log = e.query_log ? *e.query_log : e.query_log.emplace();
        log.scope = snapshot.input;
        log.pinyin = snapshot.preedit;
        log.top = snapshot.top_texts;
        log.choice = choice_record(snapshot.last_choice);
        log.corrected = snapshot.corrected;
        log.rescored = rescored;
    }

    if (e.traditional.active()) seams().to_traditional(list.all(), e);
    return found;
}

}  // namespace veltrana::core::engine::query
