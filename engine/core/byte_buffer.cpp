/*
 * Keeps a growable block of bytes with one position that reads and writes share: a write makes
 * room from there through EnsureRoom, then moves the position and, where needed, the used end.
 * Growth may move the block, so places are kept as offsets, and SetData passes new addresses on to
 * the mirror pointer. Growing and dropping leave zeros past the used end, so that seeking forward
 * can simply take them in as content. Bits gather in a pending byte outside the block, which
 * FlushBits has to write out before whole bytes follow them.
 */
#include "engine/core/byte_buffer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "engine/core/format_core.h"
#include "engine/core/memory.h"
#include "engine/core/strings.h"

namespace quenvar {

ByteBuffer::ByteBuffer() = default;

// The one size is both the first capacity and the growth step; nothing is allocated yet.
ByteBuffer::ByteBuffer(std::uint32_t size) : initialSize_(size), growStep_(size) {}

ByteBuffer::ByteBuffer(std::uint32_t initialSize, std::uint32_t growStep, float growthFactor)
    : initialSize_(initialSize), growStep_(growStep), growthFactor_(growthFactor) {}

ByteBuffer::~ByteBuffer() {
    MemFree(data_);
}

// The assignment frees `data_` first, so the member initializers must have left it null.
ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept {
    *this = std::move(other);
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this == &other) return *this;
    MemFree(data_);
    position_ = std::exchange(other.position_, 0);
    used_ = std::exchange(other.used_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    // The source keeps its sizes and growth factor and so can allocate again.
    initialSize_ = other.initialSize_;
    growStep_ = other.growStep_;
    endFlag_ = std::exchange(other.endFlag_, 0);
    growthFactor_ = other.growthFactor_;
    data_ = std::exchange(other.data_, nullptr);
    bitAccumulator_ = other.bitAccumulator_;
    freeBits_ = other.freeBits_;
    // The mirror goes along with its block; the address stays the same, so the mirrored pointer
    // needs no update.
    mirror_ = std::exchange(other.mirror_, nullptr);
    return *this;
}

void ByteBuffer::SetData(std::uint8_t* data) {
    data_ = data;
    if (mirror_ != nullptr) *mirror_ = data;
}

void ByteBuffer::SetMirror(std::uint8_t** mirror) {
    mirror_ = mirror;
    if (mirror_ != nullptr) *mirror_ = data_;
}

std::uint8_t* ByteBuffer::Allocate() {
    MemFree(data_);
    SetData(nullptr);
    position_ = used_ = capacity_ = 0;
    endFlag_ = 0;
    // The old block is already gone here, so a refused size leaves an empty buffer.
    if (initialSize_ > kMaxSize) return nullptr;
    SetData(static_cast<std::uint8_t*>(MemAllocZeroed(initialSize_)));
    if (data_ != nullptr) capacity_ = initialSize_;
    return data_;
}

std::uint8_t* ByteBuffer::Allocate(std::uint32_t size) {
    return Allocate(size, size, 1.0f);
}

std::uint8_t* ByteBuffer::Allocate(std::uint32_t size, float growthFactor) {
    return Allocate(size, size, growthFactor);
}

std::uint8_t* ByteBuffer::Allocate(std::uint32_t initialSize, std::uint32_t growStep,
                                   float growthFactor) {
    initialSize_ = initialSize;
    growStep_ = growStep;
    growthFactor_ = growthFactor;
    return Allocate();
}

void ByteBuffer::Free() {
    MemFree(data_);
    SetData(nullptr);
    position_ = used_ = capacity_ = 0;
}

// Hands the block over to the caller without freeing it; the mirror then reads null.
std::uint8_t* ByteBuffer::Detach() {
    std::uint8_t* block = data_;
    SetData(nullptr);
    position_ = used_ = capacity_ = 0;
    return block;
}

bool ByteBuffer::GrowTo(std::uint64_t newCapacity) {
    void* block = MemRealloc(data_, static_cast<std::size_t>(newCapacity));
    // A failed growth changes no member, so the buffer goes on with its old block and capacity.
    if (block == nullptr) return false;
    SetData(static_cast<std::uint8_t*>(block));
    // The new tail must be zero, because Seek and WriteAt turn unused bytes into content without
    // clearing them.
    std::memset(data_ + capacity_, 0, static_cast<std::size_t>(newCapacity - capacity_));
    capacity_ = static_cast<std::uint32_t>(newCapacity);
    // The step itself changes after each growth: 100 with a factor of 1.5 becomes 150, then 225,
    // then 337. A result below 1, or one that is not a number, becomes 1.
    if (growthFactor_ != 1.0f) {
        // Truncated like the step itself; a nonsense factor cannot stop the buffer growing.
        const double step = static_cast<double>(std::max<std::uint32_t>(growStep_, 1)) *
                            static_cast<double>(growthFactor_);
        growStep_ = step >= 1.0 ? static_cast<std::uint32_t>(std::min<double>(step, kMaxSize)) : 1;
    }
    return true;
}

std::uint8_t* ByteBuffer::EnsureRoom(std::size_t n) {
    // Room is counted from the position, not from the used end, so overwriting existing bytes
    // needs no growth.
    const std::uint64_t needed = std::uint64_t{position_} + n;
    if (needed <= capacity_) return data_;
    if (needed > kMaxSize) return nullptr;
    const std::uint64_t step = std::max<std::uint32_t>(growStep_, 1);
    // Whole steps are added on top of the capacity. With capacity 16, position 10 and step 16, 20
    // more bytes need 30, and the block grows to 16 + 2 * 16 = 48.
    const std::uint64_t grown = capacity_ + (n / step + 1) * step;
    return GrowTo(std::min<std::uint64_t>(grown, kMaxSize)) ? data_ : nullptr;
}

std::uint8_t* ByteBuffer::Reserve(std::size_t n) {
    if (n <= capacity_) return data_;
    if (n > kMaxSize) return nullptr;
    const std::uint64_t step = std::max<std::uint32_t>(growStep_, 1);
    // Here `n` is the total capacity wanted, not an addition to the present one: with step 16, 20
    // gives 32. The position plays no part.
    const std::uint64_t grown = (n / step + 1) * step;
    return GrowTo(std::min<std::uint64_t>(grown, kMaxSize)) ? data_ : nullptr;
}

std::uint32_t ByteBuffer::ReserveAtEnd(std::size_t n) {
    const std::uint32_t oldPosition = position_;
    // EnsureRoom counts from the position, so that goes to the used end first. It stays there on
    // success, while `used_` does not move; a request for 0 bytes returns 0 just as a failure
    // does.
    position_ = used_;
    if (EnsureRoom(n) == nullptr) {
        position_ = oldPosition;
        return 0;
    }
    return static_cast<std::uint32_t>(n);
}

void ByteBuffer::CoverTo(std::uint32_t end) {
    // The bytes are zero, or were written through Cursor after ReserveAtEnd on purpose.
    used_ = std::max(used_, end);
}

void ByteBuffer::DropFrom(std::uint32_t end) {
    if (end >= used_) return;
    // Clearing the dropped bytes keeps old content from coming back when a later Seek passes the
    // end.
    std::memset(data_ + end, 0, used_ - end);
    used_ = end;
}

void ByteBuffer::Seek(std::size_t offset) {
    // Seeking never grows the block but can lengthen the content: with 10 bytes used of 64, offset
    // 40 makes 40 bytes used, and offset 100 stops at 64.
    position_ = static_cast<std::uint32_t>(std::min<std::size_t>(offset, capacity_));
    CoverTo(position_);
}

void ByteBuffer::SeekBy(std::int64_t delta) {
    // Worked out in signed 64 bits, so that a step back past the start shows as negative and ends
    // at 0 instead of wrapping.
    const std::int64_t target = std::int64_t{position_} + delta;
    Seek(target < 0 ? 0 : static_cast<std::size_t>(target));
}

void ByteBuffer::Clear() {
    position_ = 0;
    DropFrom(0);
}

void ByteBuffer::Truncate(std::size_t offset) {
    // An offset past the used end lengthens the content with zeros, up to the capacity, and then
    // nothing is dropped.
    Seek(offset);
    DropFrom(position_);
}

void ByteBuffer::TruncateAtPosition() {
    DropFrom(position_);
}

std::uint32_t ByteBuffer::Read(void* destination, std::size_t n) {
    const std::size_t available = used_ > position_ ? used_ - position_ : 0;
    const std::size_t count = std::min(n, available);
    if (count != 0) std::memcpy(destination, data_ + position_, count);
    position_ += static_cast<std::uint32_t>(count);
    // The flag tells of a read that came up short. Reading exactly the last bytes leaves it 0, and
    // the next successful read clears it.
    endFlag_ = count < n ? 1 : 0;
    return static_cast<std::uint32_t>(count);
}

std::uint32_t ByteBuffer::WriteBytes(const void* source, std::size_t n) {
    // A write happens whole or not at all, and an empty one returns 0 like a failure.
    if (n == 0 || EnsureRoom(n) == nullptr) return 0;
    std::memmove(data_ + position_, source, n);
    position_ += static_cast<std::uint32_t>(n);
    used_ = std::max(used_, position_);
    return static_cast<std::uint32_t>(n);
}

std::uint32_t ByteBuffer::WriteU8(std::uint32_t value) {
    const std::uint8_t byte = static_cast<std::uint8_t>(value);
    return WriteBytes(&byte, 1);
}

std::uint32_t ByteBuffer::WriteU16(std::uint32_t value) {
    // Low byte first whatever the machine's own order; bits above the lowest 16 are dropped.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value),
                                   static_cast<std::uint8_t>(value >> 8)};
    return WriteBytes(bytes, 2);
}

