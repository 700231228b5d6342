// SWF action records as stored code: a bounded walker over them and the rewriting of the
// strings they hold.
//
// A record is one opcode byte; from 0x80 a 16-bit length (low byte first) and that many data
// bytes follow. Every read stays inside the code and inside the record it belongs to.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace quenvar {

inline constexpr std::uint8_t kActionEnd = 0x00;
inline constexpr std::uint8_t kActionGetUrl = 0x83;
inline constexpr std::uint8_t kActionConstantPool = 0x88;
inline constexpr std::uint8_t kActionSetTarget = 0x8B;
inline constexpr std::uint8_t kActionGoToLabel = 0x8C;
inline constexpr std::uint8_t kActionDefineFunction2 = 0x8E;
inline constexpr std::uint8_t kActionTry = 0x8F;
inline constexpr std::uint8_t kActionWith = 0x94;
inline constexpr std::uint8_t kActionPush = 0x96;
inline constexpr std::uint8_t kActionJump = 0x99;
inline constexpr std::uint8_t kActionDefineFunction = 0x9B;
inline constexpr std::uint8_t kActionIf = 0x9D;

struct ActionRecord {
    std::uint32_t offset = 0;  // of the opcode
    std::uint8_t opcode = 0;
    std::span<const std::uint8_t> data;  // empty below 0x80

    // The offset of the data (the opcode's offset + 3 from 0x80, + 1 below).
    std::uint32_t DataOffset() const { return offset + (opcode >= 0x80 ? 3u : 1u); }
    std::uint32_t End() const { return DataOffset() + static_cast<std::uint32_t>(data.size()); }
};

// The records of a code, in order. A record whose header or data would reach past the end of
// the code ends the walk as malformed.
class ActionRecordWalker {
public:
    explicit ActionRecordWalker(std::span<const std::uint8_t> code) : code_(code) {}

    // The next record: true, or false at the end of the code or at a malformed record.
    bool Next(ActionRecord& record);
    bool Malformed() const { return malformed_; }

private:
    std::span<const std::uint8_t> code_;
    std::size_t offset_ = 0;
    bool malformed_ = false;
};

// A range of code that a record counts in a 16-bit field: the body of DefineFunction and
// DefineFunction2, the block of With, the three blocks of Try.
struct ActionSpan {
    std::uint32_t fieldOffset = 0;  // of the 16-bit count, in the code
    std::uint32_t start = 0;        // first byte counted
    std::uint32_t size = 0;
};

// The spans a record counts (appended to `spans`); a header that cannot be read inside the
// record, or a span that reaches past `codeSize`, gives none.
void CollectActionSpans(const ActionRecord& record, std::uint32_t codeSize,
                        std::vector<ActionSpan>& spans);

// Converts one string (its bytes without the 0 byte) by appending the new bytes, without a 0
// byte, to `out`. False when it cannot (out of memory).
using ActionStringConverter =
    std::function<bool(std::string_view text, std::vector<std::uint8_t>& out)>;

// Which records RewriteActionStrings converts: ConstantPool and Push always; with this flag
// also GetURL (both strings), SetTarget and GoToLabel.
inline constexpr unsigned kRewriteTargetStrings = 1;

// Writes `code` into `out` with its strings converted, record lengths rewritten, and Jump/If
// offsets and span counts corrected for the records that changed size between them.
// 1 done; 0 the code is malformed (a record or string reaching past its end, a constant pool
// with no entries) or a rewritten 16-bit field would not fit: `out` is then emptied and the
// caller keeps the code as it was; -1 out of memory.
int RewriteActionStrings(std::span<const std::uint8_t> code, unsigned flags,
                         const ActionStringConverter& convert, std::vector<std::uint8_t>& out);

}  // namespace quenvar
