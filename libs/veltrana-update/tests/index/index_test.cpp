/*
 * Checks the index code that needs no network: parsing the JSON, choosing the release to offer,
 * and verifying the signature. Local helpers reduce each result to a text, an optional version or
 * an error kind, so that expectations fit on one line. The signature cases use key pairs made
 * during the test, so no fixed signature is stored here.
 */
#include "veltrana-update/index.hpp"

#include "keys.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrana::update {
namespace {

using ::testing::HasSubstr;

std::string error_of(std::string_view body) {
    auto index = index::parse_index(body);
    return index ? std::string("ok") : index.error().to_string();
}

TEST(ParseIndex, ReadsReleasesInDocumentOrder) {
    // Key order is free and unknown keys (`extra`, `sha`) are ignored. The second release uses the
    // array form, read by position as version, date, channel, notes, assets; its asset
    // `["windows"]` gives only the platform, so `cpu` becomes empty.
    auto index = index::parse_index(
        R"({"releases": [{"version": "1.0.0", "channel": "stable", "extra": {"a": 1},
             "assets": [{"platform": "windows", "cpu": "x86_64", "sha": "x"}]},
             ["2.0.0", "d", "beta", ["n1", "n2"], [["windows"]]]],
            "schema_version": 1})");
    ASSERT_TRUE(index) << index.error().to_string();
    ASSERT_EQ(index->releases.size(), 2u);
    // An absent date or notes list is not an error; it reads as empty.
    EXPECT_EQ(index->releases[0].date, "");
    EXPECT_TRUE(index->releases[0].notes.empty());
    EXPECT_EQ(index->releases[0].assets[0].cpu, "x86_64");
    EXPECT_EQ(index->releases[1].notes, (std::vector<std::string>{"n1", "n2"}));
    EXPECT_EQ(index->releases[1].assets[0].cpu, "");
    EXPECT_EQ(error_of(R"({"schema_version": 1, "releases": []})"), "ok");
}