std::uint32_t ByteBuffer::WriteTextA(std::string_view text) {
    return WriteBytes(text.data(), text.size());
}

std::uint32_t ByteBuffer::WriteTextW(std::u16string_view text) {
    // The length is checked against half the limit before it is doubled, so the byte count cannot
    // wrap.
    if (text.empty() || text.size() > kMaxSize / 2 || EnsureRoom(text.size() * 2) == nullptr) {
        return 0;
    }
    std::uint8_t* out = data_ + position_;
    for (const char16_t unit : text) {
        *out++ = static_cast<std::uint8_t>(unit);
        *out++ = static_cast<std::uint8_t>(unit >> 8);
    }
    position_ += static_cast<std::uint32_t>(text.size() * 2);
    used_ = std::max(used_, position_);
    return static_cast<std::uint32_t>(text.size() * 2);
}

std::uint32_t ByteBuffer::WriteTextZA(std::string_view text) {
    // Room for text and terminator is made at once, so that the two writes below cannot stop
    // halfway. The result leaves the terminator out: an empty text returns 0 although its
    // terminator is written.
    if (text.size() >= kMaxSize || EnsureRoom(text.size() + 1) == nullptr) return 0;
    WriteTextA(text);
    WriteU8(0);
    return static_cast<std::uint32_t>(text.size());
}

