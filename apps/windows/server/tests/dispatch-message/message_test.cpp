/*
 * Sends protocol messages through dispatch_message and checks the reply, the fields of
 * DispatchState and the calls that DispatchRig records. A test builds its own rig, so no session,
 * composition or count carries over from one test to the next. Sessions are usually opened first
 * and then made active by an F1 key, because much of the state, such as the composition, the
 * anchor and the popup, belongs to the active session alone. Where the route of the letters does
 * not matter, tests write straight into the engine and call recompose. Fakes for the learning
 * store and the cloud predictor share a record with the test, which stays readable after the
 * engine has taken ownership of the fake.
 */
#include "dispatch/state.hpp"

#include "../support/dispatch_rig.hpp"

#include "veltrana-base/log/capture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace veltrana::server::dispatch {
namespace {

using testing::DispatchRig;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
namespace config = platform::config;
using Kind = ComposedResult::Kind;
using protocol::KeyOutcome;
using std::chrono::seconds;

// The version comes before the application here, unlike in OpenSession, so that a test can leave
// the application out. An omitted name is sent as nullopt, which differs from an empty string.
protocol::ClientMessage open(std::uint64_t session, std::uint32_t version, std::optional<std::string> app = {}) {
    return {protocol::OpenSession{session, std::move(app), version}};
}

// Takes a Windows virtual-key code and, for keys that produce one, the character. Modifiers keep
// their defaults; a test of a shortcut sets them on the returned event before wrapping it with
// key().
protocol::KeyEvent key_event(std::uint32_t vk, std::optional<char32_t> ch = std::nullopt) {
    protocol::KeyEvent e;
    e.virtual_key = vk;
    e.character = ch;
    return e;
}

protocol::ClientMessage key(std::uint64_t session, protocol::KeyEvent event) {
    return {protocol::Key{session, event}};
}

// A function key: the key handler lets it through on an empty composition.
protocol::KeyEvent f1() { return key_event(0x70); }

// Unpacks a reply that must hold a T. A missing or different reply is recorded as a failure and a
// default T comes back, so the caller's later checks still run instead of dereferencing null. The
// result is a copy, not a view into the reply: callers pass a temporary and bind the result to a
// const reference, which keeps the copy alive to the end of their scope.
template <class T>
T as(const std::optional<protocol::ServerMessage>& reply) {
    EXPECT_TRUE(reply.has_value());
    if (!reply) return T{};
    const T* r = std::get_if<T>(&reply->value);
    EXPECT_NE(r, nullptr);
    return r != nullptr ? *r : T{};
}

// Counts the saves of the learning data; the store holds learning to save
// while `unsaved` says so.
struct Saves {
    int count = 0;
    // Starts as true, so a test that only counts saves need not touch it; set it to false to act
    // out a store with nothing to write.
    bool unsaved = true;
};
// The engine owns the store through a unique_ptr, so the count lives in a shared Saves that the
// test holds as well.
class CountingStore final : public core::engine::UserDataStore {
public:
    explicit CountingStore(std::shared_ptr<Saves> saves) : saves_(std::move(saves)) {}
    void save() override { ++saves_->count; }
    bool unsaved() const override { return saves_->unsaved; }

private:
    std::shared_ptr<Saves> saves_;
};

// Replaces the engine's store, so call it before the messages whose saves are to be counted; the
// count begins at zero.
std::shared_ptr<Saves> count_saves(DispatchState& state) {
    auto saves = std::make_shared<Saves>();
    state.engine.user_data = std::make_unique<CountingStore>(saves);
    return saves;
}


// An active cloud predictor that records what it is sent and answers what
// the test queues.
struct CloudLog {
    // Grows with each submit and is never cleared, so back() is the latest request.
    std::vector<core::engine::PredictRequest> requests;
    // Queue of answers, oldest first. It is empty until the test pushes one, which lets a test
    // look at the state while an answer is still awaited.
    std::vector<core::engine::PredictReply> replies;
};
// Shares its CloudLog with the test for the same reason as CountingStore: the engine takes the
// predictor over, and the log is the way left to reach it.
class FakePredictor final : public core::engine::CloudPredictor {
public:
    explicit FakePredictor(std::shared_ptr<CloudLog> log) : log_(std::move(log)) {}
    // Accepts every request and answers none by itself; the reply comes only when the test queues
    // it.
    bool submit(core::engine::PredictRequest request) override {
        log_->requests.push_back(std::move(request));
        return true;
    }
    // Hands out the oldest queued answer and removes it, so one answer is delivered once. An empty
    // queue gives nullopt, meaning nothing has arrived yet.
    std::optional<core::engine::PredictReply> take_reply() override {
        if (log_->replies.empty()) return std::nullopt;
        auto r = std::move(log_->replies.front());
        log_->replies.erase(log_->replies.begin());
        return r;
    }
    bool is_active() const override { return true; }

private:
    std::shared_ptr<CloudLog> log_;
};

// Works on the engine of an already built rig. Whether cloud features are on is a separate matter,
// set by cloud_enabled in the options given to that rig.
std::shared_ptr<CloudLog> install_cloud(DispatchState& state) {
    auto log = std::make_shared<CloudLog>();
    state.engine.set_predictor(std::make_unique<FakePredictor>(log));
    return log;
}

// Sends the letters as real key messages, unlike engine.type_text. Only a to z are valid, since
// the key code is worked out from the distance to 'a': 'n' is 13 letters on, so 0x41 + 13 = 0x4E.
// Replies are dropped, so check the composition afterwards if it matters.
void type_keys(DispatchState& state, std::uint64_t session, std::u32string_view letters) {
    for (char32_t c : letters) dispatch_message(state, key(session, key_event(0x41 + (c - U'a'), c)));
}

// ---- sessions ----

TEST(OpenSession, RepliesByProtocolVersion) {
    struct Case {
        std::uint32_t version;
        bool reply;
        bool warning;
    };
    // Version 9 is the one accepted silently. 8 and 6 still get a reply but log the mismatch,
    // while 5 logs it and gets no reply.
    for (const Case& c : {Case{9, true, false}, Case{8, true, true}, Case{6, true, true}, Case{5, false, true}}) {
        DispatchRig rig;
        // Has to exist before the dispatch, or the warning would be logged unseen. Being local to
        // the loop, it holds the lines of one case only.
        base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
        const auto reply = dispatch_message(rig.state, open(3, c.version, "notepad.exe"));
        EXPECT_EQ(reply.has_value(), c.reply) << c.version;
        if (reply) {
            EXPECT_EQ(as<protocol::SessionOpened>(reply).session, 3u);
        }
        const auto warned = Contains(HasSubstr("DLL 与 Server 的协议版本不同"));
        if (c.warning) {
            EXPECT_THAT(capture.lines(), warned) << c.version;
        } else {
            EXPECT_THAT(capture.lines(), Not(warned)) << c.version;
        }
        // The session is stored even for version 5, which got no reply. Presence is asserted first
        // because operator[] below would create a missing entry.
        ASSERT_TRUE(rig.state.sessions.contains(3));
        EXPECT_EQ(rig.state.sessions[3].app, "notepad.exe");
        EXPECT_EQ(rig.state.sessions[3].protocol, c.version);
    }
}

TEST(OpenSession, ReopeningTheActiveSessionEndsItsComposition) {
    DispatchRig rig;
    dispatch_message(rig.state, open(1, 9, "a.exe"));
    // Opening a session does not make it active; the first key does. F1 serves for this because it
    // leaves the empty composition alone.
    dispatch_message(rig.state, key(1, f1()));
    ASSERT_EQ(rig.state.active_session, 1u);
    rig.state.engine.type_text("nihao");
    // The same id with another application counts as a new start: the typed letters are dropped,
    // no session is active, and the stored name is replaced.
    dispatch_message(rig.state, open(1, 9, "b.exe"));
    EXPECT_FALSE(rig.state.active_session);
    EXPECT_TRUE(rig.state.engine.composition.empty());
    EXPECT_EQ(rig.state.sessions[1].app, "b.exe");
}

TEST(Activation, TellsTheEngineTheHostAndItsPrivacy) {
    DispatchRig rig;
    dispatch_message(rig.state, open(1, 9, "a.exe"));
    dispatch_message(rig.state, open(2, 9, "b.exe"));
    // Session 2 is not active, so the flag is kept in its session record and the engine's
    // private_mode stays false until that session takes over.
    dispatch_message(rig.state, {protocol::Privacy{2, true}});
    EXPECT_TRUE(rig.state.sessions[2].is_private);
    EXPECT_FALSE(rig.state.engine.private_mode);

    dispatch_message(rig.state, key(1, f1()));
    EXPECT_EQ(rig.state.active_session, 1u);
    EXPECT_EQ(rig.state.engine.host_app, "a.exe");
    EXPECT_EQ(rig.state.active_app_name(), "a.exe");
    EXPECT_FALSE(rig.state.engine.private_mode);

    // Another session's key ends the composition of the one before.
    rig.state.engine.type_text("nihao");
    // Switching by key does three things at once: it ends the letters typed for session 1, names
    // the new host, and applies the privacy flag stored earlier for session 2.
    dispatch_message(rig.state, key(2, f1()));
    EXPECT_EQ(rig.state.active_session, 2u);
    EXPECT_EQ(rig.state.engine.host_app, "b.exe");
    EXPECT_TRUE(rig.state.engine.private_mode);
    EXPECT_TRUE(rig.state.engine.composition.empty());

    // Privacy of the active session reaches the engine at once; an unknown
    // session is ignored.
    dispatch_message(rig.state, {protocol::Privacy{2, false}});
    EXPECT_FALSE(rig.state.engine.private_mode);
    // Besides being ignored, the message must not create a record for session 9 as a side effect
    // of looking it up.
    dispatch_message(rig.state, {protocol::Privacy{9, true}});
    EXPECT_FALSE(rig.state.sessions.contains(9));
}

TEST(CloseSession, ForgetsTheSessionAndSaves) {
    DispatchRig rig;
    auto saves = count_saves(rig.state);
    dispatch_message(rig.state, open(1, 9));
    dispatch_message(rig.state, key(1, f1()));
    // Makes session 1 the mode session as well as the active one, so the close has both references
    // to clear and not just the map entry.
    dispatch_message(rig.state, {protocol::ModeChanged{1, false, false}});
    ASSERT_EQ(rig.state.mode_session, 1u);
    const auto reply = dispatch_message(rig.state, {protocol::CloseSession{1}});
    EXPECT_FALSE(reply);
    EXPECT_FALSE(rig.state.sessions.contains(1));
    EXPECT_FALSE(rig.state.mode_session);
    EXPECT_FALSE(rig.state.active_session);
    // Exactly one save in the whole test, so the open, the key and the mode change wrote nothing
    // and the close did.
    EXPECT_EQ(saves->count, 1);
}

// ---- keys ----

TEST(Key, PassedKeyRepliesWithTheFrame) {
    DispatchRig rig;
    dispatch_message(rig.state, open(1, 9));
    // Leftovers from an earlier exchange are planted here; a key must clear the notice and the
    // caret move rather than carry them into its reply.
    rig.state.notice = "old";
    rig.state.pending_caret = protocol::CaretMove::back(1);
    const auto& r = as<protocol::KeyResult>(dispatch_message(rig.state, key(1, f1())));
    EXPECT_EQ(r.session, 1u);
    EXPECT_EQ(r.outcome, KeyOutcome::Passthrough);
    EXPECT_FALSE(r.commit);
    EXPECT_FALSE(r.english);
    // A caret move left from an earlier reply is never sent twice.
    EXPECT_FALSE(r.caret);
    EXPECT_FALSE(rig.state.pending_caret);
    EXPECT_FALSE(rig.state.notice);
    // The rig is new, so this is the total for the open and the key together.
    EXPECT_EQ(rig.calls->menu_hides, 1);
}

TEST(Key, TypingAndSpaceCommitTheFirstCandidate) {
    DispatchRig rig;
    dispatch_message(rig.state, open(1, 9));
    // Kept outside the loop because the candidates are checked on the reply to the final letter,
    // when the whole of "nihao" is composed.
    std::optional<protocol::KeyResult> last;
    for (char32_t c : std::u32string(U"nihao")) {
        const auto reply = dispatch_message(rig.state, key(1, key_event(0x41 + (c - U'a'), c)));
        last = as<protocol::KeyResult>(reply);
        ASSERT_EQ(last->outcome, KeyOutcome::Consumed) << static_cast<std::uint32_t>(c);
    }
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->commit);
    ASSERT_FALSE(last->frame.candidates.items.empty());
    EXPECT_EQ(last->frame.candidates.items[0].text, "你好");
    const auto& space = as<protocol::KeyResult>(dispatch_message(rig.state, key(1, key_event(0x20, U' '))));
    EXPECT_EQ(space.outcome, KeyOutcome::Consumed);
    EXPECT_EQ(space.commit, "你好");
    // After the commit the reply carries a default frame, which tells the client that there is
    // nothing left to draw; the composed result is Empty to match.
    EXPECT_EQ(space.frame, protocol::Frame{});
    EXPECT_EQ(rig.state.composed.kind, Kind::Empty);
}

