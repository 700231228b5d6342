/*
 * Stores SWF action records in a growing byte buffer and patches fields whose values become known
 * later. Values, raw bytes and whole fragments go in at the end, and the offset of the open
 * record's length field is remembered so that CloseRecord can fill it once the body is written. A
 * break, continue or return leaves placeholder bytes and a list entry, which ResolvePseudoOps
 * later overwrites with code of the same size, so offsets computed earlier stay valid. Lost bytes
 * and fields that do not fit set bits in errors_ while writing goes on, so the finished code has
 * to be checked through Errors().
 */
#include "engine/script/action_assembler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace quenvar {

namespace {

constexpr std::uint8_t kOpPush = 0x96;
constexpr std::uint8_t kOpJump = 0x99;
constexpr std::uint8_t kOpIf = 0x9D;
constexpr std::uint8_t kOpPop = 0x17;
constexpr std::uint8_t kOpNot = 0x12;
constexpr std::uint8_t kOpEquals = 0x0E;
constexpr std::uint8_t kOpEquals2 = 0x49;
// This is also the size of a Jump record: opcode, two length bytes, two offset bytes. WriteJumpAt
// depends on it to replace a placeholder without moving the code behind it.
constexpr std::uint32_t kPseudoOpSize = 5;
// The Jump 6 in front of a return pseudo-operation.
constexpr std::uint32_t kReturnJumpSize = 5;

// Pushed strings shorter than this are written in place (their length fits its low byte).
constexpr std::size_t kShortPushText = 60;

// No fragment grows past what a buffer of the engine may hold.
constexpr std::uint64_t kMaxCodeSize = 0x80000000u;

}  // namespace

ActionAssembler::ActionAssembler(std::uint32_t initialSize) : initialSize_(initialSize) {}

// Doubles the storage, but takes the exact need when doubling is not enough: with 1024 bytes held
// and 1000 written, 50 more give 2048, while 3000 more give 4000. The floor of 16 covers an
// initial size of 0, from which doubling would get nowhere. The sum is 64-bit so that it cannot
// wrap before it is compared with the limit.
bool ActionAssembler::Grow(std::size_t count) {
    const std::uint64_t needed = std::uint64_t{length_} + count;
    if (needed > kMaxCodeSize) return false;
    std::uint64_t capacity =
        std::max<std::uint64_t>({std::uint64_t{capacity_} * 2, initialSize_, 16});
    capacity = std::min(std::max(capacity, needed), kMaxCodeSize);
    void* block = MemRealloc(code_.get(), static_cast<std::size_t>(capacity));
    if (block == nullptr) return false;
    // The reallocation has already taken over the old block, so the pointer is let go without
    // freeing it; a plain reset would free it a second time. On failure the code returns before
    // this step and still owns the old block.
    code_.release();
    code_.reset(static_cast<std::uint8_t*>(block));
    capacity_ = static_cast<std::uint32_t>(capacity);
    return true;
}

void ActionAssembler::WriteAt(std::uint32_t offset, const std::uint8_t* bytes, std::size_t count) {
    // Only ever over code already written (record lengths, resolved jumps).
    if (std::uint64_t{offset} + count <= length_) std::memcpy(code_.get() + offset, bytes, count);
}

// Write stores the full count or nothing, so a difference means the bytes were dropped. The error
// bit then stays set until Reset.
std::uint32_t ActionAssembler::Track(std::uint32_t written, std::size_t wanted) {
    if (written != wanted) errors_ |= kAssemblerOutOfMemory;
    return written;
}

// Handles opcodes with a length field, and short ones that find the buffer full. Opcode and zeroed
// length go out in one write, so an opcode is not left without its length field when storage runs
// out.
int ActionAssembler::AppendOpcodeGrowing(std::uint8_t opcode) {
    if (opcode < 0x80) {
        if (Track(Write(&opcode, 1), 1) == 0) return 0;
        openRecord_ = -1;
        return 1;
    }
    const std::uint8_t bytes[3] = {opcode, 0, 0};
    const std::uint32_t offset = length_;
    const bool written = Track(Write(bytes, sizeof bytes), sizeof bytes) != 0;
    openRecord_ = written ? offset + 1 : -1;
    return written ? 1 : 0;
}

