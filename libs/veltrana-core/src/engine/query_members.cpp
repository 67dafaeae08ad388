/*
 * Forwards the engine's query members to the free functions in the query namespace, handing over
 * the engine itself.
 */
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/query.hpp"

namespace veltrana::core::engine {

namespace q = ::veltrana::core::engine::query;

std::optional<q::QueryResult> Engine::query() { return q::query(*this); }

std::optional<q::QueryResult> Engine::run_query() { return q::run_query(*this); }

}  // namespace veltrana::core::engine
