/*
 * Checks the CRC-32 functions, the name hash and the descrambler against known values, zlib and a
 * scrambler written for the test. What the checks share is chaining: a checksum or a scrambling
 * state must carry from one call to the next as if the data had come in one piece.
 */
#include "engine/core/checksum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string_view>
#include <vector>

#include "engine/core/descramble.h"

namespace quenvar {
namespace {

// Only a view: the text must outlive the span.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::uint8_t> RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(count);
    // The fixed seed and the standard's exact definition of mt19937 give the same bytes in every
    // run.
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

TEST(Checksum, CRC32MatchesTheStandardAndZlib) {
    // The well-known check value of CRC-32 for these nine digits.
    EXPECT_EQ(CRC32Update(kCRC32Start, Bytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(CRC32Update(kCRC32Start, {}), 0u);

    const std::vector<std::uint8_t> data = RandomBytes(4099, 7);
    EXPECT_EQ(CRC32Update(kCRC32Start, data), crc32(0, data.data(), data.size()));

    // A result continues a checksum once complemented back into a register.
    const std::span<const std::uint8_t> all(data);
    const std::uint32_t first = CRC32Update(kCRC32Start, all.first(1000));
    EXPECT_EQ(CRC32Update(~first, all.subspan(1000)), CRC32Update(kCRC32Start, all));
}

TEST(Checksum, MixChainsNumbersLowByteFirst) {
    // The four bytes of 0x64636261, low first, are "abcd".
    EXPECT_EQ(CRC32MixU32(kCRC32Start, 0x64636261u), 0xED82CD11u);
    const std::uint32_t chained = CRC32MixU32(CRC32MixU32(kCRC32Start, 1), 2);
    const std::uint8_t bytes[] = {1, 0, 0, 0};
    // The finished result goes in as the next register without being complemented, so chained
    // mixes differ from one checksum over all eight bytes.
    EXPECT_EQ(chained, CRC32MixU32(CRC32Update(kCRC32Start, bytes), 2));
    EXPECT_NE(chained, CRC32MixU32(CRC32MixU32(kCRC32Start, 2), 1));
}

TEST(Checksum, NoCaseFormsLowerEachCharacter) {
    EXPECT_EQ(CRC32NoCaseA("ABC"), 0x352441C2u);
    EXPECT_EQ(CRC32NoCaseA("aBc"), CRC32NoCaseA("abc"));
    // Windows-1252 letters lower too: 0xC4 is the upper-case form of 0xE4.
    EXPECT_EQ(CRC32NoCaseA("\xC4"), CRC32Update(kCRC32Start, Bytes("\xE4")));

    // An explicit length is needed to include the zero high byte of the UTF-16 unit.
    EXPECT_EQ(CRC32NoCaseW(u"A"), CRC32Update(kCRC32Start, Bytes(std::string_view("a\0", 2))));
    EXPECT_EQ(CRC32NoCaseW(u"\u00C4"), 0x7BCB2417u);  // the UTF-16LE bytes of U+00E4
    EXPECT_EQ(CRC32NoCaseW(u"ABC"), CRC32NoCaseW(u"abc"));
    EXPECT_NE(CRC32NoCaseW(u"abc"), CRC32NoCaseA("abc"));
}

TEST(Checksum, NameHash) {
    EXPECT_EQ(NameHash(u"", 513), 0u);
    EXPECT_EQ(NameHash(u"", 7), 0u);
    EXPECT_EQ(NameHash(u"abc", 513), 420u);
    EXPECT_EQ(NameHash(u"System.FontSize", 513), 41u);
    EXPECT_EQ(NameHash(u"SYSTEM.fontsize", 513), NameHash(u"system.FONTSIZE", 513));
    EXPECT_EQ(NameHash(u"x", 1000003), 280u);
    // A zero second argument must give 0, not a division by zero.
    EXPECT_EQ(NameHash(u"abc", 0), 0u);
}

// The scrambling that DescrambleBytes undoes, written out independently.
std::vector<std::uint8_t> Scramble(std::vector<std::uint8_t> bytes, std::uint32_t state) {
    for (auto& byte : bytes) {
        unsigned b = byte;
        b = ((b ^ (state & 0xFF)) + ((state >> 8) & 0xFF)) & 0xFF;
        b = ((b ^ ((state >> 16) & 0xFF)) + (state >> 24)) & 0xFF;
        byte = static_cast<std::uint8_t>(b);
        state = (state << 1) | (b & 1);
    }
    return bytes;
}

TEST(Checksum, DescrambleUndoesScramblingAlsoInPieces) {
    const std::vector<std::uint8_t> plain = RandomBytes(300, 11);
    const std::uint32_t start = 0x9E3779B9u;
    const std::vector<std::uint8_t> scrambled = Scramble(plain, start);
    ASSERT_NE(scrambled, plain);

    std::vector<std::uint8_t> whole = scrambled;
    std::uint32_t state = start;
    DescrambleBytes(whole, state);
    EXPECT_EQ(whole, plain);

    std::vector<std::uint8_t> pieces = scrambled;
    std::uint32_t pieceState = start;
    const std::span<std::uint8_t> all(pieces);
    // The state is passed by reference and carries the bits of all bytes so far, so the second
    // piece must continue with it, not with the start value.
    DescrambleBytes(all.first(17), pieceState);
    DescrambleBytes(all.subspan(17), pieceState);
    EXPECT_EQ(pieces, plain);
    EXPECT_EQ(pieceState, state);
}

}  // namespace
}  // namespace quenvar
