#include "veltrana-clipboard-sync/wire.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltrana-clipboard/digest.hpp"

namespace {

using namespace veltrana::clipboard_sync;
using veltrana::clipboard::store::content_digest;
using veltrana::clipboard::store::DigestKind;
using wire::PairHello;
using wire::Stamp;
using wire::SyncKind;
using wire::SyncRecord;

TEST(ContentDigest, WorkedExamples) {
    struct Case {
        DigestKind kind;
        std::string bytes;
        std::string id;
    };
    const Case cases[] = {
        {DigestKind::Text, "abc", "913e2cec540f72fbae8c1ce3c2e39321"},
        {DigestKind::Image, "abc", "962191d9477afb6b080fde640512b9c6"},
        {DigestKind::Text, "", "619be496336510a6ba6d293cf53b436b"},
    };
    for (const Case& c : cases) EXPECT_EQ(content_digest(c.kind, c.bytes), c.id) << c.bytes;
}

TEST(Stamps, WrittenCompactWithEveryField) {
    std::vector<Stamp> one{{"a1", 123, false, false}};
    EXPECT_EQ(wire::write_stamps(one), R"([{"id":"a1","at":123,"deleted":false,"forgotten":false}])");
    EXPECT_EQ(wire::write_stamps({}), "[]");
    std::vector<Stamp> two{{"x", -1, true, true}, {"y\"", 0, false, false}};
    auto back = wire::read_stamps(wire::write_stamps(two));
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back, two);
}

TEST(Stamps, ReadTable) {
    struct Case {
        std::string json;
        bool ok;
        Stamp expected;
    };
    const Case cases[] = {
        {R"({"id":"a1","at":5,"deleted":true})", true, {"a1", 5, true, false}},
        {R"(["a1",5,true])", true, {"a1", 5, true, false}},
        {R"(["a1",5,true,true])", true, {"a1", 5, true, true}},
        {R"( { "at" : 5 , "deleted":false, "extra":[1,{"z":2}], "id":"a1" } )", true, {"a1", 5, false, false}},
        {R"({"id":"a1","at":-1,"deleted":false})", true, {"a1", -1, false, false}},
        {R"({"id":"a1","at":5})", false, {}},
        {R"({"id":"a1","at":5.0,"deleted":false})", false, {}},
        {R"({"id":"a1","at":5e0,"deleted":false})", false, {}},
        {R"({"id":"a1","at":9223372036854775808,"deleted":false})", false, {}},
        {R"({"id":"a1","id":"a2","at":5,"deleted":false})", false, {}},
        {R"({"id":1,"at":5,"deleted":false})", false, {}},
        {R"(["a1",5])", false, {}},
        {R"(["a1",5,true,false,1])", false, {}},
        {R"({"id":"a1","at":5,"deleted":false} x)", false, {}},
    };
    for (const Case& c : cases) {
        auto read = wire::read_stamps("[" + c.json + "]");
        if (!c.ok) {
            ASSERT_FALSE(read) << c.json;
            EXPECT_EQ(read.error().kind(), Error::Kind::Protocol) << c.json;
            EXPECT_TRUE(read.error().to_string().starts_with("protocol violation: ")) << read.error().to_string();
            continue;
        }
        ASSERT_TRUE(read) << c.json << ": " << read.error().to_string();
        ASSERT_EQ(read->size(), 1u);
        EXPECT_EQ(read->front(), c.expected) << c.json;
    }
    EXPECT_FALSE(wire::read_stamps("[] []"));
    EXPECT_FALSE(wire::read_stamps("{}"));
    EXPECT_TRUE(wire::read_stamps(" [ ] \n"));
}

TEST(Ids, RoundTrip) {
    std::vector<std::string> ids{"a", "b\n"};
    EXPECT_EQ(wire::write_ids(ids), R"(["a","b\n"])");
    auto back = wire::read_ids(wire::write_ids(ids));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, ids);
    EXPECT_FALSE(wire::read_ids("[1]"));
}

SyncRecord text_record() {
    SyncRecord r;
    r.id = "913e2cec540f72fbae8c1ce3c2e39321";
    r.at = 7;
    r.kind = SyncKind::Text;
    r.text = "abc";
    return r;
}

TEST(Records, RoundTripAndLayout) {
    SyncRecord image;
    image.id = "962191d9477afb6b080fde640512b9c6";
    image.at = 9;
    image.kind = SyncKind::Image;
    image.payload = std::string("abc\0\xff", 5);
    image.extension = "png";
    for (const SyncRecord& r : {text_record(), image}) {
        auto bytes = wire::encode_record(r);
        ASSERT_TRUE(bytes);
        auto back = wire::decode_record(*bytes);
        ASSERT_TRUE(back) << back.error().to_string();
        EXPECT_EQ(*back, r);
    }
    auto bytes = wire::encode_record(text_record());
    const std::string header =
        R"({"stamp":{"id":"913e2cec540f72fbae8c1ce3c2e39321","at":7,"deleted":false,"forgotten":false},)"
        R"("kind":"text","text":"abc","extension":""})";
    EXPECT_EQ(bytes->substr(4), header);  // exactly 4 + H: no payload
    EXPECT_EQ(static_cast<unsigned char>((*bytes)[3]), header.size());
    auto decoded = wire::decode_record(*bytes);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->payload.empty());
}

TEST(Records, Refusals) {
    auto bytes = *wire::encode_record(text_record());
    struct Case {
        std::string message;
        std::string error;
    };
    const auto header = [](std::string json) {
        std::string out(4, '\0');
        out[3] = static_cast<char>(json.size());
        return out + json;
    };
    const Case cases[] = {
        {bytes.substr(0, 3), "protocol violation: truncated record"},
        {bytes.substr(0, bytes.size() - 1), "protocol violation: truncated record"},
        {"", "protocol violation: truncated record"},
    };
    for (const Case& c : cases) {
        auto r = wire::decode_record(c.message);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_string(), c.error);
    }
    const std::string stamp = R"({"id":"a","at":1,"deleted":false})";
    EXPECT_FALSE(wire::decode_record(header(R"({"stamp":)" + stamp + R"(,"kind":"rich","text":"","extension":""})")));
    auto extra = wire::decode_record(
        header(R"({"stamp":)" + stamp + R"(,"kind":{"image":null},"text":"","extension":"png","source":"x"})"));
    ASSERT_TRUE(extra) << extra.error().to_string();
    EXPECT_EQ(extra->kind, SyncKind::Image);
    EXPECT_TRUE(wire::decode_record(header(R"([)" + stamp + R"(,"text","t","e"])")));
    EXPECT_FALSE(wire::decode_record(header(R"([)" + stamp + R"(,"text","t"])")));
}

TEST(PairHello, RoundTripAndRange) {
    PairHello pc{"PC", 53319};
    EXPECT_EQ(pc.to_json(), R"({"name":"PC","port":53319})");
    auto back = PairHello::from_json(pc.to_json());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, pc);
    EXPECT_TRUE(PairHello::from_json(R"(["PC",1])"));
    for (const char* bad : {R"({"name":"PC","port":65536})", R"({"name":"PC","port":-1})", R"({"name":"PC"})",
                            R"(["PC"])", R"(["PC",1,2])"}) {
        EXPECT_FALSE(PairHello::from_json(bad)) << bad;
    }
}

}  // namespace
