/*
 * Copies SWF action code while passing the strings of some records through a caller's converter.
 * Rewriter makes one pass: it copies each record, notes how far its size changed, and remembers
 * where branch offsets and block sizes lie in the output. These fields are corrected only after
 * the last record, because a forward jump or a block covers records that are not yet converted
 * when its own record is copied. Positions used to look up size changes count in the old code;
 * positions to patch count in the output.
 */
#include "engine/movie/action_records.h"

#include <algorithm>
#include <new>

namespace quenvar {

namespace {

// Nothing is checked here: the caller must know that `at` + 1 lies inside `bytes`.
std::uint32_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8);
}

void WriteU16At(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Moves `cursor` past a 0-terminated string inside `data`; false when no 0 byte follows.
bool SkipString(std::span<const std::uint8_t> data, std::size_t& cursor) {
    // `cursor` may equal the size, which gives false, but must not be past it.
    const auto end = std::find(data.begin() + static_cast<std::ptrdiff_t>(cursor), data.end(), 0);
    if (end == data.end()) return false;
    cursor = static_cast<std::size_t>(end - data.begin()) + 1;
    return true;
}

// The offset of the body-size field of a DefineFunction (2: DefineFunction2) header.
bool FindFunctionBodyField(std::span<const std::uint8_t> data, bool version2, std::size_t& field) {
    std::size_t cursor = 0;
    if (!SkipString(data, cursor) || cursor + 2 > data.size()) return false;
    const std::uint32_t count = ReadU16(data, cursor);
    // This may step past the end; the checks in and after the loop catch it before another byte is
    // read. For a DefineFunction named "f" with one parameter "a", the data 66 00 01 00 61 00
    // moves the cursor to 2, 4 and 6, so the body size is the field at 6.
    cursor += version2 ? 5 : 2;  // DefineFunction2: register count and flags follow
    for (std::uint32_t i = 0; i < count; ++i) {
        if (version2) ++cursor;  // the parameter's register
        if (cursor > data.size() || !SkipString(data, cursor)) return false;
    }
    if (cursor + 2 > data.size()) return false;
    field = cursor;
    return true;
}

// The growth (positive) or shrinkage of one record, placed at the old offset of its data. Records
// that keep their size get no entry.
struct SizeChange {
    std::uint32_t dataOffset;
    std::int64_t change;
};

struct BranchFix {
    std::uint32_t sourceEnd;  // the offset the branch counts from
    std::size_t outField;
    std::int32_t offset;
};

struct SpanFix {
    ActionSpan span;
    std::size_t outField;
};

// Both ends count. A record is placed by its data, three bytes past its opcode, so one that starts
// exactly at `hi` is left out, while one that starts at `lo` and ends by `hi` is counted.
std::int64_t ChangesWithin(const std::vector<SizeChange>& changes, std::int64_t lo,
                           std::int64_t hi) {
    std::int64_t sum = 0;
    for (const SizeChange& entry : changes) {
        if (entry.dataOffset >= lo && entry.dataOffset <= hi) sum += entry.change;
    }
    return sum;
}

class Rewriter {
public:
    Rewriter(std::span<const std::uint8_t> code, unsigned flags,
             const ActionStringConverter& convert, std::vector<std::uint8_t>& out)
        : code_(code), flags_(flags), convert_(convert), out_(out) {}

    // 1, 0 (malformed or does not fit), -1 (conversion failed); may throw bad_alloc.
    int Run();

private:
    int RewriteRecord(const ActionRecord& record, std::int64_t& change);
    // Converts the string at `cursor` in `data`: 1, 0 when unterminated, -1 on failure.
    int RewriteString(std::span<const std::uint8_t> data, std::size_t& cursor,
                      std::int64_t& change);
    void Copy(std::span<const std::uint8_t> bytes) {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
    }
    int FixBranches();

    std::span<const std::uint8_t> code_;
    unsigned flags_;
    const ActionStringConverter& convert_;
    std::vector<std::uint8_t>& out_;
    std::vector<SizeChange> changes_;
    std::vector<BranchFix> branches_;
    std::vector<SpanFix> spans_;
};

int Rewriter::RewriteString(std::span<const std::uint8_t> data, std::size_t& cursor,
                            std::int64_t& change) {
    const std::size_t start = cursor;
    if (!SkipString(data, cursor)) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data.data()) + start,
                                cursor - start - 1);
    const std::size_t before = out_.size();
    if (!convert_(text, out_)) return -1;
    // The 0 byte ends both the old and the new string, so it is no part of the change: three bytes
    // converted to five give +2.
    change +=
        static_cast<std::int64_t>(out_.size() - before) - static_cast<std::int64_t>(text.size());
    out_.push_back(0);
    return 1;
}