TEST(Key, ClickCommitGoesOnlyToItsSession) {
    DispatchRig rig;
    dispatch_message(rig.state, open(1, 9));
    dispatch_message(rig.state, open(2, 9));
    // The text is tied to session 1. A key or a poll from session 2 must neither receive it nor
    // use it up, or the text would land in the wrong application.
    rig.state.pending_commit = PendingCommit{1, "你好"};

    auto r = as<protocol::KeyResult>(dispatch_message(rig.state, key(2, f1())));
    EXPECT_FALSE(r.commit);
    auto u = as<protocol::Update>(dispatch_message(rig.state, {protocol::Poll{2}}));
    EXPECT_FALSE(u.commit);
    ASSERT_TRUE(rig.state.pending_commit.text);

    // The key itself passes through on an empty composition, yet its reply still delivers the
    // waiting text and clears it, so it is sent once.
    r = as<protocol::KeyResult>(dispatch_message(rig.state, key(1, f1())));
    EXPECT_EQ(r.commit, "你好");
    EXPECT_FALSE(rig.state.pending_commit.text);

    // A poll can deliver the text too, and its session need not be active: the last key came from
    // session 1.
    rig.state.pending_commit = PendingCommit{2, "中国"};
    u = as<protocol::Update>(dispatch_message(rig.state, {protocol::Poll{2}}));
    EXPECT_EQ(u.commit, "中国");
    // Poll of a session that is not active carries the empty frame.
    EXPECT_EQ(u.frame, protocol::Frame{});
    EXPECT_FALSE(rig.state.pending_commit.text);
}

