/*
 * Drives a ByteBuffer through its growth, cursor, editing, text, bit and ownership operations and
 * compares the bytes that result. A constructor only takes settings; Allocate creates the block.
 * From then on three numbers matter: the capacity, the used size that bounds the valid bytes, and
 * the position where plain writes land. The tests check these together with the return values,
 * since a refused call has to leave all of them alone. Small starting blocks are used on purpose,
 * so ordinary writes already run through the growth path.
 */
#include "engine/core/byte_buffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/memory.h"

namespace quenvar {
namespace {

// Copies exactly the used bytes, embedded zeros included. Expected values with zeros in them need
// an explicit length too, because a bare literal would end at its first zero.
std::string Valid(const ByteBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.UsedSize());
}

// A buffer whose block holds 0xAA everywhere while nothing is valid: any gap that is not
// zeroed shows up as 0xAA.
// A buffer whose storage held other bytes before it was cleared.
ByteBuffer DirtyBuffer(std::uint32_t size) {
    ByteBuffer buffer;
    buffer.Allocate(size);
    const std::string old(size, '\xAA');
    buffer.WriteBytes(old.data(), old.size());
    // Clear drops the valid bytes but keeps the block, so the capacity is still the given size for
    // the tests that rely on it.
    buffer.Clear();
    return buffer;
}

TEST(ByteBuffer, GrowthRule) {
    struct Case {
        float factor;
        std::uint32_t capacityAfter20, stepAfter20, capacityAfter60, stepAfter60;
    };
    // 20 bytes: k = 20 / 16 + 1 = 2, capacity 16 + 32. 40 more at 20: k = 40 / step + 1.
    const Case cases[] = {
        {1.0f, 48, 16, 96, 16},
        {2.0f, 48, 32, 112, 64},
        {1.5f, 48, 24, 96, 36},
    };
    const std::vector<std::uint8_t> bytes(40, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        ByteBuffer buffer;
        ASSERT_NE(buffer.Allocate(16, 16, c.factor), nullptr);
        EXPECT_EQ(buffer.WriteBytes(bytes.data(), 20), 20u);
        EXPECT_EQ(buffer.Capacity(), c.capacityAfter20);
        EXPECT_EQ(buffer.GrowStep(), c.stepAfter20);
        EXPECT_EQ(buffer.WriteBytes(bytes.data(), 40), 40u);
        EXPECT_EQ(buffer.Capacity(), c.capacityAfter60);
        EXPECT_EQ(buffer.GrowStep(), c.stepAfter60);
        // No growth, no step change.
        buffer.Seek(0);
        buffer.WriteBytes(bytes.data(), 40);
        EXPECT_EQ(buffer.GrowStep(), c.stepAfter60);
    }

    ByteBuffer defaults;
    ASSERT_NE(defaults.Allocate(), nullptr);
    EXPECT_EQ(defaults.Capacity(), 32768u);
    // Reserve rounds to whole steps past the request.
    EXPECT_NE(defaults.Reserve(40000), nullptr);
    // 65536 is two steps of 32768, the first multiple above 40000. The smaller request that
    // follows must not shrink the block.
    EXPECT_EQ(defaults.Capacity(), 65536u);
    EXPECT_NE(defaults.Reserve(100), nullptr);
    EXPECT_EQ(defaults.Capacity(), 65536u);
}

TEST(ByteBuffer, GrowthStaysSaneForBadSettings) {
    // A zero step still grows (by one-byte steps) instead of dividing by zero.
    ByteBuffer zeroStep(0, 0, 1.0f);
    zeroStep.Allocate();
    EXPECT_EQ(zeroStep.WriteTextA("hello"), 5u);
    // Five bytes at a step of one take 5 / 1 + 1 = 6 steps from an empty block, hence 6 and not 5.
    EXPECT_EQ(zeroStep.Capacity(), 6u);
    EXPECT_EQ(Valid(zeroStep), "hello");

    // Five bytes in a 4-byte block force a growth, after which the factor is applied to the step.
    // 1e30 would not fit an integer, -2 and 0 would leave no positive step, and NaN has no integer
    // value; the step must still be at least 1, because growth divides by it.
    for (const float factor : {1e30f, -2.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}) {
        ByteBuffer buffer(4, 4, factor);
        buffer.Allocate();
        EXPECT_EQ(buffer.WriteTextA("12345"), 5u);
        EXPECT_GE(buffer.GrowStep(), 1u);
        EXPECT_EQ(buffer.WriteTextA("6789"), 4u);
        EXPECT_EQ(Valid(buffer), "123456789");
    }

    // Nothing beyond the limit: the request fails and leaves the buffer as it was.
    ByteBuffer buffer(16);
    buffer.Allocate();
    buffer.WriteTextA("abc");
    EXPECT_EQ(buffer.EnsureRoom(ByteBuffer::kMaxSize), nullptr);
    // 1 << 40 becomes 0 when cut to 32 bits, so the size has to be checked at full width. The
    // literal holds two bytes, so the refusal must also come before the source is read.
    EXPECT_EQ(buffer.WriteBytes("x", std::size_t{1} << 40), 0u);
    EXPECT_EQ(buffer.Reserve(std::size_t{ByteBuffer::kMaxSize} + 1), nullptr);
    // In 32-bit arithmetic 0xFFFFFFF0 + 32 wraps to 16, which is exactly the capacity; a check on
    // the wrapped sum would let this write through.
    EXPECT_EQ(buffer.WriteAt(0xFFFFFFF0u, "x", 32), 0u);
    EXPECT_EQ(buffer.Capacity(), 16u);
    EXPECT_EQ(buffer.Position(), 3u);
    EXPECT_EQ(Valid(buffer), "abc");
}

TEST(ByteBuffer, BytesWrittenThroughTheCursorSurviveTheSeek) {
    ByteBuffer buffer;
    buffer.Allocate(4);
    buffer.WriteTextA("ab");
    ASSERT_EQ(buffer.ReserveAtEnd(6), 6u);
    // Cursor is taken only after ReserveAtEnd, because growing the 4-byte block may replace it and
    // change the address.
    std::memcpy(buffer.Cursor(), "cdefgh", 6);
    // The copied bytes lie beyond the used size until this seek takes them in. It must keep them
    // as they are, unlike a seek over a stretch nobody wrote, which yields zeros.
    buffer.SeekBy(6);
    EXPECT_EQ(Valid(buffer), "abcdefgh");

    // Bytes given up by a truncation come back as zeros.
    buffer.Truncate(3);
    buffer.Seek(8);
    EXPECT_EQ(Valid(buffer), std::string("abc\0\0\0\0\0", 8));
}

TEST(ByteBuffer, GapsAreZeroed) {
    const std::string eight(8, '\0');
    {
        ByteBuffer buffer = DirtyBuffer(16);
        buffer.Seek(8);
        EXPECT_EQ(buffer.UsedSize(), 8u);
        EXPECT_EQ(Valid(buffer), eight);
        buffer.Seek(100);  // stops at the capacity
        EXPECT_EQ(buffer.Position(), 16u);
        EXPECT_EQ(Valid(buffer), std::string(16, '\0'));
    }
    {
        ByteBuffer buffer = DirtyBuffer(16);
        buffer.WriteTextA("ab");
        EXPECT_EQ(buffer.WriteAt(10, "xy", 2), 2u);
        // With two bytes used, a write at 10 leaves bytes 2 to 9 as the gap. The write at 30 then
        // leaves 18 more zeros, bytes 12 to 29, which span old and newly grown storage.
        EXPECT_EQ(Valid(buffer), "ab" + eight + "xy");
        // Beyond the capacity the block grows first.
        EXPECT_EQ(buffer.WriteAt(30, "z", 1), 1u);
        EXPECT_EQ(Valid(buffer), "ab" + eight + "xy" + std::string(18, '\0') + "z");
    }
    {
        ByteBuffer buffer = DirtyBuffer(16);
        buffer.WriteTextA("ab");
        EXPECT_EQ(buffer.FillAt(6, '-', 2), 2u);
        // The arguments are destination, source and count. The target at 12 lies past the used
        // size of 8, so bytes 8 to 11 become a zeroed gap as well.
        EXPECT_EQ(buffer.CopyWithin(12, 0, 2), 2u);
        EXPECT_EQ(Valid(buffer), std::string("ab\0\0\0\0--\0\0\0\0ab", 14));
        // A source outside the valid bytes copies nothing.
        EXPECT_EQ(buffer.CopyWithin(0, 10, 8), 0u);
        EXPECT_EQ(buffer.Position(), 14u);
    }
    {
        ByteBuffer buffer = DirtyBuffer(4);
        buffer.WriteTextA("abcd");
        // Takes a start and an end rather than a length, so 1 to 3 opens two bytes. The block is
        // already full, which makes the tail move and the block grow in one call; the position
        // shifts along with the tail, from 4 to 6.
        EXPECT_EQ(buffer.InsertGap(1, 3), 2u);
        EXPECT_EQ(Valid(buffer), std::string("a\0\0bcd", 6));
        EXPECT_EQ(buffer.Position(), 6u);
        EXPECT_EQ(buffer.InsertGap(7, 9), 0u);  // beyond the used size
        EXPECT_EQ(buffer.InsertGap(3, 2), 0u);
        EXPECT_EQ(buffer.UsedSize(), 6u);
    }
}

TEST(ByteBuffer, CursorAndReading) {
    ByteBuffer buffer(8);
    buffer.Allocate();
    buffer.WriteTextA("abcdefgh");
    buffer.Seek(4);
    char out[10] = {};
    EXPECT_EQ(buffer.Read(out, 10), 4u);
    EXPECT_STREQ(out, "efgh");
    // AtEnd reports on the last read, not on the position: asking for 10 bytes and getting 4 sets
    // it, while a read of zero bytes at the same place clears it.
    EXPECT_EQ(buffer.AtEnd(), 1);
    EXPECT_EQ(buffer.Read(out, 0), 0u);
    EXPECT_EQ(buffer.AtEnd(), 0);

    buffer.SeekBy(-100);
    EXPECT_EQ(buffer.Position(), 0u);
    buffer.SeekBy(3);
    buffer.TruncateAtPosition();
    EXPECT_EQ(Valid(buffer), "abc");
    // Cutting below the position, which is 3 here, must pull the position back so that it stays
    // within the valid bytes.
    buffer.Truncate(1);
    EXPECT_EQ(Valid(buffer), "a");
    EXPECT_EQ(buffer.Position(), 1u);
}

TEST(ByteBuffer, WritersAndTextForms) {
    ByteBuffer buffer(4);
    buffer.Allocate();
    // Numbers are cut to their width and stored low byte first: 0x1FF leaves FF, and 0x12345
    // leaves 45 23.
    EXPECT_EQ(buffer.WriteU8(0x1FF), 1u);
    EXPECT_EQ(buffer.WriteU16(0x12345), 2u);
    // The Z forms write a terminator but leave it out of the count: this stores three bytes and
    // returns 2, and the wide one stores six and returns 4.
    EXPECT_EQ(buffer.WriteTextZA("hi"), 2u);
    EXPECT_EQ(buffer.WriteTextZW(u"\u0142a"), 4u);
    EXPECT_EQ(buffer.WriteTextW(u"b"), 2u);
    EXPECT_EQ(Valid(buffer), std::string("\xFF\x45\x23hi\0\x42\x01"
                                         "a\0\0\0b\0",
                                         14));
}

TEST(ByteBuffer, EditingRanges) {
    ByteBuffer buffer(8);
    buffer.Allocate();
    buffer.WriteTextA("abcdef");
    EXPECT_EQ(buffer.RemoveRange(2, 7), 0);  // end beyond the used size
    EXPECT_EQ(buffer.RemoveRange(3, 2), 0);
    EXPECT_EQ(Valid(buffer), "abcdef");
    // The end is exclusive, so only b and c go, and the position drops by the same two bytes.
    EXPECT_EQ(buffer.RemoveRange(1, 3), 1);
    EXPECT_EQ(Valid(buffer), "adef");
    EXPECT_EQ(buffer.Position(), 4u);

    struct Case {
        std::size_t start, end, destination;
        const char* expected;
    };
    // The destination is an offset in the text before the move. In the second case 5 means in
    // front of f, although f sits at 3 once ab is taken out.
    const Case cases[] = {
        {4, 6, 1, "aefbcd"}, {0, 2, 5, "cdeabf"},
        {1, 3, 6, "adefbc"}, {1, 4, 2, "abcdef"},  // a destination inside the range changes nothing
        {2, 5, 7, "abcdef"},                       // destination beyond the used size: ignored
    };
    for (const Case& c : cases) {
        buffer.Clear();
        buffer.WriteTextA("abcdef");
        buffer.Seek(2);
        buffer.MoveRange(c.start, c.end, c.destination);
        EXPECT_EQ(Valid(buffer), c.expected) << c.start << " " << c.end << " " << c.destination;
    }
    EXPECT_EQ(buffer.Position(), 2u);  // the ignored move left it
}

TEST(ByteBuffer, IntegerSet) {
    ByteBuffer buffer(8);
    buffer.Allocate();
    // The buffer serves as a packed list of 32-bit integers here, four bytes each, so the position
    // shows the number of entries: 12 for three.
    EXPECT_EQ(buffer.AddUniqueInt(5), 1);
    EXPECT_EQ(buffer.AddUniqueInt(-7), 1);
    EXPECT_EQ(buffer.AddUniqueInt(9), 1);
    EXPECT_EQ(buffer.AddUniqueInt(-7), 0);
    EXPECT_EQ(buffer.Position(), 12u);
    EXPECT_EQ(buffer.RemoveInt(5), 1);
    EXPECT_EQ(buffer.RemoveInt(5), 0);
    EXPECT_EQ(buffer.Position(), 8u);
    std::int32_t items[2];
    std::memcpy(items, buffer.Data(), sizeof items);
    // Removing 5 closes the hole and keeps the remaining entries in the order they were added.
    EXPECT_EQ(items[0], -7);
    EXPECT_EQ(items[1], 9);
}

// Builds each unit from two bytes, low byte first, so neither alignment nor the host's byte order
// matters. It does no bounds check: the caller must ask only for units inside the valid bytes.
std::u16string TextAt(const ByteBuffer& buffer, std::size_t offset, std::size_t units) {
    std::u16string text;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint8_t* p = buffer.Data() + offset + 2 * i;
        text.push_back(static_cast<char16_t>(p[0] | (p[1] << 8)));
    }
    return text;
}

