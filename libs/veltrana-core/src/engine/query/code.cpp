/*
 * Answers a typed shape code with ranked candidates. The code is looked up in the scheme's table
 * and then the user's, the merged matches are ranked, and the parse, lookup and rank times are
 * recorded on the way. Input holding anything but a to z leaves early as email candidates.
 */
#include "veltrana-core/engine/query/code.hpp"

#include "veltrana-core/email/candidates.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/ranking/phonetic.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/log/log.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrana::core::engine::query::code {

namespace {

// An empty code passes, while an uppercase letter, a digit or '@' fails.
bool only_code_letters(std::string_view code) {
    return std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

// The limit goes to each table separately, so the merged list can be longer than it; ranking
// applies match_limit again.
std::vector<CodeMatch> lookup_code_tables(const Engine& engine, std::string_view code, std::size_t limit) {
    if (!engine.code_scheme) return {};
    const CodeScheme& scheme = *engine.code_scheme;
    return detail::lookup_in(scheme.table.get(), engine.user_data->user_code_table(scheme.name), code, limit);
}

CodeQueryResult query(const Engine& engine, std::string_view code, std::string rest,
                      std::chrono::steady_clock::time_point start) {
    CodeQueryResult out;
    // The scheme is tested first: without one, even "a@b" takes the error branch below.
    if (engine.code_scheme && !only_code_letters(code)) {
        out.result = email_candidates(engine, code, rest, start);
        return out;
    }
    QueryResult& result = out.result;
    result.tail = std::string(code);
    result.composition_text = engine.composition.text();
    result.cursor = engine.composition.cursor();
    result.rest = std::move(rest);
    result.block_cursor = engine.shuangpin_layout != nullptr || engine.zhuyin;
    if (!engine.code_scheme) {
        // A caller outside a shape-code scheme is a fault of the caller, but
        // one that must not take every open application's input down with
        // the engine: answer nothing and say so in the log.
        VLOG_ERROR("veltrana_core::engine::query::code", "只在形码方案下调用", base::log::field("code", code));
        return out;
    }

    const auto lookup_start = base::clock::steady_now();
    // The caller supplies start, so this covers the work done before the lookup.
    result.parse_time = lookup_start - start;
    const CodeTable* table = engine.code_scheme->table.get();
    const std::uint64_t total = table != nullptr ? table->total_frequency() : 0;
    // A missing table or zero total counts as 1, giving ln 1 = 0 instead of −infinity.
    const double ln_total = std::log(static_cast<double>(std::max<std::uint64_t>(total, 1)));
    std::vector<CodeMatch> matches = lookup_code_tables(engine, code, match_limit);
    const auto rank_start = base::clock::steady_now();
    result.lookup_time = rank_start - lookup_start;

    detail::RankedCodes ranked = detail::rank(matches, code, EngineScoring(engine), ln_total);
    result.rank_time = base::clock::steady_now() - rank_start;
    result.candidates = std::move(ranked.candidates);
    // Only the leading run counts: exact, exact, inexact, exact gives 2.
    out.exact_count = ranked.exact_count;
    return out;
}

}  // namespace veltrana::core::engine::query::code
