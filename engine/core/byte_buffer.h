// The engine's growable block of memory: output stream, input cursor, record table storage and
// SWF bit writer.
//
// Storage never shrinks and grows by a step that itself grows by a factor (see EnsureRoom).
// Record tables keep byte offsets, not pointers, so growth never invalidates a reference; an
// owner that keeps the raw data pointer registers a mirror that is updated whenever the block
// moves. Storage beyond the used size is kept zero (new storage is zeroed, and bytes given up by
// Clear, Truncate and RemoveRange are cleared), so gaps opened by Seek, WriteAt, FillAt and
// CopyWithin are zero and output never carries old heap contents, while bytes written through
// Cursor after ReserveAtEnd survive the Seek that takes them in.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quenvar {

class ByteBuffer {
public:
    // No buffer ever holds more than this many bytes; writes beyond it fail.
    static constexpr std::uint32_t kMaxSize = 0x80000000u;

    // Initial size and grow step 32768, factor 1.0; no storage until Allocate.
    ByteBuffer();
    // Initial size = grow step = size, factor 1.0.
    explicit ByteBuffer(std::uint32_t size);
    ByteBuffer(std::uint32_t initialSize, std::uint32_t growStep, float growthFactor);
    ~ByteBuffer();

    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    // Moves the block and the mirror registration; the source is left without storage.
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;

    // Frees any old block and allocates the initial size (position, used size and end flag 0).
    // Returns the data pointer; null on failure, the buffer then has no storage.
    std::uint8_t* Allocate();
    std::uint8_t* Allocate(std::uint32_t size);                      // step = size, factor 1.0
    std::uint8_t* Allocate(std::uint32_t size, float growthFactor);  // step = size
    std::uint8_t* Allocate(std::uint32_t initialSize, std::uint32_t growStep, float growthFactor);
    // Frees the block; allocate again before further use.
    void Free();
    // Hands the block (a MemAlloc block, free with MemFree) to the caller and forgets it.
    std::uint8_t* Detach();
    // Registers a word of the owner that always receives the current data pointer (null
    // unregisters). The word is written at once.
    void SetMirror(std::uint8_t** mirror);

    std::uint8_t* Data() const { return data_; }
    std::uint8_t* Cursor() const { return data_ + position_; }
    std::uint32_t Position() const { return position_; }
    std::uint32_t UsedSize() const { return used_; }
    std::uint32_t Capacity() const { return capacity_; }
    std::uint32_t InitialSize() const { return initialSize_; }
    std::uint32_t GrowStep() const { return growStep_; }
    float GrowthFactor() const { return growthFactor_; }
    // Set by a Read that found fewer bytes than asked.
    int AtEnd() const { return endFlag_; }

    // Position = offset clamped to the capacity; the used size rises to the position.
    void Seek(std::size_t offset);
    // Position + delta, not below 0, then Seek.
    void SeekBy(std::int64_t delta);
    // Position = used size = 0; storage kept.
    void Clear();
    // Seek (offset), then used size = position.
    void Truncate(std::size_t offset);
    void TruncateAtPosition();
    // Copies min(n, used - position) bytes and advances; the end flag tells whether fewer than
    // n were available. Returns the count copied.
    std::uint32_t Read(void* destination, std::size_t n);

    // Growth rule: while position + n exceeds the capacity, the block grows by
    // (n / step + 1) * step bytes, after which the step is multiplied by the factor (unless it
    // is exactly 1.0). Returns the data pointer, null when the block cannot grow (nothing then
    // changes).
    std::uint8_t* EnsureRoom(std::size_t n);
    // Capacity at least n: when smaller it becomes (n / step + 1) * step, then the factor rule.
    std::uint8_t* Reserve(std::size_t n);
    // Position = used size, then EnsureRoom (n); n, or 0. Write through Cursor, then Seek.
    std::uint32_t ReserveAtEnd(std::size_t n);

