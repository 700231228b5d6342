// A code fragment of the script compiler: a growable buffer of SWF action records (one opcode
// byte; from 0x80 a 16-bit length, low byte first, and that many bytes).
//
// The parser builds each construct's code in fragments of its own and joins them by appending.
// `break`, `continue` and `return` leave 5-byte pseudo-operations in the code until the
// enclosing construct knows their targets (ResolvePseudoOps). The assembler keeps the offsets
// of the pseudo-operations it wrote itself, so bytes that merely look like one (inside a pushed
// string, or written raw by `__asm`) are never taken for one.
//
// Failures never stop the writer: a write that cannot be stored, or a 16-bit field whose value
// does not fit, sets an error bit (Errors). Appending a fragment carries its bits along, so the
// finished script tells whether any of its code was lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/memory.h"
#include "engine/script/short_copy.h"

namespace quenvar {

// Errors bits.
inline constexpr std::uint32_t kAssemblerOutOfMemory = 1;  // bytes were dropped
inline constexpr std::uint32_t kAssemblerTooLarge = 2;     // a 16-bit field was cut

// Pseudo-operation opcodes and the kinds of the 0xFE one.
inline constexpr std::uint8_t kPseudoOpJump = 0xFE;
inline constexpr std::uint8_t kPseudoOpReturn = 0xFF;
inline constexpr std::uint16_t kPseudoKindBreak = 0xFFFF;
inline constexpr std::uint16_t kPseudoKindContinue = 0;

class ActionAssembler {
public:
    // Empty; storage of `initialSize` bytes on first write, doubled whenever it runs out.
    explicit ActionAssembler(std::uint32_t initialSize = 1024);
    ActionAssembler(const ActionAssembler&) = delete;
    ActionAssembler& operator=(const ActionAssembler&) = delete;

    // No code, no open record, no pseudo-operations, no errors; storage kept.
    void Reset() {
        length_ = 0;
        openRecord_ = -1;
        errors_ = 0;
        pseudoOps_.clear();
    }

    // Writes the opcode; from 0x80 also a 16-bit length placeholder and the record becomes the
    // open one (CloseRecord fills the length). 1, or 0 when the buffer cannot grow.
    int AppendOpcode(std::uint8_t opcode) {
        // Inline for a one-byte action with room for it, most of the opcodes written.
        if (opcode < 0x80 && length_ < capacity_) {
            code_.get()[length_++] = opcode;
            openRecord_ = -1;
            return 1;
        }
        return AppendOpcodeGrowing(opcode);
    }
    // Stores the open record's length: the bytes written since its placeholder. Repeatable:
    // a second close covers everything written since the opcode. Nothing without open record.
    void CloseRecord();

    // Raw writes at the position; each returns the bytes written, 0 when dropped.
    std::uint32_t WriteU8(std::uint32_t value);
    std::uint32_t WriteU16(std::uint32_t value);  // low byte first
    // The text and its 0 byte.
    std::uint32_t WriteText(std::string_view text);
    std::uint32_t AppendBytes(const void* bytes, std::size_t count);
    // Checked 16-bit fields: a branch offset (-32768..32767) and a byte count of code that
    // follows a record (a function body, a `with` block: 0..65535). A value outside the range
    // is written cut to 16 bits and sets kAssemblerTooLarge.
    std::uint32_t WriteBranchOffset(std::int64_t offset);
    std::uint32_t WriteSpanSize(std::int64_t size);

    // One complete Push record of one value: string (type 0, with its 0 byte), integer (7, 4
    // bytes), double (6, high 32-bit half first, each half low byte first), boolean (5),
    // register (4). 1, or 0 when bytes were dropped.
    int PushString(std::string_view text);
    int PushInteger(std::int32_t value);
    int PushDouble(double value);
    int PushBoolean(int value);
    int PushRegister(std::uint8_t reg);

    // Pseudo-operations. `break` and `continue`: FE 02 00 and the kind. `return` is written as
    // its whole group: Jump 6 (99 02 00 06 00), FF 02 00 and `count` (the returned value's code
    // length plus 1, or 1 without a value), Pop (17); the caller then appends the value's code
    // and Return (3E). 1, or 0 when bytes were dropped.
    int AppendBreak();
    int AppendContinue();
    int AppendReturnGroup(std::uint16_t count);
    // Unresolved break/continue pseudo-operations left in this fragment.
    std::size_t PendingJumpCount() const;