// The length field sits at openRecord_, and the body starts two bytes later. With the opcode at
// 10, the field is at 11; if the code now ends at 16, the length is 16 - 11 - 2 = 3. An open
// field's offset is at least 1, because its opcode comes before it.
void ActionAssembler::CloseRecord() {
    if (openRecord_ <= 0) return;
    const std::uint32_t position = length_;
    if (position < openRecord_ + 2) return;  // the placeholder itself was dropped
    const std::uint32_t length = position - static_cast<std::uint32_t>(openRecord_) - 2;
    if (length > 0xFFFF) errors_ |= kAssemblerTooLarge;
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(length),
                                   static_cast<std::uint8_t>(length >> 8)};
    WriteAt(static_cast<std::uint32_t>(openRecord_), bytes, 2);
}

std::uint32_t ActionAssembler::WriteU8(std::uint32_t value) {
    const std::uint8_t byte = static_cast<std::uint8_t>(value);
    return Track(Write(&byte, 1), 1);
}

std::uint32_t ActionAssembler::WriteU16(std::uint32_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value),
                                   static_cast<std::uint8_t>(value >> 8)};
    return Track(Write(bytes, 2), 2);
}

std::uint32_t ActionAssembler::WriteText(std::string_view text) {
    // A 0 byte inside the text would end it early for every reader: cut it there.
    text = text.substr(0, text.find('\0'));
    if (AppendBytes(text.data(), text.size()) != text.size()) return 0;
    if (WriteU8(0) != 1) return 0;
    return static_cast<std::uint32_t>(text.size() + 1);
}

std::uint32_t ActionAssembler::AppendBytes(const void* bytes, std::size_t count) {
    // Leaves before memcpy, because an empty view or vector may hand over a null pointer, which
    // memcpy does not allow even for zero bytes.
    if (count == 0) return 0;
    return Track(Write(bytes, count), count);
}

// Negative offsets are stored as two's complement: -11 becomes 0xFFF5 and is written as F5 FF.
std::uint32_t ActionAssembler::WriteBranchOffset(std::int64_t offset) {
    if (offset < -32768 || offset > 32767) errors_ |= kAssemblerTooLarge;
    return WriteU16(static_cast<std::uint32_t>(offset) & 0xFFFF);
}

std::uint32_t ActionAssembler::WriteSpanSize(std::int64_t size) {
    if (size < 0 || size > 0xFFFF) errors_ |= kAssemblerTooLarge;
    return WriteU16(static_cast<std::uint32_t>(size) & 0xFFFF);
}

// The value must not exceed kMaxPushValueSize bytes, since the copy into the fixed array is not
// checked. The length covers text that is still to come: for a string, one type byte plus the text
// and its 0 byte. Opening the record here lets a later CloseRecord recount it from what was really
// written.
int ActionAssembler::PushValue(std::span<const std::uint8_t> value, std::size_t textSize) {
    const std::size_t length = value.size() + textSize;
    if (length > 0xFFFF) errors_ |= kAssemblerTooLarge;
    std::array<std::uint8_t, 3 + kMaxPushValueSize> record{
        kOpPush, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8)};
    std::copy(value.begin(), value.end(), record.begin() + 3);
    const std::uint32_t offset = length_;
    const std::size_t size = 3 + value.size();
    if (Track(Write(record.data(), size), size) == 0) return 0;
    openRecord_ = offset + 1;
    return 1;
}

int ActionAssembler::PushString(std::string_view text) {
    // Most pushed strings are short names: the record is written in place, the text copied
    // up to a 0 byte inside it, which would end it early for every reader.
    constexpr std::size_t kHeaderBytes = 4;  // opcode, length, string type
    if (text.size() < kShortPushText) {
        // Room is reserved for the uncut text, since the 0 byte is looked for only while copying.
        // The loop below can then write straight into the buffer without further checks.
        const std::size_t room = kHeaderBytes + text.size() + 1;
        if (room > capacity_ - length_ && !Grow(room)) {
            errors_ |= kAssemblerOutOfMemory;
            openRecord_ = -1;
            return 0;
        }
        std::uint8_t* record = code_.get() + length_;
        std::size_t size = 0;
        while (size < text.size() && text[size] != '\0') {
            record[kHeaderBytes + size] = static_cast<std::uint8_t>(text[size]);
            ++size;
        }
        record[0] = kOpPush;
        // Counts the type byte and the closing 0 byte besides the text. "ab" gives 96 04 00 00 61
        // 62 00: length 4, seven bytes in all. With at most 59 characters the length is at most
        // 61, so the high byte is 0.
        record[1] = static_cast<std::uint8_t>(size + 2);
        record[2] = 0;
        record[3] = 0;  // string type
        record[kHeaderBytes + size] = 0;
        openRecord_ = length_ + 1;
        length_ += static_cast<std::uint32_t>(kHeaderBytes + size + 1);
        return 1;
    }
    const std::uint32_t before = errors_;
    // The cut comes before the header is written, because the record length is fixed there from
    // text.size() and must match the bytes that follow.
    text = text.substr(0, text.find('\0'));
    static constexpr std::uint8_t kStringType[1] = {0};
    if (PushValue(kStringType, text.size() + 1) != 0) {
        AppendBytes(text.data(), text.size());
        WriteU8(0);
    }
    return (errors_ & ~before & kAssemblerOutOfMemory) == 0;
}

