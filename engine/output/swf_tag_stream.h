// The record writer of SWF files: owns the output buffer, writes tag headers and patches their
// lengths, packs bit fields, and writes the records and tags of the movie and its timelines.
// The shape, bitmap, font, text, sound and button tags are written on top of its primitives.
//
// Failures are sticky: once a write could not be stored (the buffer could not grow, or there is
// no output), Failed() stays true until the next Begin, so the writer can check once at the end
// instead of trusting a file that silently lost bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "engine/core/byte_buffer.h"
#include "engine/core/color_transform.h"
#include "engine/core/matrix.h"
#include "engine/core/memory.h"
#include "engine/core/rect.h"

namespace quenvar {

class ScriptBin;
struct ControlRecord;

// Tag codes of the SWF format that this engine writes.
enum SwfTagCode : std::uint16_t {
    kSwfTagEnd = 0,
    kSwfTagShowFrame = 1,
    kSwfTagPlaceObject = 4,
    kSwfTagRemoveObject = 5,
    kSwfTagDefineBits = 6,
    kSwfTagDefineButton = 7,
    kSwfTagJpegTables = 8,
    kSwfTagSetBackgroundColor = 9,
    kSwfTagDefineText = 11,
    kSwfTagDoAction = 12,
    kSwfTagDefineSound = 14,
    kSwfTagStartSound = 15,
    kSwfTagDefineButtonSound = 17,
    kSwfTagSoundStreamBlock = 19,
    kSwfTagDefineBitsLossless = 20,
    kSwfTagDefineBitsJpeg2 = 21,
    kSwfTagDefineShape2 = 22,
    kSwfTagProtect = 24,
    kSwfTagPlaceObject2 = 26,
    kSwfTagRemoveObject2 = 28,
    kSwfTagDefineShape3 = 32,
    kSwfTagDefineText2 = 33,
    kSwfTagDefineButton2 = 34,
    kSwfTagDefineBitsJpeg3 = 35,
    kSwfTagDefineBitsLossless2 = 36,
    kSwfTagDefineEditText = 37,
    kSwfTagDefineSprite = 39,
    kSwfTagFrameLabel = 43,
    kSwfTagSoundStreamHead2 = 45,
    kSwfTagDefineMorphShape = 46,
    kSwfTagDefineFont2 = 48,
    kSwfTagExportAssets = 56,
    kSwfTagEnableDebugger = 58,
    kSwfTagDoInitAction = 59,
    kSwfTagEnableDebugger2 = 64,
};

// Ids and depths in place and remove tags never exceed this.
inline constexpr std::uint32_t kSwfMaxId = 65000;
// A tag body shorter than this gets the two-byte header.
inline constexpr std::uint32_t kSwfShortTagLimit = 63;
inline constexpr std::uint32_t kSwfDefaultVersion = 5;
inline constexpr std::uint8_t kSwfNoJpegQuality = 0xFF;

// Largest magnitudes the bit fields can hold: a 5-bit count gives fields of up to 31 bits
// (RECT, MATRIX), a 4-bit count fields of up to 15 bits (CXFORM).
inline constexpr std::int32_t kSwfMax31BitValue = (1 << 30) - 1;
inline constexpr std::int32_t kSwfMax15BitValue = (1 << 14) - 1;

// Bits of a signed field that holds every value of magnitude up to `maxMagnitude`.
int SwfSignedBits(std::uint32_t maxMagnitude);

class SwfTagStream {
public:
    SwfTagStream();
    ~SwfTagStream();
    SwfTagStream(const SwfTagStream&) = delete;
    SwfTagStream& operator=(const SwfTagStream&) = delete;

    // Drops the old output and starts a new one (initial size 0: 32768 / 32768 / 1.0); clears
    // the open tag, the frame counts, the bit state, the sprite, the JPEG tables state and the
    // failure. 1, or 0 when the buffer cannot be allocated.
    int Begin(std::uint32_t initialSize, std::uint32_t growStep, float growthFactor);

    // True once any write was lost since Begin.
    bool Failed() const { return failed_; }
    // Marks the output as unusable (for writers on top whose own steps fail).
    void SetFailed() { failed_ = true; }

    std::uint32_t Version() const { return version_; }
    void SetVersion(std::uint32_t version) { version_ = version; }
    std::uint16_t RootFrameCount() const { return rootFrameCount_; }
    bool SpriteOpen() const { return spriteOpen_; }

    // The JPEGTables state shared by the bitmap tags.
    bool JpegTablesWritten() const { return jpegTablesWritten_; }
    void SetJpegTablesWritten(bool written) { jpegTablesWritten_ = written; }
    std::uint8_t JpegTablesQuality() const { return jpegTablesQuality_; }
    void SetJpegTablesQuality(std::uint8_t quality) { jpegTablesQuality_ = quality; }

    // The output so far (null before Begin) and its length (the write position).
    const std::uint8_t* Data() const;
    std::uint32_t Position() const;
    // Hands the output block (a MemAlloc block) to the caller; the stream then has no output.
    std::unique_ptr<std::uint8_t, MemDeleter> TakeOutput(std::uint32_t* length);

