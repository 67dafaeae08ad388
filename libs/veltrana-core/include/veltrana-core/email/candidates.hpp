#pragma once
// The query result of an e-mail address being typed: the text as typed,
// then the text completed with each matching mail domain.

#include "veltrana-core/email/email.hpp"
#include "veltrana-core/engine/query/result.hpp"
#include "veltrana-core/english/candidate.hpp"

#include <chrono>
#include <cstddef>
#include <string_view>

namespace veltrana::core::email {

// What the result takes of the engine.
struct QueryState {
    std::string_view composition_text;
    std::size_t cursor = 0;
    // A shuangpin layout is installed, or else the zhuyin switch.
    bool block_cursor = false;
    english::Pronunciations pronunciations;
};

engine::query::QueryResult candidates(const QueryState& state, std::string_view typed, std::string_view rest,
                                      std::chrono::nanoseconds elapsed);

}  // namespace veltrana::core::email

namespace veltrana::core::engine::query {

QueryResult email_candidates(const Engine& engine, std::string_view typed, std::string_view rest,
                             std::chrono::steady_clock::time_point start);

}  // namespace veltrana::core::engine::query
