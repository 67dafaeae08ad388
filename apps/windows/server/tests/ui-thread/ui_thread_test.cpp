/*
 * Checks the path of a UI request at three depths: the bounded CommandQueue alone, a UiHandle that
 * turns calls into queued commands, and a UiThread that feeds those commands to a window set. The
 * thread tests replace the real windows with RecordingWindows, which writes what it handles into a
 * Record shared with the test. The test and the UI thread meet only through that Record, under its
 * mutex and condition variable. Commands are compared by their index in the UiCommand variant, so
 * reordering its alternatives breaks these expectations.
 */
#include "ui/thread/ui_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace veltrana::server::ui {
namespace {

// A window set that records the index of each command it handles; it can be
// held inside a command, as a window stuck on its display would be.
struct Record {
    // Guards every field below; changed is notified after each change that a waiting test may
    // depend on.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::size_t> handled;
    std::vector<std::string> texts;
    // Set by the test to ask for a stall; holding is the answer from the UI thread that it is now
    // inside one.
    bool hold = false;
    bool holding = false;
    bool destroyed = false;
};

class RecordingWindows final : public UiWindows {
public:
    // The record is shared because the test still reads it after the windows are destroyed.
    explicit RecordingWindows(std::shared_ptr<Record> record) : record_(std::move(record)) {}
    ~RecordingWindows() override {
        std::lock_guard lock(record_->mutex);
        record_->destroyed = true;
        record_->changed.notify_all();
    }
    void handle(UiCommand command) override {
        std::unique_lock lock(record_->mutex);
        if (record_->hold) {
            record_->holding = true;
            record_->changed.notify_all();
            // Waiting releases the mutex, so the test can see holding and clear hold while this
            // thread stays parked inside the command.
            record_->changed.wait(lock, [&] { return !record_->hold; });
            record_->holding = false;
        }
        record_->handled.push_back(command.index());
        if (auto* show = std::get_if<command::ShowCandidates>(&command)) {
            // The sentence is dereferenced unchecked, so candidates shown through this class need
            // one; view_of always sets it.
            record_->texts.push_back(*show->view->frame.sentence);
        }
        record_->changed.notify_all();
    }

private:
    std::shared_ptr<Record> record_;
};

WindowsFactory recording(std::shared_ptr<Record> record) {
    // The lambda keeps its own reference to the record, since the factory may run after
    // recording() has returned.
    return [record](EventSinks) -> base::Result<std::unique_ptr<UiWindows>, std::string> {
        return std::unique_ptr<UiWindows>(std::make_unique<RecordingWindows>(record));
    };
}

CandidatesView view_of(std::string composition) {
    CandidatesView view;
    view.frame.sentence = std::move(composition);
    return view;
}

// The condition runs with the record's mutex already held, so it must read the fields directly and
// not lock again. After 30 seconds the result is whatever the condition then gives, so a lost
// command fails the test instead of hanging it.
bool wait_for(Record& record, const std::function<bool()>& holds) {
    std::unique_lock lock(record.mutex);
    return record.changed.wait_for(lock, std::chrono::seconds(30), holds);
}

TEST(CommandQueue, ReturnsCommandsInOrderAndDropsOnceClosed) {
    CommandQueue queue;
    EXPECT_TRUE(queue.push(command::HideCandidates{}));
    EXPECT_TRUE(queue.push(command::OpenSettings{}));
    EXPECT_TRUE(queue.push(command::HideStatusBar{}));
    auto taken = queue.take_all();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].index(), 1u);
    EXPECT_EQ(taken[1].index(), 10u);
    EXPECT_EQ(taken[2].index(), 5u);
    EXPECT_TRUE(queue.take_all().empty());
    queue.close();
    EXPECT_FALSE(queue.push(command::HideCandidates{}));
    EXPECT_TRUE(queue.take_all().empty());
}

// A full queue sheds the oldest command that a later one of the same window
// makes pointless; what the windows end up showing is unchanged.
TEST(CommandQueue, AFullQueueShedsSupersededCommandsFirst) {
    struct Case {
        const char* name;
        std::vector<std::size_t> queued;  // command indexes
        std::size_t pushed;
        bool accepted;
        std::vector<std::size_t> after;
    };
    // In the first case the queue holds 1, 5, 1 and is full when 3 arrives: the first 1 is
    // repeated later, so it goes, leaving 5, 1, 3. In the third no command has a later one for its
    // window, so the new 9 is refused.
    const std::vector<Case> cases = {
        {"an older hide of the same window goes", {1, 5, 1}, 3, true, {5, 1, 3}},
        {"launches are never shed", {10, 11, 12}, 1, false, {10, 11, 12}},
        {"one command per window: the new one is dropped", {1, 3, 5}, 9, false, {1, 3, 5}},
        {"the oldest of two pairs goes first", {5, 1, 5, 1}, 12, true, {1, 5, 1, 12}},
    };
    auto make = [](std::size_t index) -> UiCommand {
        switch (index) {
            case 1: return command::HideCandidates{};
            case 3: return command::HideSymbolPanel{};
            case 5: return command::HideStatusBar{};
            case 9: return command::HideCandidateMenu{};
            case 10: return command::OpenSettings{};
            case 11: return command::OpenLegacySettings{};
            default: return command::OpenDownloadPage{};
        }
    };
    for (const Case& c : cases) {
        // The capacity equals the number of queued commands, so the next push is the first to find
        // the queue full.
        CommandQueue queue(c.queued.size());
        for (std::size_t index : c.queued) ASSERT_TRUE(queue.push(make(index))) << c.name;
        EXPECT_EQ(queue.push(make(c.pushed)), c.accepted) << c.name;
        std::vector<std::size_t> after;
        for (const UiCommand& command : queue.take_all()) after.push_back(command.index());
        EXPECT_EQ(after, c.after) << c.name;
        // A refused push counts as shed just like a displaced command, hence 1 in every case.
        EXPECT_EQ(queue.shed(), 1u) << c.name;
    }
}

