/*
 * Checks the words that stand for enum values in the config, in both directions. A template helper
 * runs the round trip for each enum it is given, and the tables after it cover what that cannot
 * show: refused spellings with their exact messages, an extra accepted word, and the TOML forms a
 * value may take.
 */
#include "veltrana-platform/config/values.hpp"

#include <gtest/gtest.h>

#include "veltrana-base/toml/document.hpp"

namespace config = veltrana::platform::config;
namespace names = veltrana::platform::config::value_names;
namespace toml = veltrana::base::toml;

namespace {

// Every canonical word reads back as its variant, and the variant writes it.
template <class E>
void expect_round_trip() {
    // The index in `canonical` is used as the enum value, so the words must stand in declaration
    // order, with the enum counting from 0. The `ASSERT` below leaves only this helper; the
    // calling test goes on to the next enum.
    const auto& words = names::Words<E>::canonical;
    for (std::size_t i = 0; i < std::size(words); ++i) {
        auto e = static_cast<E>(i);
        EXPECT_EQ(names::word(e), words[i]);
        auto matched = names::match<E>(words[i]);
        ASSERT_TRUE(matched.ok()) << words[i];
        EXPECT_EQ(*matched, e) << words[i];
    }
}

TEST(ValueNames, WordsRoundTrip) {
    expect_round_trip<config::PreeditMode>();
    expect_round_trip<config::LayoutMode>();
    expect_round_trip<config::CandidateRenderer>();
    expect_round_trip<config::Appearance>();
    expect_round_trip<config::ShiftLetter>();
    expect_round_trip<config::NumpadDigit>();
    expect_round_trip<config::ThirdInputMethod>();
    expect_round_trip<config::KeyHintMode>();
    expect_round_trip<config::LogLevel>();
    expect_round_trip<config::HighlightKeys>();
    expect_round_trip<config::LocalModel>();
    expect_round_trip<config::TavunTier>();
    expect_round_trip<config::UpdateChannel>();
    expect_round_trip<config::ClipboardEdge>();
    // The round trip compares the table with itself and would still pass if two words were
    // swapped. These lines tie variants to literal text.
    EXPECT_EQ(names::word(config::TavunTier::Accurate), "accurate");
    EXPECT_EQ(names::word(config::ClipboardEdge::Right), "right");
}

TEST(ValueNames, UnknownWordsListTheWords) {
    struct Case {
        toml::de::Read<std::size_t> got;
        const char* message;
    };
    // Turns reads of different enums into one type, so that they fit in the same table.
    auto index = [](auto read) -> toml::de::Read<std::size_t> {
        if (!read) return veltrana::base::err(std::move(read).error());
        return static_cast<std::size_t>(*read);
    };
    // Matching is exact, with no trimming and no change of case. Two choices are joined by `or`,
    // while three or more are listed after `one of`.
    const Case cases[] = {
        {index(names::match_layout_mode("Vertical")), "unknown variant `Vertical`, expected `vertical` or `horizontal`"},
        {index(names::match_layout_mode(" vertical")), "unknown variant ` vertical`, expected `vertical` or `horizontal`"},
        {index(names::match_layout_mode("vertical ")), "unknown variant `vertical `, expected `vertical` or `horizontal`"},
        {index(names::match_preedit_mode("all")), "unknown variant `all`, expected one of `both`, `inline`, `window`"},
        {index(names::match_local_model("Tavun")), "unknown variant `Tavun`, expected one of `serradel`, `kelmor`, `tavun`"},
        {index(names::match_clipboard_edge("up")),
         "unknown variant `up`, expected one of `top`, `bottom`, `left`, `right`"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.got.ok()) << c.message;
        EXPECT_EQ(c.got.error().message(), c.message);
    }
}

TEST(ValueNames, KelmorIsTheScoringModel) {
    // `kelmor` is accepted on reading but written back as `serradel`. It has to stay out of the
    // `canonical` words, where the round trip would expect a variant of its own.
    EXPECT_EQ(*names::match_local_model("kelmor"), config::LocalModel::Serradel);
    EXPECT_EQ(*names::match_local_model("tavun"), config::LocalModel::Tavun);
    EXPECT_EQ(names::word(config::LocalModel::Serradel), "serradel");
}

TEST(ValueNames, ValueForms) {
    struct Case {
        const char* value;
        const char* outcome;
    };
    // A value is a string or a table with exactly one key, and that key is the word: `{ light = {}
    // }` reads as `light`. Other kinds are refused before any word is compared.
    const Case cases[] = {
        {"'dark'", "dark"},
        {"{ light = {} }", "light"},
        {"true", "wanted string or table"},
        {"3", "wanted string or table"},
        {"['dark']", "wanted string or table"},
        {"{}", "wanted exactly 1 element, found 0 elements"},
        {"'Dark'", "unknown variant `Dark`, expected one of `system`, `light`, `dark`"},
    };
    for (const auto& c : cases) {
        auto doc = *toml::parse(std::string("v = ") + c.value);
        auto read = names::read<config::Appearance>(*doc.root().find("v"));
        // Puts the word or the error message into one string, so a row needs a single expected
        // text.
        std::string got = read ? std::string(names::word(*read)) : read.error().message();
        EXPECT_EQ(got, c.outcome) << c.value;
        if (!read) {
            EXPECT_TRUE(read.error().span().has_value()) << c.value;
        }
    }
}

}  // namespace