TEST(Key, PollOfTheActiveSessionShowsItsComposition) {
    DispatchRig rig;
    dispatch_message(rig.state, open(1, 9));
    dispatch_message(rig.state, key(1, f1()));
    rig.state.engine.type_text("nihao");
    // type_text changes only the engine. recompose rebuilds the composed result from it, as a key
    // message would have done.
    rig.state.recompose();
    const auto& u = as<protocol::Update>(dispatch_message(rig.state, {protocol::Poll{1}}));
    ASSERT_FALSE(u.frame.candidates.items.empty());
    EXPECT_EQ(u.frame.candidates.items[0].text, "你好");
    EXPECT_FALSE(u.commit);
}

TEST(Key, PopupTakesTheKey) {
    struct Case {
        SelectionTranslation::State state;
        protocol::KeyEvent event;
        KeyOutcome outcome;
        std::optional<std::string> commit;
    };
    // Waiting: Enter only dismisses the popup, and a letter dismisses it but still reaches the
    // application. Text: space and 1 commit the translation, Escape drops it, and another letter
    // closes the popup and passes through without a commit.
    const Case cases[] = {
        {SelectionTranslation::State::Waiting, key_event(0x0D), KeyOutcome::Consumed, std::nullopt},
        {SelectionTranslation::State::Waiting, key_event(0x41, U'a'), KeyOutcome::Passthrough, std::nullopt},
        {SelectionTranslation::State::Text, key_event(0x20, U' '), KeyOutcome::Consumed, "你好"},
        {SelectionTranslation::State::Text, key_event(0x31, U'1'), KeyOutcome::Consumed, "你好"},
        {SelectionTranslation::State::Text, key_event(0x1B), KeyOutcome::Consumed, std::nullopt},
        {SelectionTranslation::State::Text, key_event(0x42, U'b'), KeyOutcome::Passthrough, std::nullopt},
    };
    for (const Case& c : cases) {
        DispatchRig rig;
        dispatch_message(rig.state, open(1, 9));
        dispatch_message(rig.state, key(1, f1()));
        rig.state.selection_translation = {c.state, c.state == SelectionTranslation::State::Text ? "你好" : ""};
        // Taken after the setup messages, so the check below counts only what the key under test
        // causes: a single hide, whatever the outcome was.
        const int hides = rig.calls->hides;
        const auto& r = as<protocol::KeyResult>(dispatch_message(rig.state, key(1, c.event)));
        EXPECT_EQ(r.outcome, c.outcome) << c.event.virtual_key;
        EXPECT_EQ(r.commit, c.commit) << c.event.virtual_key;
        EXPECT_EQ(r.frame, protocol::Frame{});
        EXPECT_TRUE(rig.state.selection_translation.closed());
        EXPECT_EQ(rig.calls->hides, hides + 1);
    }
}


