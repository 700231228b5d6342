// The engine's chunked bitmap file: "\0bag", version 1, then chunks of zlib-compressed RGB rows
// (all integers 32-bit big-endian).
#include <cstring>

#include "engine/core/byte_order.h"
#include "engine/core/zlib_helpers.h"
#include "engine/import/image/image_file.h"
#include "engine/import/image/image_file_reader.h"

namespace quenvar {
namespace {

constexpr std::uint32_t kBagVersion = 1;
constexpr std::uint32_t kPixelRowsChunk = 1;
// Size field bytes that precede the payload: width and rows.
constexpr std::uint32_t kChunkFieldBytes = 8;

// One chunk's fixed 16-byte head. `size` counts the bytes after itself, so it covers `width`,
// `rows` and the payload: a size of 108 means 100 payload bytes.
struct ChunkHead {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
};

std::uint32_t U32At(const std::uint8_t* bytes) {
    return ReadU32BE(std::span<const std::uint8_t, 4>(bytes, 4));
}

// Reads the 8-byte file head and leaves the position at the first chunk, where ReadChunkHead must
// start.
int ReadMagic(std::FILE* file) {
    std::uint8_t head[8];
    if (!ReadExact(file, head, sizeof head) || head[0] != 0) return kImageBadData;
    static constexpr char kLetters[] = "bag";
    // Setting bit 0x20 folds capitals to small letters, so 'B' (0x42) becomes 'b' (0x62) and
    // either case passes.
    for (int i = 0; i < 3; ++i)
        if ((head[1 + i] | 0x20) != kLetters[i]) return kImageBadData;
    return U32At(head + 4) == kBagVersion ? kImageOk : kImageBadData;
}

// 1 with the next chunk's head, 0 at the end of the file, kImageBadData for a cut or bad head.
int ReadChunkHead(std::FILE* file, ChunkHead& chunk) {
    std::uint8_t bytes[16];
    const std::ptrdiff_t got = FileRead(file, bytes, sizeof bytes);
    if (got == 0) return 0;
    // A partial head is a cut file, unlike a read of 0 bytes, which is a proper end between two
    // chunks.
    if (got != static_cast<std::ptrdiff_t>(sizeof bytes)) return kImageBadData;
    chunk = ChunkHead{U32At(bytes), U32At(bytes + 4), U32At(bytes + 8), U32At(bytes + 12)};
    if (chunk.type != kPixelRowsChunk || chunk.size < kChunkFieldBytes) return kImageBadData;
    return 1;
}

// The file head holds no bitmap size, so this walks the chunk heads, adding up their rows and
// requiring one common width. Payloads are skipped, not inflated. A file without chunks ends with
// width 0, which CheckBitmapSize refuses.
int ProbeBag(std::FILE* file, std::uint32_t& width, std::uint32_t& height) {
    if (ReadMagic(file) != kImageOk) return kImageBadData;
    std::uint64_t rows = 0;
    width = 0;
    ChunkHead chunk;
    int next;
    while ((next = ReadChunkHead(file, chunk)) == 1) {
        if (width == 0) width = chunk.width;
        if (chunk.width != width) return kImageBadData;
        // The 64-bit sum is checked after each chunk, so row counts from the file cannot wrap it
        // and the later cast to 32 bits loses nothing.
        rows += chunk.rows;
        if (rows > kMaxBitmapSide) return kImageBadData;
        if (FileSeek(file, chunk.size - kChunkFieldBytes, 1) != 1) return kImageBadData;
    }
    if (next != 0) return next;
    height = static_cast<std::uint32_t>(rows);
    return CheckBitmapSize(width, height);
}

// Measures the file by seeking to its end, then returns to where the caller was; -1 when a seek or
// tell fails.
std::int64_t FileBytes(std::FILE* file) {
    const std::int64_t position = FileTell(file);
    if (position < 0 || FileSeek(file, 0, 2) != 1) return -1;
    const std::int64_t size = FileTell(file);
    return FileSeek(file, position, 0) == 1 ? size : -1;
}

// Second pass over the file, into rows LoadBag has already allocated at the probed size. It starts
// again from the head because ProbeBag leaves the position at the end.
int ReadBagRows(std::FILE* file, BitmapPixels& bitmap) {
    const std::int64_t fileBytes = FileBytes(file);
    if (fileBytes < 0 || FileSeek(file, 0, 0) != 1 || ReadMagic(file) != kImageOk)
        return kImageBadData;
    OwnedBytes payload;
    std::size_t room = 0;
    std::uint32_t rowsRead = 0;
    ChunkHead chunk;
    while (rowsRead < bitmap.Height()) {
        const int next = ReadChunkHead(file, chunk);
        if (next == 0) break;
        if (next != 1 || chunk.width != bitmap.Width()) return kImageBadData;
        // Cannot go below zero, as ReadChunkHead refuses a size under kChunkFieldBytes.
        const std::size_t size = chunk.size - kChunkFieldBytes;
        // A payload can be no larger than what the file still holds.
        if (static_cast<std::int64_t>(size) > fileBytes - FileTell(file)) return kImageBadData;
        // The buffer is shared by the chunks and replaced only when a larger payload comes. The
        // check against the file's remaining bytes must stay ahead of it, or a false size field
        // could ask for up to 4 GB.
        if (size > room) {
            payload.reset(static_cast<std::uint8_t*>(MemAlloc(size)));
            if (!payload) return kImageOutOfMemory;
            room = size;
        }
        if (!ReadExact(file, payload.get(), size) ||
            !InflateRows(bitmap, {payload.get(), size}, rowsRead, chunk.rows))
            return kImageBadData;
        rowsRead += chunk.rows;
    }
    return kImageOk;
}

}  // namespace

// Inflates straight into the bitmap's rows, so the payload must hold them with their padding: 10
// rows of width 5 take 10 * 16 = 160 bytes. The 64-bit sum keeps firstRow + rowCount from wrapping
// past the height check.
int InflateRows(BitmapPixels& bitmap, std::span<const std::uint8_t> payload, std::uint32_t firstRow,
                std::uint32_t rowCount) {
    if (bitmap.Rows() == nullptr || std::uint64_t{firstRow} + rowCount > bitmap.Height()) return 0;
    if (rowCount == 0) return 1;
    std::size_t inputLeft = payload.size();
    std::size_t outputLeft = std::size_t{rowCount} * bitmap.Stride();
    std::uint8_t* output = bitmap.Rows() + std::size_t{firstRow} * bitmap.Stride();
    // InflateBuffer also gives 1 for a stream that ends early, so the test for no output left is
    // what refuses a chunk with too few rows.
    return InflateBuffer(payload.data(), inputLeft, output, outputLeft) == 1 && outputLeft == 0;
}

// Probes for the total size, allocates zeroed rows once, then fills them chunk by chunk. A failure
// after the file is open clears the bitmap, so no half-read picture remains.
int LoadBag(BitmapPixels& bitmap, const char16_t* path) {
    StartImageRead(bitmap);
    FileHandle file(FileOpenW(path, u"rb"));
    if (!file) return kImageCannotOpen;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int result = ProbeBag(file.get(), width, height);
    // ProbeBag has already checked the size, so a failure here can only be a lack of memory.
    if (result == kImageOk &&
        !bitmap.SetPixels(width, height, nullptr, nullptr, false, nullptr, nullptr))
        result = kImageOutOfMemory;
    if (result == kImageOk) result = ReadBagRows(file.get(), bitmap);
    if (result != kImageOk) bitmap.Clear();
    return result;
}

int ProbeBagFile(const char16_t* path, ImageProbeInfo& info) {
    FileHandle file(FileOpenW(path, u"rb"));
    if (!file) return kImageCannotOpen;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const int result = ProbeBag(file.get(), width, height);
    if (result != kImageOk) return result;
    info.width = width;
    info.height = height;
    info.bits = 24;
    info.alpha = false;
    return kImageOk;
}

}  // namespace quenvar
