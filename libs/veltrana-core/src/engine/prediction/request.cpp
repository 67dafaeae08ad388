/*
 * Turns the typed composition into a cloud prediction request and later turns the reply into
 * candidates. build_candidates starts a new generation, gathers context, letters and local
 * guesses, records an entry under the sequence number and hands the request to the predictor.
 * take_result matches each reply to its entry, lets the side panel take its own, and filters the
 * rest. The generation counter and the pending-request table, both kept in Engine, tie the two
 * halves together: a reply whose entry is gone is dropped, so removing entries is how a newer
 * request or a cancel retires what was already sent.
 */
#include "veltrana-core/engine/prediction/request.hpp"

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/prediction/fuzzy.hpp"
#include "veltrana-core/engine/query/converting.hpp"
#include "veltrana-core/engine/query/query.hpp"
#include "veltrana-core/engine/query/result.hpp"
#include "veltrana-core/engine/query/routing.hpp"
#include "veltrana-core/engine/query/seams.hpp"
#include "veltrana-core/engine/query/steps.hpp"
#include "veltrana-core/english/candidate.hpp"
#include "veltrana-core/language/translation_target.hpp"
#include "veltrana-core/parser/parser.hpp"
#include "veltrana-core/parser/trie.hpp"
#include "veltrana-core/zhuyin/parse.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace veltrana::core::engine::prediction {

namespace {

namespace log = base::log;

// Local candidates sent along with a compose or question request.
constexpr std::size_t local_candidate_count = 5;

// Translations share the pending table with compose and question requests, but they survive a new
// request generation and skip the reply filters; this test separates them in both places.
bool is_translation(PromptTask task) {
    return task == PromptTask::CandidateTranslation || task == PromptTask::Translate;
}

// Snapshot of the input scheme and mode keys for the routing helpers. The keys pass through
// unsigned char so that a byte above 0x7F does not turn negative where char is signed.
query::RouteSettings route_settings(const Engine& e) {
    query::RouteSettings s;
    s.code_scheme = e.code_scheme.has_value();
    s.phonetic_enabled = e.phonetic_enabled;
    s.shuangpin = e.shuangpin_layout != nullptr;
    s.zhuyin = e.zhuyin;
    s.expression_key = static_cast<unsigned char>(e.mode_keys.expression_key);
    s.question_key = static_cast<unsigned char>(e.mode_keys.question_key);
    s.question_mark = e.mode_keys.question_mark;
    return s;
}

// The last `n` characters of a text.
std::string_view last_chars(std::string_view text, std::uint64_t n) {
    std::size_t count = base::text::count_scalars(text);
    if (count <= n) return text;
    // Characters are skipped, not bytes, so the cut falls between UTF-8 sequences: with 5
    // characters and n = 2, skip is 3 and the result starts at the fourth character. With n = 0
    // the loop runs out and the result is empty.
    std::size_t skip = count - static_cast<std::size_t>(n);
    for (auto [offset, length, c] : base::text::scalar_indices(text)) {
        (void)length;
        (void)c;
        if (skip-- == 0) return text.substr(offset);
    }
    return {};
}

// Cuts before the character that would exceed n: with n = 2 the offset of the third character ends
// the result, and a shorter text comes back whole. The view points into the argument, which must
// outlive it.
std::string_view first_chars(std::string_view text, std::uint64_t n) {
    std::uint64_t seen = 0;
    for (auto [offset, length, c] : base::text::scalar_indices(text)) {
        (void)length;
        (void)c;
        if (seen++ == n) return text.substr(0, offset);
    }
    return text;
}

std::string without_apostrophes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\'') out += c;
    }
    return out;
}

// The first local sentence of a path, empty when none is offered whole.
std::string local_best_sentence(Engine& engine, const parser::SyllablePath& path) {
    const auto spellings = parser::syllable_spellings(path);
    const auto sentences = query::converting::convert_sentence(engine, spellings, false, false, 1);
    // The result serves both as a hint in the request and as the text question replies are checked
    // against, so a sentence with a marked word is withheld from both uses.
    if (sentences.empty() || query::converting::has_marked_word(sentences.front())) return {};
    return sentences.front().text;
}

std::string fmt_syllables(const std::vector<std::string>& syllables) {
    std::string out;
    for (const std::string& s : syllables) {
        if (!out.empty()) out += ' ';
        out += s;
    }
    return out;
}

// Removes question entries as well as compose ones; their replies then find no entry in
// take_result and are discarded.
void drop_compose_entries(Engine& engine) {
    std::erase_if(engine.pending_requests, [](const auto& entry) { return !is_translation(entry.second.task); });
}