int ActionAssembler::PushInteger(std::int32_t value) {
    const std::uint32_t before = errors_;
    // Going through the unsigned type splits negative values into bytes the same way: -2 is
    // written as 07 FE FF FF FF.
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[5] = {
        7, static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
        static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    PushValue(bytes);
    return (errors_ & ~before & kAssemblerOutOfMemory) == 0;
}

int ActionAssembler::PushDouble(double value) {
    const std::uint32_t before = errors_;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const std::uint32_t high = static_cast<std::uint32_t>(bits >> 32);
    const std::uint32_t low = static_cast<std::uint32_t>(bits);
    // The two halves are swapped against plain little-endian order: 1.0, whose bits are 3FF00000
    // 00000000, is written as 06 00 00 F0 3F 00 00 00 00.
    std::uint8_t bytes[9] = {6};
    for (int i = 0; i < 4; ++i) {
        bytes[1 + i] = static_cast<std::uint8_t>(high >> (8 * i));
        bytes[5 + i] = static_cast<std::uint8_t>(low >> (8 * i));
    }
    PushValue(bytes);
    return (errors_ & ~before & kAssemblerOutOfMemory) == 0;
}

int ActionAssembler::PushBoolean(int value) {
    const std::uint32_t before = errors_;
    const std::uint8_t bytes[2] = {5, static_cast<std::uint8_t>(value != 0 ? 1 : 0)};
    PushValue(bytes);
    return (errors_ & ~before & kAssemblerOutOfMemory) == 0;
}

int ActionAssembler::PushRegister(std::uint8_t reg) {
    const std::uint32_t before = errors_;
    const std::uint8_t bytes[2] = {4, reg};
    PushValue(bytes);
    return (errors_ & ~before & kAssemblerOutOfMemory) == 0;
}

// Callers have already written the placeholder bytes. Without an entry here ResolvePseudoOps would
// not find them, so a failed insertion counts as lost code too.
int ActionAssembler::AddPseudoOp(std::uint32_t offset, std::uint8_t opcode, std::uint16_t kind) {
    try {
        pseudoOps_.push_back({offset, opcode, kind});
    } catch (const std::bad_alloc&) {
        errors_ |= kAssemblerOutOfMemory;
        return 0;
    }
    return 1;
}

int ActionAssembler::AppendBreak() {
    const std::uint8_t bytes[5] = {kPseudoOpJump, 2, 0, 0xFF, 0xFF};
    const std::uint32_t offset = length_;
    if (AppendBytes(bytes, sizeof bytes) != sizeof bytes) return 0;
    openRecord_ = -1;
    return AddPseudoOp(offset, kPseudoOpJump, kPseudoKindBreak);
}

int ActionAssembler::AppendContinue() {
    const std::uint8_t bytes[5] = {kPseudoOpJump, 2, 0, 0, 0};
    const std::uint32_t offset = length_;
    if (AppendBytes(bytes, sizeof bytes) != sizeof bytes) return 0;
    openRecord_ = -1;
    return AddPseudoOp(offset, kPseudoOpJump, kPseudoKindContinue);
}

int ActionAssembler::AppendReturnGroup(std::uint16_t count) {
    const std::uint8_t bytes[11] = {kOpJump,
                                    2,
                                    0,
                                    6,
                                    0,
                                    kPseudoOpReturn,
                                    2,
                                    0,
                                    static_cast<std::uint8_t>(count),
                                    static_cast<std::uint8_t>(count >> 8),
                                    kOpPop};
    const std::uint32_t offset = length_;
    if (AppendBytes(bytes, sizeof bytes) != sizeof bytes) return 0;
    openRecord_ = -1;
    // The entry points at the FF byte, five bytes into the group. ResolvePseudoOps reaches back
    // over those five bytes to replace the group as a whole.
    return AddPseudoOp(offset + kReturnJumpSize, kPseudoOpReturn, count);
}

std::size_t ActionAssembler::PendingJumpCount() const {
    return static_cast<std::size_t>(
        std::count_if(pseudoOps_.begin(), pseudoOps_.end(),
                      [](const PseudoOp& op) { return op.opcode == kPseudoOpJump; }));
}

int ActionAssembler::AppendCodeGrowing(const ActionAssembler& other) {
    // Errors are taken over before the empty check, so that a fragment that lost all its bytes
    // still reports it.
    errors_ |= other.errors_;
    const std::uint32_t length = other.Length();
    if (length == 0) return 1;
    const std::uint32_t base = length_;
    if (length > capacity_ - length_ && !Grow(length)) {
        errors_ |= kAssemblerOutOfMemory;
        return 0;
    }
    CopyShortBytes(code_.get() + base, other.code_.get(), length);
    length_ += length;
    // Joining ends the open record: a CloseRecord after this does nothing. A record whose length
    // matters must be closed before other code is appended.
    openRecord_ = -1;
    if (other.pseudoOps_.empty()) return 1;
    try {
        // Pseudo-operations are kept in code order; appending at the end keeps it.
        for (const PseudoOp& op : other.pseudoOps_) {
            // Offsets are moved to their new place: an entry at 4 in a fragment appended at 100
            // becomes 104.
            pseudoOps_.push_back({base + op.offset, op.opcode, op.kind});
        }
    } catch (const std::bad_alloc&) {
        errors_ |= kAssemblerOutOfMemory;
        return 0;
    }
    return 1;
}

// The reset also clears this fragment's old error bits, leaving those of the other. Passing the
// same object would erase its code first.
int ActionAssembler::AssignCode(const ActionAssembler& other) {
    Reset();
    return AppendCode(other);
}

// A jump counts from the end of its own record: at offset 10 with target 40 the stored value is 40
// - 15 = 25.
void ActionAssembler::WriteJumpAt(std::uint32_t offset, std::int64_t target) {
    const std::int64_t relative = target - (static_cast<std::int64_t>(offset) + kPseudoOpSize);
    if (relative < -32768 || relative > 32767) errors_ |= kAssemblerTooLarge;
    const std::uint8_t bytes[5] = {kOpJump, 2, 0, static_cast<std::uint8_t>(relative),
                                   static_cast<std::uint8_t>(relative >> 8)};
    WriteAt(offset, bytes, sizeof bytes);
}

void ActionAssembler::ResolvePseudoOps(std::int64_t continueTarget, std::int64_t breakTarget,
                                       int keepContinues, int neutraliseReturns,
                                       std::int32_t targetVersion) {
    const std::uint32_t end = Length();
    // Entries to keep are moved to the front of the same list while it is being read; the write
    // index never passes the read index. Only continues can be kept, so a return is settled by the
    // first call that meets it.
    std::size_t keptCount = 0;
    for (const PseudoOp& op : pseudoOps_) {
        // A pseudo-operation whose bytes were lost is never written over the code's end.
        if (op.offset + kPseudoOpSize > end) continue;
        if (op.opcode == kPseudoOpJump) {
            if (op.kind == kPseudoKindContinue && keepContinues) {
                pseudoOps_[keptCount++] = op;  // left for an enclosing construct
                continue;
            }
            WriteJumpAt(op.offset, op.kind == kPseudoKindContinue ? continueTarget : breakTarget);
        } else if (neutraliseReturns || op.offset < kReturnJumpSize) {
            // The Jump 6 in front skips this dead Jump 1 and the Pop.
            const std::uint8_t bytes[5] = {kOpJump, 2, 0, 1, 0};
            WriteAt(op.offset, bytes, sizeof bytes);
        } else {
            // Pops the values of a for..in enumeration up to its null, then falls through to
            // the returned value's code and Return.
            const std::uint8_t bytes[11] = {
                kOpPush, 1, 0,    2,   targetVersion >= 5 ? kOpEquals2 : kOpEquals, kOpNot, kOpIf,
                2,       0, 0xF5, 0xFF};
            // Writes over the whole return group, 5 + 5 + 1 bytes, beginning at its first Jump.
            // The If offset 0xFFF5 is -11 from the end of the block, which leads back to the Push
            // while the value compared was not null. The branch above catches offsets below 5,
            // where this subtraction would wrap.
            WriteAt(op.offset - kReturnJumpSize, bytes, sizeof bytes);
        }
    }
    pseudoOps_.resize(keptCount);
}

const std::uint8_t* ActionAssembler::Bytes(std::uint32_t* length) const {
    if (length != nullptr) *length = Length();
    return code_.get();
}

std::uint32_t ActionAssembler::RecordLength(std::uint32_t offset) const {
    // The 64-bit sum keeps an offset near the 32-bit maximum from wrapping round and passing the
    // check.
    if (static_cast<std::uint64_t>(offset) + 2 > length_) return 0;
    return code_.get()[offset] | (code_.get()[offset + 1] << 8);
}

}  // namespace quenvar