std::uint32_t ByteBuffer::WriteTextZW(std::u16string_view text) {
    // The 2 extra bytes are the 16-bit terminator, again not counted in the result.
    if (text.size() >= kMaxSize / 2 || EnsureRoom(text.size() * 2 + 2) == nullptr) return 0;
    WriteTextW(text);
    WriteU16(0);
    return static_cast<std::uint32_t>(text.size() * 2);
}

std::uint32_t ByteBuffer::WriteAt(std::size_t offset, const void* source, std::size_t n) {
    // Writing past the used end fills the space between with zeros. With 10 bytes used, 4 bytes at
    // offset 20 need room for 24 - 10 = 14 from the used end; then 20 bytes count as used and the
    // write brings that to 24.
    if (offset > used_) {
        const std::uint64_t end = std::uint64_t{offset} + n;
        if (end > kMaxSize) return 0;
        const std::uint32_t oldPosition = position_;
        position_ = used_;
        if (EnsureRoom(static_cast<std::size_t>(end - used_)) == nullptr) {
            position_ = oldPosition;
            return 0;
        }
        CoverTo(static_cast<std::uint32_t>(offset));
    }
    position_ = static_cast<std::uint32_t>(offset);
    return WriteBytes(source, n);
}

std::uint32_t ByteBuffer::FillAt(std::size_t offset, std::uint8_t byte, std::size_t n) {
    const std::uint32_t oldPosition = position_;
    // Unlike in WriteAt, an offset past the capacity is pulled back to it: with capacity 64,
    // offset 100 fills from 64 on. On success the position ends behind the filled bytes.
    position_ = static_cast<std::uint32_t>(std::min<std::size_t>(offset, capacity_));
    if (n == 0 || EnsureRoom(n) == nullptr) {
        position_ = oldPosition;
        return 0;
    }
    CoverTo(position_);
    std::memset(data_ + position_, byte, n);
    position_ += static_cast<std::uint32_t>(n);
    used_ = std::max(used_, position_);
    return static_cast<std::uint32_t>(n);
}

