/*
 * Turns address text into host, port and path, builds the request bytes from them, and takes the
 * status and redirect target out of response lines. A redirect goes back through the same parser
 * as a first address, so both meet the same scheme, length and port checks. An address is written
 * to the caller's HttpUrl only on success; a failure leaves the old value there. No state is kept
 * between calls.
 */
#include "engine/markup/http_url.h"

#include <algorithm>

#include "engine/core/char_case.h"

namespace quenvar {
namespace {

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (CharToLowerA(text[i]) != prefix[i]) return false;
    }
    return true;
}

// Without the cast, bytes from 0x80 up would be negative where char is signed and would count as
// blanks.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A decimal port of 1 to 65535; an empty text or 0 gives the default.
bool ParsePort(std::string_view text, std::uint16_t& port) {
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Tested after each digit, so the value never passes 65535 * 10 + 9 and cannot overflow.
        if (value > 0xFFFF) return false;
    }
    port = value == 0 ? kDefaultHttpPort : static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

int ParseHttpUrl(std::string_view url, HttpUrl& out) {
    if (StartsWithNoCase(url, "https://") || StartsWithNoCase(url, "ftp://")) {
        return kUrlRefusedScheme;
    }
    if (StartsWithNoCase(url, "http://")) url.remove_prefix(7);
    const std::size_t slash = url.find('/');
    std::string_view hostPort = url.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? "/" : url.substr(slash);
    std::string_view portText;
    if (const std::size_t colon = hostPort.find(':'); colon != std::string_view::npos) {
        portText = hostPort.substr(colon + 1);
        hostPort = hostPort.substr(0, colon);
    }
    HttpUrl parsed;
    if (hostPort.size() > kMaxUrlPartBytes || path.size() > kMaxUrlPartBytes ||
        !ParsePort(portText, parsed.port)) {
        return kUrlMalformed;
    }
    parsed.host = hostPort;
    parsed.path = path;
    // A space in a path is "%20": a '+' would name another file.
    for (std::size_t at = parsed.path.find(' '); at != std::string::npos;
         at = parsed.path.find(' ', at + 3)) {
        parsed.path.replace(at, 1, "%20");
    }
    // Each replaced space adds two bytes, so the length is checked again: '/' and 400 spaces pass
    // the first check with 401 bytes but end up as 1201.
    if (parsed.path.size() > kMaxUrlPartBytes) return kUrlMalformed;
    out = std::move(parsed);
    return kUrlParsed;
}

int ResolveHttpRedirect(const HttpUrl& base, std::string_view location, HttpUrl& out) {
    std::string absolute;
    if (!StartsWithNoCase(location, "http://") && !StartsWithNoCase(location, "https://") &&
        !StartsWithNoCase(location, "ftp://")) {
        // A path, or a path relative to the folder of the current one: same host and port.
        if (location.starts_with("/")) {
            absolute = location;
        } else {
            // With a base path of "/a/b.swf", the location "c.swf" becomes "/a/c.swf".
            const std::size_t folderEnd = base.path.rfind('/');
            absolute = (folderEnd == std::string::npos ? std::string("/")
                                                       : base.path.substr(0, folderEnd + 1)) +
                       std::string(location);
        }
        HttpUrl next;
        const int parsed = ParseHttpUrl(absolute, next);
        if (parsed != kUrlParsed) return parsed;
        // The text parsed was only a path, so its host came out empty and its port as the default;
        // both are replaced by those of the base.
        next.host = base.host;
        next.port = base.port;
        out = std::move(next);
        return kUrlParsed;
    }
    return ParseHttpUrl(location, out);
}

std::string BuildHttpRequest(const HttpUrl& url) {
    std::string request = "GET " + url.path + " HTTP/1.0\r\nHost: " + url.host;
    if (url.port != kDefaultHttpPort) request += ":" + std::to_string(url.port);
    request +=
        "\r\nAccept: */*\r\n"
        "User-Agent: Mozilla/4.0 (compatible; Flash Quenvar 6.0)\r\n"
        "\r\n";
    return request;
}

int ParseHttpStatus(std::string_view statusLine) {
    const std::size_t space = statusLine.find(' ');
    if (space == std::string_view::npos) return -1;
    std::string_view field = statusLine.substr(space + 1);
    field = field.substr(0, field.find(' '));
    // Nine digits at most keep the number inside an int.
    if (field.empty() || field.size() > 9) return -1;
    int status = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return -1;
        status = status * 10 + (c - '0');
    }
    return status;
}

std::optional<std::string_view> HttpLocationValue(std::string_view headerLine) {
    if (!StartsWithNoCase(headerLine, "location:")) return std::nullopt;
    return Trim(headerLine.substr(9));
}

}  // namespace quenvar