TEST(UiHandle, EachRequestBecomesOneCommand) {
    auto queue = std::make_shared<CommandQueue>();
    UiHandle handle(queue);
    handle.show_candidates(view_of("nihao"));
    handle.hide_candidates();
    handle.show_symbol_panel(PanelView{}, ScreenRect{1, 2, 3, 4});
    handle.hide_symbol_panel();
    handle.show_status_bar(StatusBarState{});
    handle.hide_status_bar();
    Appearance dusk;
    dusk.theme = "dusk";
    handle.apply_appearance(dusk);
    handle.show_candidate_menu(CandidateMenu{});
    handle.edit_candidate(CandidateEdit{2, "hello"});
    handle.hide_candidate_menu();
    handle.open_settings();
    handle.open_legacy_settings();
    handle.open_download_page();
    auto taken = queue->take_all();
    ASSERT_EQ(taken.size(), 13u);
    // The calls above follow the order of the variant's alternatives, so each command's index
    // equals its position.
    for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i].index(), i);
    EXPECT_EQ(std::get<command::ShowCandidates>(taken[0]).view->frame.sentence, "nihao");
    EXPECT_EQ(std::get<command::ShowSymbolPanel>(taken[2]).anchor, (ScreenRect{1, 2, 3, 4}));
    EXPECT_EQ(std::get<command::ApplyAppearance>(taken[6]).appearance.theme, "dusk");
    EXPECT_EQ(std::get<command::EditCandidate>(taken[8]).edit.translation, "hello");
}

TEST(UiThread, HandlesCommandsInOrderAndEndsWithItsOwner) {
    auto record = std::make_shared<Record>();
    auto thread = UiThread::spawn(recording(record), EventSinks{});
    ASSERT_TRUE(thread) << thread.error();
    UiHandle handle = (*thread)->handle();
    handle.show_candidates(view_of("a"));
    handle.hide_candidates();
    handle.show_candidates(view_of("b"));
    ASSERT_TRUE(wait_for(*record, [&] { return record->handled.size() == 3; }));
    // Nothing more is queued at this point, so the record is stable and is read without its mutex.
    EXPECT_EQ(record->handled, (std::vector<std::size_t>{0, 1, 0}));
    EXPECT_EQ(record->texts, (std::vector<std::string>{"a", "b"}));
    // The result holds the owning pointer, and reset() destroys the UiThread. The check that
    // follows does not wait, so the windows must be gone before reset() returns.
    thread->reset();
    EXPECT_TRUE(record->destroyed);
    // The handle outlives the thread; its requests are dropped.
    handle.hide_candidates();
}

// The factory's error has to come back from spawn itself, so spawn cannot return before the
// factory's outcome is known.
TEST(UiThread, AFactoryThatFailsIsAnError) {
    auto thread = UiThread::spawn(
        [](EventSinks) -> base::Result<std::unique_ptr<UiWindows>, std::string> {
            return base::err(std::string("no display"));
        },
        EventSinks{});
    ASSERT_FALSE(thread);
    EXPECT_EQ(thread.error(), "no display");
}

// A window stuck on its display never holds up the requests: they return,
// the queue stays bounded, and the latest state wins once the window moves.
TEST(UiThread, AStuckWindowNeverHoldsUpRequests) {
    auto record = std::make_shared<Record>();
    auto thread = UiThread::spawn(recording(record), EventSinks{});
    ASSERT_TRUE(thread) << thread.error();
    UiHandle handle = (*thread)->handle();
    {
        std::lock_guard lock(record->mutex);
        record->hold = true;
    }
    // This hide only gives the thread a command to stall in. Waiting for holding before the flood
    // ensures that nothing drains the queue meanwhile.
    handle.hide_candidates();
    ASSERT_TRUE(wait_for(*record, [&] { return record->holding; }));
    for (int i = 0; i < 5000; ++i) handle.show_candidates(view_of(std::to_string(i)));
    EXPECT_GT((*thread)->queue().shed(), 0u);
    {
        std::lock_guard lock(record->mutex);
        record->hold = false;
        record->changed.notify_all();
    }
    ASSERT_TRUE(wait_for(*record, [&] { return !record->texts.empty() && record->texts.back() == "4999"; }));
    // The stalled command was a hide and recorded no text, so each text came through the queue
    // while it was bounded.
    EXPECT_LE(record->texts.size(), CommandQueue::default_capacity);
}

}  // namespace
}  // namespace veltrana::server::ui