// The input-log record of an accepted compose reply; never while the input
// log is off for private mode.
void log_prediction(Engine& engine, std::string_view scope, const PredictReply& reply) {
    if (engine.private_mode || engine.input_log_suppressed) return;
    nlohmann::json fields;
    fields["scope"] = std::string(scope);
    nlohmann::json words = nlohmann::json::array();
    for (const PredictItem& item : reply.items) words.push_back(item.text);
    fields["words"] = std::move(words);
    if (reply.sentence) fields["sentence"] = *reply.sentence;
    engine.input_log->append("prediction", fields);
}

// Offers a translation reply to the side panel; true when it took it.
bool offer_to_panel(Engine& engine, const PredictReply& reply) {
    if (!engine.panel) return false;
    panel::Draft& draft = engine.panel->draft();
    // The panel owns a reply only when the sequence equals the id its draft is waiting for;
    // anything else goes on to the normal handling.
    if (!draft.in_flight || draft.in_flight->id != reply.sequence) return false;
    auto taken = draft.take_result(reply.sequence, reply.sentence, base::clock::steady_now());
    if (!taken) return false;
    // A reply without a translation still counts as taken, so take_result does not pass it on a
    // second time as a candidate.
    if (taken->translation) {
        engine.sentence_translations.insert_or_assign({taken->target, taken->source}, *taken->translation);
    } else {
        VLOG_INFO("veltrana_core::engine::panel::translate", "panel translation: no result from provider");
    }
    return true;
}

}  // namespace

std::string_view language_code(Language language) {
    switch (language) {
        case Language::Chinese: return "zh";
        case Language::English: return "en";
        case Language::Japanese: return "ja";
        case Language::Spanish: return "es";
        case Language::Vietnamese: return "vi";
        case Language::German: return "de";
    }
    // Reached only for a value outside the enumerators above, which a cast could produce.
    return "en";
}

Language detect_target(std::string_view text, std::optional<Language> learning) {
    return language::translation_target(text, learning.value_or(Language::English));
}

// The caller must already have entered the request in pending_requests. If the predictor refuses
// it, that entry is taken back, since no reply would come to clear it. The sequence is copied
// first because the request has been moved from by the time it is needed.
bool submit(Engine& engine, PredictRequest request) {
    const std::uint64_t sequence = request.sequence;
    if (engine.predictor->submit(std::move(request))) return true;
    engine.pending_requests.erase(sequence);
    VLOG_WARN("veltrana_core::engine::prediction", "联想线程已退出，云端联想已关闭", log::field("sequence", sequence));
    engine.set_predictor(nullptr);
    return false;
}