    // Bit fields: a group starts with BeginBits and ends with FlushBits, so every record that
    // holds bit fields starts and ends on a byte boundary.
    void BeginBits();
    // The low n bits of the value (two's complement for signed values), most significant first.
    void WriteBits(std::uint32_t value, int n) {
        if (output_ == nullptr || output_->WriteBits(value, n) == 0) failed_ = true;
    }
    // Writes the pending byte (low bits 0) and empties the accumulator.
    void FlushBits();

    void WriteByte(std::uint32_t value);
    void WriteU16(std::uint32_t value);
    void WriteU32(std::uint32_t value);
    void WriteBytes(std::span<const std::uint8_t> bytes);
    // 8-bit text and a 0 byte.
    void WriteTextZ(std::string_view text);
    // UTF-8 of the text (a surrogate pair as one character) and a 0 byte.
    void WriteTextUtf8(std::u16string_view text);
    // Overwrites bytes already written (length patches).
    void PatchU16(std::uint32_t offset, std::uint32_t value);
    void PatchU32(std::uint32_t offset, std::uint32_t value);

    // Opens a tag with the long header and a length placeholder; CloseTag measures the body and
    // gives it the short header when it is short enough and the code allows it.
    void OpenTag(std::uint16_t code);
    void CloseTag();
    // The two-byte header of a tag whose body length is known (below 63).
    void WriteShortHeader(std::uint16_t code, std::uint32_t length);

    // RECT, MATRIX, CXFORM(WITHALPHA); values beyond what the fields hold are clamped. A null
    // matrix is the one-byte identity.
    void WriteRect(const Rect& rect);
    void WriteMatrix(const Matrix* matrix);
    void WriteColorTransform(const ColorTransform& transform, bool withAlpha);
    // R, G, B (and A) of a 0xAARRGGBB colour.
    void WriteRgb(std::uint32_t colour);
    void WriteRgba(std::uint32_t colour);

    void WriteEnd();
    void WriteShowFrame();
    void WriteSetBackgroundColor(std::uint32_t colour);
    void WriteProtect();
    void WritePlaceObject(std::uint32_t id, std::uint32_t depth, const Matrix* matrix,
                          const ColorTransform* transform);
    void WriteRemoveObject(std::uint32_t id, std::uint32_t depth);
    void WriteRemoveObject2(std::uint32_t depth);
    // PlaceObject or PlaceObject2 for a PLACE record. 1, or 0 when a clip-event script has no
    // byte code (nothing of the tag remains).
    int WritePlace(const ControlRecord& record);
    // RemoveObject or RemoveObject2 for a REMOVE record.
    void WriteRemove(const ControlRecord& record);
    // DoAction (negative sprite id) or DoInitAction of the script's byte code: 1, also when the
    // code is empty and nothing is written; 0 when there is no script or no byte code.
    int WriteDoAction(const ScriptBin* script, std::int32_t spriteId);
    // The label (null: empty) and, when the anchor is >= 0, the anchor byte.
    void WriteFrameLabel(const char* label, std::int32_t anchor);
    // One exported character.
    void WriteExportAssets(std::uint32_t id, const char* name);

    // DefineSprite around the tags written in between; sprites do not nest. 0 when refused.
    int BeginSprite(std::uint32_t id);
    int EndSprite();

    // Moves output bytes (used to put the file header in front of the body).
    void MoveRange(std::uint32_t start, std::uint32_t end, std::uint32_t destination);
    // Deflates everything after the 8-byte file header at the level (a body that is mostly
    // bitmaps keeps their compressed data stored as it is). The new length when it
    // shrank (the signature's first byte becomes 'C'), 0 when it would not shrink (nothing
    // changes), -1 when deflating fails.
    std::int64_t CompressBody(int level);

private:
    void Store(std::uint32_t written, std::uint32_t expected);
    bool HasBytes(std::uint32_t offset, std::uint32_t count) const;
    // Replaces a long header at `header` by the short one and moves the body down.
    void ShortenHeader(std::uint32_t header, std::uint16_t code, std::uint32_t length);
    int WritePlaceObject2(const ControlRecord& record, const Matrix* matrix,
                          const ColorTransform* transform, bool countActions);
    int WriteClipActions(const ControlRecord& record);

    std::unique_ptr<ByteBuffer> output_;
    std::uint32_t tagHeader_ = 0;
    std::uint16_t tagCode_ = 0;
    bool tagOpen_ = false;
    std::uint16_t rootFrameCount_ = 0;
    std::uint32_t version_ = kSwfDefaultVersion;
    bool spriteOpen_ = false;
    std::uint32_t spriteHeader_ = 0;
    std::uint16_t spriteFrameCount_ = 0;
    bool jpegTablesWritten_ = false;
    std::uint8_t jpegTablesQuality_ = kSwfNoJpegQuality;
    bool failed_ = false;
};

}  // namespace quenvar
