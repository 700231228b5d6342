// One-shot and streaming zlib calls. zlib inflates; libdeflate deflates whole blocks. These
// wrappers fix how they are set up and what counts as failure.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/memory.h"

namespace quenvar {

// zlib counts bytes in 32-bit fields; larger blocks are refused rather than cut short.
inline constexpr std::size_t kZlibMaxBlockBytes = 0xFFFFFFFFu;

// Starts inflating `input` with `stream` (any previous content is overwritten). 1, or 0 on a
// zlib error or an input larger than kZlibMaxBlockBytes. The input must outlive the stream's use.
int InflateBegin(z_stream& stream, std::span<const std::uint8_t> input);

// Inflates without flushing into `output` (at most `room` bytes) and writes back the room left.
// 1 when the output is full or the stream ended (room left then tells the stream's end); 0 on a
// zlib error, on a stream that asks for a preset dictionary, or when the input ran out before the
// stream's end (cut data).
int InflateStep(z_stream& stream, std::uint8_t* output, std::size_t& room);

// Releases the stream's state.
void InflateFinish(z_stream& stream);

// One-shot inflate of `input` into `output`. `inputSize` and `outputSize` give the sizes and are
// written back as the bytes left over. 1 when the stream ended or the output is full (a stream
// may go on past the room given); 0 on a zlib error or when the input ran out before either,
// i.e. truncated data.
int InflateBuffer(const std::uint8_t* input, std::size_t& inputSize, std::uint8_t* output,
                  std::size_t& outputSize);

// Compresses `input` into a new MemAlloc block as a zlib stream at the level (-1 to 9, zlib's
// scale), storing its length in `compressedSize`. Null for another level, on an encoder error or
// when memory runs out.
std::unique_ptr<std::uint8_t[], MemDeleter> DeflateBuffer(std::span<const std::uint8_t> input,
                                                          std::size_t& compressedSize, int level);

// A stretch of an input that holds compressed data already (JPEG or zlib bodies).
struct PackedRange {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// Deflates `input` into one zlib stream at `level` (1 to 9) that stores the packed ranges (in
// order, not overlapping, inside the input) as they are: deflating compressed data again gains
// next to nothing for a full pass's cost. zlib writes the whole stream, as libdeflate cannot
// change level inside one, so the bytes differ from DeflateBuffer's. Null on an encoder error, a
// bad range or level, or when memory runs out.
std::unique_ptr<std::uint8_t[], MemDeleter> DeflateAroundPacked(std::span<const std::uint8_t> input,
                                                                std::span<const PackedRange> packed,
                                                                std::size_t& compressedSize,
                                                                int level);

// DeflateBuffer for a caller that wants the block only when it takes at most `limit` bytes, as
// when the smaller of two encodings is kept. Null with `overLimit` set when it takes more; null
// with `overLimit` clear on the failures of DeflateBuffer. A large input is deflated in leading
// parts of growing length first: when a part alone takes a quarter more than `limit`, the whole
// is judged over the limit without deflating the rest (a part never packs that much worse than
// the whole it starts). Otherwise the result is DeflateBuffer's, byte for byte.
std::unique_ptr<std::uint8_t[], MemDeleter> DeflateBufferWithin(std::span<const std::uint8_t> input,
                                                                std::size_t& compressedSize,
                                                                int level, std::size_t limit,
                                                                bool& overLimit);

}  // namespace quenvar
