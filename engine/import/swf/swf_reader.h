// The bytes of one SWF movie being imported, and the bounded cursor every parser reads them
// through.
//
// A "CWS" movie is inflated into its "FWS" form when it is opened. Parsers never read the file
// bytes directly: each tag body is a SwfCursor of exactly the body's length, and a read past its
// end gives zeros and sets the cursor's overrun flag, which the handler turns into a failure.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color_transform.h"
#include "engine/core/matrix.h"
#include "engine/core/rect.h"

namespace quenvar {

// Largest uncompressed movie a "CWS" header may announce.
inline constexpr std::uint32_t kMaxSwfInflatedSize = 256u * 1024u * 1024u;

class SwfCursor {
public:
    SwfCursor() = default;
    explicit SwfCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t Position() const { return position_; }
    std::size_t Size() const { return bytes_.size(); }
    std::size_t Remaining() const { return bytes_.size() - position_; }
    bool AtEnd() const { return position_ >= bytes_.size(); }
    // A read asked for more than there was.
    bool Overrun() const { return overrun_; }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }
    // Moves to `offset`; beyond the end: to the end with the overrun flag set.
    void Seek(std::size_t offset);

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
    // The next n bytes (fewer at the end, the overrun flag then set).
    std::span<const std::uint8_t> Take(std::size_t n);
    void Skip(std::size_t n) { Take(n); }
    // A child cursor over the next n bytes; the parent moves past them.
    SwfCursor Child(std::size_t n) { return SwfCursor(Take(n)); }
    // Text up to a 0 byte (the byte consumed); a string without one ends at the cursor's end
    // and sets the overrun flag.
    std::string_view String();

    // Bits, most significant first; a byte-aligned read (U8, Take ...) drops the bits left.
    std::uint32_t Bits(int n);
    std::int32_t SignedBits(int n);
    void AlignBits() { bitsLeft_ = 0; }

    // The packed structures of the format (each starts byte-aligned).
    Rect ReadRect();
    Matrix ReadMatrix();
    ColorTransform ReadCxform(bool withAlpha);
    // RGB (alpha 0xff) or RGBA as 0xAARRGGBB.
    std::uint32_t ReadColor(bool withAlpha);

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    std::uint32_t accumulator_ = 0;
    int bitsLeft_ = 0;
    bool overrun_ = false;
};

struct SwfHeader {
    std::uint8_t version = 0;
    std::uint32_t fileLength = 0;
    Rect frame{0, 0, 0, 0};
    float frameRate = 0.0f;
    std::uint16_t frameRateFixed = 0;  // 8.8 as stored
    std::uint32_t frameCount = 0;
    bool compressed = false;
    std::size_t firstTag = 0;  // offset of the first tag
};

// Result of an open that failed, for the caller's message.
enum class SwfOpenError { kNone, kCannotRead, kNotSwf, kBadCompressedLength, kBadCompressedData };

class SwfReader {
public:
    // Loads the file or copies the bytes and inflates a compressed body. A compressed movie
    // announcing fewer than 8 or more than kMaxSwfInflatedSize bytes, or whose stream ends
    // before the length it announces, fails; one cut short keeps what inflated. Any other movie
    // is used as it is.
    bool OpenFile(const char16_t* path);
    bool OpenMemory(std::span<const std::uint8_t> bytes);
    SwfOpenError LastError() const { return error_; }
    // Parses the header: false when it is cut short.
    bool ReadHeader(SwfHeader& header) const;
    void FreeData();

    // The movie, always in its uncompressed form.
    std::span<const std::uint8_t> Data() const { return data_; }
    bool Compressed() const { return compressed_; }

private:
    bool Inflate();

    std::vector<std::uint8_t> data_;
    bool compressed_ = false;
    SwfOpenError error_ = SwfOpenError::kNone;
};

}  // namespace quenvar
