#include "engine/markup/http_downloader.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace quenvar {
namespace {

namespace fs = std::filesystem;

// A one-thread HTTP server on 127.0.0.1 that answers each connection with the next canned
// response (the text "{port}" replaced by its port) and keeps the requests it read.
class FakeServer {
public:
    explicit FakeServer(std::vector<std::string> responses) : responses_(std::move(responses)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(listener_, 8);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    const std::vector<std::string>& Requests() const { return requests_; }

private:
    void Serve() {
        for (std::string response : responses_) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char buffer[512];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            requests_.push_back(request);
            if (const auto at = response.find("{port}"); at != std::string::npos) {
                response.replace(at, 6, std::to_string(port_));
            }
            if (response == "<silent>") {
                ::usleep(1500 * 1000);
            } else {
                ::send(client, response.data(), response.size(), MSG_NOSIGNAL);
            }
            ::close(client);
        }
    }

    std::vector<std::string> responses_;
    std::vector<std::string> requests_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

class HttpDownload : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(QV_TEST_TMP);
        path_ = fs::path(QV_TEST_TMP) / ("download_" + std::to_string(::getpid()));
        fs::remove(path_);
    }
    void TearDown() override { fs::remove(path_); }

    int Download(const std::string& url, HttpDownloader& downloader) {
        return downloader.DownloadUrlToFile(Wide(url).c_str(), Wide(path_.string()).c_str());
    }
    std::string FileText() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path path_;
};

const std::string kOk = "HTTP/1.0 200 OK\r\nContent-Type: x\r\n\r\nhello body";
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
    EXPECT_EQ(server.Requests()[0],
              "GET /dir/a%20b.swf HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                  "\r\nAccept: */*\r\nUser-Agent: Mozilla/4.0 (compatible; Flash Quenvar "
                  "6.0)\r\n\r\n");
}

TEST_F(HttpDownload, FollowsUpToThreeRedirects) {
    {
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
    FakeServer server({"HTTP/1.0 204 No Content\r\n\r\nstray"});
    HttpDownloader downloader;
    EXPECT_EQ(Download(server.Url("/x"), downloader), 1);
    EXPECT_EQ(FileText(), "");
}

TEST_F(HttpDownload, RedirectsByPathStayOnTheHostAndPort) {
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
        FakeServer closed({});
        port = closed.Port();
    }
    EXPECT_EQ(Download("http://127.0.0.1:" + std::to_string(port) + "/x", downloader), 0);
    EXPECT_EQ(downloader.LastError(), -(kHttpConnectFailed + ECONNREFUSED));

    // A file that cannot be created.
    EXPECT_EQ(downloader.DownloadUrlToFile(u"http://127.0.0.1/x", u"/nonexistent-dir/f"), 0);
    EXPECT_EQ(downloader.LastError(), kHttpCannotCreateFile);
}

TEST_F(HttpDownload, ASilentServerTimesOut) {
    FakeServer server({"<silent>"});
    HttpDownloader downloader;
    downloader.SetTimeoutSeconds(1);
    EXPECT_EQ(Download(server.Url("/x"), downloader), 0);
    EXPECT_EQ(downloader.LastError(), -(kHttpHeadFailed + ETIMEDOUT));
}

}  // namespace
}  // namespace quenvar
