// Opcodes of the SWF actions the script compiler writes (the records with data and the ones the
// record walker needs are in action_records.h).
#pragma once

#include <cstdint>

#include "engine/movie/action_records.h"

namespace quenvar {

// Gives the first byte of each action record, whose value also fixes the record's shape. A code
// below 0x80 is a whole record by itself, while one from 0x80 up is followed by a 16-bit length
// and that many bytes of data. Operands come from the player's stack, so code must push them
// before the opcode, in the order the action expects. The values belong to the SWF format and
// cannot be renumbered. The constants at the end are type bytes inside a push record, not opcodes.
inline constexpr std::uint8_t kActionNextFrame = 0x04;
inline constexpr std::uint8_t kActionPreviousFrame = 0x05;
inline constexpr std::uint8_t kActionPlay = 0x06;
inline constexpr std::uint8_t kActionStop = 0x07;
inline constexpr std::uint8_t kActionToggleQuality = 0x08;
inline constexpr std::uint8_t kActionStopSounds = 0x09;
inline constexpr std::uint8_t kActionAdd = 0x0A;
// The right operand is on top of the stack: 7 - 2 pushes 7, then 2. Divide, less and modulo depend
// on the same order.
inline constexpr std::uint8_t kActionSubtract = 0x0B;
inline constexpr std::uint8_t kActionMultiply = 0x0C;
inline constexpr std::uint8_t kActionDivide = 0x0D;
inline constexpr std::uint8_t kActionEquals = 0x0E;
inline constexpr std::uint8_t kActionLess = 0x0F;
inline constexpr std::uint8_t kActionNot = 0x12;
inline constexpr std::uint8_t kActionStringEquals = 0x13;
inline constexpr std::uint8_t kActionStringLength = 0x14;
inline constexpr std::uint8_t kActionStringExtract = 0x15;
inline constexpr std::uint8_t kActionPop = 0x17;
inline constexpr std::uint8_t kActionToInteger = 0x18;
inline constexpr std::uint8_t kActionGetVariable = 0x1C;
inline constexpr std::uint8_t kActionSetVariable = 0x1D;
inline constexpr std::uint8_t kActionSetTarget2 = 0x20;
inline constexpr std::uint8_t kActionStringAdd = 0x21;
inline constexpr std::uint8_t kActionGetProperty = 0x22;
inline constexpr std::uint8_t kActionSetProperty = 0x23;
inline constexpr std::uint8_t kActionCloneSprite = 0x24;
inline constexpr std::uint8_t kActionRemoveSprite = 0x25;
inline constexpr std::uint8_t kActionTrace = 0x26;
inline constexpr std::uint8_t kActionStartDrag = 0x27;
inline constexpr std::uint8_t kActionEndDrag = 0x28;
inline constexpr std::uint8_t kActionStringLess = 0x29;
inline constexpr std::uint8_t kActionFsCommand2 = 0x2D;
inline constexpr std::uint8_t kActionRandomNumber = 0x30;
inline constexpr std::uint8_t kActionMbStringLength = 0x31;
inline constexpr std::uint8_t kActionCharToAscii = 0x32;
inline constexpr std::uint8_t kActionAsciiToChar = 0x33;
inline constexpr std::uint8_t kActionGetTime = 0x34;
inline constexpr std::uint8_t kActionMbStringExtract = 0x35;
inline constexpr std::uint8_t kActionMbCharToAscii = 0x36;
inline constexpr std::uint8_t kActionMbAsciiToChar = 0x37;
inline constexpr std::uint8_t kActionDelete = 0x3A;
// Takes only a name, where kActionDelete takes an object and then a member name.
inline constexpr std::uint8_t kActionDelete2 = 0x3B;
inline constexpr std::uint8_t kActionDefineLocal = 0x3C;
inline constexpr std::uint8_t kActionCallFunction = 0x3D;
inline constexpr std::uint8_t kActionReturn = 0x3E;
inline constexpr std::uint8_t kActionModulo = 0x3F;
inline constexpr std::uint8_t kActionNewObject = 0x40;
inline constexpr std::uint8_t kActionDefineLocal2 = 0x41;
// The count is popped first, then the elements from index 0 up, so [5, 6] is pushed as 6, 5, 2.
inline constexpr std::uint8_t kActionInitArray = 0x42;
inline constexpr std::uint8_t kActionInitObject = 0x43;
inline constexpr std::uint8_t kActionTypeOf = 0x44;
// Adds or concatenates by operand type: "1" and "2" give "12", where kActionAdd converts both to
// numbers and gives 3.
inline constexpr std::uint8_t kActionAdd2 = 0x47;
inline constexpr std::uint8_t kActionLess2 = 0x48;
inline constexpr std::uint8_t kActionEquals2 = 0x49;
inline constexpr std::uint8_t kActionPushDuplicate = 0x4C;
inline constexpr std::uint8_t kActionGetMember = 0x4E;
inline constexpr std::uint8_t kActionSetMember = 0x4F;
inline constexpr std::uint8_t kActionIncrement = 0x50;
inline constexpr std::uint8_t kActionDecrement = 0x51;
inline constexpr std::uint8_t kActionCallMethod = 0x52;
inline constexpr std::uint8_t kActionNewMethod = 0x53;
inline constexpr std::uint8_t kActionInstanceOf = 0x54;
// Pushes a null and then the names above it, so a loop left early must pop down to that null or
// the leftovers stay on the stack.
inline constexpr std::uint8_t kActionEnumerate2 = 0x55;
inline constexpr std::uint8_t kActionBitAnd = 0x60;
inline constexpr std::uint8_t kActionBitOr = 0x61;
inline constexpr std::uint8_t kActionBitXor = 0x62;
inline constexpr std::uint8_t kActionBitLShift = 0x63;
inline constexpr std::uint8_t kActionBitRShift = 0x64;
// Fills with zero bits: -1 shifted by 28 gives 15, where kActionBitRShift gives -1.
inline constexpr std::uint8_t kActionBitURShift = 0x65;
inline constexpr std::uint8_t kActionStrictEquals = 0x66;
// Its data is one register number; the stored value stays on the stack and needs a pop if unused.
inline constexpr std::uint8_t kActionStoreRegister = 0x87;
inline constexpr std::uint8_t kActionGetUrl2 = 0x9A;
// Has no data but lies above 0x80, so a zero length must still follow it.
inline constexpr std::uint8_t kActionCall = 0x9E;
inline constexpr std::uint8_t kActionGotoFrame2 = 0x9F;

// Push value types the compiler writes besides those of the assembler's own push writers.
inline constexpr std::uint8_t kPushFloat = 1;
// Null and undefined are complete with the type byte; a float is followed by four bytes.
inline constexpr std::uint8_t kPushNull = 2;
inline constexpr std::uint8_t kPushUndefined = 3;

}  // namespace quenvar
