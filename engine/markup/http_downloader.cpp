#include "engine/markup/http_downloader.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

#include "engine/core/char_case.h"
#include "engine/core/code_pages.h"
#include "engine/core/files.h"
#include "engine/core/memory.h"
#include "engine/markup/http_url.h"

namespace quenvar {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kPieceBytes = 1024;
constexpr std::size_t kMaxLineBytes = 1023;

int Fail(int base, int error) {
    return -(base + error);
}

// Connection errors that say the server cannot be reached at all, rather than that it failed
// this one request.
bool ServerUnreachable(int error) {
    return error == ECONNREFUSED || error == EHOSTUNREACH || error == ENETUNREACH ||
           error == ETIMEDOUT;
}

// The name of a server in the list of failed ones.
std::string ServerName(const HttpUrl& url) {
    std::string name = url.host;
    std::transform(name.begin(), name.end(), name.begin(), CharToLowerA);
    return name + ":" + std::to_string(url.port);
}

}  // namespace

// One TCP connection with a receive buffer. Every wait ends `timeout` after the last step that
// made progress, and at the latest at the download's deadline.
class HttpDownloader::Connection {
public:
    Connection(int timeoutSeconds, Clock::time_point downloadDeadline)
        : timeout_(std::chrono::seconds(timeoutSeconds)), downloadDeadline_(downloadDeadline) {}
    ~Connection() {
        if (fd_ >= 0) ::close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // 0, or a negative last-error code.
    int Open(const HttpUrl& url) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const std::string port = std::to_string(url.port);
        const int lookup = ::getaddrinfo(url.host.c_str(), port.c_str(), &hints, &found);
        if (lookup != 0 || found == nullptr) {
            serverFailed_ = true;
            return Fail(kHttpLookupFailed, lookup == EAI_SYSTEM ? errno : -lookup);
        }
        std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> address(found, ::freeaddrinfo);

        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return Fail(kHttpSocketFailed, errno);
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0) {
            return Fail(kHttpNonBlockingFailed, errno);
        }
        Progress();
        if (::connect(fd_, address->ai_addr, address->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) return ConnectFailed(errno);
            const int waited = WaitFor(POLLOUT);
            if (waited != 0) return Fail(kHttpConnectFailed, waited);
            int error = 0;
            socklen_t length = sizeof(error);
            if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
            if (error != 0) return ConnectFailed(error);
        }
        return 0;
    }

    // True once the server could not be found or reached, refused the connection or fell
    // silent: sent nothing for a whole time-out, or nothing at all before the deadline.
    bool ServerFailed() const { return serverFailed_; }

    // 0, or the system error.
    int SendAll(std::string_view bytes) {
        Progress();
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(sent));
                Progress();
                continue;
            }
            if (sent < 0 && errno == EINTR) continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (const int waited = WaitFor(POLLOUT); waited != 0) return waited;
                continue;
            }
            return sent < 0 ? errno : EPIPE;
        }
        return 0;
    }

    // Buffered bytes first, then at most `size` bytes from the socket: the count (0 when the
    // server closed the connection), or the negated system error.
    std::ptrdiff_t Receive(char* out, std::size_t size) {
        if (begin_ < end_) {
            const std::size_t count = std::min(size, end_ - begin_);
            std::copy(buffer_ + begin_, buffer_ + begin_ + count, out);
            begin_ += count;
            return static_cast<std::ptrdiff_t>(count);
        }
        Progress();
        for (;;) {
            const ssize_t received = ::recv(fd_, out, size, 0);
            if (received >= 0) {
                Progress();
                heardFrom_ = true;
                return received;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return -errno;
            if (const int waited = WaitFor(POLLIN); waited != 0) return -waited;
        }
    }

    // One line without its CR and LF, at most kMaxLineBytes kept: 1, or the negated system
    // error (ECONNRESET when the server closes before the line ends). `headBytes` counts every
    // byte taken so that an endless head fails.
    int ReadLine(std::string& line, std::size_t& headBytes) {
        line.clear();
        for (;;) {
            if (begin_ == end_) {
                begin_ = 0;
                end_ = 0;
                const std::ptrdiff_t received = Receive(buffer_, sizeof(buffer_));
                if (received < 0) return static_cast<int>(received);
                if (received == 0) return -ECONNRESET;
                end_ = static_cast<std::size_t>(received);
            }
            const char c = buffer_[begin_++];
            if (++headBytes > kMaxHttpHeadBytes) return -EMSGSIZE;
            if (c == '\n') return 1;
            if (c != '\r' && line.size() < kMaxLineBytes) line.push_back(c);
        }
    }

private:
    void Progress() {
        const Clock::time_point stepEnd = Clock::now() + timeout_;
        stepBound_ = stepEnd <= downloadDeadline_;
        deadline_ = std::min(stepEnd, downloadDeadline_);
    }

    int ConnectFailed(int error) {
        if (ServerUnreachable(error)) serverFailed_ = true;
        return Fail(kHttpConnectFailed, error);
    }

    // 0 when the socket is ready, else the system error (ETIMEDOUT after the time-out).
    int WaitFor(short events) {
        for (;;) {
            // Rounded up, so that a wait never ends before its deadline.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (left.count() <= 0) {
                // A slow server that keeps sending is only too slow for this download.
                if (stepBound_ || !heardFrom_) serverFailed_ = true;
                return ETIMEDOUT;
            }
            pollfd entry{fd_, events, 0};
            const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
            if (ready > 0) return 0;
            if (ready < 0 && errno != EINTR) return errno;
        }
    }

    int fd_ = -1;
    std::chrono::seconds timeout_;
    Clock::time_point downloadDeadline_;
    Clock::time_point deadline_;
    char buffer_[kPieceBytes];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool stepBound_ = false;  // the current wait ends with the step's time-out
    bool heardFrom_ = false;  // the server has sent something
    bool serverFailed_ = false;
};

