#include "veltrana-platform/commit_keys.hpp"

#include <gtest/gtest.h>

namespace config = veltrana::platform::config;
using veltrana::platform::commit_keys::classify;
using veltrana::platform::commit_keys::CommitKeyAction;
using veltrana::platform::pipe::KeyView;

namespace {

KeyView space(bool shift = false) { return KeyView{32, U' ', false, shift, false, false}; }
KeyView enter(bool shift = false) { return KeyView{13, U'\r', false, shift, false, false}; }
KeyView semicolon() { return KeyView{0xBA, U';', false, false, false, false}; }

}  // namespace

TEST(CommitKeys, Classification) {
    using config::CommitKey;
    const config::CommitKeyPair defaults{CommitKey::space(), CommitKey::enter()};
    const config::CommitKeyPair moved{CommitKey::symbol_key(U';'), CommitKey::enter(true)};
    const config::CommitKeyPair shift_space{CommitKey::space(true), CommitKey::enter()};
    KeyView ctrl_space = space();
    ctrl_space.ctrl = true;
    KeyView win_semicolon = semicolon();
    win_semicolon.win = true;
    KeyView shifted_colon{0xBA, U':', false, true, false, false};

    struct Case {
        const char* what;
        config::CommitKeyPair keys;
        KeyView key;
        CommitKeyAction expected;
    };
    const Case cases[] = {
        {"default space", defaults, space(), CommitKeyAction::NotCommitKey},
        {"default enter", defaults, enter(), CommitKeyAction::NotCommitKey},
        {"default shift+space", defaults, space(true), CommitKeyAction::NotCommitKey},
        {"default ctrl+space", defaults, ctrl_space, CommitKeyAction::NotCommitKey},
        {"moved ;", moved, semicolon(), CommitKeyAction::CommitCandidate},
        {"moved shift+enter", moved, enter(true), CommitKeyAction::CommitRaw},
        {"moved space", moved, space(), CommitKeyAction::PlainKeyUnassigned},
        {"moved enter", moved, enter(), CommitKeyAction::PlainKeyUnassigned},
        {"moved ctrl+space", moved, ctrl_space, CommitKeyAction::NotCommitKey},
        {"moved win+;", moved, win_semicolon, CommitKeyAction::NotCommitKey},
        {"moved shift+; gives ':'", moved, shifted_colon, CommitKeyAction::NotCommitKey},
        {"shift+space candidate", shift_space, space(true), CommitKeyAction::CommitCandidate},
        {"shift+space plain space", shift_space, space(), CommitKeyAction::PlainKeyUnassigned},
        {"shift+space plain enter", shift_space, enter(), CommitKeyAction::NotCommitKey},
        {"swapped enter", {CommitKey::enter(), CommitKey::space()}, enter(), CommitKeyAction::CommitCandidate},
        {"swapped space", {CommitKey::enter(), CommitKey::space()}, space(), CommitKeyAction::CommitRaw},
        {"both match: candidate first",
         {CommitKey::symbol_key(U';'), CommitKey::symbol_key(U';')},
         semicolon(),
         CommitKeyAction::CommitCandidate},
    };
    for (const Case& c : cases) EXPECT_EQ(classify(c.keys, c.key), c.expected) << c.what;
}
