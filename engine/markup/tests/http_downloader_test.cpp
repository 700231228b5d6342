/*
 * Runs the downloader against a fake server on the local machine and checks the return value, the
 * error code and the file left on disk. The server is given its answers as a list, one for each
 * request in turn, or a word in angle brackets that makes it misbehave. A download returns 1 or 0;
 * after a 0, LastError holds a named code, a negated HTTP status, or the negated sum of a stage
 * base and an errno value. Several tests reuse one downloader, so state that lasts between
 * downloads matters, such as the time limit and the list of failed servers.
 */
#include "engine/markup/http_downloader.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/fake_http_server.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

using test_support::FakeServer;

// Widens char by char, which is enough for the ASCII addresses and paths used here.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Holds the target path, which carries the process id so that parallel test programs do not share
// a file.
class HttpDownload : public ::testing::Test {
protected:
    // A leftover file is removed first; otherwise the checks that a failed download leaves no file
    // could trip over an old one.
    void SetUp() override {
        fs::create_directories(QV_TEST_TMP);
        path_ = fs::path(QV_TEST_TMP) / ("download_" + std::to_string(::getpid()));
        fs::remove(path_);
    }
    void TearDown() override { fs::remove(path_); }

    int Download(const std::string& url, HttpDownloader& downloader) {
        return downloader.DownloadUrlToFile(Wide(url).c_str(), Wide(path_.string()).c_str());
    }
    // A file that is missing also reads as "", so tests that care whether it exists ask
    // fs::exists.
    std::string FileText() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path path_;
};

// No length is given in the head: the body ends where the server closes the connection.
const std::string kOk = "HTTP/1.0 200 OK\r\nContent-Type: x\r\n\r\nhello body";
// The target is the same server, so a redirect takes the next answer from its list.
const std::string kRedirect =
    "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:{port}/next\r\n\r\n";

