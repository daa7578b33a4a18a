// Addresses are read as a browser reads them: userinfo and port split off,
// scheme and host folded to lower case, and anything ambiguous refused.
#include <gtest/gtest.h>

#include "shell/url.hpp"

namespace {

// Each case pairs a text with its expected scheme, host, optional port and path.
TEST(ParseUrl, SplitsTheAuthorityAsABrowserDoes) {
    struct Case {
        std::string_view text;
        shell::Url url;
    };
    const Case cases[] = {
        {"rollquill://localhost/index.html", {"rollquill", "localhost", std::nullopt, "/index.html"}},
        {"ROLLQUILL://LOCALHOST", {"rollquill", "localhost", std::nullopt, "/"}},
        {"http://localhost:1420", {"http", "localhost", 1420, "/"}},
        {"rollquill://localhost:1@evil.example/x", {"rollquill", "evil.example", std::nullopt, "/x"}},
        {"http://a@b:c@evil.example:8/", {"http", "evil.example", 8, "/"}},
        {"http://localhost%2F@evil/", {"http", "evil", std::nullopt, "/"}},
        {"rollquill://localhost%2Eevil/", {"rollquill", "localhost.evil", std::nullopt, "/"}},
        {"http://rollquill.localhost./", {"http", "rollquill.localhost.", std::nullopt, "/"}},
        {"http://[::1]/", {"http", "[::1]", std::nullopt, "/"}},
        {"http://[::FFFF:127.0.0.1]:80/a?b#c", {"http", "[::ffff:127.0.0.1]", 80, "/a"}},
        {"rollquill://localhost?x=/y", {"rollquill", "localhost", std::nullopt, "/"}},
        {"rollquill://localhost#/y", {"rollquill", "localhost", std::nullopt, "/"}},
    };
    // parse_url returns an optional, which compares equal to a Url only when it holds one.
    for (const Case& c : cases) EXPECT_EQ(shell::parse_url(c.text), c.url) << c.text;
}

TEST(ParseUrl, RefusesWhatIsNotPlainlyOneAddress) {
    // Refused kinds: a missing scheme or "//", a scheme with a digit first or a space, an empty
    // host, a port that is empty, not all digits, negative or above 65535, unclosed, empty or
    // non-address brackets, bad percent escapes, backslashes, whitespace and raw non-ASCII bytes.
    for (const char* bad : {
             "", "localhost:1420", "://x", "1http://x/", "ht tp://x/", "rollquill:/localhost/",
             "rollquill:localhost", "rollquill:///index.html", "http://", "http://:80/", "http://user@/",
             "http://host:99999", "http://host:-1/", "http://host:/", "http://host:8x/", "http://[::1/",
             "http://[::1]x/", "http://[]/", "http://[evil]/", "http://localhost%/", "http://local%2host/",
"http://evil.example\\@rollquill.localhost/",
             "http://rollquill.localhost\\.evil/", "http://rollquill.localhost /", "http://\tlocalhost/",
             "http://r\xC3\xB6llquill.localhost/", "http://%EF%BD%8Cocalhost/",
         })
        EXPECT_FALSE(shell::parse_url(bad)) << bad;
}

}  // namespace
