/*
 * Tests the download queue without threads or network. The rig hands Downloads two functions: one
 * records each started job, the other takes the place of the thread launcher and either runs the
 * body at once or reports that no thread could start. A test sets a job's state with finish, and
 * the queue notices it at the next poll or enqueue and starts the next waiting job. Finished
 * targets are handed over by poll, while failures stay readable through status_of.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jobs/download/queue.hpp"
#include "veltrana-testing/scratch.hpp"

namespace download = veltrana::settings::jobs::download;
using veltrana::settings::DownloadTarget;
using veltrana::settings::LocalModelKind;
using State = veltrana::settings::jobs::DownloadStatus::State;
using veltrana::settings::jobs::DownloadStatus;

namespace {

// A queue whose jobs run nowhere: the test finishes them by hand.
struct Rig {
    veltrana::testing::ScratchDir dir;
    veltrana::testing::ScopedEnv env;
    std::vector<std::pair<std::string, std::shared_ptr<download::SharedDownload>>> started;
    bool threads_fail = false;
    // The functions capture this and use started and threads_fail of this very object, so a Rig
    // must stay where it was built. Both members are declared before the queue and therefore
    // outlive it.
    download::Downloads queue{
        [this](const download::DownloadRequest& r, const std::filesystem::path&,
               const std::shared_ptr<download::SharedDownload>& shared) { started.emplace_back(r.tag, shared); },
        [this](std::function<void()> body) -> std::optional<std::string> {
            // Returning before body() means that a failed launch is not recorded in started.
            if (threads_fail) return std::string("no thread");
            // The body runs in the caller, so started has already grown when enqueue or poll
            // returns.
            body();
            return std::nullopt;
        }};

    // This runs after the queue is built, which is early enough because the folders are looked up
    // when a download is queued.
    Rig() {
        env.set("APPDATA", (dir / "roaming").string());
        env.set("LOCALAPPDATA", (dir / "local").string());
    }

    // The tag and the target differ: id "a" gives the tag "a-v1", which started records, while the
    // queue is asked about the target "a".
    static download::DownloadRequest dict(const std::string& id) {
        return download::DownloadRequest{id + "-v1", DownloadTarget(std::in_place_type<std::string>, id),
                                         download::FilePayload{1, "dicts/" + id + ".vt"}, true};
    }
    static DownloadTarget target(const std::string& id) { return DownloadTarget(std::in_place_type<std::string>, id); }

    // Writes the status into the shared object just as a worker would. The queue is not told, and
    // at() throws if job i never started.
    void finish(std::size_t i, State state, std::string error = {}) {
        DownloadStatus s;
        s.state = state;
        s.error = std::move(error);
        started.at(i).second->set_status(s);
    }
    std::optional<State> state_of(const std::string& id) const {
        auto s = queue.status_of(target(id));
        if (!s) return std::nullopt;
        return s->state;
    }
};

TEST(Queue, OneRunsTheOthersWait) {
    Rig rig;
    EXPECT_FALSE(rig.queue.enqueue(Rig::dict("a"), {}));
    // Queuing a target again is not an error, but it starts nothing and adds no second place in
    // the queue.
    EXPECT_FALSE(rig.queue.enqueue(Rig::dict("a"), {}));
    ASSERT_EQ(rig.started.size(), 1u);
    EXPECT_EQ(rig.state_of("a"), State::Connecting);
    EXPECT_FALSE(rig.queue.enqueue(Rig::dict("b"), {}));
    EXPECT_FALSE(rig.queue.enqueue(Rig::dict("b"), {}));
    EXPECT_EQ(rig.state_of("b"), State::Queued);
    EXPECT_EQ(rig.started.size(), 1u);
    EXPECT_TRUE(rig.queue.poll().empty());

    rig.finish(0, State::Finished);
    // One poll does two things: it hands over "a" and starts "b", which had been waiting.
    const auto done = rig.queue.poll();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], Rig::target("a"));
    ASSERT_EQ(rig.started.size(), 2u);
    EXPECT_EQ(rig.started[1].first, "b-v1");
    EXPECT_FALSE(rig.state_of("a"));
    EXPECT_EQ(rig.state_of("b"), State::Connecting);
}

TEST(Queue, FailuresStayUntilQueuedAgain) {
    Rig rig;
    rig.queue.enqueue(Rig::dict("a"), {});
    rig.finish(0, State::Failed, "The server returned 404");
    // The returned list holds finished targets only, so a failure has to be read from status_of.
    EXPECT_TRUE(rig.queue.poll().empty());
    auto status = rig.queue.status_of(Rig::target("a"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->state, State::Failed);
    EXPECT_EQ(status->error, "The server returned 404");
    // Further polling does not clear the failure, but queuing the target again replaces it.
    rig.queue.poll();
    EXPECT_EQ(rig.state_of("a"), State::Failed);
    rig.queue.enqueue(Rig::dict("a"), {});
    EXPECT_EQ(rig.state_of("a"), State::Connecting);
}

TEST(Queue, CancellingLeavesNoTrace) {
    Rig rig;
    rig.queue.enqueue(Rig::dict("a"), {});
    rig.queue.enqueue(Rig::dict("b"), {});
    rig.queue.cancel(Rig::target("b"));
    EXPECT_FALSE(rig.state_of("b"));
    // Dropping the waiting "b" must not touch the running job.
    EXPECT_FALSE(rig.started[0].second->cancelled());
    rig.queue.cancel(Rig::target("a"));
    // A running job is only asked to stop. It leaves the queue after its worker has reported back.
    EXPECT_TRUE(rig.started[0].second->cancelled());
    // This particular error text marks the end as a cancellation, so no failure is left to show,
    // unlike the 404 in the test above.
    rig.finish(0, State::Failed, std::string(download::cancelled_text));
    EXPECT_TRUE(rig.queue.poll().empty());
    EXPECT_FALSE(rig.state_of("a"));
    EXPECT_EQ(rig.started.size(), 1u);
}

TEST(Queue, ThreadsThatCannotStartLeaveFailures) {
    Rig rig;
    rig.queue.enqueue(Rig::dict("a"), {});
    for (const char* id : {"b", "c", "d"}) rig.queue.enqueue(Rig::dict(id), {});
    // Set only after "a" has started, so the launches that fail are those of the waiting jobs.
    rig.threads_fail = true;
    rig.finish(0, State::Finished);
    // This one poll hands over "a" and then tries "b", "c" and "d" in turn. Each failed launch
    // frees the place for the next, so none is left waiting behind it.
    EXPECT_EQ(rig.queue.poll().size(), 1u);
    for (const char* id : {"b", "c", "d"}) {
        auto status = rig.queue.status_of(Rig::target(id));
        ASSERT_TRUE(status) << id;
        EXPECT_EQ(status->state, State::Failed) << id;
        EXPECT_EQ(status->error, "no thread");
    }
    // With nothing running, enqueue tries to launch at once and returns the error to its caller.
    EXPECT_EQ(*rig.queue.enqueue(Rig::dict("e"), {}), "no thread");
}

// A model finished while nobody polled, then another download queued: the
// finished one is still handed over, so its model gets switched on.
TEST(Queue, AFinishedJobIsCollectedBeforeTheNextStarts) {
    Rig rig;
    const DownloadTarget model(std::in_place_type<LocalModelKind>, LocalModelKind::Tavun);
    rig.queue.enqueue(download::request_for_model(download::model_download(LocalModelKind::Tavun)), {});
    rig.finish(0, State::Finished);
    // No poll has happened since the model finished, so enqueue itself must collect it to make
    // room for "a".
    rig.queue.enqueue(Rig::dict("a"), {});
    ASSERT_EQ(rig.started.size(), 2u);
    const auto done = rig.queue.poll();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], model);
}

TEST(Queue, NoUserFoldersNoDownloads) {
    Rig rig;
    // All three variables have to go, because any one left over could still supply a folder.
    rig.env.set("APPDATA", std::nullopt).set("XDG_CONFIG_HOME", std::nullopt).set("HOME", std::nullopt);
    auto failed = rig.queue.enqueue(Rig::dict("a"), {});
    ASSERT_TRUE(failed);
    EXPECT_TRUE(rig.started.empty());
}

}  // namespace