std::uint32_t ByteBuffer::CopyWithin(std::size_t offset, std::size_t sourceOffset, std::size_t n) {
    // Comparing with the remainder avoids the sum of offset and length, which could wrap. The
    // source must lie wholly within the used bytes.
    if (sourceOffset > used_ || n > used_ - sourceOffset) return 0;
    const std::uint32_t oldPosition = position_;
    position_ = static_cast<std::uint32_t>(std::min<std::size_t>(offset, capacity_));
    if (n == 0 || EnsureRoom(n) == nullptr) {
        position_ = oldPosition;
        return 0;
    }
    CoverTo(position_);
    // Both addresses are formed only now, as EnsureRoom may have moved the block, and the two
    // ranges may overlap.
    std::memmove(data_ + position_, data_ + sourceOffset, n);
    position_ += static_cast<std::uint32_t>(n);
    used_ = std::max(used_, position_);
    return static_cast<std::uint32_t>(n);
}

int ByteBuffer::RemoveRange(std::size_t start, std::size_t end) {
    if (start > end || end > used_) return 0;
    if (end < used_) std::memmove(data_ + start, data_ + end, used_ - end);
    // After the tail has moved down, its old last bytes are still there; DropFrom clears them. An
    // empty range changes no bytes and returns 1.
    DropFrom(used_ - static_cast<std::uint32_t>(end - start));
    position_ = std::min(position_, used_);
    return 1;
}

std::uint32_t ByteBuffer::InsertGap(std::size_t start, std::size_t end) {
    if (start > used_ || start > end) return 0;
    const std::size_t gap = end - start;
    const std::uint32_t oldPosition = position_;
    // The position goes to the used end so that EnsureRoom counts the gap from there. It stays at
    // the end even for an empty gap, which returns 0 like a failure.
    position_ = used_;
    if (gap == 0) return 0;
    if (EnsureRoom(gap) == nullptr) {
        position_ = oldPosition;
        return 0;
    }
    // The tail moves up before the gap is cleared, as the gap still holds the tail's first bytes.
    std::memmove(data_ + start + gap, data_ + start, used_ - start);
    std::memset(data_ + start, 0, gap);
    used_ += static_cast<std::uint32_t>(gap);
    position_ = used_;
    return static_cast<std::uint32_t>(gap);
}

namespace {

// std::rotate, through a copy of the shorter side: two block moves instead of a walk of
// single bytes over the whole span (a header put in front of a large body moves that body).
void RotateBytes(std::uint8_t* first, std::uint8_t* middle, std::uint8_t* last) {
    const std::size_t left = static_cast<std::size_t>(middle - first);
    const std::size_t right = static_cast<std::size_t>(last - middle);
    if (left == 0 || right == 0) return;
    const std::unique_ptr<std::uint8_t[]> kept(new (std::nothrow)
                                                   std::uint8_t[std::min(left, right)]);
    // Without memory for the copy the slower in-place rotation gives the same result, so a move
    // cannot fail.
    if (!kept) {
        std::rotate(first, middle, last);
    } else if (left <= right) {
        // For AB|CDE the shorter AB is kept aside, CDE moves to the front and AB goes in behind
        // it, at offset 3.
        std::memcpy(kept.get(), first, left);
        std::memmove(first, middle, right);
        std::memcpy(first + right, kept.get(), left);
    } else {
        std::memcpy(kept.get(), middle, right);
        std::memmove(first + right, first, left);
        std::memcpy(first, kept.get(), right);
    }
}

}  // namespace