TEST(Key, ClickCommitGoesInFrontOfTheKeysOwnCommit) {
    DispatchRig rig;
    dispatch_message(rig.state, open(1, 9));
    type_keys(rig.state, 1, U"nihao");
    // type_keys discards its replies, so this makes sure the letters really were composed before
    // the commit order is tested.
    ASSERT_EQ(rig.state.engine.composition.text(), "nihao");
    // Both texts are due in one reply: the waiting "中国" and the "你好" that space commits. A reply
    // has a single commit field, so they are joined, older text first, as "中国你好".
    rig.state.pending_commit = PendingCommit{1, "中国"};
    const auto r = as<protocol::KeyResult>(dispatch_message(rig.state, key(1, key_event(0x20, U' '))));
    EXPECT_EQ(r.commit, "中国你好");
}

TEST(Selection, ShortcutAsksForTheSelectionAndTheAnswerOpensThePopup) {
    options::EngineOptions o;
    o.cloud_enabled = true;
    // The first flag after the character stands for alt, which is why the event below sets that
    // modifier; the third one is control.
    o.translate_selection = options::Shortcut{U't', true, false, false, false};
    DispatchRig rig(o);
    auto cloud = install_cloud(rig.state);
    dispatch_message(rig.state, open(1, 9));

    auto shortcut = key_event(0x54, U't');
    shortcut.modifiers.alt = true;
    // The reply to this key is a RequestSelection in place of a KeyResult. Its number, 1 for the
    // first request, is also kept in selection_request, so that the answer can be matched to it.
    const auto asked = as<protocol::RequestSelection>(dispatch_message(rig.state, key(1, shortcut)));
    EXPECT_EQ(asked.session, 1u);
    EXPECT_EQ(asked.request, 1u);
    EXPECT_EQ(rig.state.selection_request, 1u);

    // The answer repeats session 1 and request 1. Its text is trimmed, so " hello\n" goes to the
    // cloud as "hello", and its rectangle becomes the anchor of the popup.
    const auto r = as<protocol::KeyResult>(
        dispatch_message(rig.state, {protocol::Selection{1, 1, " hello\n", {10, 20, 30, 40}}}));
    EXPECT_EQ(r.frame, protocol::Frame{});
    EXPECT_EQ(rig.state.selection_translation.state, SelectionTranslation::State::Waiting);
    EXPECT_EQ(rig.state.anchor, (protocol::ScreenRect{10, 20, 30, 40}));
    ASSERT_FALSE(cloud->requests.empty());
    EXPECT_EQ(cloud->requests.back().text, "hello");
    ASSERT_FALSE(rig.calls->shown.empty());
    ASSERT_EQ(rig.calls->shown.back().frame.candidates.items.size(), 1u);
    // A placeholder item is shown until the translation arrives, so the popup is visible at once.
    EXPECT_EQ(rig.calls->shown.back().frame.candidates.items[0].text, "翻译中…");

    // The answer arrives with the next poll and the space key commits it.
    cloud->replies.push_back({{}, "你好", cloud->requests.back().sequence});
    const auto u = as<protocol::Update>(dispatch_message(rig.state, {protocol::Poll{1}}));
    ASSERT_EQ(u.frame.candidates.items.size(), 1u);
    EXPECT_EQ(u.frame.candidates.items[0].text, "你好");
    // The engine has no composition here; the space is taken by the popup, which commits its text
    // and closes.
    const auto done = as<protocol::KeyResult>(dispatch_message(rig.state, key(1, key_event(0x20, U' '))));
    EXPECT_EQ(done.outcome, KeyOutcome::Consumed);
    EXPECT_EQ(done.commit, "你好");
    EXPECT_TRUE(rig.state.selection_translation.closed());
}

TEST(Key, TranslatePanelShortcutWithTheCloudOffGoesOn) {
    options::EngineOptions o;
    o.translate_panel = options::Shortcut{U'q', false, false, true, false};
    DispatchRig rig(o);
    dispatch_message(rig.state, open(1, 9));
    auto shortcut = key_event(0x51, U'q');
    shortcut.modifiers.ctrl = true;
    // Started after the open, so the captured lines come from the shortcut key alone.
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    // The refused shortcut still has to answer with a KeyResult, since the client is waiting for
    // the outcome of its key.
    const auto r = as<protocol::KeyResult>(dispatch_message(rig.state, key(1, shortcut)));
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("translate panel unavailable: cloud translation is off")));
    EXPECT_FALSE(rig.state.engine.panel);
    EXPECT_FALSE(r.commit);
}

// ---- commit, surrounding text, hiding ----

