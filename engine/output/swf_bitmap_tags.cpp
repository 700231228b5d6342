/*
 * Writes bitmaps as SWF definition tags: JPEG, JPEG with an alpha plane, lossless, or whichever of
 * the two forms is smaller. The bitmap-level methods first pad a bitmap that is one pixel wide or
 * high, then encode into local buffers, and open a tag only when encoding has succeeded, so a
 * failed encode returns 0 with no tag begun. JPEGs without alpha can share a single tables tag.
 * The stream remembers whether that tag is out and for which quality, so the order in which
 * bitmaps are written affects how later ones are stored.
 */
#include "engine/output/swf_bitmap_tags.h"

#include <algorithm>
#include <array>

#include "engine/core/byte_buffer.h"
#include "engine/core/movie_dictionary.h"
#include "engine/movie/bitmap_bin.h"

namespace quenvar {
namespace {

// Bytes a tag body may hold: the output buffer's own limit, with room for headers.
inline constexpr std::uint64_t kMaxTagBody = ByteBuffer::kMaxSize - 64;

// The span points into the buffer and copies nothing, so the buffer must outlive it and stay
// unchanged while it is used.
std::span<const std::uint8_t> Written(const ByteBuffer& buffer) {
    return {buffer.Data(), buffer.UsedSize()};
}

// An id above the limit is written as the limit itself rather than cut down to its low bits.
std::uint32_t TagId(std::uint32_t id) {
    return std::min(id, kSwfMaxId);
}

// The stream is given its table quality as one byte, so qualities are reduced to the same width
// before they are compared: 0x150 becomes 0x50, which is 80.
std::uint32_t QualityByte(std::uint32_t quality) {
    return quality & 0xFF;
}

// What the lossless variants may copy from the source: colour-mapped or lossless data.
bool KeepsLosslessSource(BitmapBin& bitmap, bool withAlpha) {
    return bitmap.CanKeepSourceEncoding(BitmapSourceKind::kZlib, withAlpha) != 0 ||
           bitmap.CanKeepSourceEncoding(BitmapSourceKind::kPalette, withAlpha) != 0;
}

// The two halves stay apart because the tables may go into the shared tag once, while the image
// data goes into a definition tag for each bitmap.
struct JpegStreams {
    ByteBuffer tables;
    ByteBuffer image;
};

int EncodeJpegStreams(BitmapBin& bitmap, std::uint32_t quality, bool withAlpha,
                      JpegStreams& streams) {
    // With keep set, the encoder may reuse the source's own JPEG data, so the tables that come
    // back need not be the standard ones for the requested quality.
    const bool keep = bitmap.CanKeepSourceEncoding(BitmapSourceKind::kJpeg, withAlpha) != 0;
    return bitmap.EncodeJpegWithTables(&streams.tables, &streams.image, quality, keep);
}

int EncodeAlphaPlane(BitmapBin& bitmap, int level, ByteBuffer& alpha) {
    // Asks the same question as EncodeJpegStreams does with alpha, so the colour data and the
    // alpha plane make the same choice about keeping the source.
    const bool keep = bitmap.CanKeepSourceEncoding(BitmapSourceKind::kJpeg, true) != 0;
    return bitmap.EncodeAlphaZlib(alpha, level, keep);
}

// The encoder fills in the format and table size along with the data; WriteLosslessTag needs all
// three to write the tag.
struct LosslessBody {
    ByteBuffer data;
    std::uint8_t format = 0;
    std::uint32_t tableSize = 0;
};

// 1, 0 on failure, or kEncodedOverLimit when the body would take more than `sizeLimit` bytes.
int EncodeLosslessBody(BitmapBin& bitmap, int level, bool withAlpha, LosslessBody& body,
                       std::size_t sizeLimit = kNoSizeLimit) {
    const bool keep = KeepsLosslessSource(bitmap, withAlpha);
    return withAlpha ? bitmap.EncodeLosslessAlpha(body.data, level, body.format, body.tableSize,
                                                  keep, sizeLimit)
                     : bitmap.EncodeLossless(body.data, level, body.format, body.tableSize, keep,
                                             sizeLimit);
}

}  // namespace

// Returns the bitmap itself when neither side is 1, otherwise a copy with the one-pixel side
// doubled, or null on failure. A 1x5 bitmap becomes 2x5 with its column repeated. The copy belongs
// to `padded`, which the caller must keep alive as long as it uses the returned pointer.
BitmapBin* PadTinyBitmap(BitmapBin& bitmap, std::unique_ptr<BitmapBin>& padded) {
    const std::uint32_t width = bitmap.Width();
    const std::uint32_t height = bitmap.Height();
    if (width != 1 && height != 1) return &bitmap;
    padded = std::make_unique<BitmapBin>();
    BitmapPixels& target = padded->Pixels();
    const std::uint32_t newWidth = std::max<std::uint32_t>(width, 2);
    const std::uint32_t newHeight = std::max<std::uint32_t>(height, 2);
    // The copy gets an alpha channel only if the source has one, so the alpha encoders can work on
    // it just as on the original.
    const int made = bitmap.AlphaFlag() != 0
                         ? target.CreateFilledWithAlpha(newWidth, newHeight, nullptr, 255)
                         : target.CreateFilled(newWidth, newHeight, nullptr);
    if (!made) return nullptr;
    // The copy holds the same kind of rows as the source.
    target.SetColorSpace(bitmap.Pixels().ColorSpace());
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    BitmapPixels& source = bitmap.Pixels();
    bool copied = target.CopyRect(0, 0, w, h, source, 0, 0) != 0;
    if (height == 1) copied = copied && target.CopyRect(0, 1, w, h, source, 0, 0) != 0;
    if (width == 1) copied = copied && target.CopyRect(1, 0, w, h, source, 0, 0) != 0;
    // For a 1x1 source the two shifted copies fill only (0,1) and (1,0), so the corner at (1,1)
    // needs a copy of its own.
    if (width == 1 && height == 1) copied = copied && target.CopyRect(1, 1, w, h, source, 0, 0);
    return copied ? padded.get() : nullptr;
}

// Finds the quality used by the largest number of JPEG bitmaps in the dictionary: 80, 80 and 50
// give 80, while one 80 and one 50 give 50.
int FindCommonImageQuality(const MovieDictionary& dictionary) {
    std::array<std::uint32_t, kMaxJpegTableQuality + 1> counts{};
    bool counted = false;
    for (std::size_t i = 0; i < dictionary.EntryCount(); ++i) {
        const DictionaryEntry* entry = dictionary.EntryAt(i);
        if (entry == nullptr || entry->bin == nullptr || entry->bin->Kind() != BinKind::kBitmap) {
            continue;
        }
        const BitmapParams& params = static_cast<const BitmapBin&>(*entry->bin).Params();
        // Besides leaving out bitmaps not meant for JPEG, this keeps the quality within the bounds
        // of the counts array.
        if ((params.encodeFlags & kEncodeJpeg) == 0 ||
            params.encodeQuality > kMaxJpegTableQuality) {
            continue;
        }
        ++counts[params.encodeQuality];
        counted = true;
    }
    // Without this, an all-zero array would yield 0, which could not be told from a real quality
    // of 0.
    if (!counted) return -1;
    // max_element keeps the first of equal counts: the lowest quality.
    return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// Tells whether these tables can be served by the shared tables tag. It leaves the stream alone
// and updates only the cached standard tables.
bool SwfBitmapTags::CanShareTables(std::uint32_t quality, std::span<const std::uint8_t> tables) {
    quality = QualityByte(quality);
    if (quality > kMaxJpegTableQuality || tables.size() != kStandardJpegTablesLength) return false;
    const bool sameQuality = quality == stream_.JpegTablesQuality();
    // A quality can be set on the stream before its tables are written. In that case only a JPEG
    // of that quality may start the shared tag; with no quality set, the first one that qualifies
    // chooses it.
    const bool noTablesYet =
        !stream_.JpegTablesWritten() && stream_.JpegTablesQuality() == kSwfNoJpegQuality;
    if (!sameQuality && !noTablesYet) return false;
    // A kept JPEG may carry other tables of the same length (its own Huffman codes, say);
    // only libjpeg's standard tables of the quality are shared.
    if (standardTablesQuality_ != quality) {
        // A one-pixel image is encoded just to obtain the tables. The result is cached by quality,
        // and the cached quality changes only on success, so a failed probe is tried again next
        // time.
        BitmapBin probe;
        static constexpr std::uint8_t kGrey[3] = {128, 128, 128};
        ByteBuffer standard;
        if (!probe.Pixels().CreateFilled(1, 1, kGrey) ||
            !probe.EncodeJpegWithTables(&standard, nullptr, quality, false)) {
            return false;
        }
        standardTables_.assign(standard.Data(), standard.Data() + standard.UsedSize());
        standardTablesQuality_ = quality;
    }
    return std::equal(tables.begin(), tables.end(), standardTables_.begin(), standardTables_.end());
}

// The size a JPEG would add to the file now. A 2000-byte image counts as 2000 once matching tables
// are out; before that the tables' length is added, since this image would bring them along.
std::uint64_t SwfBitmapTags::JpegSizeInFile(std::uint32_t quality,
                                            std::span<const std::uint8_t> tables,
                                            std::size_t imageLength) {
    if (stream_.JpegTablesWritten() && CanShareTables(quality, tables)) return imageLength;
    return std::uint64_t{tables.size()} + imageLength;
}

int SwfBitmapTags::WriteJpeg(std::uint32_t id, std::uint32_t quality,
                             std::span<const std::uint8_t> tables,
                             std::span<const std::uint8_t> image) {
    if (std::uint64_t{tables.size()} + image.size() > kMaxTagBody) return 0;
    if (CanShareTables(quality, tables)) {
        // The tables tag has to precede the first DefineBits tag, which holds no tables. Recording
        // the quality here makes CanShareTables turn down every other quality from now on.
        if (!stream_.JpegTablesWritten()) {
            stream_.OpenTag(kSwfTagJpegTables);
            stream_.WriteBytes(tables);
            stream_.CloseTag();
            stream_.SetJpegTablesWritten(true);
            stream_.SetJpegTablesQuality(static_cast<std::uint8_t>(QualityByte(quality)));
        }
        stream_.OpenTag(kSwfTagDefineBits);
        stream_.WriteU16(TagId(id));
        stream_.WriteBytes(image);
        stream_.CloseTag();
        return 1;
    }
    // This tag carries its own tables, so it neither depends on the shared ones nor changes the
    // stream's record of them.
    stream_.OpenTag(kSwfTagDefineBitsJpeg2);
    stream_.WriteU16(TagId(id));
    stream_.WriteBytes(tables);
    stream_.WriteBytes(image);
    stream_.CloseTag();
    return 1;
}

void SwfBitmapTags::WriteJpegAlphaTag(std::uint32_t id, std::span<const std::uint8_t> tables,
                                      std::span<const std::uint8_t> image,
                                      std::span<const std::uint8_t> alpha) {
    stream_.OpenTag(kSwfTagDefineBitsJpeg3);
    stream_.WriteU16(TagId(id));
    // The length covers tables and image but not alpha, as it tells a reader where the alpha data
    // begins: 600 and 2000 bytes give 2600.
    stream_.WriteU32(static_cast<std::uint32_t>(tables.size() + image.size()));
    stream_.WriteBytes(tables);
    stream_.WriteBytes(image);
    stream_.WriteBytes(alpha);
    stream_.CloseTag();
}

// The bitmap supplies only the width and height, so it must be the one that was encoded: the
// padded copy, if there is one. Every check comes before the tag is opened, so a refusal writes
// nothing.
int SwfBitmapTags::WriteLosslessTag(std::uint16_t code, std::uint32_t id, const BitmapBin& bitmap,
                                    std::uint8_t format, std::uint32_t tableSize,
                                    std::span<const std::uint8_t> data) {
    const bool colorMapped = format == kLosslessColorMapped;
    if (format < kLosslessColorMapped || format > kLosslessPix32 ||
        (colorMapped && (tableSize == 0 || tableSize > 256)) || data.size() > kMaxTagBody ||
        bitmap.Width() > kMaxBitmapSide || bitmap.Height() > kMaxBitmapSide) {
        return 0;
    }
    stream_.OpenTag(code);
    stream_.WriteU16(TagId(id));
    stream_.WriteByte(format);
    stream_.WriteU16(bitmap.Width());
    stream_.WriteU16(bitmap.Height());
    // The count is stored less one so that 256 colours fit in a byte as 255; a count of 0 would
    // wrap and is refused above.
    if (colorMapped) stream_.WriteByte(tableSize - 1);
    stream_.WriteBytes(data);
    stream_.CloseTag();
    return 1;
}

int SwfBitmapTags::WriteBitmapJpeg(std::uint32_t id, std::uint32_t quality, BitmapBin& bitmap) {
    std::unique_ptr<BitmapBin> padded;
    BitmapBin* source = PadTinyBitmap(bitmap, padded);
    JpegStreams jpeg;
    // The null test comes first, so a failed padding never reaches the encoder.
    if (source == nullptr || !EncodeJpegStreams(*source, quality, false, jpeg)) return 0;
    return WriteJpeg(id, quality, Written(jpeg.tables), Written(jpeg.image));
}

int SwfBitmapTags::WriteBitmapJpegAlpha(std::uint32_t id, std::uint32_t quality, int level,
                                        BitmapBin& bitmap) {
    // A bitmap without alpha is refused rather than given an opaque plane; the caller has to pick
    // a method without alpha.
    if (bitmap.AlphaFlag() == 0) return 0;
    std::unique_ptr<BitmapBin> padded;
    BitmapBin* source = PadTinyBitmap(bitmap, padded);
    JpegStreams jpeg;
    ByteBuffer alpha;
    if (source == nullptr || !EncodeJpegStreams(*source, quality, true, jpeg) ||
        !EncodeAlphaPlane(*source, level, alpha)) {
        return 0;
    }
    // The sum is taken in 64 bits so that three large lengths cannot wrap past the limit.
    if (std::uint64_t{jpeg.tables.UsedSize()} + jpeg.image.UsedSize() + alpha.UsedSize() >
        kMaxTagBody) {
        return 0;
    }
    WriteJpegAlphaTag(id, Written(jpeg.tables), Written(jpeg.image), Written(alpha));
    return 1;
}

int SwfBitmapTags::WriteBitmapLossless(std::uint32_t id, int level, BitmapBin& bitmap) {
    std::unique_ptr<BitmapBin> padded;
    BitmapBin* source = PadTinyBitmap(bitmap, padded);
    LosslessBody body;
    if (source == nullptr || !EncodeLosslessBody(*source, level, false, body)) return 0;
    return WriteLosslessTag(kSwfTagDefineBitsLossless, id, *source, body.format, body.tableSize,
                            Written(body.data));
}

int SwfBitmapTags::WriteBitmapLosslessAlpha(std::uint32_t id, int level, BitmapBin& bitmap) {
    if (bitmap.AlphaFlag() == 0) return 0;
    std::unique_ptr<BitmapBin> padded;
    BitmapBin* source = PadTinyBitmap(bitmap, padded);
    LosslessBody body;
    if (source == nullptr || !EncodeLosslessBody(*source, level, true, body)) return 0;
    return WriteLosslessTag(kSwfTagDefineBitsLossless2, id, *source, body.format, body.tableSize,
                            Written(body.data));
}

// Encodes both ways and writes the smaller, returning which one was written, or 0 on failure. If
// the lossless encoder fails outright, nothing is written even though the JPEG is ready.
int SwfBitmapTags::WriteBitmapSmallest(std::uint32_t id, std::uint32_t quality, int level,
                                       BitmapBin& bitmap) {
    std::unique_ptr<BitmapBin> padded;
    BitmapBin* source = PadTinyBitmap(bitmap, padded);
    JpegStreams jpeg;
    if (source == nullptr || !EncodeJpegStreams(*source, quality, false, jpeg)) return 0;
    const std::uint64_t jpegSize =
        JpegSizeInFile(quality, Written(jpeg.tables), jpeg.image.UsedSize());
    // Lossless is written only when it takes no more than the JPEG, so a longer body is not
    // finished.
    LosslessBody lossless;
    const int encoded = EncodeLosslessBody(*source, level, false, lossless, jpegSize);
    if (encoded == 0) return 0;
    // A tie goes to lossless: against a 2600-byte JPEG, a lossless body of 2600 bytes is written,
    // while one of 2601 is over the limit and the JPEG is used.
    if (encoded == kEncodedOverLimit || jpegSize < lossless.data.UsedSize()) {
        return WriteJpeg(id, quality, Written(jpeg.tables), Written(jpeg.image)) ? kBitmapWroteJpeg
                                                                                 : 0;
    }
    return WriteLosslessTag(kSwfTagDefineBitsLossless, id, *source, lossless.format,
                            lossless.tableSize, Written(lossless.data))
               ? kBitmapWroteLossless
               : 0;
}

// The same contest with alpha on both sides. The JPEG side includes its alpha plane, so tables of
// 600, an image of 2000 and alpha of 400 set a limit of 3000 for the lossless body.
int SwfBitmapTags::WriteBitmapSmallestAlpha(std::uint32_t id, std::uint32_t quality, int level,
                                            BitmapBin& bitmap) {
    if (bitmap.AlphaFlag() == 0) return 0;
    std::unique_ptr<BitmapBin> padded;
    BitmapBin* source = PadTinyBitmap(bitmap, padded);
    JpegStreams jpeg;
    ByteBuffer alpha;
    if (source == nullptr || !EncodeJpegStreams(*source, quality, true, jpeg) ||
        !EncodeAlphaPlane(*source, level, alpha)) {
        return 0;
    }
    // DefineBitsJPEG3 always carries its own tables, so they count in full.
    const std::uint64_t jpegSize =
        std::uint64_t{jpeg.tables.UsedSize()} + jpeg.image.UsedSize() + alpha.UsedSize();
    LosslessBody lossless;
    const int encoded = EncodeLosslessBody(*source, level, true, lossless, jpegSize);
    if (encoded == 0) return 0;
    if (encoded == kEncodedOverLimit || jpegSize < lossless.data.UsedSize()) {
        WriteJpegAlphaTag(id, Written(jpeg.tables), Written(jpeg.image), Written(alpha));
        return kBitmapWroteJpeg;
    }
    return WriteLosslessTag(kSwfTagDefineBitsLossless2, id, *source, lossless.format,
                            lossless.tableSize, Written(lossless.data))
               ? kBitmapWroteLossless
               : 0;
}

}  // namespace quenvar