TEST_F(HttpDownload, WritesTheBodyOfTheAnswer) {
    FakeServer server({kOk});
    HttpDownloader downloader;
    EXPECT_EQ(downloader.TimeoutSeconds(), 10);
    ASSERT_EQ(Download(server.Url("/dir/a b.swf"), downloader), 1);
    EXPECT_EQ(downloader.LastError(), 0);
    EXPECT_EQ(FileText(), "hello body");
    ASSERT_EQ(server.Requests().size(), 1u);
    // The whole request is compared: the blank in the path goes out as %20, and Host carries the
    // port because it is not 80.
    EXPECT_EQ(server.Requests()[0],
              "GET /dir/a%20b.swf HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                  "\r\nAccept: */*\r\nUser-Agent: Mozilla/4.0 (compatible; Flash Quenvar "
                  "6.0)\r\n\r\n");
}

TEST_F(HttpDownload, FollowsUpToThreeRedirects) {
    {
        // Three redirects and the final answer make four requests, which is still allowed; the
        // second server's fourth redirect is one too many.
        FakeServer server({kRedirect, kRedirect, kRedirect, kOk});
        HttpDownloader downloader;
        ASSERT_EQ(Download(server.Url("/start"), downloader), 1);
        EXPECT_EQ(FileText(), "hello body");
        EXPECT_EQ(server.Requests().back().substr(0, 14), "GET /next HTTP");
    }
    FakeServer server({kRedirect, kRedirect, kRedirect, kRedirect});
    HttpDownloader downloader;
    EXPECT_EQ(Download(server.Url("/start"), downloader), 0);
    EXPECT_EQ(downloader.LastError(), kHttpTooManyRedirects);
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(HttpDownload, FailuresDeleteTheFile) {
    struct Case {
        std::string response;
        int error;
    };
    // An HTTP status is negated as it is, 404 to -404. Failures below HTTP add an errno to the
    // stage: EPROTO for a first line that is not HTTP, ECONNRESET when the connection ends inside
    // the head.
    const Case cases[] = {
        {"HTTP/1.0 404 Not Found\r\n\r\nmissing", -404},
        {"HTTP/1.0 301 Moved\r\n\r\n", -301},  // a redirect that names no target
        {"NONSENSE\r\n\r\n", -(kHttpHeadFailed + EPROTO)},
        {"HTTP/1.0 200 OK\r\nX: y", -(kHttpHeadFailed + ECONNRESET)},  // the head never ends
    };
    for (const Case& c : cases) {
        FakeServer server({c.response});
        HttpDownloader downloader;
        EXPECT_EQ(Download(server.Url("/x"), downloader), 0) << c.response;
        EXPECT_EQ(downloader.LastError(), c.error) << c.response;
        EXPECT_FALSE(fs::exists(path_)) << c.response;
    }

    // Only 2xx succeeds: 1xx and 600 fail, 204 gives an empty file.
    for (const char* odd : {"HTTP/1.0 600 Odd\r\n\r\nodd", "HTTP/1.0 101 Switch\r\n\r\nodd"}) {
        FakeServer server({odd});
        HttpDownloader downloader;
        EXPECT_EQ(Download(server.Url("/x"), downloader), 0) << odd;
        EXPECT_FALSE(fs::exists(path_)) << odd;
    }
    // A 204 has no body by definition, so the stray bytes after the head must not reach the file.
    FakeServer server({"HTTP/1.0 204 No Content\r\n\r\nstray"});
    HttpDownloader downloader;
    EXPECT_EQ(Download(server.Url("/x"), downloader), 1);
    EXPECT_EQ(FileText(), "");
}

TEST_F(HttpDownload, RedirectsByPathStayOnTheHostAndPort) {
    // The second target is relative and resolves against the address that sent it, /dir/a.swf,
    // giving /dir/b%20c.swf. Resolved against /start it would have been /b%20c.swf.
    FakeServer server({"HTTP/1.0 302 Found\r\nLocation: /dir/a.swf\r\n\r\n",
                       "HTTP/1.0 302 Found\r\nLocation: b c.swf\r\n\r\n", kOk});
    HttpDownloader downloader;
    ASSERT_EQ(Download(server.Url("/start"), downloader), 1);
    EXPECT_EQ(FileText(), "hello body");
    ASSERT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(server.Requests()[1].substr(0, 19), "GET /dir/a.swf HTTP");
    EXPECT_EQ(server.Requests()[2].substr(0, 22), "GET /dir/b%20c.swf HTT");
}

TEST_F(HttpDownload, RefusesWithoutConnecting) {
    HttpDownloader downloader;
    EXPECT_EQ(Download("https://127.0.0.1/x", downloader), 0);
    EXPECT_EQ(downloader.LastError(), kHttpRefusedScheme);

    // A port nobody listens on: the connection is refused.
    int port = 0;
    {
        // The server is created only to obtain a port number; leaving the block closes it, so a
        // connection to that port is refused.
        FakeServer closed({});
        port = closed.Port();
    }
    EXPECT_EQ(Download("http://127.0.0.1:" + std::to_string(port) + "/x", downloader), 0);
    EXPECT_EQ(downloader.LastError(), -(kHttpConnectFailed + ECONNREFUSED));

    // A file that cannot be created.
    EXPECT_EQ(downloader.DownloadUrlToFile(u"http://127.0.0.1/x", u"/nonexistent-dir/f"), 0);
    // This code, and not a connect error, shows that the file is created before the connection is
    // tried; the result does not depend on what listens on port 80.
    EXPECT_EQ(downloader.LastError(), kHttpCannotCreateFile);
}

TEST_F(HttpDownload, ASilentServerTimesOut) {
    FakeServer server({"<silent>"});
    HttpDownloader downloader;
    // One second instead of the default ten keeps the test short.
    downloader.SetTimeoutSeconds(1);
    EXPECT_EQ(Download(server.Url("/x"), downloader), 0);
    EXPECT_EQ(downloader.LastError(), -(kHttpHeadFailed + ETIMEDOUT));
}

TEST_F(HttpDownload, ServersThatFailedAreNamedAndSkipped) {
    int closedPort = 0;
    {
        FakeServer closed({});
        closedPort = closed.Port();
    }
    const std::string refused = "127.0.0.1:" + std::to_string(closedPort);
    HttpDownloader downloader;
    EXPECT_EQ(Download("http://127.0.0.1:" + std::to_string(closedPort) + "/x", downloader), 0);
    // The failed server is named as host:port, the same form that SetFailedServers takes below.
    EXPECT_EQ(downloader.FailedServer(), refused);

    // A server that answers, even with an error, has not failed; a silent one has.
    {
        FakeServer server({"HTTP/1.0 404 Not Found\r\n\r\n"});
        EXPECT_EQ(Download(server.Url("/x"), downloader), 0);
        // The name from the refused download before must be gone: each download sets it anew.
        EXPECT_EQ(downloader.FailedServer(), "");
    }
    {
        FakeServer server({"<hang>"});
        downloader.SetTimeoutSeconds(1);
        EXPECT_EQ(Download(server.Url("/x"), downloader), 0);
        EXPECT_EQ(downloader.LastError(), -(kHttpHeadFailed + ETIMEDOUT));
        EXPECT_EQ(downloader.FailedServer(), "127.0.0.1:" + std::to_string(server.Port()));
    }

    // A named server is not asked again, also when a redirect leads there; the host's case
    // does not matter.
    FakeServer server({"HTTP/1.0 302 Found\r\nLocation: http://LOCALHOST:" +
                       std::to_string(closedPort) + "/y\r\n\r\n"});
    // The list holds the lower-case host while the redirect says LOCALHOST, so a match proves the
    // comparison ignores case.
    const std::vector<std::string> failed = {refused, "localhost:" + std::to_string(closedPort)};
    downloader.SetFailedServers(failed);
    EXPECT_EQ(Download("http://127.0.0.1:" + std::to_string(closedPort) + "/z", downloader), 0);
    // Had it connected, this would be the refused-connection error seen at the top of the test.
    EXPECT_EQ(downloader.LastError(), kHttpServerFailedBefore);
    EXPECT_EQ(Download(server.Url("/x"), downloader), 0);
    EXPECT_EQ(downloader.LastError(), kHttpServerFailedBefore);
    // The server saw only /x, from the second download; the first never left for its closed port,
    // and the redirect was not followed.
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(HttpDownload, TheLatestEndCutsTheDeadline) {
    FakeServer server({"<hang>"});
    HttpDownloader downloader;
    // The latest end has already come, so the download is out of time before it starts, whatever
    // its own limits say.
    downloader.SetLatestEnd(std::chrono::steady_clock::now());
    EXPECT_EQ(Download(server.Url("/x"), downloader), 0);
    // The time may run out while connecting or while reading the head, so only the errno is
    // compared: the remainder by 100000 drops the stage base.
    EXPECT_EQ(-downloader.LastError() % 100000, ETIMEDOUT);
    // Nothing was heard from the server before the time ran out.
    EXPECT_EQ(downloader.FailedServer(), "127.0.0.1:" + std::to_string(server.Port()));
}

TEST_F(HttpDownload, AnEndlessBodyStopsAtTheCap) {
    EXPECT_EQ(kDefaultHttpBodyBytes, 256u << 20);
    FakeServer server({"<endless>"});
    HttpDownloader downloader;
    // The cap is lowered from 256 MiB to 1 MiB, so the endless answer is cut off soon. Passing it
    // counts as a failure, and the part already written is deleted.
    downloader.SetMaxBodyBytes(1 << 20);
    EXPECT_EQ(Download(server.Url("/x"), downloader), 0);
    EXPECT_EQ(downloader.LastError(), -(kHttpBodyFailed + EFBIG));
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(HttpDownload, ASlowServerMeetsTheDeadline) {
    // One byte at a time keeps every step alive; the deadline of the whole download ends it,
    // in the head as in the body.
    EXPECT_EQ(kDefaultHttpDeadlineSeconds, 60);
    struct Case {
        std::string response;
        int code;
        int deadline;
    };
    // The second head is 19 bytes and takes 3.8 s, or 0.2 s a byte. Two seconds therefore end the
    // first case about ten bytes into its 28-byte head, while six leave the second some 2.2 s in
    // the body.
    const Case cases[] = {
        {"<drip>HTTP/1.0 200 OK\r\nX-Slow: yes", kHttpHeadFailed, 2},
        {"<drip>HTTP/1.0 200 OK\r\n\r\n", kHttpBodyFailed, 6},  // the head takes 3.8 s
    };
    for (const auto& [response, code, deadline] : cases) {
        FakeServer server({response});
        HttpDownloader downloader;
        // Bytes arrive far more often than once a second, so this limit never ends the download;
        // only the deadline can.
        downloader.SetTimeoutSeconds(1);
        downloader.SetDeadlineSeconds(deadline);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Download(server.Url("/x"), downloader), 0);
        EXPECT_EQ(downloader.LastError(), -(code + ETIMEDOUT));
        // The bound is loose on purpose-built delays of 2 and 6 s, leaving room for a slow
        // machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_FALSE(fs::exists(path_));
    }
}

}  // namespace
}  // namespace quenvar
