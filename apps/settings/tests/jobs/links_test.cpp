/*
 * Tabulates which addresses is_plain_https_url accepts: lower-case https, a dotted ASCII host name
 * without port or user, and nothing that would need escaping.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "jobs/links.hpp"

namespace links = veltrana::settings::links;

namespace {

TEST(Links, PlainHttpsOnly) {
    struct Case {
        std::string_view url;
        bool plain;
    };
    // The host ends at a slash, question mark or hash, so example.com?x=1 passes without a slash.
    // A colon after the host fails even with the default port 443 or with no digits. Hosts
    // beginning with xn-- are refused in either case although they are ASCII. An escaped space,
    // %20, passes where a raw one does not.
    const Case cases[] = {
        {"https://example.com/author", true},
        {"https://example.com:8443/author", false},
        {"https://example.com?x=1", true},
        {"https://example.com#top", true},
        {"https://example.com:/", false},
        {"https://example.com:443/", false},
        {"https://a-b.example.org/p/q?r=s&t=%20", true},
        {"http://example.com/", false},
        {"HTTPS://example.com/", false},
        {"https://localhost/", false},
        {"https://example..com/", false},
        {"https://example.com./", false},
        {"https://user@example.com/", false},
        {"https://xn--fiqs8s.cn/", false},
        {"https://XN--fiqs8s.cn/", false},
        {"https://192.168.1.1/", false},
        {"https://例子.cn/", false},
        {"https://example.com:8a/", false},
        {"https://[::1]/", false},
        {"https://", false},
        {"https:/", false},
        // Characters no address holds as written: the opener never sees them.
        {"https://example.com/a b", false},
        {"https://example.com/\"x", false},
        {"https://example.com/<x>", false},
        {"https://example.com/a\\b", false},
        {"https://example.com/\n", false},
        {"https://example.com/é", false},
    };
    for (const Case& c : cases) EXPECT_EQ(links::is_plain_https_url(c.url), c.plain) << c.url;
}

}  // namespace