TEST(Commit, TypedKeysOfTheActiveSessionOnly) {
    DispatchRig rig;
    dispatch_message(rig.state, open(1, 9));
    dispatch_message(rig.state, open(2, 9));
    dispatch_message(rig.state, key(1, f1()));
    rig.state.engine.type_text("nihao");
    rig.state.recompose();

    // A session that is not active gets a reply without text, and the composition of session 1
    // stays as it was, both in the engine and in the composed result.
    auto c = as<protocol::Committed>(dispatch_message(rig.state, {protocol::Commit{2}}));
    EXPECT_FALSE(c.text);
    EXPECT_EQ(rig.state.engine.composition.text(), "nihao");
    EXPECT_EQ(rig.state.composed.kind, Kind::Ready);

    c = as<protocol::Committed>(dispatch_message(rig.state, {protocol::Commit{1}}));
    EXPECT_EQ(c.session, 1u);
    // Commit returns the letters as typed, not the first candidate "你好" that the space key would
    // give.
    EXPECT_EQ(c.text, "nihao");
    EXPECT_TRUE(rig.state.engine.composition.empty());
    EXPECT_EQ(rig.state.composed.kind, Kind::Empty);

    // Nothing composed: null.
    c = as<protocol::Committed>(dispatch_message(rig.state, {protocol::Commit{1}}));
    EXPECT_FALSE(c.text);
}

TEST(Commit, VietnameseBoxTakesPrecedence) {
    DispatchRig rig;
    dispatch_message(rig.state, open(1, 9));
    dispatch_message(rig.state, key(1, f1()));
    // The letters go only into the Vietnamese box. The engine's composition is empty, so the
    // committed "xin" can come from nowhere else.
    for (char32_t ch : std::u32string(U"xin")) rig.state.vietnamese_box.push_letter(ch);
    const auto& c = as<protocol::Committed>(dispatch_message(rig.state, {protocol::Commit{1}}));
    EXPECT_EQ(c.text, "xin");
    EXPECT_TRUE(rig.state.vietnamese_box.display().empty());
}

TEST(Surrounding, OnlyWhileTheActiveSessionComposes) {
    DispatchRig rig;
    dispatch_message(rig.state, open(1, 9));
    dispatch_message(rig.state, key(1, f1()));
    // The session is active but nothing is being composed, so the text is dropped.
    EXPECT_FALSE(dispatch_message(rig.state, {protocol::Surrounding{1, "今天"}}));
    EXPECT_EQ(rig.state.surrounding_text, "");

    rig.state.engine.type_text("nihao");
    rig.state.recompose();
    // A composition now exists, but the message names a session other than the active one, so it
    // is ignored as well.
    dispatch_message(rig.state, {protocol::Surrounding{2, "今天"}});
    EXPECT_EQ(rig.state.surrounding_text, "");
    dispatch_message(rig.state, {protocol::Surrounding{1, "今天"}});
    // The text is held in two places, the state and the engine, and both must agree. Taking it in
    // leaves the composition Ready.
    EXPECT_EQ(rig.state.surrounding_text, "今天");
    EXPECT_EQ(rig.state.engine.surrounding_text, "今天");
    EXPECT_EQ(rig.state.composed.kind, Kind::Ready);
}

TEST(HideCandidates, ClosesTheWindowsOfTheActiveSession) {
    DispatchRig rig;
    dispatch_message(rig.state, open(1, 9));
    dispatch_message(rig.state, key(1, f1()));
    rig.state.anchor = protocol::ScreenRect{1, 2, 3, 4};
    rig.state.shown_panel = ui::PanelView{};
    rig.state.selection_translation.state = SelectionTranslation::State::Waiting;

    // Session 2 is not the active one, so its request must leave the windows of session 1 alone.
    dispatch_message(rig.state, {protocol::HideCandidates{2}});
    EXPECT_TRUE(rig.state.anchor);

    const int hides = rig.calls->hides;
    EXPECT_FALSE(dispatch_message(rig.state, {protocol::HideCandidates{1}}));
    EXPECT_TRUE(rig.state.selection_translation.closed());
    EXPECT_FALSE(rig.state.anchor);
    EXPECT_FALSE(rig.state.shown_panel);
    // More than one hide is allowed, since several parts may close the candidate window; the panel
    // must be hidden exactly once.
    EXPECT_GT(rig.calls->hides, hides);
    EXPECT_EQ(rig.calls->panel_hides, 1);

    rig.state.engine.type_text("nihao");
    rig.state.recompose();
    // With a composition present, a new position is shown at once as well as stored. The same
    // message for session 2 further down changes nothing.
    dispatch_message(rig.state, {protocol::PositionCandidates{1, {5, 6, 7, 8}}});
    ASSERT_FALSE(rig.calls->shown.empty());
    EXPECT_EQ(rig.calls->shown.back().anchor, (protocol::ScreenRect{5, 6, 7, 8}));
    EXPECT_EQ(rig.state.anchor, (protocol::ScreenRect{5, 6, 7, 8}));
    dispatch_message(rig.state, {protocol::PositionCandidates{2, {0, 0, 1, 1}}});
    EXPECT_EQ(rig.state.anchor, (protocol::ScreenRect{5, 6, 7, 8}));
}

// ---- selection translation ----

TEST(Selection, AnswerIsAlwaysAnEmptyKeyResult) {
    DispatchRig rig;
    dispatch_message(rig.state, open(1, 9));
    dispatch_message(rig.state, key(1, f1()));
    // Set by hand to stand for a request in flight, without going through the shortcut.
    rig.state.selection_request = 4;

    // Another request number changes nothing.
    auto r = as<protocol::KeyResult>(dispatch_message(rig.state, {protocol::Selection{1, 3, "hello", {}}}));
    EXPECT_EQ(r.outcome, KeyOutcome::Consumed);
    EXPECT_EQ(rig.state.selection_request, 4u);

    // With the cloud off the popup stays closed.
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    // A matching number ends the request even when no translation can follow, so selection_request
    // is cleared and a repeated answer would no longer match.
    r = as<protocol::KeyResult>(dispatch_message(rig.state, {protocol::Selection{1, 4, "  hello ", {}}}));
    EXPECT_EQ(r.session, 1u);
    EXPECT_FALSE(r.commit);
    EXPECT_EQ(r.frame, protocol::Frame{});
    EXPECT_FALSE(rig.state.selection_request);
    EXPECT_TRUE(rig.state.selection_translation.closed());
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("翻译选中文字：没有可读的选区（或云服务已关）")));
}

