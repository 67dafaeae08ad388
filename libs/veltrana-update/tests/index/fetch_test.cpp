/*
 * Runs the index download end to end over HTTP against a loopback server, with a key pair made for
 * each test as the trusted one. A test sets the body, signature and statuses in the shared site,
 * calls the fetch, then compares the error text and, in some tests, the requests the handlers
 * recorded. SetUp signs the default index once, so a test that changes the index must sign it
 * again unless a bad signature is what it wants.
 */
#include "veltrana-update/index.hpp"

#include "keys.hpp"

#include "veltrana-testing/loopback_server.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace veltrana::update {
namespace {

using ::testing::HasSubstr;

const std::string good_index =
    R"({"schema_version": 1, "releases": [{"version": "9.0.0", "channel": "stable", "assets": [{"platform": "windows", "cpu": "x86_64"}]}]})";

// Serves /index.json and /index.json.sig from what the test sets, and notes
// every path and user agent asked for.
struct Site {
    // httplib runs handlers on its own threads, so the two recording handlers hold this while they
    // append to the vectors and copy the settings.
    std::mutex mutex;
    std::string index = good_index;
    std::string signature;
    int index_status = 200;
    int signature_status = 200;
    std::vector<std::string> paths;
    std::vector<std::string> agents;

    // The handlers keep `this`, so the Site must stay in place for as long as the server can
    // answer.
    void routes(httplib::Server& s) {
        s.Get("/index.json", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            paths.push_back(req.path);
            agents.push_back(req.get_header_value("User-Agent"));
            // The body is sent whatever the status, so with 404 or 503 the status alone is what
            // makes the fetch fail.
            res.status = index_status;
            res.set_content(index, "application/json");
        });
        s.Get("/index.json.sig", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            paths.push_back(req.path);
            agents.push_back(req.get_header_value("User-Agent"));
            res.status = signature_status;
            res.set_content(signature, "text/plain");
        });
        s.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/index.json"); });
        s.Get("/moved.sig", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/index.json.sig"); });
        // Redirects to itself without end; the fetch finishes only because the client gives up
        // following.
        s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    }
};

// Member order matters: `keys` views text held in `key`, and the server's handlers use `site`.
// Members are destroyed in reverse, so the server goes before the data it serves.
class Fetch : public ::testing::Test {
protected:
    testkeys::KeyPair key;
    std::vector<std::string_view> keys{key.public_base64};
    Site site;
    testing::LoopbackServer server{[this](httplib::Server& s) { site.routes(s); }};

    // The newline is not part of the signed message; it stands for a signature file that ends in a
    // line break, which verification must accept.
    void SetUp() override { site.signature = key.sign(site.index) + "\n"; }

    // Folds success and failure into one text, "ok" or the error message, so a single comparison
    // covers both.
    std::string error(std::string_view path = "/index.json") {
        auto index = index::fetch_and_verify(server.url(std::string(path)), "0.3.5", keys);
        return index ? std::string("ok") : index.error().to_string();
    }
};

TEST_F(Fetch, AVerifiedIndexIsRead) {
    auto index = index::fetch_and_verify(server.url("/index.json"), "0.3.5", keys);
    ASSERT_TRUE(index) << index.error().to_string();
    EXPECT_EQ(index->releases.size(), 1u);
    EXPECT_EQ(site.paths, (std::vector<std::string>{"/index.json", "/index.json.sig"}));
    EXPECT_EQ(site.agents, (std::vector<std::string>{"veltrana/0.3.5", "veltrana/0.3.5"}));
}

TEST_F(Fetch, TheEnvironmentNamesTheAddress) {
    testing::ScopedEnv env;
    env.set("VELTRANA_UPDATE_INDEX", server.url("/index.json"));
    EXPECT_EQ(index::index_address(), server.url("/index.json"));
    // An empty address must give a Request error, with nothing reaching the server.
    env.set("VELTRANA_UPDATE_INDEX", "");
    auto empty = index::fetch_index("0.3.5");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().kind(), IndexError::Kind::Request);
    EXPECT_TRUE(site.paths.empty());
}

TEST_F(Fetch, BodiesAreCappedAtTwoMebibytes) {
    // A JSON string padded to exactly the cap, then one byte more.
    const std::string head = R"({"schema_version": 1, "releases": [], "pad": ")";
    // The 2 taken off makes room for the closing quote and brace: head + (cap - head - 2) + 2 is
    // exactly the cap of 2097152 bytes.
    std::string exact = head + std::string(max_index_bytes - head.size() - 2, 'x') + "\"}";
    ASSERT_EQ(exact.size(), max_index_bytes);
    site.index = exact;
    site.signature = key.sign(exact);
    EXPECT_EQ(error(), "ok");

    // A trailing space keeps the JSON valid and the text is signed again, so size is the only
    // reason left to refuse it.
    site.index = exact + " ";
    site.signature = key.sign(site.index);
    EXPECT_EQ(error(), "index is larger than 2097152 bytes");

    site.index = good_index;
    // The signature download has the same cap, and its error also says "index".
    site.signature = std::string(max_index_bytes + 1, 'A');
    EXPECT_EQ(error(), "index is larger than 2097152 bytes");
}

TEST_F(Fetch, TheSignatureIsCheckedBeforeAnythingIsRead) {
    // Still valid JSON, but one byte longer than what SetUp signed, so only the signature check
    // can refuse it.
    site.index = good_index + "\n";
    EXPECT_EQ(error(), "signature does not match any trusted key");

    // Wrong in two ways, a foreign key and no JSON. The signature error must win, which shows that
    // parsing comes second; signed by the trusted key, the same body then reaches the parser.
    site.index = "not json at all";
    site.signature = testkeys::KeyPair().sign(site.index);
    EXPECT_EQ(error(), "signature does not match any trusted key");
    site.signature = key.sign(site.index);
    EXPECT_THAT(error(), HasSubstr("index is not valid JSON: "));

    site.index = R"({"schema_version": 2, "releases": []})";
    site.signature = key.sign(site.index);
    EXPECT_EQ(error(), "index schema 2 is not supported");

    // Bytes that are not Base64 are reported as malformed, not as a signature that matches no key.
    // The index still has schema 2, so this also shows the order of the checks.
    site.signature = std::string("\xFF\xFE", 2) + "x";
    EXPECT_EQ(error(), "signature is malformed");
}

TEST_F(Fetch, StatusesAndRedirects) {
    EXPECT_EQ(error("/moved"), "ok");
    EXPECT_THAT(error("/loop"), HasSubstr("request failed: "));

    // The redirected fetch above was recorded too, so the list is emptied before requests are
    // compared.
    site.paths.clear();
    site.index_status = 404;
    EXPECT_EQ(error(), "request failed: HTTP status 404");
    // A failed index ends the fetch: the signature is not asked for.
    EXPECT_EQ(site.paths, std::vector<std::string>{"/index.json"});

    site.index_status = 200;
    site.signature_status = 503;
    EXPECT_EQ(error(), "request failed: HTTP status 503");
    // No route matches, so the server answers 404 itself. The signature status is still 503, but
    // the index request fails first.
    EXPECT_EQ(error("/nothing-here"), "request failed: HTTP status 404");
}

}  // namespace
}  // namespace veltrana::update
