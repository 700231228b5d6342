// The text side of the HTTP download client: addresses, the request and the response head.
// Everything here is 8-bit text and touches no socket, so it can be tested and fuzzed alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenvar {

// Longest host and longest path of a request, in bytes.
inline constexpr std::size_t kMaxUrlPartBytes = 1023;
inline constexpr std::uint16_t kDefaultHttpPort = 80;

struct HttpUrl {
    std::string host;  // empty for a target that is only a path
    std::string path = "/";
    std::uint16_t port = kDefaultHttpPort;
};

// ParseHttpUrl results.
inline constexpr int kUrlParsed = 1;
inline constexpr int kUrlRefusedScheme = 0;  // secure HTTP or FTP
inline constexpr int kUrlMalformed = -1;     // a part too long, or a port that is no port

// An optional "http://" (any case), then host[:port] and the path from the first '/'
// ("/" when there is none); spaces of the path become "%20". A port of 0 or none means 80.
int ParseHttpUrl(std::string_view url, HttpUrl& out);

// The target of a redirect's Location: an absolute address as it is; a path, or a path relative
// to the folder of the current one, on the current host and port.
int ResolveHttpRedirect(const HttpUrl& base, std::string_view location, HttpUrl& out);

// The exact bytes of the GET request for the address.
std::string BuildHttpRequest(const HttpUrl& url);

// The status of a response's first line: the decimal number after its first space, up to the
// next space; -1 when there is none.
int ParseHttpStatus(std::string_view statusLine);

// The trimmed value of a "Location:" header line (name without case), or nothing.
std::optional<std::string_view> HttpLocationValue(std::string_view headerLine);

}  // namespace quenvar