int Rewriter::RewriteRecord(const ActionRecord& record, std::int64_t& change) {
    const std::span<const std::uint8_t> data = record.data;
    const std::size_t dataOut = out_.size();
    std::size_t cursor = 0;
    int result = 1;
    switch (record.opcode) {
        case kActionConstantPool:
            if (data.size() < 2 || ReadU16(data, 0) == 0) return 0;
            Copy(data.first(2));
            cursor = 2;
            // The entry count is copied as it stands; strings are converted up to the end of the
            // data, whatever the count says.
            while (result == 1 && cursor < data.size())
                result = RewriteString(data, cursor, change);
            return result;
        case kActionPush:
            while (cursor < data.size()) {
                const std::uint8_t type = data[cursor++];
                out_.push_back(type);
                if (type == 0) {
                    result = RewriteString(data, cursor, change);
                    if (result != 1) return result;
                    continue;
                }
                static constexpr std::uint8_t kValueSizes[10] = {0, 4, 0, 0, 1, 1, 8, 4, 1, 2};
                // The size of a value above type 9 is not known, so the rest of the record is
                // copied as one value and no string is looked for in it.
                const std::size_t size = type <= 9 ? kValueSizes[type] : data.size() - cursor;
                if (cursor + size > data.size()) return 0;
                Copy(data.subspan(cursor, size));
                cursor += size;
            }
            return 1;
        case kActionGetUrl:
        case kActionSetTarget:
        case kActionGoToLabel:
            // Without the flag the cursor stays at 0 and the copy after the switch takes the whole
            // data; with it, only what follows the strings.
            if (flags_ & kRewriteTargetStrings) {
                const int strings = record.opcode == kActionGetUrl ? 2 : 1;
                for (int i = 0; i < strings && result == 1; ++i) {
                    result = RewriteString(data, cursor, change);
                }
                if (result != 1) return result;
            }
            break;
        case kActionJump:
        case kActionIf:
            if (data.size() < 2) return 0;
            // The offset is signed and counts from the end of this record. It is copied unchanged
            // for now and patched by FixBranches.
            branches_.push_back(
                {record.End(), dataOut, static_cast<std::int16_t>(ReadU16(data, 0))});
            break;
        case kActionDefineFunction:
        case kActionDefineFunction2:
        case kActionWith:
        case kActionTry: {
            std::vector<ActionSpan> spans;
            CollectActionSpans(record, static_cast<std::uint32_t>(code_.size()), spans);
            for (const ActionSpan& span : spans) {
                // The data of these records is copied unchanged, so the field keeps its distance
                // from the start of the data in the output.
                spans_.push_back({span, dataOut + (span.fieldOffset - record.DataOffset())});
            }
            break;
        }
        default:
            break;
    }
    Copy(data.subspan(cursor));
    return 1;
}

int Rewriter::FixBranches() {
    for (const BranchFix& branch : branches_) {
        const std::int64_t s = branch.sourceEnd;
        const std::int64_t d = branch.offset;
        // A branch of 10 over a record that grew by 3 becomes 13; a branch of -20 back over it
        // becomes -23, since the distance grows away from zero.
        const std::int64_t sum = ChangesWithin(changes_, std::min(s, s + d), std::max(s, s + d));
        if (sum == 0) continue;
        const std::int64_t fixed = d >= 0 ? d + sum : d - sum;
        // One offset outside the signed 16-bit range fails the whole rewrite; cut to 16 bits it
        // would lead to another place.
        if (fixed < -32768 || fixed > 32767) return 0;
        WriteU16At(out_, branch.outField, static_cast<std::uint32_t>(fixed));
    }
    for (const SpanFix& fix : spans_) {
        const std::int64_t start = fix.span.start;
        const std::int64_t size = fix.span.size;
        if (size == 0) continue;
        // The range ends at the last byte of the block, so a record behind it is not counted. A
        // change inside nested blocks is added to each of them.
        const std::int64_t fixed = size + ChangesWithin(changes_, start, start + size - 1);
        if (fixed < 0 || fixed > 0xFFFF) return 0;
        WriteU16At(out_, fix.outField, static_cast<std::uint32_t>(fixed));
    }
    return 1;
}