void ByteBuffer::MoveRange(std::size_t start, std::size_t end, std::size_t destination) {
    // `destination` is an offset in the bytes as they stand before the move. One from `start` to
    // `end` leaves them unchanged, though the position still goes to the end.
    if (start > end || end > used_ || destination > used_) return;
    // Rotating in place gives the same bytes as opening a gap, copying and removing the
    // source, without growing the block.
    if (destination < start) {
        RotateBytes(data_ + destination, data_ + start, data_ + end);
    } else if (destination > end) {
        // In ABCDEF, moving 1 to 3 (BC) to 5 swaps BC with DE and gives ADEBCF.
        RotateBytes(data_ + start, data_ + end, data_ + destination);
    }
    position_ = used_;
}

int ByteBuffer::AddUniqueInt(std::int32_t value) {
    // The list runs from the block's start to the position, not to the used end, so the position
    // must stand behind the last item.
    const std::uint32_t count = position_ / 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t item;
        std::memcpy(&item, data_ + i * 4, 4);
        if (item == value) return 0;
    }
    // 0 means either that the value is already listed or that there was no room to add it.
    return WriteBytes(&value, 4) == 4 ? 1 : 0;
}

int ByteBuffer::RemoveInt(std::int32_t value) {
    const std::uint32_t count = position_ / 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t item;
        std::memcpy(&item, data_ + i * 4, 4);
        if (item != value) continue;
        const std::uint32_t oldPosition = position_;
        RemoveRange(i * 4, i * 4 + 4);
        // The position marks the list's end, so it goes back by the one item removed; bytes used
        // behind the list have moved down by the same 4.
        position_ = oldPosition - 4;
        return 1;
    }
    return 0;
}

int ByteBuffer::ReplaceText(std::size_t offset, const char16_t* find, const char16_t* replacement) {
    // Text units take two bytes, so an odd offset is rounded down to the start of its unit.
    const std::size_t start = offset & ~std::size_t{1};
    if (find == nullptr || find[0] == 0 || start >= used_) return 0;
    std::u16string text;
    std::size_t end = start;
    // The text ends at a zero unit or at the last whole unit in use; `end` then stands on the
    // terminator, if there is one.
    for (; end + 1 < used_; end += 2) {
        const char16_t unit = static_cast<char16_t>(data_[end] | (data_[end + 1] << 8));
        if (unit == 0) break;
        text.push_back(unit);
    }
    const std::u16string_view with = replacement != nullptr ? replacement : u"";
    const std::size_t findLength = StrLenW(find);
    std::u16string result;
    int count = 0;
    const char16_t* cursor = text.c_str();
    while (const char16_t* hit = StrFindNoCaseW(cursor, find)) {
        result.append(cursor, hit);
        result.append(with);
        // The search goes on behind the match in the old text, so a replacement that contains
        // `find` is not replaced again.
        cursor = hit + findLength;
        ++count;
    }
    result.append(cursor);

    const std::size_t oldBytes = end - start;
    const std::size_t newBytes = result.size() * 2;
    if (count > 0) {
        // The bytes behind the text are shifted first, so that the new text fits exactly before
        // them: growing from 4 to 10 bytes opens a gap of 6 at the old end, shrinking removes the
        // surplus.
        if (newBytes > oldBytes) {
            if (InsertGap(end, end + (newBytes - oldBytes)) == 0) return 0;
        } else {
            RemoveRange(start + newBytes, end);
        }
        position_ = static_cast<std::uint32_t>(start);
        WriteTextW(result);  // room exists: overwrites in place
    }
    // Ends on the text's end, before any terminator, also when nothing was replaced.
    position_ = static_cast<std::uint32_t>(start + newBytes);
    return count;
}

void ByteBuffer::ResetBits() {
    // Eight free bits mean that no bit is pending, so the next bits start a new byte.
    bitAccumulator_ = 0;
    freeBits_ = 8;
}

