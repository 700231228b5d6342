#include "engine/core/zlib_helpers.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

namespace quenvar {
namespace {

// libdeflate's level 7 already packs movies tighter than zlib does at 9, while its own 6 packs
// shape data some 7% looser than zlib's 6, and its 8 and 9 cost up to three times as much for
// no gain. So zlib's levels from 6 up, and its default (-1, which is 6), take libdeflate's 7.
constexpr int kLibdeflateFullLevel = 7;
constexpr int kZlibFullLevel = 6;
// Below this size zlib is as quick and packs tighter (libdeflate's block headers weigh more).
constexpr std::size_t kLibdeflateMinBytes = 16 * 1024;
// More than the slack libdeflate keeps at the end of its output.
constexpr std::size_t kPartSlackBytes = 64;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

// libdeflate writes the same zlib format two to four times faster than zlib at an equal ratio.
// Its compressor holds large match-finding tables, so each thread keeps the last one it made
// and makes a new one only when the level changes. Null when memory runs out.
libdeflate_compressor* CompressorForLevel(int zlibLevel) {
    const int level =
        zlibLevel == -1 || zlibLevel >= kZlibFullLevel ? kLibdeflateFullLevel : zlibLevel;
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor;
    thread_local int compressorLevel = -1;
    if (compressor == nullptr || compressorLevel != level) {
        compressor.reset(libdeflate_alloc_compressor(level));
        compressorLevel = level;
    }
    return compressor.get();
}

// The longest input that zlib at `level` deflates to the same bytes with its smallest hash table
// (memLevel 1) as with its default one; 0 for none. zlib follows a hash chain of earlier
// positions for at most a quarter of the level's chain limit (4, 8, 32, 16, 32, 128, 256, 1024,
// 4096 for levels 1 to 9 in its configuration table). An input no longer than that is never cut
// short, and a colliding entry of a smaller table never passes as a match, so the matches found
// are the same; memLevel 1 ends a block at 127 symbols, so the input stays below that too. A
// small movie's body is thus deflated without clearing, and faulting in, a 64 KB table.
std::size_t SmallTableLimit(int level) {
    constexpr std::array<std::size_t, 10> kChainLimit = {0, 4, 8, 32, 16, 32, 128, 256, 1024, 4096};
    constexpr std::size_t kSmallTableSymbols = 126;
    if (level == Z_DEFAULT_COMPRESSION) level = kZlibFullLevel;
    if (level < 1 || level > 9) return 0;
    return std::min(kChainLimit[static_cast<std::size_t>(level)] / 4, kSmallTableSymbols);
}

// Deflates a small input with zlib's smallest hash table; 0 on a zlib error.
int DeflateWithSmallTable(std::span<const std::uint8_t> input, std::uint8_t* output,
                          std::size_t capacity, std::size_t& compressedSize, int level) {
    constexpr int kSmallestMemLevel = 1;
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, MAX_WBITS, kSmallestMemLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        return 0;
    }
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = output;
    stream.avail_out = static_cast<uInt>(capacity);
    const int result = deflate(&stream, Z_FINISH);
    compressedSize = stream.total_out;
    deflateEnd(&stream);
    return result == Z_STREAM_END ? 1 : 0;
}

// Stored blocks (level 0) and small blocks stay with zlib.
std::unique_ptr<std::uint8_t[], MemDeleter> DeflateWithZlib(std::span<const std::uint8_t> input,
                                                            std::size_t& compressedSize,
                                                            int level) {
    const std::size_t size = input.size();
    // Room for data that does not compress; compressBound covers what zlib may add.
    const std::size_t capacity =
        std::max<std::size_t>(size + size / 100 + 12, compressBound(static_cast<uLong>(size)));
    std::unique_ptr<std::uint8_t[], MemDeleter> block(
        static_cast<std::uint8_t*>(MemAlloc(capacity)));
    if (block == nullptr) return nullptr;
    if (size <= SmallTableLimit(level)) {
        return DeflateWithSmallTable(input, block.get(), capacity, compressedSize, level)
                   ? std::move(block)
                   : nullptr;
    }
    uLongf length = static_cast<uLongf>(capacity);
    if (compress2(block.get(), &length, input.data(), static_cast<uLong>(size), level) != Z_OK)
        return nullptr;
    compressedSize = length;
    return block;
}

// The length of the first `length` bytes of `input` deflated by libdeflate, or 0 when it takes
// more than `room` bytes, or nearly: the compressor keeps a few bytes of slack at the end.
std::size_t LeadingPartLength(std::span<const std::uint8_t> input, std::size_t length, int level,
                              std::size_t room, std::vector<std::uint8_t>& scratch) {
    libdeflate_compressor* compressor = CompressorForLevel(level);
    if (compressor == nullptr) return room;  // no verdict: the whole is deflated
    scratch.resize(room);
    return libdeflate_zlib_compress(compressor, input.data(), length, scratch.data(), room);
}

int InflateInit(z_stream& stream) {
    stream = z_stream{};  // null allocators: zlib's own
    return inflateInit_(&stream, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
}

}  // namespace

int InflateBegin(z_stream& stream, std::span<const std::uint8_t> input) {
    if (input.size() > kZlibMaxBlockBytes) {
        stream = z_stream{};
        return 0;
    }
    if (InflateInit(stream) != Z_OK) return 0;
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    return 1;
}

int InflateStep(z_stream& stream, std::uint8_t* output, std::size_t& room) {
    if (room > kZlibMaxBlockBytes) return 0;
    std::uint8_t none = 0;
    stream.next_out = output != nullptr ? output : &none;
    stream.avail_out = output != nullptr ? static_cast<uInt>(room) : 0;
    const int result = inflate(&stream, Z_NO_FLUSH);
    room = stream.avail_out;
    stream.next_out = nullptr;
    // The engine never sets a preset dictionary, so a stream that needs one cannot go on.
    if (result < 0 || result == Z_NEED_DICT) return 0;
    // inflate stops short of a full output only at the end of the stream or of the input; all
    // the input was given at the start, so running out of it means the data are cut.
    return result == Z_OK && room != 0 ? 0 : 1;
}

void InflateFinish(z_stream& stream) {
    inflateEnd(&stream);
}

int InflateBuffer(const std::uint8_t* input, std::size_t& inputSize, std::uint8_t* output,
                  std::size_t& outputSize) {
    if (inputSize > kZlibMaxBlockBytes || outputSize > kZlibMaxBlockBytes) return 0;
    if ((input == nullptr && inputSize != 0) || (output == nullptr && outputSize != 0)) return 0;
    z_stream stream;
    if (InflateInit(stream) != Z_OK) return 0;
    std::uint8_t none = 0;
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(inputSize);
    stream.next_out = output != nullptr ? output : &none;
    stream.avail_out = static_cast<uInt>(outputSize);
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    inputSize = stream.avail_in;
    outputSize = stream.avail_out;
    inflateEnd(&stream);
    if (result == Z_STREAM_END) return 1;
    // A stream that goes on past a full output is fine; one whose input ran out first is cut.
    return (result == Z_OK || result == Z_BUF_ERROR) && outputSize == 0 ? 1 : 0;
}

std::unique_ptr<std::uint8_t[], MemDeleter> DeflateBuffer(std::span<const std::uint8_t> input,
                                                          std::size_t& compressedSize, int level) {
    compressedSize = 0;
    const std::size_t size = input.size();
    if (size > std::numeric_limits<uLong>::max() / 2 || level < -1 || level > 9) return nullptr;
    if (level == 0 || size < kLibdeflateMinBytes)
        return DeflateWithZlib(input, compressedSize, level);
    libdeflate_compressor* compressor = CompressorForLevel(level);
    if (compressor == nullptr) return nullptr;
    const std::size_t capacity = libdeflate_zlib_compress_bound(compressor, size);
    std::unique_ptr<std::uint8_t[], MemDeleter> block(
        static_cast<std::uint8_t*>(MemAlloc(capacity)));
    if (block == nullptr) return nullptr;
    compressedSize =
        libdeflate_zlib_compress(compressor, input.data(), size, block.get(), capacity);
    // The bound always suffices, so no output means the compressor failed.
    return compressedSize != 0 ? std::move(block) : nullptr;
}

std::unique_ptr<std::uint8_t[], MemDeleter> DeflateAroundPacked(std::span<const std::uint8_t> input,
                                                                std::span<const PackedRange> packed,
                                                                std::size_t& compressedSize,
                                                                int level) {
    constexpr int kPackedLevel = 0;
    compressedSize = 0;
    const std::size_t size = input.size();
    if (size > kZlibMaxBlockBytes / 2 || level < 1 || level > 9) return nullptr;
    // Room for data that does not compress, and for the block each change of level ends.
    const std::size_t capacity = compressBound(static_cast<uLong>(size)) + 16 * packed.size() + 16;
    if (capacity > kZlibMaxBlockBytes) return nullptr;
    std::unique_ptr<std::uint8_t[], MemDeleter> block(
        static_cast<std::uint8_t*>(MemAlloc(capacity)));
    if (block == nullptr) return nullptr;
    z_stream stream{};
    if (deflateInit(&stream, level) != Z_OK) return nullptr;
    struct Ender {
        z_stream& stream;
        ~Ender() { deflateEnd(&stream); }
    } ender{stream};
    stream.next_out = block.get();
    stream.avail_out = static_cast<uInt>(capacity);

    int current = level;
    std::size_t at = 0;
    // Deflates the input from `at` up to `to` at `stretchLevel`.
    const auto feed = [&](std::size_t to, int stretchLevel) {
        if (to < at || to > size) return false;
        if (to == at) return true;
        // A change of level first finishes the input so far at the old one.
        if (stretchLevel != current &&
            deflateParams(&stream, stretchLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
            return false;
        }
        current = stretchLevel;
        stream.next_in = const_cast<Bytef*>(input.data() + at);
        stream.avail_in = static_cast<uInt>(to - at);
        at = to;
        return deflate(&stream, Z_NO_FLUSH) == Z_OK && stream.avail_in == 0;
    };
    for (const PackedRange& range : packed) {
        if (range.length > size || !feed(range.offset, level) ||
            !feed(range.offset + range.length, kPackedLevel)) {
            return nullptr;
        }
    }
    if (!feed(size, level) || deflate(&stream, Z_FINISH) != Z_STREAM_END) return nullptr;
    compressedSize = stream.total_out;
    return block;
}

std::unique_ptr<std::uint8_t[], MemDeleter> DeflateBufferWithin(std::span<const std::uint8_t> input,
                                                                std::size_t& compressedSize,
                                                                int level, std::size_t limit,
                                                                bool& overLimit) {
    overLimit = false;
    const std::size_t size = input.size();
    // The leading parts go through libdeflate, which packs them as it packs the whole; the
    // threshold's quarter covers what a part loses to its own block headers and statistics.
    if (level != 0 && level >= -1 && level <= 9 && size >= 2 * kLibdeflateMinBytes &&
        limit < size) {
        const std::size_t threshold = limit + limit / 4 + kPartSlackBytes;
        std::vector<std::uint8_t> scratch;
        // The first part passes the threshold when the input barely packs; each next one is twice
        // as long, while a part stays within half the input and the parts so far foretell a whole
        // over the threshold.
        for (std::size_t part = std::max(2 * threshold, kLibdeflateMinBytes); part <= size / 2;
             part *= 2) {
            const std::size_t length = LeadingPartLength(input, part, level, threshold, scratch);
            if (length == 0) {
                overLimit = true;
                compressedSize = 0;
                return nullptr;
            }
            if (std::uint64_t{length} * size <= std::uint64_t{threshold} * part) break;
        }
    }
    auto block = DeflateBuffer(input, compressedSize, level);
    if (block != nullptr && compressedSize > limit) {
        overLimit = true;
        compressedSize = 0;
        return nullptr;
    }
    return block;
}

}  // namespace quenvar