int Rewriter::Run() {
    out_.clear();
    out_.reserve(code_.size() + code_.size() / 8 + 16);
    ActionRecordWalker walker(code_);
    ActionRecord record;
    while (walker.Next(record)) {
        const std::size_t recordOut = out_.size();
        out_.push_back(record.opcode);
        // These opcodes have no length field. 0x00 is among them: it is copied like the others and
        // does not stop the walk.
        if (record.opcode < 0x80) continue;
        // Room for the length, which is known only once the strings are converted.
        out_.push_back(0);
        out_.push_back(0);
        std::int64_t change = 0;
        const int result = RewriteRecord(record, change);
        if (result != 1) return result;
        const std::size_t length = out_.size() - recordOut - 3;
        if (length > 0xFFFF) return 0;
        WriteU16At(out_, recordOut + 1, static_cast<std::uint32_t>(length));
        if (change != 0) changes_.push_back({record.DataOffset(), change});
    }
    // Next gives false both at the end of the code and at a broken record; only this tells them
    // apart.
    if (walker.Malformed()) return 0;
    return FixBranches();
}

}  // namespace

bool ActionRecordWalker::Next(ActionRecord& record) {
    if (malformed_ || offset_ >= code_.size()) return false;
    record.offset = static_cast<std::uint32_t>(offset_);
    record.opcode = code_[offset_];
    if (record.opcode < 0x80) {
        record.data = {};
        ++offset_;
        return true;
    }
    // The offset is below the size here, so the subtraction cannot wrap. After a false answer
    // `record` must not be used: its offset and opcode are new but its data is not.
    if (code_.size() - offset_ < 3) {
        malformed_ = true;
        return false;
    }
    const std::size_t length = ReadU16(code_, offset_ + 1);
    if (code_.size() - offset_ - 3 < length) {
        malformed_ = true;
        return false;
    }
    record.data = code_.subspan(offset_ + 3, length);
    offset_ += 3 + length;
    return true;
}

// Sizes are read and checked in a first pass, so a Try whose last block passes the end of the code
// adds none of its three spans. The blocks lie one after another from the record's end: with End()
// at 20 and sizes 5, 4 and 0 they start at 20, 25 and 29.
void CollectActionSpans(const ActionRecord& record, std::uint32_t codeSize,
                        std::vector<ActionSpan>& spans) {
    const std::span<const std::uint8_t> data = record.data;
    const std::uint32_t dataOffset = record.DataOffset();
    std::uint32_t sizes[3] = {0, 0, 0};
    std::size_t fields[3] = {0, 0, 0};
    int count = 0;
    switch (record.opcode) {
        case kActionDefineFunction:
        case kActionDefineFunction2:
            if (!FindFunctionBodyField(data, record.opcode == kActionDefineFunction2, fields[0])) {
                return;
            }
            count = 1;
            break;
        case kActionWith:
            if (data.size() < 2) return;
            count = 1;
            break;
        case kActionTry:
            if (data.size() < 7) return;
            fields[0] = 1;
            fields[1] = 3;
            fields[2] = 5;
            count = 3;
            break;
        default:
            return;
    }
    // 64 bits, so that the sum cannot wrap before it is compared with the code size.
    std::uint64_t start = record.End();
    for (int i = 0; i < count; ++i) {
        sizes[i] = ReadU16(data, fields[i]);
        if (start + sizes[i] > codeSize) return;  // a block past the code: leave it alone
        start += sizes[i];
    }
    start = record.End();
    for (int i = 0; i < count; ++i) {
        spans.push_back({dataOffset + static_cast<std::uint32_t>(fields[i]),
                         static_cast<std::uint32_t>(start), sizes[i]});
        start += sizes[i];
    }
}

int RewriteActionStrings(std::span<const std::uint8_t> code, unsigned flags,
                         const ActionStringConverter& convert, std::vector<std::uint8_t>& out) {
    int result;
    try {
        // `code` must not view the storage of `out`, which is cleared before the first record is
        // read.
        result = Rewriter(code, flags, convert, out).Run();
    } catch (const std::bad_alloc&) {
        result = -1;
    }
    if (result != 1) out.clear();
    return result;
}

}  // namespace quenvar
