// The SWF file reader and its bounded cursor.
#include "engine/import/swf/swf_reader.h"

#include <algorithm>

#include "engine/core/files.h"
#include "engine/core/memory.h"
#include "engine/core/zlib_helpers.h"

namespace quenvar {

// Also drops the rest of a partly read byte. The end itself is a valid offset; anything beyond it
// is pulled back to the end and marks the overrun.
void SwfCursor::Seek(std::size_t offset) {
    bitsLeft_ = 0;
    if (offset > bytes_.size()) {
        overrun_ = true;
        offset = bytes_.size();
    }
    position_ = offset;
}

// Never hands out more than is left: a request that is too long gives a shorter span, moves to the
// end and marks the overrun. The fixed-size reads build on this and must check the size they got.
std::span<const std::uint8_t> SwfCursor::Take(std::size_t n) {
    bitsLeft_ = 0;
    if (n > Remaining()) {
        overrun_ = true;
        n = Remaining();
    }
    const auto taken = bytes_.subspan(position_, n);
    position_ += n;
    return taken;
}

std::uint8_t SwfCursor::U8() {
    const auto b = Take(1);
    return b.empty() ? 0 : b[0];
}

// Little-endian, so 34 12 gives 0x1234. With one byte left that byte is consumed and the result is
// 0.
std::uint16_t SwfCursor::U16() {
    const auto b = Take(2);
    return b.size() < 2 ? 0 : static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t SwfCursor::U32() {
    const auto b = Take(4);
    if (b.size() < 4) return 0;
    // The bytes are widened before shifting, since a byte promoted to int and shifted by 24 could
    // reach the sign bit.
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// The view points into the cursor's bytes, so it must be copied to outlive them. Without a
// terminator it covers all that is left and marks the overrun.
std::string_view SwfCursor::String() {
    bitsLeft_ = 0;
    const auto rest = bytes_.subspan(position_);
    const auto zero = std::find(rest.begin(), rest.end(), std::uint8_t{0});
    const auto length = static_cast<std::size_t>(zero - rest.begin());
    std::string_view text(reinterpret_cast<const char*>(rest.data()), length);
    if (zero == rest.end()) {
        overrun_ = true;
        position_ = bytes_.size();
    } else {
        position_ += length + 1;
    }
    return text;
}

// Reads from the highest bit down, keeping the unread low bits of the last byte in accumulator_.
// From B4 C0, Bits(5) gives 22 and leaves 3 bits holding 4; Bits(6) then gives 4 << 3 plus the top
// three bits of C0, 32 + 6 = 38.
std::uint32_t SwfCursor::Bits(int n) {
    if (n <= 0) return 0;
    if (n > 32) n = 32;
    // 64 bits wide because the shift below can be by 32, when 32 bits are asked for and none are
    // left over.
    std::uint64_t result = 0;
    while (n > bitsLeft_) {
        result |= static_cast<std::uint64_t>(accumulator_) << (n - bitsLeft_);
        n -= bitsLeft_;
        if (position_ < bytes_.size()) {
            accumulator_ = bytes_[position_++];
        } else {
            // Past the end: zero bits, and the handler learns of it.
            accumulator_ = 0;
            overrun_ = true;
        }
        bitsLeft_ = 8;
    }
    result |= accumulator_ >> (bitsLeft_ - n);
    bitsLeft_ -= n;
    // Clears the bits just handed out, or the next call would OR them into its result again.
    accumulator_ &= (1u << bitsLeft_) - 1u;
    return static_cast<std::uint32_t>(result);
}

std::int32_t SwfCursor::SignedBits(int n) {
    if (n <= 0) return 0;
    if (n > 32) n = 32;
    const std::uint32_t value = Bits(n);
    // Extends the sign from the top bit of the field: 27 in 5 bits is 11011 and becomes -5. A full
    // 32-bit value needs no extension, and a shift by 32 would be undefined.
    if (n < 32 && (value & (1u << (n - 1))) != 0) {
        return static_cast<std::int32_t>(value | ~((1u << n) - 1u));
    }
    return static_cast<std::int32_t>(value);
}

// One 5-bit width serves all four values: a width of 15 takes 65 bits, so 9 bytes after alignment.
// A width of 0 gives a rectangle of zeros.
Rect SwfCursor::ReadRect() {
    AlignBits();
    const int n = static_cast<int>(Bits(5));
    Rect rect;
    rect.xmin = SignedBits(n);
    rect.xmax = SignedBits(n);
    rect.ymin = SignedBits(n);
    rect.ymax = SignedBits(n);
    AlignBits();
    return rect;
}

// Each pair has a width of its own, and the first two pairs come only if their leading bit is set.
// Fields that are not sent keep the values Matrix starts with; the translation is always read.
Matrix SwfCursor::ReadMatrix() {
    AlignBits();
    Matrix matrix;
    if (Bits(1) != 0) {
        const int n = static_cast<int>(Bits(5));
        matrix.a = SignedBits(n);
        matrix.d = SignedBits(n);
    }
    if (Bits(1) != 0) {
        const int n = static_cast<int>(Bits(5));
        matrix.b = SignedBits(n);
        matrix.c = SignedBits(n);
    }
    const int n = static_cast<int>(Bits(5));
    matrix.tx = SignedBits(n);
    matrix.ty = SignedBits(n);
    AlignBits();
    return matrix;
}

ColorTransform SwfCursor::ReadCxform(bool withAlpha) {
    AlignBits();
    ColorTransform cxform;
    cxform.Init(withAlpha);
    // The add bit comes first in the record, yet the multiply terms precede the add terms below.
    const bool hasAdd = Bits(1) != 0;
    const bool hasMultiply = Bits(1) != 0;
    const int n = static_cast<int>(Bits(4));
    const int channels = withAlpha ? 4 : 3;
    if (hasMultiply) {
        cxform.flags |= kColorTransformMultiply;
        for (int i = 0; i < channels; ++i) {
            // The width has 4 bits and so is at most 15, which means the narrowing to 16 bits
            // loses nothing.
            cxform.terms[static_cast<std::size_t>(i)].multiply =
                static_cast<std::int16_t>(SignedBits(n));
        }
    }
    if (hasAdd) {
        cxform.flags |= kColorTransformAdd;
        for (int i = 0; i < channels; ++i) {
            cxform.terms[static_cast<std::size_t>(i)].add =
                static_cast<std::int16_t>(SignedBits(n));
        }
    }
    AlignBits();
    return cxform;
}

std::uint32_t SwfCursor::ReadColor(bool withAlpha) {
    // Separate statements fix the order of the reads. 11 22 33 without alpha gives 0xFF112233.
    const std::uint32_t r = U8();
    const std::uint32_t g = U8();
    const std::uint32_t b = U8();
    const std::uint32_t a = withAlpha ? U8() : 0xFFu;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

bool SwfReader::OpenFile(const char16_t* path) {
    FreeData();
    std::size_t size = 0;
    std::unique_ptr<std::uint8_t, MemDeleter> bytes(ReadWholeFileW(path, &size));
    if (!bytes) {
        error_ = SwfOpenError::kCannotRead;
        return false;
    }
    // OpenMemory copies the bytes, so the buffer may be freed when this returns.
    return OpenMemory({bytes.get(), size});
}

// Looks only at the first byte, to tell whether to inflate. True does not mean that a usable
// header is there; even empty input passes, and ReadHeader turns it down.
bool SwfReader::OpenMemory(std::span<const std::uint8_t> bytes) {
    FreeData();
    error_ = SwfOpenError::kNone;
    data_.assign(bytes.begin(), bytes.end());
    if (!data_.empty() && data_[0] == 'C') {
        compressed_ = true;
        if (!Inflate()) {
            // Drops the data but leaves error_ as Inflate set it.
            FreeData();
            return false;
        }
    }
    return true;
}

bool SwfReader::Inflate() {
    if (data_.size() < 8 || data_[1] != 'W' || data_[2] != 'S') {
        error_ = SwfOpenError::kNotSwf;
        return false;
    }
    const std::uint32_t length =
        static_cast<std::uint32_t>(data_[4]) | (static_cast<std::uint32_t>(data_[5]) << 8) |
        (static_cast<std::uint32_t>(data_[6]) << 16) | (static_cast<std::uint32_t>(data_[7]) << 24);
    // The stated length includes the 8 header bytes, which are not compressed. The lower bound
    // keeps length - 8 from wrapping around, the upper one limits the allocation.
    if (length < 8 || length > kMaxSwfInflatedSize) {
        error_ = SwfOpenError::kBadCompressedLength;
        return false;
    }
    std::vector<std::uint8_t> inflated(length);
    std::copy_n(data_.begin(), 8, inflated.begin());
    // Makes the buffer read like an uncompressed movie; compressed_ still remembers how it came.
    inflated[0] = 'F';
    std::size_t inputSize = data_.size() - 8;
    std::size_t room = length - 8;
    if (room > 0) {
        const bool inflatedAll =
            InflateBuffer(data_.data() + 8, inputSize, inflated.data() + 8, room) != 0;
        // A stream that ends before the length the header states is damaged. One whose input
        // runs out first is a movie cut short: what inflated is kept, and the tag loop tells
        // where the movie ends.
        if ((inflatedAll && room != 0) || (!inflatedAll && inputSize != 0)) {
            error_ = SwfOpenError::kBadCompressedData;
            return false;
        }
        // Cuts off the part that was not filled: with a length of 1000 and 100 bytes of room left,
        // 900 remain.
        inflated.resize(length - room);
    }
    data_ = std::move(inflated);
    return true;
}

bool SwfReader::ReadHeader(SwfHeader& header) const {
    if (data_.size() < 8) return false;
    SwfCursor cursor(data_);
    cursor.Skip(3);
    header.version = cursor.U8();
    header.fileLength = cursor.U32();
    header.frame = cursor.ReadRect();
    header.frameRateFixed = cursor.U16();
    // The rate is 8.8 fixed point, so 0x1800 gives 24.0.
    header.frameRate = static_cast<float>(header.frameRateFixed) / 256.0f;
    header.frameCount = cursor.U16();
    header.compressed = compressed_;
    // Taken from the cursor because the frame rectangle varies in size, so the tags have no fixed
    // offset.
    header.firstTag = cursor.Position();
    return !cursor.Overrun();
}

void SwfReader::FreeData() {
    data_.clear();
    data_.shrink_to_fit();
    compressed_ = false;
}

}  // namespace quenvar
