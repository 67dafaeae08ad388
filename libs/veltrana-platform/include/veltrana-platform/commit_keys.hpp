#pragma once
// What a key means with respect to the two configured commit keys. Plain
// Space and plain Enter keep their ordinary handling while they are the
// configured keys; once the user moves the commit keys elsewhere, they are
// reported apart so that the key handler can decide what they do.

#include <cstdint>

#include "veltrana-platform/config/key_spec.hpp"
#include "veltrana-platform/pipe/messages.hpp"

namespace veltrana::platform::commit_keys {

enum class CommitKeyAction : std::uint8_t {
    NotCommitKey = 0,        // ordinary handling
    CommitCandidate = 1,     // commit the highlighted candidate
    CommitRaw = 2,           // commit the typed letters as they are
    PlainKeyUnassigned = 3,  // plain Space or Enter that is neither commit key
};

// `keys` as resolved by config::resolve_commit_keys. The candidate key is
// tested first, so a key matching both commits the candidate.
CommitKeyAction classify(const config::CommitKeyPair& keys, const pipe::KeyView& key);

}  // namespace veltrana::platform::commit_keys
