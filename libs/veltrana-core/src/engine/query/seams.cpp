#include "veltrana-core/engine/query/seams.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/extras.hpp"

#include "veltrana-core/engine/query/routing.hpp"
#include "veltrana-core/ranking/first_page.hpp"
#include "veltrana-core/shortcut/dispatch.hpp"
#include "veltrana-core/shortcut/evaluate.hpp"

#include <algorithm>
#include <utility>

namespace veltrana::core::engine::query {

namespace {

// Lookups of extra_candidates in all, whatever the limits.
constexpr std::size_t max_extra_lookups = 5;
constexpr std::size_t max_time_words = 3;

bool is_extra_kind(CandidateKind kind) {
    return kind == CandidateKind::Emoji || kind == CandidateKind::Kaomoji || kind == CandidateKind::Symbol;
}

bool looks_up_extras(CandidateKind kind) {
    return kind == CandidateKind::Chinese || kind == CandidateKind::Code || kind == CandidateKind::English ||
           kind == CandidateKind::Sentence;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

void extra_candidates(std::vector<Candidate>& candidates, const emoji::Table& table, CandidateKind kind,
                      std::size_t per_candidate, std::size_t total) {
    std::size_t lookups = 0;
    std::size_t inserted = 0;
    for (std::size_t i = 0; i < candidates.size() && lookups < max_extra_lookups && inserted < total; ++i) {
        if (!looks_up_extras(candidates[i].kind)) {
            continue;
        }
        ++lookups;
        const bool english = candidates[i].kind == CandidateKind::English;
        const std::string name = english ? ascii_lower(candidates[i].text) : candidates[i].text;
        std::size_t at = i + 1;
        if (!english) {
            while (at < candidates.size() && candidates[at].kind == CandidateKind::English) ++at;
        }
        while (at < candidates.size() && is_extra_kind(candidates[at].kind) && candidates[at].reading == name) ++at;
        std::size_t here = 0;
        for (std::string_view text : table.texts(name)) {
            if (here == per_candidate || inserted == total) {
                break;
            }
            const bool known = std::any_of(candidates.begin(), candidates.end(),
                                           [&](const Candidate& c) { return c.text == text; });
            if (known) {
                continue;
            }
            Candidate extra;
            extra.text = std::string(text);
            extra.kind = kind;
            extra.reading = name;
            extra.syllables = candidates[i].syllables;
            candidates.insert(candidates.begin() + static_cast<std::ptrdiff_t>(at), std::move(extra));
            ++at;
            ++here;
            ++inserted;
        }
        // What was inserted is of an extra kind, which the walk passes over.
    }
}

Seams::Seams()
    : first_page([](std::vector<Candidate>& candidates, bool enabled, std::string_view input, Engine& engine) {
          ranking::first_page(candidates, enabled, input, engine);
      }),
      to_traditional([](std::vector<Candidate>& candidates, const Engine& engine) {
          engine.traditional.convert_candidates(candidates);
      }),
      code_point([](std::string_view text) { return parse_code_point(text); }),
      evaluate_shortcut([](std::string_view text, std::optional<char32_t> key,
                           const shortcut::calendar::LocalDateTime& now,
                           bool mode_words) {
          return shortcut::evaluate_texts(text, key.value_or(shortcut::no_expression_key), now, mode_words);
      }),
      add_extras([](std::vector<Candidate>& candidates, const emoji::Table& table, CandidateKind kind,
                    std::size_t per, std::size_t total) { extra_candidates(candidates, table, kind, per, total); }),
      add_time_words([](std::vector<Candidate>& candidates, const shortcut::calendar::LocalDateTime& now) {
          engine::extras::time_candidates(candidates, now);
      }),
      nine_key_mode([](const Engine&) { return false; }),
      now([] { return shortcut::calendar::local_now(); }) {}

}  // namespace veltrana::core::engine::query