TEST(ByteBuffer, ReplaceText) {
    ByteBuffer buffer(8);
    buffer.Allocate();
    buffer.WriteTextZW(u"AB-ab");
    buffer.WriteTextA("tail");
    // An odd offset is rounded down to the text's first unit.
    EXPECT_EQ(buffer.ReplaceText(1, u"ab", u"xyz"), 2);
    EXPECT_EQ(TextAt(buffer, 0, 8), std::u16string(u"xyz-xyz\0", 8));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()) + 16, 4), "tail");
    EXPECT_EQ(buffer.UsedSize(), 20u);
    // 14 is seven units of two bytes: the end of the last replacement and the offset of the
    // terminator.
    EXPECT_EQ(buffer.Position(), 14u);

    // Shrinking, searching on after each replacement (no rescans of the replacement).
    EXPECT_EQ(buffer.ReplaceText(0, u"XYZ", u"y"), 2);
    EXPECT_EQ(TextAt(buffer, 0, 4), std::u16string(u"y-y\0", 4));
    EXPECT_EQ(buffer.UsedSize(), 12u);
    // The replacement contains the search text, so a search that looked at its own output would
    // not end.
    EXPECT_EQ(buffer.ReplaceText(0, u"y", u"yy"), 2);
    EXPECT_EQ(TextAt(buffer, 0, 5), std::u16string(u"yy-yy"));
    EXPECT_EQ(buffer.ReplaceText(0, u"", u"q"), 0);

    // Text without a terminator ends at the used size.
    ByteBuffer open(4);
    open.Allocate();
    open.WriteTextW(u"aXa");
    EXPECT_EQ(open.ReplaceText(0, u"a", u"bc"), 2);
    EXPECT_EQ(TextAt(open, 0, 5), u"bcXbc");
    EXPECT_EQ(open.UsedSize(), 10u);
    EXPECT_EQ(open.ReplaceText(40, u"a", u"b"), 0);
}

