/*
 * Checks the sentences that report the outcome of a cloud connection test, in two languages, and
 * that reading a result slot also empties it.
 */
#include <gtest/gtest.h>

#include "tessaline-i18n/catalog.hpp"
#include "view/parts/cloud_test.hpp"

namespace ct = veltrana::settings::view::cloud_test;

namespace {

class CloudTestTexts : public ::testing::Test {
protected:
    // The locale is shared by the whole process, so it goes back to zh-Hans after each test;
    // otherwise the language chosen here would leak into the tests that follow.
    void TearDown() override { tessaline::i18n::catalog::set_locale("zh-Hans"); }
};

TEST_F(CloudTestTexts, Outcomes) {
    // A success carries seconds and nanoseconds: 1 s and 234,500,000 ns are 1234.5 ms and show as
    // 1234. In the last row UINT64_MAX seconds can't be expressed in milliseconds, so the sum must
    // stop at the largest 64-bit value instead of wrapping to a small number.
    const struct {
        const char* locale;
        ct::CloudTestOutcome outcome;
        const char* text;
    } cases[] = {
        {"zh-Hans", ct::CloudTestError{ct::error::NoKey{}}, "连接失败：还没有填 API 密钥"},
        {"en", ct::CloudTestError{ct::error::NoKey{}}, "Connection failed: No API key entered yet"},
        {"en", ct::CloudTestError{ct::error::Timeout{8000}},
         "Connection failed: No reply within 8000 ms; check the network or proxy (the input method doesn't read proxy "
         "variables from the terminal)"},
        {"en", ct::CloudTestSuccess{"gpt-x", 1, 234'500'000}, "Connected: gpt-x replied within 1234 ms"},
        {"en", ct::CloudTestError{ct::error::Api{"HTTP 401"}}, "Connection failed: Request failed: HTTP 401"},
        {"en", ct::CloudTestSuccess{"m", UINT64_MAX, 999'999'999}, "Connected: m replied within 18446744073709551615 ms"},
    };
    for (const auto& c : cases) {
        tessaline::i18n::catalog::set_locale(c.locale);
        EXPECT_EQ(ct::outcome_text(c.outcome), c.text);
    }
}

TEST_F(CloudTestTexts, TakenOnce) {
    tessaline::i18n::catalog::set_locale("en");
    veltrana::settings::jobs::ResultSlot<ct::CloudTestOutcome> slot;
    // An empty slot gives no text, which is how a caller tells "nothing yet" from a result.
    EXPECT_FALSE(ct::result_text(slot));
    slot.put(ct::CloudTestError{ct::error::Empty{}});
    EXPECT_EQ(ct::result_text(slot), "Connection failed: The API answered without any content; check the model name");
    EXPECT_FALSE(ct::result_text(slot));
}

}  // namespace