// ---- modes ----

TEST(Modes, ModeChangedGetsNoReplyAndSyncModeGetsModeSync) {
    options::EngineOptions o;
    o.full_width_punctuation = true;
    o.status_bar = true;
    DispatchRig rig(o);
    dispatch_message(rig.state, open(1, 9, "a.exe"));
    // The two flags are English, then Vietnamese. The message also turns the status bar on and
    // makes session 1 the mode session.
    EXPECT_FALSE(dispatch_message(rig.state, {protocol::ModeChanged{1, true, false}}));
    EXPECT_TRUE(rig.state.english);
    EXPECT_TRUE(rig.state.status_bar_wanted);
    EXPECT_EQ(rig.state.mode_session, 1u);

    const auto& m = as<protocol::ModeSync>(dispatch_message(rig.state, {protocol::SyncMode{1}}));
    EXPECT_EQ(m.session, 1u);
    ASSERT_TRUE(m.english && m.vietnamese);
    // The sync carries the same settings that input_settings works out for this session, so the
    // client and the server go by one set of rules.
    EXPECT_EQ(m.input, rig.state.input_settings(1));
    EXPECT_TRUE(m.indicator.full_width_punctuation);
    EXPECT_TRUE(m.indicator.status_bar);
    EXPECT_FALSE(m.indicator.update_available);
    EXPECT_FALSE(m.indicator.symbol_panel);
}

TEST(Modes, EnglishModeOffKeepsVietnamese) {
    options::EngineOptions o;
    o.english_mode = false;
    DispatchRig rig(o);
    dispatch_message(rig.state, open(1, 9));
    // Both modes are asked for at once, but the state holds at most one of them here. With English
    // mode disabled, Vietnamese is kept; in the second rig below, with it enabled, English wins.
    dispatch_message(rig.state, {protocol::ModeChanged{1, true, true}});
    EXPECT_FALSE(rig.state.english);
    EXPECT_TRUE(rig.state.vietnamese);

    options::EngineOptions on;
    DispatchRig both(on);
    dispatch_message(both.state, open(1, 9));
    dispatch_message(both.state, {protocol::ModeChanged{1, true, true}});
    EXPECT_TRUE(both.state.english);
    EXPECT_FALSE(both.state.vietnamese);
}

TEST(Modes, RememberedPerApplicationOrPerSession) {
    options::EngineOptions o;
    o.remember_mode_per_app = true;
    DispatchRig rig(o);
    dispatch_message(rig.state, open(1, 9, "a.exe"));
    dispatch_message(rig.state, open(2, 9));
    // Session 1 has an application name, so its mode goes into app_modes. Session 2 has none and
    // keeps the mode in its own record. Session 7 was never opened, so nothing is stored and no
    // record appears.
    dispatch_message(rig.state, {protocol::ModeChanged{1, true, false}});
    dispatch_message(rig.state, {protocol::ModeChanged{2, false, true}});
    dispatch_message(rig.state, {protocol::ModeChanged{7, true, false}});
    // Checked before the lookup below, because operator[] would add an entry and spoil the count.
    EXPECT_EQ(rig.state.app_modes.size(), 1u);
    EXPECT_EQ(rig.state.app_modes["a.exe"], (AppMode{true, false}));
    EXPECT_EQ(rig.state.sessions[2].english, false);
    EXPECT_EQ(rig.state.sessions[2].vietnamese, true);
    EXPECT_FALSE(rig.state.sessions.contains(7));
}

TEST(Modes, ApplicationNamesMatchWhateverTheirCase) {
    options::EngineOptions o;
    o.remember_mode_per_app = true;
    DispatchRig rig(o);
    dispatch_message(rig.state, open(1, 9, "Chrome.exe"));
    dispatch_message(rig.state, {protocol::ModeChanged{1, true, false}});
    dispatch_message(rig.state, open(2, 9, "chrome.exe"));
    // Session 2 spells the name in lower case and must find the mode remembered under
    // "Chrome.exe". A single entry afterwards shows that the two spellings share it.
    const auto& m = as<protocol::ModeSync>(dispatch_message(rig.state, {protocol::SyncMode{2}}));
    EXPECT_TRUE(m.english);
    EXPECT_EQ(rig.state.app_modes.size(), 1u);
}

TEST(Modes, ImeSwitchedAndIndicatorCommands) {
    DispatchRig rig;
    dispatch_message(rig.state, open(1, 9));
    // Syncing the mode marks the status bar as wanted, and ImeSwitched takes that back.
    dispatch_message(rig.state, {protocol::SyncMode{1}});
    EXPECT_TRUE(rig.state.status_bar_wanted);
    EXPECT_FALSE(dispatch_message(rig.state, {protocol::ImeSwitched{1}}));
    EXPECT_FALSE(rig.state.status_bar_wanted);

    using protocol::IndicatorCommand;
    dispatch_message(rig.state, {protocol::Indicator{1, IndicatorCommand::OpenSettings}});
    dispatch_message(rig.state, {protocol::Indicator{1, IndicatorCommand::OpenLegacySettings}});
    dispatch_message(rig.state, {protocol::Indicator{1, IndicatorCommand::OpenDownload}});
    EXPECT_EQ(rig.calls->settings, 1);
    EXPECT_EQ(rig.calls->legacy_settings, 1);
    EXPECT_EQ(rig.calls->downloads, 1);
    // Compared with the earlier value rather than a fixed one, so the test does not depend on the
    // default of the option.
    const bool before = rig.state.options.status_bar;
    EXPECT_FALSE(dispatch_message(rig.state, {protocol::Indicator{1, IndicatorCommand::ToggleStatusBar}}));
    EXPECT_NE(rig.state.options.status_bar, before);
}

