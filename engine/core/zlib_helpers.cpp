#include "engine/core/zlib_helpers.h"

#include <algorithm>
#include <limits>

namespace quenvar {
namespace {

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
    if (size > std::numeric_limits<uLong>::max() / 2) return nullptr;
    // Room for data that does not compress; compressBound covers what zlib may add.
    const std::size_t capacity =
        std::max<std::size_t>(size + size / 100 + 12, compressBound(static_cast<uLong>(size)));
    std::unique_ptr<std::uint8_t[], MemDeleter> block(
        static_cast<std::uint8_t*>(MemAlloc(capacity)));
    if (block == nullptr) return nullptr;
    uLongf length = static_cast<uLongf>(capacity);
    if (compress2(block.get(), &length, input.data(), static_cast<uLong>(size), level) != Z_OK)
        return nullptr;
    compressedSize = length;
    return block;
}

}  // namespace quenvar
