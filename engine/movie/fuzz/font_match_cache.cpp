// Cache files of installed-font matches as a later process reads them from the user's cache
// folder: whatever decodes encodes to the very same bytes.
#include "engine/movie/font_match_cache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenvar;
    const std::span<const std::uint8_t> bytes(data, size);
    FontMatchCacheContent content;
    if (!DecodeFontMatchCache(bytes, content)) return 0;
    const std::vector<std::uint8_t> again = EncodeFontMatchCache(content);
    if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) std::abort();
    return 0;
}