    // Appends the other's code (with its pseudo-operations and error bits) at the position:
    // 1, or 0 when its code could not be stored. `other` must not be this assembler.
    int AppendCode(const ActionAssembler& other) {
        // Inline for code without pseudo-operations that fits the storage, most joins: a name,
        // a literal, an operand's code.
        const std::uint32_t length = other.length_;
        if (length != 0 && length <= capacity_ - length_ && other.pseudoOps_.empty()) {
            errors_ |= other.errors_;
            CopyShortBytes(code_.get() + length_, other.code_.get(), length);
            length_ += length;
            openRecord_ = -1;
            return 1;
        }
        return AppendCodeGrowing(other);
    }
    // Reset, then AppendCode.
    int AssignCode(const ActionAssembler& other);

    // Replaces every pseudo-operation by real code (targets are offsets in this fragment):
    // break -> Jump to `breakTarget`; continue -> Jump to `continueTarget`, or kept for an
    // enclosing construct when `keepContinues` is 1; return -> with `neutraliseReturns` 1 a
    // dead Jump 1, else the loop that pops the values of a for..in enumeration up to its null
    // (Equals2 from version 5, Equals below). The code length never changes.
    void ResolvePseudoOps(std::int64_t continueTarget, std::int64_t breakTarget, int keepContinues,
                          int neutraliseReturns, std::int32_t targetVersion);

    // The code and (when `length` is not null) its length; null before the first write.
    const std::uint8_t* Bytes(std::uint32_t* length = nullptr) const;
    std::uint32_t Length() const { return length_; }
    // Bytes of storage held (Reset keeps them).
    std::uint32_t Capacity() const { return capacity_; }
    // Code is only ever appended: the write position is the end.
    std::uint32_t Position() const { return length_; }
    // The 16-bit value at `offset` (low byte first); 0 when it lies outside the code. Given
    // the offset just after an opcode, that record's length.
    std::uint32_t RecordLength(std::uint32_t offset) const;
    std::uint32_t Errors() const { return errors_; }

    // The place of this fragment in the pool of a parse (kNoPoolSlot: in none), so that the
    // pool finds a fragment given back without searching.
    static constexpr std::uint32_t kNoPoolSlot = 0xFFFFFFFF;
    std::uint32_t PoolSlot() const { return poolSlot_; }
    void SetPoolSlot(std::uint32_t slot) { poolSlot_ = slot; }

private:
    struct PseudoOp {
        std::uint32_t offset;  // of the opcode
        std::uint8_t opcode;
        std::uint16_t kind;
    };

    // The largest value a Push record of one fixed-size value holds: a double's type and data.
    static constexpr std::size_t kMaxPushValueSize = 9;
    // Writes a Push record's opcode, length and `value` (type byte and data) at once and makes
    // it the open record; its length counts `textSize` more bytes, which the caller writes
    // next. 1, or 0 when the bytes were dropped.
    int PushValue(std::span<const std::uint8_t> value, std::size_t textSize = 0);
    // The general cases of AppendOpcode and AppendCode: a record, pseudo-operations to carry
    // over, storage to grow.
    int AppendOpcodeGrowing(std::uint8_t opcode);
    int AppendCodeGrowing(const ActionAssembler& other);
    int AddPseudoOp(std::uint32_t offset, std::uint8_t opcode, std::uint16_t kind);
    std::uint32_t Track(std::uint32_t written, std::size_t wanted);
    void WriteJumpAt(std::uint32_t offset, std::int64_t target);
    void WriteAt(std::uint32_t offset, const std::uint8_t* bytes, std::size_t count);

    // Appends the bytes: `count`, or 0 when the storage cannot hold them (nothing written).
    // Every write of the assembler goes through here, so the common case stays inline.
    std::uint32_t Write(const void* bytes, std::size_t count) {
        if (count > capacity_ - length_ && !Grow(count)) return 0;
        std::memcpy(code_.get() + length_, bytes, count);
        length_ += static_cast<std::uint32_t>(count);
        return static_cast<std::uint32_t>(count);
    }
    // Room for `count` more bytes; false (storage unchanged) when there is none.
    bool Grow(std::size_t count);

    // The code: `length_` bytes written of `capacity_` allocated (not cleared beyond).
    std::unique_ptr<std::uint8_t, MemDeleter> code_;
    std::uint32_t length_ = 0;
    std::uint32_t capacity_ = 0;
    std::uint32_t initialSize_;
    std::int64_t openRecord_ = -1;  // offset of the open record's length field
    std::uint32_t errors_ = 0;
    std::vector<PseudoOp> pseudoOps_;  // in code order
    std::uint32_t poolSlot_ = kNoPoolSlot;
};

}  // namespace quenvar