// Edits allowed between typed letters and an item's syllables, growing with length: under 4
// letters none, 4 to 9 one, 10 to 15 two. Apostrophes and UTF-8 continuation bytes are not
// counted, so a multi-byte character counts once.
std::uint64_t tolerance(std::string_view letters) {
    const auto n = static_cast<std::uint64_t>(std::count_if(letters.begin(), letters.end(), [](char c) {
        return c != '\'' && (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
    return n < 4 ? 0 : (n - 4) / 6 + 1;
}

// Accepts a cloud word only if it has one known syllable per character and those syllables lie
// close enough to the typed letters. For "nihap", an item with "ni" and "hao" is one edit away;
// five letters tolerate one, so it stays.
bool keep_item(const PredictItem& item, std::string_view letters) {
    if (item.syllables.empty() || item.syllables.size() != base::text::count_scalars(item.text)) return false;
    const auto& trie = parser::trie::SyllableTrie::shared();
    for (const std::string& s : item.syllables) {
        if (s.empty() || !trie.is_syllable(s)) return false;
    }
    return fuzzy_match(letters, item.syllables) <= tolerance(letters);
}

// Brings any input scheme to pinyin letters, so requests and the reply filter compare like with
// like. Zhuyin is tested first and wins if a shuangpin layout is also set; with neither, the text
// is used as typed.
std::string scheme_letters(const Engine& engine, std::string_view text) {
    if (engine.zhuyin) return zhuyin::parse_keys(text, 0).pinyin;
    if (engine.shuangpin_layout) return engine.shuangpin_layout->expand(text, engine.fuzzy_rules).pinyin;
    return std::string(text);
}

bool has_foreign_input(const Engine& engine, std::string_view text) { return engine.has_foreign_input(text); }

// A custom phrase matching the typed text takes precedence, so text that starts like a question is
// not treated as one then.
bool is_question_query(const Engine& engine) {
    const std::string_view typed = engine.composition.text_before_cursor();
    if (!query::matching_phrases(engine.custom_phrases, typed, false).empty()) return false;
    return query::question_prefix(typed, route_settings(engine)).has_value();
}

// Builds and submits a compose or question request from the text before the cursor. Returns its
// sequence, or nothing when no request was sent. Past the first check the generation has already
// advanced, so even a later early return leaves older compose and question requests retired.
std::optional<std::uint64_t> build_candidates(Engine& engine, const CaretContext& caret,
                                              const CandidateList& candidates, bool force) {
    if (!engine.predictor->is_active() || engine.private_mode) return std::nullopt;
    engine.new_request_generation();
    if (engine.aux_code_input && !engine.aux_code_input->empty()) return std::nullopt;
    const PredictSettings settings = engine.predictor->settings();

    PredictRequest request;
    // Without text before the caret the text after it is left out too, so the request carries
    // either the host's context or none.
    if (caret.before) {
        request.before = std::string(last_chars(*caret.before, settings.lookback));
        request.after = std::string(first_chars(caret.after, settings.lookahead));
    }
    const std::string text(engine.composition.text_before_cursor());

    const query::RouteSettings route = route_settings(engine);
    const bool nine_key = query::seams().nine_key_mode && query::seams().nine_key_mode(engine);
    std::string nine_key_letters;
    if (nine_key) {
        const auto last = engine.last_query.borrow();
        // Nine-key letters are taken from the last query's paths, so that query must have been
        // made for exactly the present text; otherwise the request would carry the syllables of an
        // earlier composition.
        if (!last->has_value() || (*last)->composition_text != text) return std::nullopt;
        nine_key_letters = query::result::joined_syllables((*last)->result.paths, (*last)->result.tail);
    }
    if (engine.english_typing) return std::nullopt;
    if (query::starts_expression(text, route)) return std::nullopt;
    if (!nine_key && engine.has_foreign_input(text)) return std::nullopt;

    std::string source;
    const auto question = query::question_prefix(text, route);
    if (question) {
        const std::string_view rest = std::string_view(text).substr(*question);
        if (query::seams().code_point && query::seams().code_point(rest)) return std::nullopt;
        // The whole text is looked up here, prefix included: if it spells an English word, the
        // leading key was part of that word and not a question.
        if (query::english_word_exact(engine, text)) return std::nullopt;
        request.task = PromptTask::Question;
        request.before.clear();
        request.after.clear();
        source = std::string(rest);
    } else {
        // With neither word slots nor a sentence wanted, a compose reply would have nowhere to go.
        // Questions do not depend on these settings.
        if (settings.slots == 0 && !settings.sentence) return std::nullopt;
        request.task = PromptTask::Compose;
        source = nine_key ? nine_key_letters : text;
    }

    const std::string letters = scheme_letters(engine, source);
    // Measured after conversion to pinyin, so one key of a scheme that expands to two letters is
    // enough.
    if (base::text::count_scalars(letters) < 2) return std::nullopt;

    bool words_wanted = true;
    std::string local_sentence;
    const auto parsed = parser::parse_longest_prefix(letters);
    if (!parsed || parsed->paths.empty()) {
        request.pinyin = letters;
    } else {
        const parser::SyllablePath& first = parsed->paths.front();
        // The unparsed rest is the last left_over bytes of the letters: with "nihaox" and a
        // left_over of 1 the tail is "x". The minimum keeps the subtraction from wrapping below
        // zero.
        const std::string_view tail =
            std::string_view(letters).substr(letters.size() - std::min(parsed->left_over, letters.size()));
        request.pinyin = query::result::joined_syllables(parsed->paths, tail);
        for (const parser::Syllable& s : first) request.syllables.push_back(s.text);
        local_sentence = local_best_sentence(engine, first);
        const auto abbreviated =
            static_cast<std::size_t>(std::count_if(first.begin(), first.end(), [](const auto& s) { return !s.complete; }));
        // Words are asked for only while fewer than half the syllables are abbreviated: one of
        // four passes (2 < 4), two of four do not (4 < 4). An empty path counts as wanted.
        words_wanted = first.empty() || 2 * abbreviated < first.size();
    }
    if (request.task == PromptTask::Question) words_wanted = true;

    request.letters = without_apostrophes(letters);
    for (std::size_t i = 0; i < candidates.size() && i < local_candidate_count; ++i) {
        request.local_candidates.emplace_back(candidates.text_at(i));
    }
    if (!local_sentence.empty()) request.local_sentence = local_sentence;
    // A limit of 0 asks for no words, which still leaves room for a sentence in a compose request.
    request.max_items = words_wanted ? settings.item_limit : 0;
    request.want_sentence = request.task == PromptTask::Compose && settings.sentence;
    request.force = force;
    request.sequence = engine.prediction_generation;

    PendingRequest pending;
    pending.task = request.task;
    pending.text = text;
    if (request.task == PromptTask::Question) pending.context = local_sentence;
    // The entry must exist before submitting, because take_result recognises a reply only through
    // it and submit removes it again on failure.
    engine.pending_requests.insert_or_assign(request.sequence, std::move(pending));
    const std::uint64_t sequence = request.sequence;
    if (!submit(engine, std::move(request))) return std::nullopt;
    return sequence;
}

std::optional<std::uint64_t> request_forced(Engine& engine, const CaretContext& caret,
                                            const CandidateList& candidates) {
    return build_candidates(engine, caret, candidates, true);
}

// Returns the next reply meant for the candidate list, or nothing once the predictor has none
// left. Stale replies and those taken by the panel are passed over in the loop, so one of them
// does not hide a usable reply behind it.
std::optional<PredictReply> take_result(Engine& engine) {
    for (;;) {
        std::optional<PredictReply> reply = engine.predictor->take_reply();
        if (!reply) return std::nullopt;
        auto found = engine.pending_requests.find(reply->sequence);
        if (found == engine.pending_requests.end()) {
            VLOG_DEBUG("veltrana_core::engine::prediction", "丢弃过期的联想结果", log::field("sequence", reply->sequence),
                       log::field("current", engine.prediction_generation));
            continue;
        }
        // The entry is moved out before the erase invalidates the iterator, and erasing it means a
        // second reply with the same sequence is dropped.
        PendingRequest entry = std::move(found->second);
        engine.pending_requests.erase(found);
        if (offer_to_panel(engine, *reply)) continue;

        // Translations leave here unfiltered, unlogged and without the conversion to traditional
        // characters below.
        if (is_translation(entry.task)) return reply;
        bool log = false;
        if (entry.task == PromptTask::Question) {
            // The context is the local sentence saved when the question was sent, so the check
            // does not depend on what has been typed since.
            std::erase_if(reply->items,
                          [&](const PredictItem& item) { return question_check(item.text, entry.context); });
        } else if (!is_question_query(engine)) {
            if (engine.predictor->settings().slots == 0) {
                reply->items.clear();
            } else {
                // Items are measured against what stands before the cursor now, not against the
                // text stored at sending.
                const std::string letters = scheme_letters(engine, engine.composition.text_before_cursor());
                std::erase_if(reply->items, [&](const PredictItem& item) {
                    if (keep_item(item, letters)) return false;
                    VLOG_DEBUG("veltrana_core::engine::prediction", "云端词与拼音不符，丢弃", log::field("text", item.text),
                               log::field("syllables", fmt_syllables(item.syllables)));
                    return true;
                });
            }
            log = true;
        }
        // Logging comes before the conversion below, so the log holds the words as the predictor
        // returned them, whatever the output variant.
        if (log && (!reply->items.empty() || reply->sentence)) log_prediction(engine, entry.text, *reply);
        for (PredictItem& item : reply->items) item.text = engine.traditional.convert_text(item.text);
        if (reply->sentence) reply->sentence = engine.traditional.convert_text(*reply->sentence);
        return reply;
    }
}

}  // namespace veltrana::core::engine::prediction

namespace veltrana::core::engine {

bool Engine::prediction_enabled() const { return predictor->is_active(); }

std::optional<std::uint64_t> Engine::request_prediction(const prediction::CaretContext& caret,
                                                        const CandidateList& candidates) {
    // With automatic requests off, a change of input still cancels what is outstanding, so the
    // reply to an earlier forced request cannot appear beside newer text.
    if (predictor->settings().automatic) return prediction::build_candidates(*this, caret, candidates, false);
    cancel_prediction();
    return std::nullopt;
}

// Unlike new_request_generation, this empties the whole table, so pending translations are lost as
// well.
void Engine::cancel_prediction() {
    ++prediction_generation;
    predictor->cancel();
    pending_requests.clear();
}

// Leaves the predictor running and keeps translation entries, so a translation in progress can
// still arrive while the user types on.
void Engine::new_request_generation() {
    ++prediction_generation;
    prediction::drop_compose_entries(*this);
}

}  // namespace veltrana::core::engine