TEST(ParseIndex, Failures) {
    struct Case {
        std::string body;
        std::string error;
    };
    // Schema 0 with a bad release reports the missing field, so releases are decoded before the
    // schema number is judged. 4294967296 is 2^32, one more than 32 unsigned bits hold. A date may
    // be absent but not null. For `["1.0.0"]`, "invalid length 2" is the position, counted from 0,
    // of the first element that is required and missing: date at 1 may be left out, channel at 2
    // may not.
    const std::vector<Case> cases = {
        {R"({"schema_version": 2, "releases": []})", "index schema 2 is not supported"},
        {R"({"schema_version": 0, "releases": [{"bad": 1}]})", "index is not valid JSON: missing field `version`"},
        {"", "index is not valid JSON: "},
        {"  \n", "index is not valid JSON: "},
        {"\xEF\xBB\xBF{\"schema_version\": 1, \"releases\": []}", "index is not valid JSON: "},
        {R"({"schema_version": "1", "releases": []})", "index is not valid JSON: invalid type"},
        {R"({"schema_version": 1.0, "releases": []})", "index is not valid JSON: invalid type"},
        {R"({"schema_version": -1, "releases": []})", "index is not valid JSON: invalid"},
        {R"({"schema_version": 4294967296, "releases": []})", "index is not valid JSON: invalid value"},
        {R"({"schema_version": 1})", "index is not valid JSON: missing field `releases`"},
        {R"({"schema_version": 1, "releases": [], "releases": []})", "index is not valid JSON: duplicate field `releases`"},
        {R"({"schema_version": 1, "releases": [{"version": "1.0.0", "channel": "stable", "date": null}]})",
         "index is not valid JSON: invalid type: unit value, expected a string"},
        {R"({"schema_version": 1, "releases": [{"version": 1, "channel": "stable"}]})",
         "index is not valid JSON: invalid type: integer `1`, expected a string"},
        {R"({"schema_version": 1, "releases": [["1.0.0"]]})",
         "index is not valid JSON: invalid length 2, expected struct Release with 5 elements"},
        {R"({"schema_version": 1, "releases": [{"version": "1.0.0", "channel": "s", "assets": [{"cpu": "x"}]}]})",
         "index is not valid JSON: missing field `platform`"},
        {R"({"schema_version": 1, "releases": []} x)", "index is not valid JSON: trailing characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Several expected texts are only the start of the message, so a substring match is used.
        EXPECT_THAT(error_of(c.body), HasSubstr(c.error));
    }
    auto schema = index::parse_index(R"({"schema_version": 2, "releases": []})");
    ASSERT_FALSE(schema);
    EXPECT_EQ(schema.error().kind(), IndexError::Kind::UnsupportedSchema);
}

// The braces evaluate from left to right, so the date text is built from `channel` before
// `channel` is moved from. The default asset is the platform and cpu that `offered` asks for.
Release release(std::string version, std::string channel, std::vector<Asset> assets = {{"windows", "x86_64"}}) {
    return Release{std::move(version), "date-" + channel, std::move(channel), {"note"}, std::move(assets)};
}

// Returns only the offered version, or nothing. `current` must be a version that parses, since the
// result is dereferenced unchecked.
std::optional<std::string> offered(const std::vector<Release>& releases, std::string_view current, Channel channel) {
    Index index{1, releases};
    auto offer = index::newest_release(index, *Version::parse(current), "windows", "x86_64", channel);
    if (!offer) return std::nullopt;
    return offer->version;
}

TEST(NewestRelease, Selection) {
    EXPECT_EQ(offered({}, "1.0.0", Channel::Stable), std::nullopt);
    // Build metadata does not count in the order, so all three are equal; the last one in the list
    // is offered.
    EXPECT_EQ(offered({release("2.0.0", "stable"), release("2.0.0", "stable"), release("2.0.0+r2", "stable")}, "1.0.0",
                      Channel::Stable),
              "2.0.0+r2");
    // 1.2.3+b1 equals the current version and is not an update. 1.2.4-rc.1 is offered on Stable
    // because the channel label decides, not the pre-release suffix.
    EXPECT_EQ(offered({release("1.2.3", "stable"), release("1.2.3+b1", "stable"), release("1.2.4-rc.1", "stable")},
                      "1.2.3", Channel::Stable),
              "1.2.4-rc.1");
    EXPECT_EQ(offered({release("1.2.3", "stable")}, "1.2.3", Channel::Stable), std::nullopt);
    // Only the exact label "stable" reaches Stable users; "Stable" with a capital is treated like
    // any other label and shown to Beta alone.
    for (std::string label : {"Stable", "beta"}) {
        EXPECT_EQ(offered({release("9.0.0", label)}, "1.0.0", Channel::Stable), std::nullopt) << label;
        EXPECT_EQ(offered({release("9.0.0", label)}, "1.0.0", Channel::Beta), "9.0.0") << label;
    }
    // A release must have an asset whose platform and cpu both match exactly. No assets, "Windows"
    // with a capital, or an empty cpu each rule it out.
    EXPECT_EQ(offered({release("9.0.0", "stable", {})}, "1.0.0", Channel::Beta), std::nullopt);
    EXPECT_EQ(offered({release("9.0.0", "stable", {{"Windows", "x86_64"}})}, "1.0.0", Channel::Stable), std::nullopt);
    EXPECT_EQ(offered({release("9.0.0", "stable", {{"windows", ""}})}, "1.0.0", Channel::Stable), std::nullopt);
    // "v9.0.0" does not parse and is passed over without spoiling the search. Of the rest the
    // highest wins, though a lower one comes later.
    EXPECT_EQ(offered({release("v9.0.0", "stable"), release("1.5.0", "stable"), release("1.1.0", "stable")}, "1.0.0",
                      Channel::Stable),
              "1.5.0");

    Index index{1, {Release{"2.0.0", "", "stable", {}, {{"windows", "x86_64"}}}}};
    auto offer = index::newest_release(index, *Version::parse("1.0.0"), "windows", "x86_64", Channel::Stable);
    ASSERT_TRUE(offer);
    EXPECT_EQ(*offer, (Available{"2.0.0", "stable", "", {}}));
}

TEST(Signature, VerifiesOverTheExactBytes) {
    const testkeys::KeyPair trusted;
    const testkeys::KeyPair other;
    // The first entry cannot be decoded as a key; it must be skipped so that the good key after it
    // still gets its turn.
    const std::vector<std::string_view> keys = {"not base64", trusted.public_base64};
    const std::string body = R"({"schema_version": 1, "releases": []})";
    const std::string sig = trusted.sign(body);
    // 64 bytes are 21 groups of three and one byte over, so 22 groups of four characters: 88,
    // ending in "==".
    ASSERT_EQ(sig.size(), 88u);

    auto kind = [&](std::string_view index, std::string_view signature) -> std::optional<IndexError::Kind> {
        auto verified = index::verify_index_signature(index, signature, keys);
        if (verified) return std::nullopt;
        return verified.error().kind();
    };
    EXPECT_EQ(kind(body, sig), std::nullopt);
    EXPECT_EQ(kind(body, sig + "\n"), std::nullopt);
    // White space around the signature is dropped, but a line break inside it is malformed.
    EXPECT_EQ(kind(body, "  " + sig + "\r\n"), std::nullopt);
    EXPECT_EQ(kind(body, sig.substr(0, 40) + "\n" + sig.substr(40)), IndexError::Kind::MalformedSignature);
    // 86 characters carry all 64 bytes; only the "==" is cut off, so padding is required.
    EXPECT_EQ(kind(body, sig.substr(0, 86)), IndexError::Kind::MalformedSignature);
    // Valid Base64 of the wrong size, one byte either side of 64. 65 bytes also encode to 88
    // characters, so the text length alone cannot tell them from a signature.
    std::array<unsigned char, 65> long_sig{};
    std::array<unsigned char, 63> short_sig{};
    EXPECT_EQ(kind(body, testkeys::KeyPair::base64(long_sig.data(), long_sig.size())),
              IndexError::Kind::MalformedSignature);
    EXPECT_EQ(kind(body, testkeys::KeyPair::base64(short_sig.data(), short_sig.size())),
              IndexError::Kind::MalformedSignature);
    // Well-formed signatures that do not fit: one for a body without the newline, one by a key
    // outside the list.
    EXPECT_EQ(kind(body + "\n", sig), IndexError::Kind::UntrustedSignature);
    EXPECT_EQ(kind(body, other.sign(body)), IndexError::Kind::UntrustedSignature);
    // Non-zero unused bits in the last character.
    std::string bent = sig;
    // Index 85 is the last character before "==" and holds two signature bits and four unused
    // ones. 'A' to 'B' sets an unused bit; any other letter to 'A' changes the signature itself.
    // The kind of error may differ, so only refusal is expected.
    bent[85] = bent[85] == 'A' ? 'B' : 'A';
    EXPECT_NE(kind(body, bent), std::nullopt);
    // With no keys at all nothing can be verified, and the result is an error, not a pass.
    EXPECT_EQ(index::verify_index_signature(body, sig, std::vector<std::string_view>{}).error().to_string(),
              "signature does not match any trusted key");
}

}  // namespace
}  // namespace veltrana::update