TEST(ByteBuffer, BitWriter) {
    ByteBuffer buffer(1);
    buffer.Allocate();
    buffer.ResetBits();
    EXPECT_EQ(buffer.WriteBits(0b101, 3), 1);
    EXPECT_EQ(buffer.WriteBits(0b110011, 6), 1);
    EXPECT_EQ(buffer.FlushBits(), 1);
    // 101 followed by 110011 gives 10111001 and a single 1. Bits fill a byte from the top, and the
    // flush pads the rest with zeros, giving B9 80.
    EXPECT_EQ(Valid(buffer), "\xB9\x80");

    // A full accumulator stays pending until a later bit or the flush; 32-bit fields span
    // bytes; n = 0 writes nothing; more than 32 bits is refused.
    buffer.Clear();
    buffer.ResetBits();
    EXPECT_EQ(buffer.WriteBits(0xA5, 8), 1);
    EXPECT_EQ(buffer.UsedSize(), 0u);
    EXPECT_EQ(buffer.WriteBits(0xFFFFFFFF, 0), 1);
    EXPECT_EQ(buffer.WriteBits(0x80000001u, 32), 1);
    EXPECT_EQ(buffer.WriteBits(1, 33), 0);
    EXPECT_EQ(buffer.FlushBits(), 1);
    EXPECT_EQ(Valid(buffer), std::string("\xA5\x80\x00\x00\x01", 5));
    buffer.ResetBits();
    EXPECT_EQ(buffer.FlushBits(), 1);
    EXPECT_EQ(buffer.UsedSize(), 5u);
}