int HttpDownloader::DownloadUrlToFile(const char16_t* url, const char16_t* localPath) {
    lastError_ = 0;
    std::FILE* file = FileOpenW(localPath, u"w+b");
    if (file == nullptr) {
        lastError_ = kHttpCannotCreateFile;
        return 0;
    }
    failedServer_.clear();
    deadline_ = std::min(Clock::now() + std::chrono::seconds(deadlineSeconds_), latestEnd_);
    std::unique_ptr<char, MemDeleter> url8(url != nullptr ? WideToCP1252Dup(url) : nullptr);
    const int result = url8 ? Download(url8.get(), file) : kHttpBadUrl;
    FileClose(file);
    if (result < 0) {
        lastError_ = result;
        RemoveFileW(localPath);
        return 0;
    }
    return 1;
}

int HttpDownloader::Download(std::string_view url, std::FILE* file) {
    HttpUrl target;
    const int parsed = ParseHttpUrl(url, target);
    if (parsed == kUrlRefusedScheme) return kHttpRefusedScheme;
    if (parsed != kUrlParsed) return kHttpBadUrl;
    for (int request = 0; request < kMaxHttpRequests; ++request) {
        const std::string server = ServerName(target);
        if (std::find(failedServers_.begin(), failedServers_.end(), server) !=
            failedServers_.end()) {
            return kHttpServerFailedBefore;
        }
        std::string redirect;
        Connection connection(timeoutSeconds_, deadline_);
        const int result = Request(connection, target, file, redirect);
        if (result < 0 && connection.ServerFailed()) failedServer_ = server;
        if (result <= 0) return result;
        if (result == 1) return 1;
        HttpUrl next;
        const int nextParsed = ResolveHttpRedirect(target, redirect, next);
        if (nextParsed == kUrlRefusedScheme) return kHttpRefusedScheme;
        if (nextParsed != kUrlParsed) return kHttpBadUrl;
        target = std::move(next);
    }
    return kHttpTooManyRedirects;
}

// 1 when the body was written, 2 with `redirect` set for a redirect, else a negative code.
int HttpDownloader::Request(Connection& connection, const HttpUrl& url, std::FILE* file,
                            std::string& redirect) {
    if (const int opened = connection.Open(url); opened != 0) return opened;
    if (const int sent = connection.SendAll(BuildHttpRequest(url)); sent != 0) {
        return Fail(kHttpConnectFailed, sent);
    }

    std::string line;
    std::size_t headBytes = 0;
    if (const int read = connection.ReadLine(line, headBytes); read < 0) {
        return Fail(kHttpHeadFailed, -read);
    }
    const int status = ParseHttpStatus(line);
    if (status < 0) return Fail(kHttpHeadFailed, EPROTO);
    bool hasLocation = false;
    for (;;) {
        if (const int read = connection.ReadLine(line, headBytes); read < 0) {
            return Fail(kHttpHeadFailed, -read);
        }
        if (line.empty()) break;
        if (status >= 300 && status <= 399 && !hasLocation) {
            if (const auto location = HttpLocationValue(line)) {
                redirect = *location;
                hasLocation = true;
            }
        }
    }
    if (status >= 300 && status <= 399) return hasLocation ? 2 : -status;
    // Only a success brings a body; 204 is a success with an empty one.
    if (status < 200 || status > 299) return status < 100 ? Fail(kHttpHeadFailed, EPROTO) : -status;
    if (status == 204) return FileFlush(file) ? 1 : kHttpWriteFailed;

    char piece[kPieceBytes];
    std::uint64_t total = 0;
    for (;;) {
        const std::ptrdiff_t received = connection.Receive(piece, sizeof(piece));
        if (received < 0) return Fail(kHttpBodyFailed, static_cast<int>(-received));
        if (received == 0) break;
        total += static_cast<std::uint64_t>(received);
        if (total > maxBodyBytes_) return Fail(kHttpBodyFailed, EFBIG);
        if (FileWrite(file, piece, static_cast<std::size_t>(received)) != received) {
            return kHttpWriteFailed;
        }
    }
    return FileFlush(file) ? 1 : kHttpWriteFailed;
}

}  // namespace quenvar
