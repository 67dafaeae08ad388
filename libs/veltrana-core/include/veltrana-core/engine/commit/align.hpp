#pragma once
// Which part of the typed letters a committed candidate stands for. The
// candidate's syllables (full pinyin) are aligned to the typed text, which
// may be abbreviated (initials only), fuzzy (z for zh), mistyped (a
// neighbouring key) or spelling-corrected by the query.

#include "veltrana-core/engine/session.hpp"

#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::core::engine {

class Engine;

namespace commit {

// A way a typed segment's prefix may spell one syllable.
struct MatchOption {
    // Bytes of the segment it takes.
    std::size_t length = 0;
    // The prefix spells the syllable only through a keyboard typo.
    bool typo = false;

    friend bool operator==(const MatchOption&, const MatchOption&) = default;
};

// (byte position, syllables left) states known not to align.
using FailureMemo = std::set<std::pair<std::size_t, std::size_t>>;

struct Alignment {
    std::vector<TypoPair> typos;
    // Bytes of the typed text the syllables account for.
    std::size_t consumed = 0;

    friend bool operator==(const Alignment&, const Alignment&) = default;
};

// The composition up to the cursor (all of it when the cursor is 0) as
// letters: zhuyin keys and shuangpin pairs expanded, apostrophes removed.
// First: the cursor position in bytes of the composition.
std::pair<std::size_t, std::string> typed_before_cursor(const Engine& engine);

// The typing errors a commit of these syllables reveals.
std::vector<TypoPair> commit_typos(Engine& engine, std::span<const std::string> syllables);

// "^" and the syllables' initials, under which a multi-syllable word is
// also recorded; empty for one syllable, for initials typed as such and for
// shuangpin, zhuyin or nine-key input.
std::string abbreviation_key(const Engine& engine, std::span<const std::string> syllables, std::string_view typed);

// The alignment of the syllables to the typed text: depth first, falling
// back to a greedy pass when no full alignment exists.
Alignment align(const Engine& engine, std::string_view typed, std::span<const std::string> syllables);

std::optional<Alignment> align_from(const Engine& engine, std::string_view typed, std::size_t position,
                                    std::span<const std::string> syllables, std::vector<TypoPair>& path,
                                    FailureMemo& memo);

// In the order they are tried.
std::vector<MatchOption> match_options(const Engine& engine, std::string_view segment, std::string_view syllable);

// The run of typed letters at the position (one apostrophe there skipped),
// up to the next apostrophe or the end; second: where it starts.
std::pair<std::string_view, std::size_t> next_segment(std::string_view typed, std::size_t position);

}  // namespace commit

}  // namespace veltrana::core::engine