TEST(ByteBuffer, StorageOwnership) {
    std::uint8_t* mirror = nullptr;
    ByteBuffer buffer(4);
    // The mirror is an outside pointer that the buffer keeps equal to its data address, so it has
    // to follow allocation, growth, moves and release.
    buffer.SetMirror(&mirror);
    EXPECT_EQ(mirror, nullptr);
    buffer.Allocate();
    EXPECT_EQ(mirror, buffer.Data());
    for (int i = 0; i < 100; ++i) buffer.WriteTextA("growing");
    EXPECT_EQ(mirror, buffer.Data());

    // The mirror registration travels with the block: growth in the new owner still updates the
    // pointer, and the source is left without data.
    ByteBuffer moved(std::move(buffer));
    moved.WriteTextA(std::string(5000, 'x'));
    EXPECT_EQ(mirror, moved.Data());
    EXPECT_EQ(buffer.Data(), nullptr);

    // Detach hands the block to the caller, who must release it with MemDeleter. The buffer is
    // empty afterwards and can allocate again.
    std::unique_ptr<std::uint8_t, MemDeleter> block(moved.Detach());
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(mirror, nullptr);
    EXPECT_EQ(moved.Capacity(), 0u);
    EXPECT_EQ(block.get()[0], 'g');

    moved.Allocate();
    moved.Free();
    EXPECT_EQ(mirror, nullptr);
    EXPECT_EQ(moved.UsedSize(), 0u);
}

