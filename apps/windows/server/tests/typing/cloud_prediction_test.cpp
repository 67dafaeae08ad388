// The real engine with a chat-completions service on loopback: once typing
// pauses, the service's word for the typed pinyin shows up in the candidate
// list as a cloud candidate, and the keys typed before it came were
// answered without it.

#include "typist.hpp"

#include "veltrana-testing/chat_service.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace veltrana::server {
namespace {

using namespace test_support;
using nlohmann::json;
using namespace std::chrono_literals;
namespace chat = veltrana::testing::chat;

bool is_compose(const json& body) {
    if (!body.is_object() || !body.contains("messages") || body["messages"].size() < 2) return false;
    const json user = json::parse(body["messages"][1].value("content", std::string()), nullptr, false);
    return user.is_object() && user.contains("local_candidates");
}

// A word no dictionary offers for "nihao", so it can only come from the
// service.
constexpr const char* cloud_word = "霓昊";

bool shows_cloud_word(const Screen& s) {
    for (std::size_t i = 0; i < s.candidates.size(); ++i) {
        if (s.candidates[i] == cloud_word && s.kinds[i] == "Cloud") return true;
    }
    return false;
}

TEST(CloudPrediction, TheServicesWordJoinsTheCandidatesOnceTypingPauses) {
    if (!have_installation_data()) GTEST_SKIP() << "needs the installation data the data build makes";
    chat::MockService service([](const json& body, std::size_t) {
        if (!is_compose(body)) return chat::Answer{200, chat::completion("{}")};
        const json words = {{"words", {{{"text", cloud_word}, {"pinyin", "ni hao"}}}}, {"sentence", nullptr}};
        return chat::Answer{200, chat::completion(words.dump())};
    });

    Desk desk;
    desk.home.resources = VELTRANA_SOURCE_DIR;
    ASSERT_TRUE(desk.start("[predict]\nenabled = true\nbase_url = \"" + service.url("/v1") +
                           "\"\napi_key = \"sk-test\"\n"));
    const Screen typed = desk.user().type("nihao");
    ASSERT_TRUE(typed.answered);
    ASSERT_FALSE(typed.candidates.empty());
    EXPECT_FALSE(shows_cloud_word(typed)) << "a key reply waited for the service";

    // The text service polls while the user pauses; the suggestion arrives
    // with one of those polls.
    Screen shown;
    for (int i = 0; i < 300 && !shows_cloud_word(shown); ++i) {
        std::this_thread::sleep_for(50ms);
        shown = screen_of(variant(desk.client->ask(ClientMessage{protocol::Poll{1}}), "Update"));
    }
    ASSERT_TRUE(shows_cloud_word(shown)) << desk.home.log_text();
    EXPECT_EQ(shown.preedit, typed.preedit);

    // One composition request went out, for what was typed last.
    std::size_t composes = 0;
    for (const std::string& body : service.bodies()) {
        const json parsed = json::parse(body, nullptr, false);
        if (!is_compose(parsed)) continue;
        ++composes;
        const json user = json::parse(parsed["messages"][1]["content"].get<std::string>());
        EXPECT_EQ(user.value("letters", std::string()), "nihao");
    }
    EXPECT_EQ(composes, 1u);
    EXPECT_EQ(service.authorizations().front(), "Bearer sk-test");

    // Choosing it commits it.
    const auto at = std::find(shown.candidates.begin(), shown.candidates.end(), cloud_word);
    const auto number = static_cast<unsigned>(at - shown.candidates.begin()) + 1;
    ASSERT_LE(number, 9u);
    EXPECT_EQ(desk.user().choose(number).commit, cloud_word);
    ASSERT_EQ(desk.server->stop(), 0);
    EXPECT_EQ(desk.home.log_text().find("sk-test"), std::string::npos);
}

}  // namespace
}  // namespace veltrana::server
