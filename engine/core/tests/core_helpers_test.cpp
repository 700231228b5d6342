/*
 * Checks small helpers one by one: hex digits, a sorted integer set held in a vector, big-endian
 * reads, time stamps, the clock and the random seed. The tests stand alone, but two change state
 * of the whole process: the SOURCE_DATE_EPOCH variable and the std::rand sequence.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/core/byte_order.h"
#include "engine/core/clock.h"
#include "engine/core/hex_digits.h"
#include "engine/core/int_set.h"

namespace quenvar {
namespace {

TEST(CoreHelpers, HexDigits) {
    // Letters run on past F up to Z, which gives 10 + 25 = 35, and the other characters here give
    // 16. As G gives 16 too, a result above 15 means no hex digit. The signs chosen sit right
    // beside the digit and letter ranges.
    const struct {
        char32_t c;
        int value;
    } cases[] = {{U'0', 0},  {U'9', 9},  {U'a', 10}, {U'F', 15},      {U'z', 35},
                 {U'Z', 35}, {U'g', 16}, {U'/', 16}, {U':', 16},      {U'@', 16},
                 {U'[', 16}, {U'`', 16}, {U'{', 16}, {U'\u00E9', 16}, {U'\uFF21', 16}};
    for (const auto& c : cases) EXPECT_EQ(HexDigitValue(c.c), c.value) << int(c.c);
    EXPECT_EQ(HexPairValue(U'F', U'f'), 0xFF);
    EXPECT_EQ(HexPairValue(U'0', U'a'), 0x0A);
    EXPECT_EQ(HexPairValue(U'7', U'E'), 0x7E);
}

TEST(CoreHelpers, IntSetKeepsOrder) {
    // Adding and removing return 1 when the set changes and 0 when it does not. Values stay in
    // ascending order: 5, -3, 9 is held as -3, 5, 9.
    std::vector<std::int32_t> set;
    EXPECT_EQ(IntSetAdd(5, set), 1);
    EXPECT_EQ(IntSetAdd(-3, set), 1);
    EXPECT_EQ(IntSetAdd(9, set), 1);
    EXPECT_EQ(IntSetAdd(5, set), 0);
    EXPECT_EQ(IntSetRemove(7, set), 0);
    EXPECT_EQ(IntSetRemove(5, set), 1);
    EXPECT_EQ(set, (std::vector<std::int32_t>{-3, 9}));
    EXPECT_EQ(IntSetRemove(5, set), 0);
}

TEST(CoreHelpers, ReadU32BE) {
    const std::uint8_t bytes[] = {0x12, 0x34, 0x56, 0xFE};
    EXPECT_EQ(ReadU32BE(bytes), 0x123456FEu);
}

TEST(CoreHelpers, TimeStampIsLocalTimeInFourteenDigits) {
    // Fourteen digits and the terminator need 15 chars. A buffer of 14 is refused and left as it
    // was, not filled with a cut stamp.
    char out[15];
    std::string expected;
    // Retry if the second turns over between the two readings.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_EQ(FormatTimeStampA(out), 1);
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
        expected = text;
        if (expected == out) break;
    }
    EXPECT_EQ(std::string(out), expected);

    char tooSmall[14] = "untouched";
    EXPECT_EQ(FormatTimeStampA(tooSmall), 0);
    EXPECT_STREQ(tooSmall, "untouched");
}

// SOURCE_DATE_EPOCH gives a document's time in UTC while it names one with a four-digit year;
// anything else is no time, never an empty or a made-up one.
TEST(CoreHelpers, SourceDateEpochIsATimeOrRefused) {
    const struct {
        const char* value;
        bool valid;
        const char* stamp;  // null: no stamp
    } cases[] = {
        {"1700000000", true, "20231114221320Z"},
        {"0", true, "19700101000000Z"},
        {"253402300799", true, "99991231235959Z"},
        {"253402300800", false, nullptr},
        {"99999999999999", false, nullptr},
        {"99999999999999999999999", false, nullptr},
        {"soon", false, nullptr},
        {"-1", false, nullptr},
        {"17e8", false, nullptr},
    };
    for (const auto& c : cases) {
        ::setenv("SOURCE_DATE_EPOCH", c.value, 1);
        EXPECT_EQ(SourceDateEpochIsValid(), c.valid) << c.value;
        // Fourteen digits, the Z and the terminator fill exactly 16 chars.
        char out[16] = "untouched";
        EXPECT_EQ(FormatDocumentTimeStampA(out), c.stamp != nullptr ? 1 : 0) << c.value;
        if (c.stamp != nullptr) {
            EXPECT_STREQ(out, c.stamp);
        }
    }
    ::setenv("SOURCE_DATE_EPOCH", "", 1);
    EXPECT_TRUE(SourceDateEpochIsValid());
    ::unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_TRUE(SourceDateEpochIsValid());
}

TEST(CoreHelpers, ClockAndSeed) {
    const std::uint64_t first = GetTickCountMs();
    // Not strictly greater, because both readings can fall in the same millisecond.
    EXPECT_GE(GetTickCountMs(), first);
    EXPECT_NE(GetCurrentThreadIdValue(), 0u);

    SeedRandom(42);
    const int a = std::rand();
    SeedRandom(42);
    EXPECT_EQ(std::rand(), a);
}

}  // namespace
}  // namespace quenvar
