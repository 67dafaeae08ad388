// The engine side of the candidate menu: the learning key of a candidate,
// demotions and promotions through the learning store, the user's own
// translations in the personal glossary, ordering by what the user chose
// before, and the held selections of a sentence typed in several picks.

#include "veltrana-core/engine/menu_actions.hpp"
#include "veltrana-core/text/script.hpp"

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/reading.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <type_traits>

namespace veltrana::core::engine {

namespace menu_actions {

std::string_view trim(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<SenseLine> parse_sense_line(std::string_view line) {
    // The TAB is looked for before trimming, which would take a TAB that
    // ends the line (a label with nothing after it) for white space.
    SenseLine out;
    if (const std::size_t tab = line.find('\t'); tab != std::string_view::npos) {
        if (auto part = language::parse_part_of_speech(trim(line.substr(0, tab)))) out.part_of_speech = *part;
        out.text = std::string(trim(line.substr(tab + 1)));
    } else {
        out.text = std::string(trim(line));
    }
    if (out.text.empty()) return std::nullopt;
    return out;
}

std::vector<Sense> merge_user_sense(std::vector<Sense> senses, const SenseLine& line) {
    if (senses.empty()) {
        senses.push_back(Sense{line.part_of_speech, line.text, std::nullopt, std::nullopt, false});
    } else {
        Sense& first = senses.front();
        first.text = line.text;
        first.fresh = false;
        if (line.part_of_speech) first.part_of_speech = line.part_of_speech;
    }
    if (senses.size() > reading::max_senses) senses.resize(reading::max_senses);
    return senses;
}

}  // namespace menu_actions

namespace {



}  // namespace

std::string Engine::input_string() const { return std::string(composition.text_before_cursor()); }

std::string Engine::candidate_key_text(const Candidate& candidate) const {
    if (candidate.kind == CandidateKind::Custom && candidate.custom_position >= 1) {
        const std::string input = input_string();
        std::vector<const query::CustomPhrase*> matching;
        for (const query::CustomPhrase& phrase : custom_phrases) {
            if (!phrase.enabled || phrase.code != input) continue;
            if (english_typing && text::has_cjk_ideograph(phrase.text)) continue;
            matching.push_back(&phrase);
        }
        std::stable_sort(matching.begin(), matching.end(),
                         [](const query::CustomPhrase* a, const query::CustomPhrase* b) { return a->weight > b->weight; });
        if (candidate.custom_position <= matching.size()) return matching[candidate.custom_position - 1]->text;
    }
    return traditional.learning_text(candidate.text);
}

std::optional<std::pair<std::string, std::string>> Engine::code_for_phrase(const Candidate& candidate) const {
    std::string code = input_string();
    if (code.empty() || code.size() > 32 || english_typing) return std::nullopt;
    if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return std::nullopt;
    return std::pair{std::move(code), candidate_key_text(candidate)};
}

bool Engine::candidate_takes_input_actions(const Candidate& candidate) const {
    return candidate.kind != CandidateKind::Custom && !input_string().empty();
}

void Engine::demote_candidate(const Candidate& candidate) { user_data->demote(input_string(), candidate_key_text(candidate)); }

std::uint32_t Engine::candidate_demotion_count(const Candidate& candidate) const {
    return user_data->demotion_count(input_string(), candidate_key_text(candidate));
}

bool Engine::undemote_candidate(const Candidate& candidate) {
    return user_data->remove_demotion(input_string(), candidate_key_text(candidate));
}

void Engine::demote_and_save(std::string_view input, std::string_view word) {
    user_data->demote(input, word);
    user_data->save();
}

std::uint32_t Engine::demotion_count(std::string_view input, std::string_view word) const {
    return user_data->demotion_count(input, word);
}

bool Engine::undemote_and_save(std::string_view input, std::string_view word) {
    const bool removed = user_data->remove_demotion(input, word);
    user_data->save();
    return removed;
}

void Engine::promote_and_save(std::string_view input, std::string_view word) {
    if (!learning_off && !learning_suppressed) user_data->record_input_choice(input, "", word);
    user_data->save();
}

std::optional<std::pair<std::string, Language>> Engine::translation_key_for(const Candidate& candidate) const {
    const std::optional<Language> language = learning_translator->language();
    if (!language || candidate.kind == CandidateKind::English) return std::nullopt;
    return std::pair{candidate_key_text(candidate), *language};
}

std::optional<Translation> Engine::lookup_translation(std::string_view text) const {
    return learning_translator->lookup(traditional.learning_text(text));
}

namespace {

bool store_user_sense(Engine& engine, const Candidate& candidate, const menu_actions::SenseLine& line) {
    const std::optional<Language> language = engine.learning_translator->language();
    if (!language || candidate.kind == CandidateKind::English) return false;
    const std::string key = engine.candidate_key_text(candidate);
    if (key.empty()) return false;
    std::vector<Sense> senses;
    if (auto known = engine.learning_translator->lookup(key)) senses = std::move(known->senses);
    Translation entry = reading::make_translation(*language, menu_actions::merge_user_sense(std::move(senses), line));
    engine.learning_translator->set_personal_entries(key, std::move(entry));
    if (engine.learning_translator->save_personal_entries()) return true;
    VLOG_WARN("veltrana_core::engine::menu_actions", "译文已改但没存进个人词典",
              base::log::field("chars", base::text::count_scalars(key)));
    return false;
}

}  // namespace

bool Engine::set_candidate_translation(const Candidate& candidate, std::string_view text) {
    const std::string_view t = menu_actions::trim(text);
    if (t.empty()) return false;
    return store_user_sense(*this, candidate, menu_actions::SenseLine{std::nullopt, std::string(t)});
}

bool Engine::set_candidate_sense(const Candidate& candidate, std::string_view line) {
    const std::optional<menu_actions::SenseLine> parsed = menu_actions::parse_sense_line(line);
    if (!parsed) return false;
    return store_user_sense(*this, candidate, *parsed);
}

void Engine::sort_by_input_counts(std::string_view input, std::vector<Candidate>& candidates) const {
    if (candidates.size() <= 1) return;
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        return user_data->count_under_input(input, a.text) > user_data->count_under_input(input, b.text);
    });
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        return user_data->demotion_count(input, a.text) < user_data->demotion_count(input, b.text);
    });
}

std::string Engine::hold_or_release(std::optional<HeldSelection> held, std::string_view committed) {
    if (held && !composition.empty()) {
        held_selections.push_back(std::move(*held));
        return {};
    }
    std::string out = take_held_text();
    out += committed;
    return out;
}

std::string Engine::take_held_text() {
    std::string out;
    for (const HeldSelection& held : held_selections) out += held.candidate.text;
    held_selections.clear();
    return out;
}

}  // namespace veltrana::core::engine