TEST(ByteBuffer, FormattedText) {
    ByteBuffer buffer(4);
    buffer.Allocate();
    // A null string prints as <NULL>, so the length is 6 + 1 + 5 + 1 + 2 = 15.
    EXPECT_EQ(buffer.Printf("%s|%5.2f|%d", static_cast<const char*>(nullptr), 3.14159, -7), 15u);
    int stored = -1;
    // %n prints nothing and must not write through its pointer, so stored keeps its -1.
    EXPECT_EQ(buffer.Printf("%n%%", &stored), 1u);
    EXPECT_EQ(stored, -1);
    EXPECT_EQ(Valid(buffer), "<NULL>| 3.14|-7%");
    // No terminator; the position advances over the text, overwriting from there.
    buffer.Seek(0);
    // %c keeps only the low byte of 0x1E9, giving E9. Two units overwrite the first four bytes,
    // and the rest of the old text from the second L on remains valid.
    EXPECT_EQ(buffer.PrintfW(u"%hs%c", "a", 0x1e9), 4u);
    EXPECT_EQ(Valid(buffer), std::string("a\0\xE9\0L>| 3.14|-7%", 16));
    EXPECT_EQ(buffer.Printf(""), 0u);
    EXPECT_EQ(buffer.Position(), 4u);

    // Long output is formatted in place; output beyond the size limit writes nothing.
    buffer.Clear();
    EXPECT_EQ(buffer.Printf("%*d", 5000, 7), 5000u);
    // The left-aligned 8 fills 3000 units and the bar adds one, so 3001 units make 6002 bytes.
    EXPECT_EQ(buffer.PrintfW(u"%-*d|", 3000, 8), 6002u);
    const std::string text = Valid(buffer);
    ASSERT_EQ(text.size(), 11002u);
    EXPECT_EQ(text.substr(4998, 6), std::string(" 7"
                                                "8\0 \0",
                                                6));
    EXPECT_EQ(text.substr(10998), std::string(" \0|\0", 4));
    EXPECT_EQ(buffer.PrintfW(u"%*d", INT_MAX, 1), 0u);
    EXPECT_EQ(buffer.UsedSize(), 11002u);
}

}  // namespace
}  // namespace quenvar