// ---- input settings ----

TEST(InputSettings, EnglishCandidatesFollowTheApplicationLists) {
    struct Case {
        std::vector<std::string> on;
        std::vector<std::string> off;
        std::optional<std::string> app;
        bool expected;
    };
    // Patterns match from the start of the name: "word*" does not cover "winword.exe", but "win*"
    // does, and the off list then beats "*" in the on list. A missing or empty name matches "*",
    // while a missing one does not match a named application.
    const Case cases[] = {
        {{"chrome.exe"}, {}, "chrome.exe", true},
        {{"chrome.exe"}, {}, "word.exe", false},
        {{"*"}, {"word*"}, "winword.exe", true},
        {{"*"}, {"win*"}, "winword.exe", false},
        {{"chrome.exe"}, {}, std::nullopt, false},
        {{"*"}, {}, std::nullopt, true},
        {{"*"}, {}, "", true},
    };
    for (const Case& c : cases) {
        options::EngineOptions o;
        o.english_candidates_on = c.on;
        o.english_candidates_off = c.off;
        DispatchRig rig(o);
        dispatch_message(rig.state, open(1, 9, c.app));
        EXPECT_EQ(rig.state.input_settings(1).english_candidates, c.expected) << c.app.value_or("<none>");
    }
}

TEST(InputSettings, CopiesTheOptions) {
    options::EngineOptions o;
    o.toggle_punctuation = options::Shortcut{U'.', false, false, true, false};
    o.predict = options::Shortcut{U'p', true, false, false, false};
    o.shift_letter = config::ShiftLetter::Compose;
    o.remember_mode_per_app = true;
    o.english_candidates = false;
    o.english_candidates_on = {"*"};
    DispatchRig rig(o);
    // Session 42 was never opened; the settings must still be worked out from the options alone.
    const auto s = rig.state.input_settings(42);
    EXPECT_EQ(s.toggle_punctuation.character, U'.');
    EXPECT_TRUE(s.toggle_punctuation.modifiers.control);
    EXPECT_FALSE(s.toggle_punctuation.modifiers.alt);
    EXPECT_TRUE(s.shift_letter_compose);
    EXPECT_TRUE(s.restore_mode);
    // The on list names every application, but the general switch is off and takes precedence.
    EXPECT_FALSE(s.english_candidates);
    // The cloud is off: no prediction key.
    EXPECT_FALSE(s.predict.is_set());
    // Never given in the options, so it stays unset, unlike predict, which was given.
    EXPECT_FALSE(s.single_chars.is_set());
}


// ---- the state's own setters ----

TEST(State, BuiltFromTheOptions) {
    options::EngineOptions o;
    // A page must hold at least one candidate, so 0 is raised to 1 when the state is built.
    o.page_size = 0;
    o.default_english = true;
    o.font = "Noto Sans";
    o.candidate_font_size = 18;
    DispatchRig rig(o);
    EXPECT_EQ(rig.state.options.page_size, 1u);
    EXPECT_TRUE(rig.state.english);
    // The window gets the look at once.
    ASSERT_EQ(rig.calls->appearances.size(), 1u);
    EXPECT_EQ(rig.calls->appearances[0].font, "Noto Sans");
    EXPECT_EQ(rig.calls->appearances[0].candidate_font_size, 18);

    // default_english is still true in the reused options, but with English mode disabled the
    // state must not start in it.
    o.english_mode = false;
    DispatchRig off(o);
    EXPECT_FALSE(off.state.english);
}

TEST(State, InputSchemeFromTheConfiguration) {
    DispatchRig rig;
    platform::config::Config c;
    // The three schemes are applied in turn to one state, because each must also undo the one
    // before: zhuyin drops the double-pinyin layout, and pinyin then turns zhuyin off.
    c.general.scheme = "xiaohe";
    rig.state.apply_input_scheme(c);
    EXPECT_NE(rig.state.engine.shuangpin_layout, nullptr);
    EXPECT_FALSE(rig.state.engine.zhuyin);
    EXPECT_EQ(rig.state.scheme_labels().size(), 1u);

    c.general.scheme = "zhuyin";
    rig.state.apply_input_scheme(c);
    EXPECT_EQ(rig.state.engine.shuangpin_layout, nullptr);
    EXPECT_TRUE(rig.state.engine.zhuyin);

    c.general.scheme = "pinyin";
    rig.state.apply_input_scheme(c);
    EXPECT_EQ(rig.state.engine.shuangpin_layout, nullptr);
    EXPECT_FALSE(rig.state.engine.zhuyin);
    EXPECT_TRUE(rig.state.engine.phonetic_enabled);
}

