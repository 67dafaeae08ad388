// The text service when its engine stops answering, is killed and started
// again, or stays missing: keys are never held up for more than one missed
// deadline, keys typed while the engine starts keep their order and reach
// it once it answers, a composition the engine leaves behind stays as text,
// and a missing engine is looked for once per back-off.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/fake_engine.hpp"
#include "../support/fake_launcher.hpp"
#include "connection/connection.hpp"
#include "host/memory_host.hpp"
#include "key_sink/key_sink.hpp"
#include "launch/launch.hpp"
#include "log/log.hpp"
#include "processor/processor.hpp"
#include "service/state.hpp"

namespace veltrana::tsf {
namespace {

namespace protocol = platform::pipe::protocol;
namespace vk = host::vk;
using namespace std::chrono_literals;
using testing::FakeChannel;
using testing::FakeEngine;
using testing::FakeLauncher;
using testing::frame_of;
using testing::key_result;

constexpr std::uint32_t key_c = 0x43;
constexpr std::uint32_t key_n = 0x4E;

constexpr const char* failure_line = "连 Server 失败（veltrana-server 没起？）: ";
constexpr const char* stall_line = "the engine missed its deadline: keys pass through until it answers again";
constexpr const char* expiry_line =
    "server still not ready after the launch grace period: letters pass through until it connects";

// A few words of a pinyin engine: letters compose, Space takes the word,
// Backspace takes a letter back; with nothing composed every key passes.
class TinyPinyin {
public:
    std::optional<protocol::ServerMessage> answer(const protocol::Key& key) {
        const auto c = key.event.character;
        const auto pass = key_result(key.session, protocol::KeyOutcome::Passthrough);
        if (key.event.virtual_key >= vk::a && key.event.virtual_key <= vk::z && c) {
            composed_ += static_cast<char>(*c | 0x20);
            return shown(key.session);
        }
        if (composed_.empty()) return pass;
        if (key.event.virtual_key == vk::space) {
            const std::string word = word_of(composed_);
            composed_.clear();
            return key_result(key.session, protocol::KeyOutcome::Consumed, {}, word);
        }
        if (key.event.virtual_key == vk::back) {
            composed_.pop_back();
            return shown(key.session);
        }
        return pass;
    }
    void forget() { composed_.clear(); }

private:
    static std::string word_of(const std::string& letters) {
        if (letters == "ni") return "你";
        if (letters == "hao") return "好";
        if (letters == "nihao") return "你好";
        return letters;
    }
    protocol::ServerMessage shown(std::uint64_t session) const {
        if (composed_.empty()) return key_result(session, protocol::KeyOutcome::Consumed);
        return key_result(session, protocol::KeyOutcome::Consumed, frame_of(composed_, {word_of(composed_)}));
    }

    std::string composed_;
};

class OutageTest : public ::testing::Test {
protected:
    OutageTest() {
        host.service = &service;
        answer_with(engine);
        host.open_pipe_with = [this]() -> base::Result<std::unique_ptr<pipe::Channel>, std::string> {
            if (!engine_up) return base::err(std::string("No such file or directory (os error 2)"));
            return std::unique_ptr<pipe::Channel>(std::make_unique<FakeChannel>(engine));
        };
        // The launch rules themselves, with the system's side in memory.
        host.launch_server_with = [this] {
            return launch::launch_server(launcher, throttle, clock.steady_now(),
                                         [](std::string_view line) { log_line(line); });
        };
    }
    ~OutageTest() override {
        if (service.active) processor::deactivate(service);
    }

    void answer_with(const std::shared_ptr<FakeEngine>& e) {
        e->respond = testing::standard_responder([this](const protocol::Key& key) { return pinyin.answer(key); });
    }

    void activate() { ASSERT_TRUE(processor::activate(service, 1)); }

    // One timer tick, 80 ms on.
    void tick() {
        clock.advance(80ms);
        host.fire_timers();
    }
    void ticks_for(std::chrono::milliseconds span) {
        for (auto passed = 0ms; passed < span; passed += 80ms) tick();
    }

