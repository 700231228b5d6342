// A minimal HTTP/1.0 client that fetches one resource into a file: GET over a non-blocking TCP
// socket with a time-out at every step and a deadline for the whole download (redirects and
// response heads included), following up to three redirects, with a cap on the body's size.
// Made on the stack for one download; it blocks the calling thread until the download ends.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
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
    // A longer body fails (EFBIG); at most kMaxHttpBodyBytes.
    std::uint64_t MaxBodyBytes() const { return maxBodyBytes_; }
    void SetMaxBodyBytes(std::uint64_t bytes) {
        maxBodyBytes_ = std::min(bytes, kMaxHttpBodyBytes);
    }

private:
    // 1, or a negative last-error code.
    int Download(std::string_view url, std::FILE* file);
    int Request(const HttpUrl& url, std::FILE* file, std::string& redirect);

    int timeoutSeconds_ = 10;
    int deadlineSeconds_ = kDefaultHttpDeadlineSeconds;
    std::uint64_t maxBodyBytes_ = kDefaultHttpBodyBytes;
    std::chrono::steady_clock::time_point deadline_;
    int lastError_ = 0;
};

}  // namespace quenvar
