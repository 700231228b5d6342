// A minimal HTTP/1.0 client that fetches one resource into a file: GET over a non-blocking TCP
// socket with a time-out at every step, following up to three redirects. Made on the stack for
// one download; it blocks the calling thread until the download ends.
#pragma once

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
// Largest body accepted: the engine handles files of 32-bit sizes.
inline constexpr std::uint64_t kMaxHttpBodyBytes = 0xFFFFFFFFu;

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

private:
    // 1, or a negative last-error code.
    int Download(std::string_view url, std::FILE* file);
    int Request(const HttpUrl& url, std::FILE* file, std::string& redirect);

    int timeoutSeconds_ = 10;
    int lastError_ = 0;
};

}  // namespace quenvar