    void type(std::string_view text) { host.type_text(service, text); }

    // SIGKILL: the pipe ends and nothing serves any more.
    void kill_engine() {
        engine->closed = true;
        engine_up = false;
        pinyin.forget();
    }
    // A fresh engine process serving; one that was there is gone.
    void start_engine() {
        engine->closed = true;
        engine = std::make_shared<FakeEngine>();
        answer_with(engine);
        engine_up = true;
        pinyin.forget();
    }

    std::vector<std::uint32_t> keys_sent() const {
        std::vector<std::uint32_t> out;
        for (const auto& key : engine->received_of<protocol::Key>()) out.push_back(key.event.virtual_key);
        return out;
    }
    host::MemoryDocument& doc() { return *host.document; }
    // Whether any key-down since `from` reached the application.
    bool any_to_application(std::size_t from) const {
        for (std::size_t i = from; i < host.keys.size(); ++i) {
            if (host.keys[i].down && host.keys[i].to_application) return true;
        }
        return false;
    }

    base::clock::ManualClock clock;
    base::clock::ScopedOverride clock_override{clock};
    log::ScopedCapture log;
    TinyPinyin pinyin;
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    bool engine_up = true;
    FakeLauncher launcher;
    launch::LaunchThrottle throttle;
    host::MemoryHost host;
    TextService service{host};
};

// ---------------------------------------------------------------- a stopped engine

TEST_F(OutageTest, AStoppedEngineCostsOneDeadlineHoweverManyKeysFollow) {
    activate();
    type("ni");
    ASSERT_TRUE(doc().composing());

    engine->stalled = true;
    const std::string letters = "abcdefghijklmnopqrst";
    for (char c : letters) {
        type(std::string(1, c));
        tick();
    }
    // Twenty keys and their ticks waited out one deadline, not one each.
    EXPECT_EQ(engine->deadlines_missed, 1u);
    EXPECT_EQ(log.count(stall_line), 1u);
    // Every key reached the application, after what was composed.
    EXPECT_EQ(doc().text(), "ni" + letters);
    EXPECT_FALSE(doc().composing());
    // An engine that is there but does not answer is not started again.
    EXPECT_EQ(host.launches, 0u);
}

TEST_F(OutageTest, AStoppedEngineIsTakenBackOnceItAnswers) {
    activate();
    engine->stalled = true;
    type("ab");
    ticks_for(1s);
    EXPECT_FALSE(service.connection->connected());
    const std::size_t sent_before = keys_sent().size();

    // Running again: the attempt left waiting is answered, with no key.
    engine->stalled = false;
    tick();
    EXPECT_TRUE(service.connection->connected());
    EXPECT_EQ(log.count("已连上 Server"), 2u);

    type("ni");
    const auto sent = keys_sent();
    ASSERT_EQ(sent.size(), sent_before + 2);
    // What was passed through stays the application's: nothing of it is
    // sent again.
    EXPECT_EQ(std::vector<std::uint32_t>(sent.begin() + static_cast<std::ptrdiff_t>(sent_before), sent.end()),
              (std::vector<std::uint32_t>{key_n, vk::i}));
    EXPECT_EQ(doc().text(), "abni");
    EXPECT_EQ(doc().composition_text(), "ni");
    EXPECT_EQ(engine->deadlines_missed, 1u);
    EXPECT_EQ(host.launches, 0u);
}

// ---------------------------------------------------------------- an engine being started

// No engine at activation: the launch is requested and its grace begins.
class StartingEngineTest : public OutageTest {
protected:
    void SetUp() override {
        engine_up = false;
        activate();
        ASSERT_EQ(launcher.calls.back(), "start /opt/veltrana/veltrana-server");
    }
};

TEST_F(StartingEngineTest, KeysTypedMeanwhileKeepTheirOrder) {
    const std::size_t keys_before = host.keys.size();
    type("ni a");
    // Held, Space and all: none of them has reached the application.
    EXPECT_EQ(doc().text(), "");
    EXPECT_FALSE(any_to_application(keys_before));
    EXPECT_EQ(log.count("server not connected, key swallowed: "), 4u);

    start_engine();
    tick();
    EXPECT_EQ(keys_sent(), (std::vector<std::uint32_t>{key_n, vk::i, vk::space, vk::a}));
    EXPECT_EQ(doc().text(), "你a");
    EXPECT_EQ(doc().composition_text(), "a");
    EXPECT_TRUE(service.held_keys.empty());
}

TEST_F(StartingEngineTest, HeldKeysAreReplayedByTheTimerWithoutAnotherKey) {
    type("ni");
    start_engine();
    tick();
    EXPECT_TRUE(service.connection->connected());
    EXPECT_EQ(keys_sent(), (std::vector<std::uint32_t>{key_n, vk::i}));
    EXPECT_TRUE(doc().composing());
    EXPECT_EQ(doc().composition_text(), "ni");
    EXPECT_TRUE(doc().composition_underlined());
}

TEST_F(StartingEngineTest, HeldKeysAreTypedAsTheyWereOnceTheGraceIsOver) {
    type("ni a");
    ticks_for(3s);
    // The timer typed them, in order, without waiting for another key.
    EXPECT_EQ(doc().text(), "ni a");
    EXPECT_TRUE(service.held_keys.empty());
    EXPECT_EQ(log.count(expiry_line), 1u);

    // From now on keys pass until the engine answers.
    type("b");
    EXPECT_EQ(doc().text(), "ni ab");
    EXPECT_EQ(log.count(expiry_line), 1u);
}

TEST_F(StartingEngineTest, AKeyTheTextServiceCannotTypeSettlesTheHeldKeysFirst) {
    struct Case {
        const char* name;
        std::function<void(host::MemoryHost&, TextService&)> press;
        std::string text;
        std::size_t caret;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Backspace", [](host::MemoryHost& h, TextService& s) { h.type(s, vk::back); }, "n", 1, {}},
        {"Enter", [](host::MemoryHost& h, TextService& s) { h.type(s, vk::enter); }, "", 0, {"ni"}},
        {"Left", [](host::MemoryHost& h, TextService& s) { h.type(s, vk::left); }, "ni", 1, {}},
        {"Ctrl+C", [](host::MemoryHost& h, TextService& s) { h.type_with(s, vk::control, key_c); }, "ni", 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc().set_text("");
        doc().lines.clear();
        type("ni");
        ASSERT_EQ(service.held_keys.size(), 2u);
        c.press(host, service);
        EXPECT_TRUE(service.held_keys.empty());
        EXPECT_EQ(doc().text(), c.text);
        EXPECT_EQ(doc().caret(), c.caret);
        EXPECT_EQ(doc().lines, c.lines);
    }
}

TEST_F(StartingEngineTest, AModifierOnItsOwnNeitherJoinsNorSettlesTheHeldKeys) {
    type("ni");
    // Caps Lock twice, to leave it off.
    for (std::uint32_t modifier : {vk::shift, vk::control, vk::menu, vk::capital, vk::capital}) {
        SCOPED_TRACE(modifier);
        EXPECT_FALSE(host.key_down(service, modifier));
        host.key_up(service, modifier);
        EXPECT_EQ(service.held_keys.size(), 2u);
    }
    // A capital letter typed with Shift is held behind the others.
    EXPECT_TRUE(host.type_with(service, vk::shift, vk::a));
    EXPECT_EQ(service.held_keys.size(), 3u);
    EXPECT_EQ(doc().text(), "");
    ticks_for(3s);
    EXPECT_EQ(doc().text(), "niA");
}

TEST_F(StartingEngineTest, HoldingIsBoundedInCount) {
    std::string letters;
    for (std::size_t i = 0; i < key_sink::max_held_keys; ++i) letters += static_cast<char>('a' + i % 26);
    type(letters);
    EXPECT_EQ(service.held_keys.size(), key_sink::max_held_keys);
    EXPECT_EQ(doc().text(), "");

    // One more is one too many: they all go in, in order, and the wait is
    // over as at the end of the grace period.
    type("x");
    EXPECT_TRUE(service.held_keys.empty());
    EXPECT_EQ(doc().text(), letters + "x");
    type("y");
    EXPECT_EQ(doc().text(), letters + "xy");
    EXPECT_TRUE(service.held_keys.empty());
}

TEST_F(StartingEngineTest, AnEngineLostDuringTheReplayLeavesTheKeysAsTyped) {
    type("nihao");
    start_engine();
    // The engine dies after its second key.
    FakeEngine* dying = engine.get();
    int answered = 0;
    dying->respond = [dying, &answered, standard = dying->respond](const protocol::ClientMessage& m) {
        if (std::holds_alternative<protocol::Key>(m.value) && ++answered > 2) {
            dying->closed = true;
            return std::optional<protocol::ServerMessage>();
        }
        return standard(m);
    };
    tick();
    EXPECT_EQ(doc().text(), "nihao");
    EXPECT_FALSE(doc().composing());
    EXPECT_TRUE(service.held_keys.empty());
}

TEST_F(StartingEngineTest, KeysPassedThroughAreNeverReplayed) {
    ticks_for(3s);
    type("ab");
    EXPECT_EQ(doc().text(), "ab");
    start_engine();
    ticks_for(3s);
    ASSERT_TRUE(service.connection->connected());
    EXPECT_TRUE(keys_sent().empty());
    EXPECT_EQ(doc().text(), "ab");
}

// ---------------------------------------------------------------- a composition the engine leaves behind

TEST_F(OutageTest, ACompositionLeftByALostEngineStaysAsText) {
    struct Case {
        const char* name;
        std::function<void()> lose;
        std::string kept;
    };
    const Case cases[] = {
        {"killed, found by the next key",
         [this] {
             kill_engine();
             type("h");
         },
         "nih"},
        {"killed, found by the timer",
         [this] {
             kill_engine();
             tick();
         },
         "ni"},
        {"stopped, found by the next key",
         [this] {
             engine->stalled = true;
             type("h");
         },
         "nih"},
        {"killed, found by the focus leaving",
         [this] {
             kill_engine();
             key_sink::set_focus(service, false);
             key_sink::set_focus(service, true);
         },
         "ni"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (service.active) processor::deactivate(service);
        start_engine();
        doc().set_text("");
        log.clear();
        activate();
        type("ni");
        ASSERT_TRUE(doc().composing());

        c.lose();
        EXPECT_FALSE(doc().composing());
        EXPECT_FALSE(doc().composition_underlined());
        EXPECT_EQ(doc().text(), c.kept);
        EXPECT_TRUE(log.has("engine lost mid-input: the composition ends and its text stays"));

        // The next input goes after it and leaves it alone.
        start_engine();
        ticks_for(3s);
        ASSERT_TRUE(service.connection->connected());
        type("hao ");
        EXPECT_EQ(doc().text(), c.kept + "好");
    }
}

// ---------------------------------------------------------------- a missing engine

TEST_F(OutageTest, AMissingEngineIsLookedForOncePerBackOff) {
    struct Case {
        const char* name;
        std::function<void(FakeLauncher&)> set;
    };
    const Case cases[] = {
        {"the program is missing", [](FakeLauncher& l) { l.start_result = 2; }},
        {"another host keeps launching", [](FakeLauncher& l) { l.guard_free = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (service.active) processor::deactivate(service);
        launcher = FakeLauncher();
        c.set(launcher);
        engine_up = false;
        activate();
        ticks_for(4s);
        const std::size_t attempts = host.pipes_opened;
        ticks_for(16s);
        // After the grace period, one attempt per back-off at most, however
        // the launch rules answered.
        EXPECT_LE(host.pipes_opened - attempts, 16s / connection::retry_after_failure + 1);
        EXPECT_GE(host.pipes_opened - attempts, 16s / connection::retry_after_failure / 2);
        // An engine that stays missing is logged once.
        EXPECT_EQ(log.count(failure_line), 1u);
        log.clear();
    }
}

}  // namespace
}  // namespace veltrana::tsf
