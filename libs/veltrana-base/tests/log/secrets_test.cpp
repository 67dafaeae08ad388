/*
 * Checks that registered secrets come out as *** in the message, fields and target of a log line.
 * Lines are read from the fixture's capture, or the redact functions are called directly.
 */
#include "support.hpp"

namespace {

using namespace veltrana::base::log::testing;

using SecretsTest = LogTest;

TEST_F(SecretsTest, MaskedInMessageAndFields) {
    log::add_secret("sk-live-123");
    std::string key_in_text = "Bearer sk-live-123 and sk-live-123";
    VLOG_WARN("veltrana_predict::cloud", "请求失败 sk-live-123", log::field("header", key_in_text),
              log::debug_field("body", "{\"key\":\"sk-live-123\"}"));
    EXPECT_THAT(capture.lines(), ElementsAre(EndsWith("veltrana_predict::cloud: 请求失败 *** header=Bearer *** and *** "
                                                      "body=\"{\\\"key\\\":\\\"***\\\"}\"")));
}

TEST_F(SecretsTest, EmptyDuplicateAndRemoved) {
    // An empty secret must be ignored, as it would match at every position.
    log::add_secret("");
    EXPECT_EQ(log::redact("abc"), "abc");
    log::add_secret("k3y");
    log::add_secret("k3y");
    EXPECT_EQ(log::redact("k3y k3y"), "*** ***");
    // One removal is enough even though the secret was added twice.
    log::remove_secret("k3y");
    EXPECT_EQ(log::redact("k3y"), "k3y");
    std::string text = "k3y";
    EXPECT_FALSE(log::redact_in_place(text));
}

TEST_F(SecretsTest, ReplacedInTheOrderAdded) {
    log::add_secret("abc");
    log::add_secret("abcdef");
    log::add_secret("*");  // the mask itself is not masked again
    // The first secret gives "***def-***", so "abcdef" no longer matches. The third then turns
    // each asterisk into three, which makes nine.
    std::string text = "abcdef-abc";
    EXPECT_TRUE(log::redact_in_place(text));
    EXPECT_EQ(text, "*********def-*********");
}

TEST_F(SecretsTest, TargetIsMaskedToo) {
    log::add_secret("hidden");
    VLOG_INFO("veltrana_hidden::x", "m");
    EXPECT_THAT(capture.lines(), ElementsAre(EndsWith("INFO veltrana_***::x: m")));
}

}  // namespace
