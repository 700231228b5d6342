// BMP files: Windows info headers (40 bytes or more) and OS/2 core headers, 1 to 32 bits a
// pixel, uncompressed, RLE8, RLE4 and bit fields (taken as 5-5-5 and {B, G, R, x}).
#include <cstdlib>

#include "engine/import/image/bmp_rows.h"
#include "engine/import/image/image_file.h"
#include "engine/import/image/image_file_reader.h"

namespace quenvar {
namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitFields = 3;

// ReadHeader fills this for both header kinds. The height is stored without its sign, which
// survives as bottomUp, and a core header leaves compression at 0 because it has no such field.
struct BmpHeader {
    std::uint32_t infoSize = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool bottomUp = true;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t paletteSize = 0;  // entries to read, up to 8 bits a pixel
};

// Pairs each pixel size with the codings it may carry, so RLE4 passes with 4 bits and fails with
// 8. Sizes not listed are refused, which lets ReadPixels treat its default case as 32 bits.
bool ValidCoding(std::uint32_t bits, std::uint32_t compression) {
    switch (bits) {
        case 1:
        case 24:
            return compression == kCompressionNone;
        case 4:
            return compression == kCompressionNone || compression == kCompressionRle4;
        case 8:
            return compression == kCompressionNone || compression == kCompressionRle8;
        case 16:
        case 32:
            return compression == kCompressionNone || compression == kCompressionBitFields;
        default:
            return false;
    }
}

int ReadHeader(std::FILE* file, BmpHeader& header) {
    // The four bytes beyond the file header are the info header's own size, which decides the
    // layout of what follows.
    std::uint8_t start[kFileHeaderBytes + 4];
    if (!ReadExact(file, start, sizeof start)) return kImageBadData;
    if (start[0] != 'B' || start[1] != 'M') return kImageUnsupportedKind;
    header.dataOffset = LoadU32LE(start + 10);
    header.infoSize = LoadU32LE(start + 14);
    std::uint32_t planes = 0;
    std::uint32_t colorsUsed = 0;
    std::int64_t height = 0;
    if (header.infoSize >= kInfoHeaderBytes) {
        // The size field is already consumed, so offsets here are four less than in the full
        // header. The last bytes of the header stay unread, which does no harm because later reads
        // seek to absolute positions.
        std::uint8_t info[32];
        if (!ReadExact(file, info, sizeof info)) return kImageBadData;
        header.width = LoadU32LE(info);
        height = static_cast<std::int32_t>(LoadU32LE(info + 4));
        planes = LoadU16LE(info + 8);
        header.bitCount = LoadU16LE(info + 10);
        header.compression = LoadU32LE(info + 12);
        colorsUsed = LoadU32LE(info + 28);
    } else if (header.infoSize >= kCoreHeaderBytes) {
        // Core headers hold 16-bit fields and neither a compression nor a colour count. Both stay
        // 0, meaning plain rows and a full palette.
        std::uint8_t info[8];
        if (!ReadExact(file, info, sizeof info)) return kImageBadData;
        header.width = LoadU16LE(info);
        height = static_cast<std::int16_t>(LoadU16LE(info + 2));
        planes = LoadU16LE(info + 4);
        header.bitCount = LoadU16LE(info + 6);
    } else {
        return kImageBadData;
    }
    if (planes > 1) return kImageUnsupportedKind;
    // A negative height marks rows stored from the top down: -2 gives two rows with bottomUp
    // false. The 64-bit type lets the lowest 32-bit value be negated without overflow.
    header.bottomUp = height >= 0;
    // The size is checked before the height is narrowed to 32 bits and before anything is
    // allocated from it.
    const int size = CheckBitmapSize(header.width, static_cast<std::uint64_t>(std::llabs(height)));
    if (size != kImageOk) return size;
    header.height = static_cast<std::uint32_t>(std::llabs(height));
    if (!ValidCoding(header.bitCount, header.compression)) return kImageBadData;
    if (header.bitCount <= 8) {
        // The colours-used field is a 32-bit count; no index can reach past 2^bits entries.
        const std::uint32_t most = 1u << header.bitCount;
        // With 4 bits, most is 16: a count of 0 or 300 gives 16 entries, and 10 gives 10. The cap
        // also keeps ReadPalette within its 256-entry buffer.
        header.paletteSize = colorsUsed == 0 || colorsUsed > most ? most : colorsUsed;
    }
    return kImageOk;
}

// The palette directly follows the info header, so a 40-byte header puts it at offset 54. Info
// headers use four bytes an entry and core headers three. The caller's palette must have room for
// paletteSize entries.
int ReadPalette(std::FILE* file, const BmpHeader& header, PaletteEntry* palette) {
    const std::size_t entryBytes = header.infoSize >= kInfoHeaderBytes ? 4 : 3;
    std::uint8_t bytes[256 * 4];
    if (FileSeek(file, kFileHeaderBytes + std::int64_t{header.infoSize}, 0) != 1 ||
        !ReadExact(file, bytes, header.paletteSize * entryBytes))
        return kImageBadData;
    for (std::uint32_t i = 0; i < header.paletteSize; ++i) {
        const std::uint8_t* entry = bytes + i * entryBytes;
        // Entries are stored blue, green, red. A fourth byte, where there is one, is ignored and
        // the entry made opaque.
        palette[i] = PaletteEntry{entry[2], entry[1], entry[0], 255};
    }
    return kImageOk;
}

// Allocates the bitmap from a header that ReadHeader accepted, then fills palette and rows in
// place. A failure can leave it partly filled, and LoadBmp clears it then.
int ReadPixels(std::FILE* file, BitmapPixels& bitmap, const BmpHeader& header) {
    if (header.bitCount <= 8) {
        if (!bitmap.SetPalettePixels(header.width, header.height, nullptr, true, false, nullptr,
                                     header.paletteSize, false))
            return kImageOutOfMemory;
        const int palette = ReadPalette(file, header, bitmap.Palette());
        if (palette != kImageOk) return palette;
    } else if (!bitmap.SetPixels(header.width, header.height, nullptr, nullptr, false, nullptr,
                                 nullptr)) {
        return kImageOutOfMemory;
    }
    // The row readers start at the current position, and the pixels need not follow the header or
    // palette directly, so this seek must come after the palette read.
    if (FileSeek(file, header.dataOffset, 0) != 1) return kImageBadData;
    // Up to 8 bits a pixel the rows hold palette indices, above that RGB bytes. The choice must
    // match the allocation above.
    std::uint8_t* rows = header.bitCount <= 8 ? bitmap.IndexRows() : bitmap.Rows();
    const std::uint32_t w = header.width;
    const std::uint32_t h = header.height;
    const bool up = header.bottomUp;
    int read = 0;
    switch (header.bitCount) {
        case 1:
            read = ReadBmpRows1(file, rows, w, h, up);
            break;
        case 4:
            read = ReadBmpRows4(file, rows, w, h, up, header.compression == kCompressionRle4);
            break;
        case 8:
            read = ReadBmpRows8(file, rows, w, h, up, header.compression == kCompressionRle8);
            break;
        case 16:
            read = ReadBmpRows16(file, rows, w, h, up);
            break;
        case 24:
            read = ReadBmpRows24(file, rows, w, h, up);
            break;
        default:
            read = ReadBmpRows32(file, rows, w, h, up);
            break;
    }
    return read ? kImageOk : kImageBadData;
}

}  // namespace

