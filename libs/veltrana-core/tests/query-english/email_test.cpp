// Completion of an e-mail address typed in the composition.

#include "veltrana-core/email/candidates.hpp"
#include "veltrana-core/email/email.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrana::core::email {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> rests(std::string_view text) {
    std::vector<std::string> out;
    for (const EmailCompletion& c : complete(text)) out.push_back(c.rest);
    return out;
}

TEST(MailDomains, TwelveLowerCaseDomainsOfSixToElevenCharacters) {
    for (std::string_view d : mail_domains) {
        EXPECT_GE(d.size(), 6u) << d;
        EXPECT_LE(d.size(), 11u) << d;
        for (char c : d) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.') << d;
    }
}

TEST(Complete, AnAtSignAfterALocalPartOffersEveryDomainInOrder) {
    std::vector<EmailCompletion> all = complete("name@");
    ASSERT_EQ(all.size(), mail_domains.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].rest, mail_domains[i]);
        EXPECT_EQ(all[i].domain, mail_domains[i]);
    }
}

TEST(Complete, TheTypedDomainPartNarrowsTheList) {
    EXPECT_THAT(rests("a@1"), ElementsAre("63.com", "26.com", "39.com"));
    // Compared in lower case; the rest is the domain's own lower case.
    EXPECT_THAT(complete("Name@GM"), ElementsAre(EmailCompletion{"ail.com", "gmail.com"}));
    EXPECT_THAT(rests("a@qq.co"), ElementsAre("m"));
    // A fully typed or longer domain is not offered again.
    EXPECT_THAT(rests("a@qq.com"), IsEmpty());
    EXPECT_THAT(rests("a@qq.com.cn"), IsEmpty());
}

TEST(Complete, WhatGivesNoCompletion) {
    const char* none[] = {
        "hello",      // no at sign
        "a@b/c",      // a slash after it
        "a@ q",       // a space after it
        "@q",         // no local part
        "._@q",       // no letter or digit in it
        "a@b@q",      // preceded by another at sign
        "x@@q",       // nothing between two at signs
        "a@你",       // a Chinese character in the domain
    };
    for (const char* text : none) EXPECT_THAT(rests(text), IsEmpty()) << text;
}

TEST(Complete, OnlyTheRunBeforeTheAtSignCounts) {
    EXPECT_THAT(rests("你好abc@q"), ElementsAre("q.com"));
    EXPECT_THAT(rests("写信给 a.b+c_d%e-f@q"), ElementsAre("q.com"));
    EXPECT_THAT(rests("x@y a@q"), ElementsAre("q.com"));
}

TEST(Complete, TheLocalPartHoldsAtMostSixtyFourCharacters) {
    const std::string local64(64, 'a');
    EXPECT_THAT(rests(local64 + "@q"), ElementsAre("q.com"));
    EXPECT_THAT(rests(local64 + "a@q"), IsEmpty());
    // The run is what counts, whatever comes before it.
    EXPECT_THAT(rests("你" + local64 + "@q"), ElementsAre("q.com"));
    EXPECT_THAT(rests(local64 + local64 + "@q"), IsEmpty());
}

}  // namespace
}  // namespace veltrana::core::email

namespace veltrana::core::email {
namespace {

TEST(EmailCandidates, TheTypedTextThenEachCompletion) {
    dictionary::word_list::WordList ipa = dictionary::word_list::WordList::from_rows(
        {{"name@gm", "never", 0}}, "too long", "pronunciations").value();
    QueryState state{"Name@GMxyz", 7, true, {true, &ipa}};
    engine::query::QueryResult r = candidates(state, "Name@GM", "xyz", std::chrono::nanoseconds(1234));
    ASSERT_EQ(r.candidates.size(), 2u);
    EXPECT_EQ(r.candidates[0].kind, CandidateKind::English);
    EXPECT_EQ(r.candidates[0].text, "Name@GM");
    EXPECT_EQ(r.candidates[0].reading, "never");
    EXPECT_EQ(r.candidates[1].kind, CandidateKind::Shortcut);
    // The typed text as typed, then the lower-case rest.
    EXPECT_EQ(r.candidates[1].text, "Name@GMail.com");
    EXPECT_THAT(r.candidates[1].syllables, IsEmpty());
    EXPECT_FALSE(r.candidates[1].reading);
    EXPECT_FALSE(r.candidates[1].aux_code);
    EXPECT_THAT(r.paths, IsEmpty());
    EXPECT_EQ(r.tail, "Name@GM");
    EXPECT_EQ(r.composition_text, "Name@GMxyz");
    EXPECT_EQ(r.rest, "xyz");
    EXPECT_EQ(r.cursor, 7u);
    EXPECT_TRUE(r.block_cursor);
    EXPECT_FALSE(r.raw_text);
    EXPECT_FALSE(r.raw_segments);
    EXPECT_EQ(r.rank_time, std::chrono::nanoseconds(1234));
    EXPECT_EQ(r.best_path, 0u);
    EXPECT_FALSE(r.correction);
}

TEST(EmailCandidates, WithoutACompletionOnlyTheTypedText) {
    QueryState state{"a@b c", 5, false, {}};
    engine::query::QueryResult r = candidates(state, "a@b c", "", {});
    ASSERT_EQ(r.candidates.size(), 1u);
    EXPECT_EQ(r.candidates[0].text, "a@b c");
    EXPECT_FALSE(r.candidates[0].reading);
    EXPECT_FALSE(r.block_cursor);
}

}  // namespace
}  // namespace veltrana::core::email
