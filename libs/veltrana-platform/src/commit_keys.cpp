/*
 * Decides what a key press means for committing, given the two configured commit keys. Plain Space
 * and plain Enter get special answers, because each is reported as no commit key when it holds its
 * usual role.
 */
#include "veltrana-platform/commit_keys.hpp"

namespace veltrana::platform::commit_keys {

namespace {

constexpr std::uint32_t vk_return = 13;
constexpr std::uint32_t vk_space = 32;

bool matches(const config::CommitKey& commit, const pipe::KeyView& key) {
    switch (commit.kind) {
        case config::CommitKeyKind::Space:
            return key.virtual_key == vk_space && key.shift == commit.shift;
        case config::CommitKeyKind::Enter:
            return key.virtual_key == vk_return && key.shift == commit.shift;
        case config::CommitKeyKind::Symbol:
            // The symbol's own character already tells whether Shift made it.
            return key.character && *key.character == commit.symbol;
    }
    return false;
}

}  // namespace

CommitKeyAction classify(const config::CommitKeyPair& keys, const pipe::KeyView& key) {
    // Combinations with Ctrl, Alt or Win are ruled out before either commit key is compared.
    if (key.ctrl || key.alt || key.win) return CommitKeyAction::NotCommitKey;
    bool plain_space = key.virtual_key == vk_space && !key.shift;
    bool plain_enter = key.virtual_key == vk_return && !key.shift;
    // The candidate key is tested first, so it wins if both settings name the same key. Plain
    // Enter set as the candidate key gives CommitCandidate, while plain Space there gives
    // NotCommitKey.
    if (matches(keys.candidate, key)) {
        return plain_space ? CommitKeyAction::NotCommitKey : CommitKeyAction::CommitCandidate;
    }
    if (matches(keys.raw, key)) {
        return plain_enter ? CommitKeyAction::NotCommitKey : CommitKeyAction::CommitRaw;
    }
    // A plain Space or Enter that neither setting claims is reported apart from ordinary keys, so
    // the caller can tell the two cases apart.
    return plain_space || plain_enter ? CommitKeyAction::PlainKeyUnassigned : CommitKeyAction::NotCommitKey;
}

}  // namespace veltrana::platform::commit_keys