    // Every write happens at the position, advances it and raises the used size; each returns
    // the bytes written, or 0 (writing nothing) when the buffer cannot grow.
    std::uint32_t WriteBytes(const void* source, std::size_t n);
    std::uint32_t WriteU8(std::uint32_t value);
    std::uint32_t WriteU16(std::uint32_t value);  // low byte first
    std::uint32_t WriteTextA(std::string_view text);
    std::uint32_t WriteTextW(std::u16string_view text);  // 2 bytes a unit, low byte first
    // The text and its terminator; the result counts the text's bytes without the terminator.
    std::uint32_t WriteTextZA(std::string_view text);
    std::uint32_t WriteTextZW(std::u16string_view text);
    // Writes at `offset`; an offset beyond the used size first opens a zeroed gap.
    std::uint32_t WriteAt(std::size_t offset, const void* source, std::size_t n);
    // Position = min(offset, capacity), then n copies of the byte.
    std::uint32_t FillAt(std::size_t offset, std::uint8_t byte, std::size_t n);
    // Position = min(offset, capacity), then n bytes copied from sourceOffset in this block
    // (overlap allowed). 0 also when the source range lies outside the used bytes.
    std::uint32_t CopyWithin(std::size_t offset, std::size_t sourceOffset, std::size_t n);

    // Deletes [start, end); ignored (0) unless start <= end <= used size. The position is
    // clamped to the new used size. 1 when done.
    int RemoveRange(std::size_t start, std::size_t end);
    // Opens a zeroed gap of end - start bytes at start (ignored unless start <= used size and
    // start <= end); the position ends at the new used size. Returns the gap size, 0 when
    // ignored or the buffer cannot grow.
    std::uint32_t InsertGap(std::size_t start, std::size_t end);
    // Moves [start, end) to begin at `destination` (an offset taken before the move); ignored
    // unless start <= end <= used size and destination <= used size. A destination inside the
    // range leaves the bytes as they are. The position ends at the used size.
    void MoveRange(std::size_t start, std::size_t end, std::size_t destination);
    // The bytes before the position as an array of int32: appends the value unless present.
    // 1 added, 0 present or no room.
    int AddUniqueInt(std::int32_t value);
    // Removes the value from that array (later bytes move down, the position moves back by 4).
    // 1 removed, 0 absent.
    int RemoveInt(std::int32_t value);
    // In the UTF-16 text at `offset` (rounded down to even) that ends at its terminator or at
    // the used size, replaces every occurrence of `find` (ignoring case) by `replacement`,
    // searching on after each replacement. The position ends at the end of the text. Returns
    // the number of replacements (0 for an empty find).
    int ReplaceText(std::size_t offset, const char16_t* find, const char16_t* replacement);

    // Bit writer, most significant bit first. A group of fields starts with ResetBits.
    void ResetBits();
    // Appends the low n bits (0 to 32) of the value; a byte is written only when a later bit
    // needs room. 1, or 0 when the buffer cannot grow or n exceeds 32.
    int WriteBits(std::uint32_t value, int n) {
        // A field that fits in the pending byte only joins it (most fields of a shape do).
        if (static_cast<std::uint32_t>(n) <= freeBits_) {
            freeBits_ -= static_cast<std::uint32_t>(n);
            bitAccumulator_ |= (value & ((1u << n) - 1)) << freeBits_;
            return 1;
        }
        return WriteBitsToBytes(value, n);
    }
    // Writes the pending bits as one byte (padding bits 0) when there are any; the accumulator
    // is left as it is. 1, or 0 on failure.
    int FlushBits();

    // The engine formatter (see formatter.h) at the position, without a terminator. Returns the
    // bytes written; 0, writing nothing, when the buffer cannot grow.
    std::uint32_t Printf(const char* format, ...);
    std::uint32_t VPrintf(const char* format, std::va_list args);
    // UTF-16 format and output (2 bytes a unit, low byte first).
    std::uint32_t PrintfW(const char16_t* format, ...);
    std::uint32_t VPrintfW(const char16_t* format, std::va_list args);

private:
    void SetData(std::uint8_t* data);
    // WriteBits of a field that completes the pending byte.
    int WriteBitsToBytes(std::uint32_t value, int n);
    bool GrowTo(std::uint64_t newCapacity);
    // Raises the used size to `end` (end <= capacity).
    void CoverTo(std::uint32_t end);
    // Lowers the used size to `end`, zeroing the bytes it gives up.
    void DropFrom(std::uint32_t end);
    template <typename Unit>
    std::uint32_t PrintAtPosition(const Unit* format, std::va_list args);

    std::uint32_t position_ = 0;
    std::uint32_t used_ = 0;
    std::uint32_t capacity_ = 0;
    std::uint32_t initialSize_ = 32768;
    std::uint32_t growStep_ = 32768;
    std::uint8_t endFlag_ = 0;
    float growthFactor_ = 1.0f;
    std::uint8_t* data_ = nullptr;  // MemAlloc block
    std::uint32_t bitAccumulator_ = 0;
    std::uint32_t freeBits_ = 8;
    std::uint8_t** mirror_ = nullptr;
};

}  // namespace quenvar
