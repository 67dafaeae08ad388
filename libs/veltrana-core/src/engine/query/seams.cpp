#include "veltrana-core/engine/query/seams.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/extras.hpp"

#include "veltrana-core/engine/query/routing.hpp"
#include "veltrana-core/ranking/first_page.hpp"
#include "veltrana-core/shortcut/dispatch.hpp"
#include "veltrana-core/shortcut/evaluate.hpp"

#include "veltrana-base/function_ref.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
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
    const ExtraTable one{&table, kind, per_candidate, total};
    extra_candidates(candidates, std::span<const ExtraTable>(&one, 1));
}

namespace {

void add_extras(std::vector<Candidate>& candidates, std::span<const ExtraTable> tables,
                base::FunctionRef<bool(std::string_view)> listed_behind) {
    // The list as it grows, by place: until the first extra the list itself;
    // then `order` tells each place's candidate, an index below `listed` one
    // of the list, a higher one an extra made here. The extras go into the
    // list once at the end: inserting each where it belongs moved every
    // candidate behind it, several hundred a key, and so did a list rebuilt
    // for each table.
    const std::size_t listed = candidates.size();
    std::vector<std::uint32_t> order;
    std::vector<Candidate> extras;
    auto size = [&] { return order.empty() ? listed : order.size(); };
    auto at_place = [&](std::size_t place) -> const Candidate& {
        if (order.empty()) return candidates[place];
        const std::uint32_t i = order[place];
        return i < listed ? candidates[i] : extras[i - listed];
    };
    // Nearly every candidate of the size differs in its first byte (a
    // symbol's lead byte against a Chinese word's): told apart there without
    // a call to compare the texts.
    auto same = [](const Candidate& c, std::string_view text) {
        return c.text.size() == text.size() && (text.empty() || (c.text[0] == text[0] && c.text == text));
    };
    for (const ExtraTable& extra_table : tables) {
        const std::size_t total = extra_table.total;
        std::size_t added = 0;
        std::size_t lookups = 0;
        for (std::size_t i = 0; i < size() && lookups < max_extra_lookups && added < total; ++i) {
            const Candidate& looked_up = at_place(i);
            if (!looks_up_extras(looked_up.kind)) {
                continue;
            }
            ++lookups;
            const bool english = looked_up.kind == CandidateKind::English;
            // A view of the looked-up text, which stays in the list: only
            // an English word needs a lowered copy.
            const std::string lowered = english ? ascii_lower(looked_up.text) : std::string();
            const std::string_view name = english ? std::string_view(lowered) : std::string_view(looked_up.text);
            std::size_t at = i + 1;
            if (!english) {
                while (at < size() && at_place(at).kind == CandidateKind::English) ++at;
            }
            while (at < size() && is_extra_kind(at_place(at).kind) && at_place(at).reading == name) ++at;
            std::size_t here = 0;
            for (std::string_view text : extra_table.table->texts(name)) {
                if (here == extra_table.per_candidate || added == total) {
                    break;
                }
                auto has_text = [&](const Candidate& c) { return same(c, text); };
                if (std::any_of(candidates.begin(), candidates.end(), has_text) ||
                    std::any_of(extras.begin(), extras.end(), has_text) || listed_behind(text)) {
                    continue;
                }
                Candidate extra;
                extra.text = std::string(text);
                extra.kind = extra_table.kind;
                extra.reading = std::string(name);
                extra.syllables = at_place(i).syllables;
                if (order.empty()) {
                    order.resize(listed);
                    std::iota(order.begin(), order.end(), std::uint32_t{0});
                }
                order.insert(order.begin() + static_cast<std::ptrdiff_t>(at),
                             static_cast<std::uint32_t>(listed + extras.size()));
                extras.push_back(std::move(extra));
                ++at;
                ++here;
                ++added;
            }
            // What was inserted is of an extra kind, which the walk passes over.
        }
    }
    if (extras.empty()) return;
    // Placed from the back within the list itself, which has room for them
    // mostly: a candidate only moves back, to a place already emptied, and
    // no second list of several hundred is made and the first destroyed.
    candidates.resize(order.size());
    std::size_t unplaced = extras.size();
    for (std::size_t k = order.size(); unplaced > 0 && k-- > 0;) {
        const std::uint32_t i = order[k];
        if (i >= listed) {
            candidates[k] = std::move(extras[i - listed]);
            --unplaced;
        } else if (i != k) {
            candidates[k] = std::move(candidates[i]);
        }
    }
}

}  // namespace

void extra_candidates(std::vector<Candidate>& candidates, std::span<const ExtraTable> tables) {
    add_extras(candidates, tables, [](std::string_view) { return false; });
}

void extra_candidates(CandidateList& candidates, std::span<const ExtraTable> tables) {
    // Enough words made that every look-up finds its word made.
    candidates.reach(candidates.made().size() + max_extra_lookups);
    if (!candidates.pending()) {
        extra_candidates(candidates.all(), tables);
        return;
    }
    const CandidateList& waiting = candidates;
    add_extras(candidates.made(), tables, [&](std::string_view text) { return waiting.waiting_text(text); });
}

Seams::Seams()
    : first_page([](CandidateList& candidates, bool enabled, std::string_view input, Engine& engine) {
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
      add_time_words([](CandidateList& candidates, const shortcut::calendar::LocalDateTime& now) {
          engine::extras::time_candidates(candidates, now);
      }),
      nine_key_mode([](const Engine&) { return false; }),
      now([] { return shortcut::calendar::local_now(); }) {}

}  // namespace veltrana::core::engine::query
