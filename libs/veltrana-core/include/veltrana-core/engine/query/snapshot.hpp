#pragma once
// What the last query that produced a result leaves in the engine for
// commit-time learning, the input log and the prediction request builder,
// and the facts about the last choice-model ranking that go with it.

#include "veltrana-platform/config/phrases.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::core::engine::query {

// One [[custom_phrases]] entry as the engine offers it: code (1 to 32
// lower-case letters), text (may hold placeholders), weight (1 to 999; a
// stored position p gives 11 - p, neither gives 10) and enabled. The record
// is the configuration's, so the engine, the menu and the query share one.
using CustomPhrase = platform::CustomPhrase;

// Facts about the last applied choice ranking.
struct LastChoice {
    // How many places the chosen candidate moved up.
    std::uint64_t shift = 0;
    // Length of the ranking context in characters.
    std::uint64_t context_chars = 0;
    // The number the ranker keeps with its cached scores; only copied here.
    std::uint64_t reply_value = 0;
    // None at the start of every query; the request's flag once a ranking
    // is applied.
    std::optional<bool> host_context;

    friend bool operator==(const LastChoice&, const LastChoice&) = default;
};

struct QuerySnapshot {
    // The composition text before the cursor.
    std::string input;
    // The preedit of the result: the corrected syllables, the nine-key
    // display text or the joined syllables of the first path.
    std::string preedit;
    // The texts of the first 32 candidates, contact names left out.
    std::vector<std::string> top_texts;
    LastChoice last_choice;
    // The result carried a spelling correction.
    bool corrected = false;
    bool choice_applied = false;

    friend bool operator==(const QuerySnapshot&, const QuerySnapshot&) = default;
};

// How many candidate texts a snapshot keeps.
inline constexpr std::size_t snapshot_top_texts = 32;

}  // namespace veltrana::core::engine::query