int LoadBmp(BitmapPixels& bitmap, const char16_t* path) {
    StartImageRead(bitmap);
    FileHandle file(FileOpenW(path, u"rb"));
    if (!file) return kImageCannotOpen;
    BmpHeader header;
    int result = ReadHeader(file.get(), header);
    if (result == kImageOk) result = ReadPixels(file.get(), bitmap, header);
    // Drops whatever was allocated or half read, so a failed read does not hand the caller a
    // partial picture.
    if (result != kImageOk) bitmap.Clear();
    return result;
}

// Checks the header and, where it can be computed, the file length, without decoding pixels. On
// failure info is left unchanged.
int ProbeBmpFile(const char16_t* path, ImageProbeInfo& info) {
    FileHandle file(FileOpenW(path, u"rb"));
    if (!file) return kImageCannotOpen;
    BmpHeader header;
    const int result = ReadHeader(file.get(), header);
    if (result != kImageOk) return result;
    // Rows without compression have a known size: a file cut short inside them is damaged, and
    // is said so here, where the picture is read, not when the movie is written.
    if (header.compression == kCompressionNone || header.compression == kCompressionBitFields) {
        // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 is 3, so
        // 12 bytes. Two such rows at offset 54 need 78 bytes. The sums are 64-bit so that large
        // headers do not wrap.
        const std::uint64_t rowBytes =
            (std::uint64_t{header.width} * header.bitCount + 31) / 32 * 4;
        const std::uint64_t needed = std::uint64_t{header.dataOffset} + rowBytes * header.height;
        // Origin 2 is the end of the file, so the position read next is the file's length.
        if (FileSeek(file.get(), 0, 2) != 1) return kImageBadData;
        const std::int64_t size = FileTell(file.get());
        if (size < 0 || static_cast<std::uint64_t>(size) < needed) return kImageBadData;
    }
    info.width = header.width;
    info.height = header.height;
    // Reports the form ReadPixels stores, not the file's own depth: 1 and 4 bits become 8-bit
    // indices, 16 and 32 become 24-bit RGB.
    info.bits = header.bitCount <= 8 ? 8 : 24;
    info.alpha = false;
    return kImageOk;
}

}  // namespace quenvar