TEST(State, EndCompositionClearsEverythingOfTheComposition) {
    DispatchRig rig;
    auto& s = rig.state;
    s.engine.type_text("nihao");
    s.recompose();
    s.surrounding_text = "前文";
    // Row 0 is a real value, distinct from no row at all. The other fields are likewise given
    // something other than their cleared state, so that a field end_composition forgets would show
    // up below.
    s.grid_row = 0;
    s.highlight = 2;
    s.navigated = true;
    s.cloud_sentence = "x";
    s.notice = "y";
    s.selection_request = 3;
    s.selection_translation.state = SelectionTranslation::State::Waiting;
    s.anchor = protocol::ScreenRect{};
    s.shown_panel = ui::PanelView{};
    s.trigger_at = Clock::now();
    s.requests_sent_at = Clock::now();
    s.vietnamese_box.push_letter(U'a');
    s.end_composition();
    EXPECT_TRUE(s.engine.composition.empty());
    EXPECT_EQ(s.composed.kind, Kind::Empty);
    EXPECT_EQ(s.surrounding_text, "");
    EXPECT_FALSE(s.engine.surrounding_text);
    // For these fields being cleared means holding no value, so a single one left over makes the
    // whole condition true.
    EXPECT_FALSE(s.grid_row || s.cloud_sentence || s.notice || s.selection_request || s.anchor || s.shown_panel);
    EXPECT_FALSE(s.trigger_at || s.requests_sent_at);
    EXPECT_EQ(s.highlight, 0u);
    EXPECT_FALSE(s.navigated);
    EXPECT_TRUE(s.selection_translation.closed());
    EXPECT_TRUE(s.vietnamese_box.display().empty());
    EXPECT_GE(rig.calls->hides, 1);
    EXPECT_EQ(rig.calls->panel_hides, 1);
}

// ---- after every message ----

TEST(AfterEveryMessage, SavesOnceAMinute) {
    DispatchRig rig;
    auto saves = count_saves(rig.state);
    const auto start = Clock::now();
    // Fixes the starting point of the minute. The times passed to dispatch_message are offsets
    // from it, so the test never has to wait.
    rig.state.last_save = start;
    // Any message drives the save check; session 1 is not even open here. At 59 seconds the minute
    // is not over, and at 61 it is.
    dispatch_message(rig.state, {protocol::SyncMode{1}}, start + seconds(59));
    EXPECT_EQ(saves->count, 0);
    dispatch_message(rig.state, {protocol::SyncMode{1}}, start + seconds(61));
    EXPECT_EQ(saves->count, 1);
    EXPECT_EQ(rig.state.last_save, start + seconds(61));
    // The minute now runs from the save at 61, so only one second has passed.
    dispatch_message(rig.state, {protocol::SyncMode{1}}, start + seconds(62));
    EXPECT_EQ(saves->count, 1);
    // With nothing unsaved the minute passes without a write.
    saves->unsaved = false;
    dispatch_message(rig.state, {protocol::SyncMode{1}}, start + seconds(122));
    EXPECT_EQ(saves->count, 1);
    // 122 is 61 seconds after the last save, so the check is due. last_save moves on although
    // nothing was written, which makes the next check wait a full minute again.
    EXPECT_EQ(rig.state.last_save, start + seconds(122));
}

TEST(AfterEveryMessage, CompositionLogTracksTheComposition) {
    DispatchRig rig;
    dispatch_message(rig.state, open(1, 9));
    dispatch_message(rig.state, key(1, f1()));
    rig.state.engine.type_text("nihao");
    // The letters went in directly, so it takes a message for the log to notice them; the poll is
    // enough. The commit below empties the composition, and the tracking ends with it.
    dispatch_message(rig.state, {protocol::Poll{1}});
    EXPECT_TRUE(rig.state.composition_log.tracking());
    dispatch_message(rig.state, {protocol::Commit{1}});
    EXPECT_FALSE(rig.state.composition_log.tracking());
}

// ---- waiting for work ----

TEST(WakeTimeout, FollowsTheTimers) {
    using std::chrono::milliseconds;
    // Times relative to now, in milliseconds; nullopt leaves that timer unset. A negative
    // deadline_in is a deadline already past.
    struct Case {
        std::optional<milliseconds> sent_ago;
        std::optional<milliseconds> trigger_ago;
        std::optional<milliseconds> deadline_in;
        Clock::duration expected;
    };
    // The nearest timer wins, with one second when none is set. A request in flight gives 20 ms,
    // cut to 5 by a closer deadline. The trigger cases fit a due time 30 ms after trigger_at: 10
    // ms ago leaves 20, and 30 ms ago leaves zero. Overdue timers (45 ms ago, or a deadline at -5)
    // give zero, never a negative wait.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, seconds(1)},
        {milliseconds(3), std::nullopt, std::nullopt, milliseconds(20)},
        {milliseconds(3), std::nullopt, milliseconds(5), milliseconds(5)},
        {std::nullopt, milliseconds(10), std::nullopt, milliseconds(20)},
        {std::nullopt, milliseconds(30), std::nullopt, Clock::duration::zero()},
        {std::nullopt, milliseconds(45), milliseconds(5), Clock::duration::zero()},
        {std::nullopt, std::nullopt, milliseconds(-5), Clock::duration::zero()},
        {std::nullopt, std::nullopt, milliseconds(300), milliseconds(300)},
    };
    // One reading of the clock serves for both the timers and the call, so the expected waits are
    // exact and do not drift with the speed of the test.
    const auto now = Clock::now();
    for (const Case& c : cases) {
        DispatchRig rig;
        if (c.sent_ago) rig.state.requests_sent_at = now - *c.sent_ago;
        if (c.trigger_ago) rig.state.trigger_at = now - *c.trigger_ago;
        if (c.deadline_in) rig.state.key_hint_debounce.deadline = now + *c.deadline_in;
        EXPECT_EQ(worker_wake_timeout(rig.state, now), c.expected);
    }
}

}  // namespace
}  // namespace veltrana::server::dispatch
