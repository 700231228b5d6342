// A minimal HTTP/1.0 client that fetches one resource into a file: GET over a non-blocking TCP
// socket with a time-out at every step and a deadline for the whole download (redirects and
// response heads included), following up to three redirects, with a cap on the body's size.
// Made on the stack for one download; it blocks the calling thread until the download ends.
// Servers that failed before can be named, so that a compile waits for each at most once.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace quenvar {

struct HttpUrl;

// Last-error codes; the base codes get the system error number added (as -(base + errno)).
inline constexpr int kHttpBadUrl = -1;
inline constexpr int kHttpCannotCreateFile = -2;
inline constexpr int kHttpRefusedScheme = -200000;
inline constexpr int kHttpLookupFailed = 300000;
inline constexpr int kHttpSocketFailed = 400000;
inline constexpr int kHttpNonBlockingFailed = 500000;
inline constexpr int kHttpConnectFailed = 600000;
inline constexpr int kHttpHeadFailed = 700000;
inline constexpr int kHttpBodyFailed = 800000;
inline constexpr int kHttpWriteFailed = -900000;
inline constexpr int kHttpTooManyRedirects = -1000000;
// The server is one of the failed servers the downloader was given.
inline constexpr int kHttpServerFailedBefore = -1100000;
// A server answer of 400 to 599 leaves -status.

// The first request and up to three redirects.
inline constexpr int kMaxHttpRequests = 4;
// Longest response head accepted; a longer one fails like a broken head.
inline constexpr std::size_t kMaxHttpHeadBytes = 65536;
// Largest body accepted unless set otherwise, and the most that can be set: the engine handles
// files of 32-bit sizes.
inline constexpr std::uint64_t kDefaultHttpBodyBytes = 256u << 20;
inline constexpr std::uint64_t kMaxHttpBodyBytes = 0xFFFFFFFFu;
// Longest a whole download may take unless set otherwise, in seconds.
inline constexpr int kDefaultHttpDeadlineSeconds = 60;

class HttpDownloader {
public:
    HttpDownloader() = default;
    HttpDownloader(const HttpDownloader&) = delete;
    HttpDownloader& operator=(const HttpDownloader&) = delete;

    // 1 when the whole body was written to the file (created or truncated); else 0 with the
    // last error set and the file deleted.
    int DownloadUrlToFile(const char16_t* url, const char16_t* localPath);

    int LastError() const { return lastError_; }
    int TimeoutSeconds() const { return timeoutSeconds_; }
    void SetTimeoutSeconds(int seconds) { timeoutSeconds_ = seconds; }
    // The whole download, however slowly the server answers; a longer one fails (ETIMEDOUT).
    int DeadlineSeconds() const { return deadlineSeconds_; }
    void SetDeadlineSeconds(int seconds) { deadlineSeconds_ = seconds; }
    // The download fails (ETIMEDOUT) at this time at the latest, whatever its own deadline.
    void SetLatestEnd(std::chrono::steady_clock::time_point end) { latestEnd_ = end; }
    // Servers ("host:port", the host in lower case) that failed earlier: a request to one of
    // them fails at once with kHttpServerFailedBefore. The names must outlive the downloads.
    void SetFailedServers(std::span<const std::string> servers) { failedServers_ = servers; }
    // The server of the last download that could not be found or reached, refused the
    // connection or fell silent (sent nothing for the time-out, or nothing at all before the
    // download's time ran out), named as above; empty when no server failed so.
    const std::string& FailedServer() const { return failedServer_; }
    // A longer body fails (EFBIG); at most kMaxHttpBodyBytes.
    std::uint64_t MaxBodyBytes() const { return maxBodyBytes_; }
    void SetMaxBodyBytes(std::uint64_t bytes) {
        maxBodyBytes_ = std::min(bytes, kMaxHttpBodyBytes);
    }

private:
    class Connection;

    // 1, or a negative last-error code.
    int Download(std::string_view url, std::FILE* file);
    int Request(Connection& connection, const HttpUrl& url, std::FILE* file, std::string& redirect);

    int timeoutSeconds_ = 10;
    int deadlineSeconds_ = kDefaultHttpDeadlineSeconds;
    std::uint64_t maxBodyBytes_ = kDefaultHttpBodyBytes;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::steady_clock::time_point latestEnd_ = std::chrono::steady_clock::time_point::max();
    std::span<const std::string> failedServers_;
    std::string failedServer_;
    int lastError_ = 0;
};

}  // namespace quenvar
