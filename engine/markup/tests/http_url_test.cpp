/*
 * Checks the text side of HTTP without a network: splitting an address into host, path and port,
 * building the request from those parts, resolving a redirect against the address it came from,
 * and reading the status and Location lines of an answer. Parsing comes first in most tests, since
 * the other steps work on the HttpUrl it fills.
 */
#include "engine/markup/http_url.h"

#include <gtest/gtest.h>

namespace quenvar {
namespace {

TEST(HttpUrl, ParsesAddresses) {
    struct Case {
        const char* url;
        int result;
        const char* host;
        const char* path;
        std::uint16_t port;
    };
    // A missing scheme means http, and a missing, empty or zero port means 80. 70000 is malformed
    // because it does not fit in 16 bits.
    const Case cases[] = {
        {"http://example.com", kUrlParsed, "example.com", "/", 80},
        {"HTTP://h:8080/a b.swf", kUrlParsed, "h", "/a%20b.swf", 8080},
        {"h:0/x", kUrlParsed, "h", "/x", 80},
        {"/only/path", kUrlParsed, "", "/only/path", 80},
        {"http://h:/x", kUrlParsed, "h", "/x", 80},
        {"https://h/x", kUrlRefusedScheme, "", "", 0},
        {"FTP://h/x", kUrlRefusedScheme, "", "", 0},
        {"http://h:70000/x", kUrlMalformed, "", "", 0},
        {"http://h:8a/x", kUrlMalformed, "", "", 0},
    };
    for (const Case& c : cases) {
        HttpUrl url;
        EXPECT_EQ(ParseHttpUrl(c.url, url), c.result) << c.url;
        // The parts are compared only after a successful parse; the values in the failing rows are
        // fillers.
        if (c.result != kUrlParsed) continue;
        EXPECT_EQ(url.host, c.host) << c.url;
        EXPECT_EQ(url.path, c.path) << c.url;
        EXPECT_EQ(url.port, c.port) << c.url;
    }
    HttpUrl url;
    // With its leading '/', this path is one byte longer than kMaxUrlPartBytes.
    EXPECT_EQ(ParseHttpUrl("http://h/" + std::string(kMaxUrlPartBytes, 'p'), url), kUrlMalformed);
}

TEST(HttpUrl, BuildsTheRequest) {
    HttpUrl url;
    ASSERT_EQ(ParseHttpUrl("http://h:8080/a b.swf", url), kUrlParsed);
    EXPECT_EQ(BuildHttpRequest(url),
              "GET /a%20b.swf HTTP/1.0\r\nHost: h:8080\r\nAccept: */*\r\n"
              "User-Agent: Mozilla/4.0 (compatible; Flash Quenvar 6.0)\r\n\r\n");
    // The same object is parsed into again, and the 8080 from before must not remain: Host now
    // shows no port, as 80 is left out.
    ASSERT_EQ(ParseHttpUrl("h", url), kUrlParsed);
    EXPECT_EQ(BuildHttpRequest(url).substr(0, 30), "GET / HTTP/1.0\r\nHost: h\r\nAccep");
}

TEST(HttpUrl, ResolvesRedirectTargets) {
    HttpUrl base;
    ASSERT_EQ(ParseHttpUrl("http://h:8080/dir/start.swf", base), kUrlParsed);
    struct Case {
        const char* location;
        const char* host;
        const char* path;
        std::uint16_t port;
    };
    // A full address brings its own port, so the third row falls back to 80 and does not inherit
    // 8080.
    const Case cases[] = {
        {"/next.swf", "h", "/next.swf", 8080},             // a path keeps host and port
        {"other b.swf", "h", "/dir/other%20b.swf", 8080},  // relative to the folder
        {"http://g/x", "g", "/x", 80},
    };
    for (const Case& c : cases) {
        HttpUrl url;
        ASSERT_EQ(ResolveHttpRedirect(base, c.location, url), kUrlParsed) << c.location;
        EXPECT_EQ(url.host, c.host) << c.location;
        EXPECT_EQ(url.path, c.path) << c.location;
        EXPECT_EQ(url.port, c.port) << c.location;
    }
    HttpUrl url;
    EXPECT_EQ(ResolveHttpRedirect(base, "https://g/x", url), kUrlRefusedScheme);
}

TEST(HttpUrl, ReadsTheResponseHead) {
    // The reason text may be missing, but exactly one blank must precede the number, and one too
    // large for an int gives -1 instead of wrapping round.
    EXPECT_EQ(ParseHttpStatus("HTTP/1.1 200 OK"), 200);
    EXPECT_EQ(ParseHttpStatus("HTTP/1.0 404"), 404);
    EXPECT_EQ(ParseHttpStatus("HTTP/1.0 abc OK"), -1);
    EXPECT_EQ(ParseHttpStatus("garbage"), -1);
    EXPECT_EQ(ParseHttpStatus("HTTP/1.0  200"), -1);
    EXPECT_EQ(ParseHttpStatus("HTTP/1.0 99999999999"), -1);
    // The header name matches in any case and blanks around the value are dropped. The whole name
    // must match, so Content-Location is not taken for Location.
    EXPECT_EQ(HttpLocationValue("LOCATION:  http://h/x  "), "http://h/x");
    EXPECT_FALSE(HttpLocationValue("Content-Location: x").has_value());
}

}  // namespace
}  // namespace quenvar
