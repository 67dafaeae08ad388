// The e-mail query result with the engine's composition and scheme.

#include "veltrana-core/email/candidates.hpp"

#include "veltrana-core/engine/engine.hpp"

namespace veltrana::core::engine::query {

QueryResult email_candidates(const Engine& engine, std::string_view typed, std::string_view rest,
                             std::chrono::steady_clock::time_point start) {
    // The third value is true whenever a shuangpin layout is set, and otherwise follows
    // engine.zhuyin.
    email::QueryState state{engine.composition.text(), engine.composition.cursor(),
                            engine.shuangpin_layout ? true : engine.zhuyin, english::pronunciations_of(engine)};
    // The clock is read before email::candidates runs, so the time passed on spans from `start` up
    // to this call.
    return email::candidates(state, typed, rest, std::chrono::steady_clock::now() - start);
}

}  // namespace veltrana::core::engine::query