int ByteBuffer::WriteBitsToBytes(std::uint32_t value, int n) {
    if (n < 0 || n > 32) return 0;
    const int freeBits = static_cast<int>(freeBits_);
    const std::uint64_t bits = value & ((std::uint64_t{1} << n) - 1);
    // The pending bits and the new ones, at most 40, fill `bytes` whole bytes, which go
    // straight into the block; the last 1 to 8 bits stay pending.
    const auto bytes = static_cast<std::size_t>(n - freeBits + 7) / 8;
    // Failing here, before any member changes, keeps the pending bits as they were.
    if (position_ + bytes > capacity_ && EnsureRoom(bytes) == nullptr) return 0;
    // Pending bits sit at the top of their byte, so they are shifted down first and the new bits
    // are joined below them.
    const std::uint64_t all = std::uint64_t{bitAccumulator_ >> freeBits} << n | bits;
    int left = 8 - freeBits + n;
    std::uint8_t* out = data_ + position_;
    for (std::size_t i = 0; i < bytes; ++i) {
        left -= 8;
        out[i] = static_cast<std::uint8_t>(all >> left);
    }
    position_ += static_cast<std::uint32_t>(bytes);
    used_ = std::max(used_, position_);
    // The rest moves back to the top of its byte: 5 bits left are shifted up by 3, which is also
    // the new count of free bits.
    bitAccumulator_ = static_cast<std::uint32_t>((all & ((1u << left) - 1)) << (8 - left));
    freeBits_ = static_cast<std::uint32_t>(8 - left);
    return 1;
}

int ByteBuffer::FlushBits() {
    // Nothing pending counts as success. Otherwise the byte goes out with its free low bits zero;
    // the bit state is not reset here, so ResetBits has to start the next run.
    if (freeBits_ >= 8) return 1;
    return WriteU8(bitAccumulator_) == 1 ? 1 : 0;
}

namespace {

// Formatted units as little-endian bytes into a block that has room for all of them.
template <typename Unit>
class LittleEndianSink final : public FormatSink<Unit> {
public:
    explicit LittleEndianSink(std::uint8_t* out) : out_(out) {}

    void Append(const Unit* units, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) Put(units[i]);
    }
    void Repeat(Unit unit, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) Put(unit);
    }

private:
    void Put(Unit unit) {
        *out_++ = static_cast<std::uint8_t>(unit);
        if constexpr (sizeof(Unit) == 2) *out_++ = static_cast<std::uint8_t>(unit >> 8);
    }

    // The next byte to write, in a block the sink neither owns nor checks for its end; the caller
    // must have made room for the whole output.
    std::uint8_t* out_;
};

// Output up to this many units is formatted aside in one pass; longer output is measured
// first and then formatted in place, so no large temporary copy is ever made.
constexpr std::size_t kShortFormattedText = 4096;

}  // namespace

template <typename Unit>
std::uint32_t ByteBuffer::PrintAtPosition(const Unit* format, std::va_list args) {
    StringSink<Unit> shortText(kShortFormattedText);
    const std::int64_t units = FormatText(shortText, FormatFamily::kEngine, format, args);
    // A negative count turns into a huge unsigned one, so the limit check below refuses it along
    // with output that is too long.
    const std::uint64_t bytes = static_cast<std::uint64_t>(units) * sizeof(Unit);
    if (bytes == 0 || bytes > kMaxSize || EnsureRoom(static_cast<std::size_t>(bytes)) == nullptr) {
        return 0;
    }
    LittleEndianSink<Unit> out(data_ + position_);
    if (shortText.Overflowed()) {
        FormatText(out, FormatFamily::kEngine, format, args);
    } else {
        // The text was complete on the first pass and is only copied in. No terminator is added,
        // and the result counts bytes, so wide text gives twice its units.
        out.Append(shortText.Text().data(), shortText.Text().size());
    }
    position_ += static_cast<std::uint32_t>(bytes);
    used_ = std::max(used_, position_);
    return static_cast<std::uint32_t>(bytes);
}

std::uint32_t ByteBuffer::VPrintf(const char* format, std::va_list args) {
    return PrintAtPosition(format, args);
}

std::uint32_t ByteBuffer::Printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::uint32_t written = VPrintf(format, args);
    va_end(args);
    return written;
}

std::uint32_t ByteBuffer::VPrintfW(const char16_t* format, std::va_list args) {
    return PrintAtPosition(format, args);
}

std::uint32_t ByteBuffer::PrintfW(const char16_t* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::uint32_t written = VPrintfW(format, args);
    va_end(args);
    return written;
}

}  // namespace quenvar
