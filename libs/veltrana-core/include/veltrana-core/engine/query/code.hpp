#pragma once
// The candidate list under a shape-code scheme: the typed code looked up as a
// prefix in the scheme's code table and the user's own table for the scheme,
// ranked, and offered as Code candidates, with the number of leading
// candidates whose code was typed in full.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/engine/query/result.hpp"
#include "veltrana-core/ranking/code.hpp"

#include "veltrana-dictionary/code_table.hpp"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::engine::query::code {

using dictionary::code_table::CodeMatch;
using dictionary::code_table::CodeTable;

// At most this many matches are looked up per table and ranked.
inline constexpr std::size_t match_limit = 500;

struct CodeQueryResult {
    QueryResult result;
    // How many leading candidates have the typed code as their full code;
    // the dispatch places shortcuts after them.
    std::size_t exact_count = 0;
};

// The code query for `code` (the composition before the cursor); `rest` is
// the display text of the part after the cursor, `start` the moment the
// keystroke's query began. A code holding anything but a to z goes to the
// e-mail completion. Without a shape-code scheme the result is empty and an
// error is logged: the dispatch only calls it under a scheme.
CodeQueryResult query(const Engine& engine, std::string_view code, std::string rest,
                      std::chrono::steady_clock::time_point start);

// The matches of the scheme's table and then of the user's table for the
// scheme, at most `limit` of each, each (word, code) pair once; empty
// without a shape-code scheme. The shape-code auto commit asks with limit 1.
std::vector<CodeMatch> lookup_code_tables(const Engine& engine, std::string_view code, std::size_t limit);

namespace detail {

// The scheme's matches, then the user's, each (word, code) pair once.
// Either table may be null.
std::vector<CodeMatch> lookup_in(const CodeTable* scheme, const CodeTable* user, std::string_view code,
                                 std::size_t limit);

struct RankedCodes {
    std::vector<Candidate> candidates;
    // Leading candidates whose code equals the typed code.
    std::size_t exact_count = 0;
};
// The looked-up matches of a code of letters ranked into Code candidates;
// a one-letter code keeps its own words first, in lookup order.
RankedCodes rank(const std::vector<CodeMatch>& matches, std::string_view code, const ranking::CodeScoring& scoring,
                 double ln_total);

}  // namespace detail

}  // namespace veltrana::core::engine::query::code
