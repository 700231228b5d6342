// The SWF bitmap tags: JPEG with the file's shared JPEGTables (DefineBits), self-contained JPEG
// (DefineBitsJPEG2), JPEG with a zlib alpha plane (DefineBitsJPEG3) and zlib lossless
// (DefineBitsLossless, DefineBitsLossless2). The bitmap's own encoders make the data; an
// imported JPEG or lossless source is copied rather than re-encoded when its parameters allow.
//
// A file holds at most one JPEGTables tag. Its state (written flag, quality) lives in the tag
// stream, so every DefineBits of the file refers to the same tables.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/output/swf_tag_stream.h"

namespace quenvar {

class BitmapBin;
class MovieDictionary;

// Results of the variants that choose by size.
inline constexpr int kBitmapWroteLossless = 3;
inline constexpr int kBitmapWroteJpeg = 4;
// Length of a tables stream with libjpeg's standard tables, the only kind that is shared.
inline constexpr std::size_t kStandardJpegTablesLength = 574;
inline constexpr std::uint32_t kMaxJpegTableQuality = 100;

// The bitmap to encode: the bitmap itself, or, when it is one pixel wide or high, a copy
// padded to at least 2 x 2 with its pixels repeated, held by `padded` (players mishandle
// bitmaps of a single row or column). Null when the copy cannot be made.
BitmapBin* PadTinyBitmap(BitmapBin& bitmap, std::unique_ptr<BitmapBin>& padded);

// The most common JPEG quality (0..100; the lowest of equal counts) among the JPEG-allowed
// bitmaps of the dictionary, used or not; -1 when there is none.
int FindCommonImageQuality(const MovieDictionary& dictionary);

class SwfBitmapTags {
public:
    explicit SwfBitmapTags(SwfTagStream& stream) : stream_(stream) {}

    // Qualities are JPEG qualities of which the low byte counts (above 100: tables that do not
    // follow the standard scaling, never shared); levels are zlib levels. Ids above the SWF
    // limit are written as the limit. Results: 1 written, 0 failure (nothing written).

    // DefineBits with the shared tables, or DefineBitsJPEG2.
    int WriteBitmapJpeg(std::uint32_t id, std::uint32_t quality, BitmapBin& bitmap);
    // DefineBitsJPEG3; 0 also when the bitmap has no alpha plane.
    int WriteBitmapJpegAlpha(std::uint32_t id, std::uint32_t quality, int level, BitmapBin& bitmap);
    // DefineBitsLossless (format 3, 4 or 5).
    int WriteBitmapLossless(std::uint32_t id, int level, BitmapBin& bitmap);
    // DefineBitsLossless2; 0 also when the bitmap has no alpha plane.
    int WriteBitmapLosslessAlpha(std::uint32_t id, int level, BitmapBin& bitmap);
    // The smaller of JPEG and lossless (lossless on equal sizes): kBitmapWroteJpeg,
    // kBitmapWroteLossless, or 0.
    int WriteBitmapSmallest(std::uint32_t id, std::uint32_t quality, int level, BitmapBin& bitmap);
    // The smaller of DefineBitsJPEG3 and DefineBitsLossless2, the same way.
    int WriteBitmapSmallestAlpha(std::uint32_t id, std::uint32_t quality, int level,
                                 BitmapBin& bitmap);

    // DefineBits after the shared tables (writing the JPEGTables tag when it is the first
    // shareable JPEG), or DefineBitsJPEG2. 1, or 0 when the streams are too long for a tag.
    int WriteJpeg(std::uint32_t id, std::uint32_t quality, std::span<const std::uint8_t> tables,
                  std::span<const std::uint8_t> image);
    // The bytes the JPEG would add to the file: the image alone when it would refer to tables
    // already written, else tables and image.
    std::uint64_t JpegSizeInFile(std::uint32_t quality, std::span<const std::uint8_t> tables,
                                 std::size_t imageLength);

private:
    // Whether a JPEG of this quality with these tables may use (or become) the shared tables.
    bool CanShareTables(std::uint32_t quality, std::span<const std::uint8_t> tables);
    void WriteJpegAlphaTag(std::uint32_t id, std::span<const std::uint8_t> tables,
                           std::span<const std::uint8_t> image,
                           std::span<const std::uint8_t> alpha);
    int WriteLosslessTag(std::uint16_t code, std::uint32_t id, const BitmapBin& bitmap,
                         std::uint8_t format, std::uint32_t tableSize,
                         std::span<const std::uint8_t> data);

    SwfTagStream& stream_;
    // libjpeg's tables of the last quality asked for, the ones a shared JPEGTables may hold.
    std::vector<std::uint8_t> standardTables_;
    std::uint32_t standardTablesQuality_ = kSwfNoJpegQuality;
};

}  // namespace quenvar
