#pragma once
// Accepting a cloud whole-sentence completion. The sentence did not come
// from the candidate list, so it has no syllables and no word boundaries:
// it is committed in place of the typed input before the cursor, its words
// are recovered with the language model and their transitions learned in
// the personal n-gram, and it becomes the newest edit snapshot so that a
// later deletion can take its learning back.
//
// Learning is always keyed by simplified Chinese: a sentence that reaches
// here in a traditional variant is learned as the simplified text it was
// converted from.

#include <string>
#include <string_view>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::engine::prediction {

// The held selections' texts joined, followed by the sentence as given.
std::string accept_sentence(Engine& engine, std::string_view sentence);

}  // namespace veltrana::core::engine::prediction
