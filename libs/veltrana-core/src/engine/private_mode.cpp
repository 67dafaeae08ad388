// Quote pairing against what was committed before, and private mode: in a
// private host field (a password-like field) nothing typed may be learned,
// logged or sent to the cloud, and what the engine remembers of the host's
// text is dropped.

#include "veltrana-core/engine/engine.hpp"

namespace veltrana::core::engine {

punctuation::PairOutcome Engine::paired_punctuation(std::string_view text, int which) {
    const bool pairing = which == 1 ? english_pair_punctuation : pair_punctuation;
    return punctuation::pair_quote(pair_state, text, pairing);
}

void Engine::set_private_mode(bool on) {
    if (on == private_mode) return;
    private_mode = on;
    // The words before a private field must not become the context of the
    // words typed in it, nor the other way round.
    commit_chain.reset();
    learning_suppressed = on;
    input_log_suppressed = on;
    if (!on) return;
    // A request already sent must not come back as a candidate, and its
    // reply must not count.
    ++prediction_generation;
    predictor->cancel();
    pending_requests.clear();
    surrounding_text.reset();
    session_record = SessionRecord{};
    // Example sentences collected so far would otherwise be finished with
    // the private text.
    sentence_buffer = sentence_buffer::SentenceBuffer{};
}

}  // namespace veltrana::core::engine
