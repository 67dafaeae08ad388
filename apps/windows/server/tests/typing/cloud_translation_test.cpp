// The real engine with a chat-completions service on loopback: a committed
// sentence is translated for the vocabulary book's timeline, and the keys
// typed while the service is still thinking are answered all the same.

#include "typist.hpp"

#include "veltrana-testing/chat_service.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace veltrana::server {
namespace {

using namespace test_support;
using ::testing::HasSubstr;
using nlohmann::json;
using namespace std::chrono_literals;
namespace chat = veltrana::testing::chat;

bool is_sentence_translation(const json& body) {
    return body.is_object() && body["messages"][0]["content"].get<std::string>().starts_with("你是翻译。");
}

// Waits for the engine's worker threads; only a fault reaches the bound.
bool eventually(const std::function<bool()>& done) { return veltrana::testing::eventually(done, 30s); }

TEST(CloudTranslation, ACommittedSentenceIsTranslatedWhileTheKeysGoOn) {
    if (!have_installation_data()) GTEST_SKIP() << "needs the installation data the data build makes";
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    // Sentences are answered only once the test lets them go; anything else
    // at once with nothing.
    chat::MockService service([&](const json& body, std::size_t) {
        if (!is_sentence_translation(body)) return chat::Answer{200, chat::completion("{}")};
        json items = json::array();
        const json sent = json::parse(body["messages"][1]["content"].get<std::string>());
        for (const auto& text : sent["texts"]) {
            items.push_back({{"w", text}, {"t", "you could not stop them"}});
        }
        return chat::Answer{200, chat::completion(json{{"items", items}}.dump()), {}, released};
    });

    Desk desk;
    desk.home.resources = VELTRANA_SOURCE_DIR;
    ASSERT_TRUE(desk.start("[predict]\nenabled = true\nautomatic = false\nbase_url = \"" + service.url("/v1") +
                           "\"\napi_key = \"sk-test\"\nvocabulary_translation = true\n"));
    // Both translation threads run: word glosses and whole sentences.
    EXPECT_TRUE(eventually([&] { return desk.home.log_text().find("释义兜底已启用") != std::string::npos; }));
    const std::string sentence = "你们没可能挡住他们";
    const Screen typed = desk.user().type("nimenmeikenengdangzhutamen");
    ASSERT_EQ(typed.first(), sentence);
    ASSERT_EQ(typed.kinds.front(), "Sentence");
    ASSERT_EQ(desk.user().press(U' ').commit, sentence);

    // The sentence goes out once its batch window has closed.
    auto asked = [&] {
        for (const std::string& body : service.bodies()) {
            if (is_sentence_translation(json::parse(body, nullptr, false))) return true;
        }
        return false;
    };
    ASSERT_TRUE(eventually(asked)) << desk.home.log_text();
    const json request = [&] {
        for (const std::string& body : service.bodies()) {
            json parsed = json::parse(body);
            if (is_sentence_translation(parsed)) return parsed;
        }
        return json();
    }();
    const json expected_texts = {{"texts", {sentence}}};
    EXPECT_EQ(request["messages"][1]["content"], expected_texts.dump());

    // While the service holds its answer, every key is answered.
    const std::size_t answered = service.answered();
    const Screen next = desk.user().type("nihao");
    ASSERT_TRUE(next.answered);
    EXPECT_FALSE(next.candidates.empty());
    EXPECT_EQ(service.answered(), answered) << "the key replies came before the service answered";
    desk.user().escape();

    release.set_value();
    ASSERT_TRUE(eventually([&] { return desk.home.log_text().find("整段翻译完成") != std::string::npos; }));
    EXPECT_THAT(desk.home.log_text(), HasSubstr("整段翻译完成 language=en asked=1 translated=1"));
    // The engine takes the translation when the text service polls.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(variant(desk.client->ask(ClientMessage{protocol::Poll{1}}), "Update").is_object());
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(desk.server->stop(), 0);
    const std::string timeline = testing::read_text(desk.home.records() / "vocab-log.tsv");
    EXPECT_THAT(timeline, HasSubstr("\ten\t" + sentence + "\tyou could not stop them"));
    EXPECT_THAT(desk.home.log_text(), ::testing::Not(HasSubstr("sk-test")));
}

}  // namespace
}  // namespace veltrana::server
