// Addresses from markup and response heads from servers: both are untrusted text.
#include "engine/markup/http_url.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    quenvar::HttpUrl url;
    if (quenvar::ParseHttpUrl(text, url) == quenvar::kUrlParsed) {
        if (url.host.size() > quenvar::kMaxUrlPartBytes || url.path.empty()) __builtin_trap();
        (void)quenvar::BuildHttpRequest(url);
    }
    // Every line as a response head line would come.
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        (void)quenvar::ParseHttpStatus(line);
        (void)quenvar::HttpLocationValue(line);
        start = end + 1;
    }
    return 0;
}
