/*
 * Checks a set of 32-bit integers in two ways. The first test takes fixed values, among them zero
 * and both ends of the range, through insert, erase and clear. The second applies the same
 * pseudo-random steps to the set and to a std::set, compares return values and sizes on the way,
 * and compares membership at the end.
 */
#include "engine/core/int_hash_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>

namespace quenvar {
namespace {

TEST(IntHashSet, InsertEraseAndContainsAcrossTheRange) {
    IntHashSet set;
    EXPECT_FALSE(set.Contains(0));
    EXPECT_FALSE(set.Erase(0));
    for (const std::int32_t value : {0, -1, 1, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_TRUE(set.Insert(value)) << value;
        EXPECT_FALSE(set.Insert(value)) << value;
        EXPECT_TRUE(set.Contains(value)) << value;
    }
    EXPECT_EQ(set.Size(), 5u);
    EXPECT_TRUE(set.Erase(-1));
    EXPECT_FALSE(set.Erase(-1));
    EXPECT_FALSE(set.Contains(-1));
    EXPECT_TRUE(set.Contains(std::numeric_limits<std::int32_t>::min()));
    EXPECT_TRUE(set.Insert(-1));
    set.Clear();
    EXPECT_EQ(set.Size(), 0u);
    EXPECT_FALSE(set.Contains(0));
    EXPECT_TRUE(set.Insert(0));
}

// Growth, removal markers and their reuse against a reference set, with values that collide
// in small tables (multiples of a large power of two) and runs of neighbours.
TEST(IntHashSet, AgreesWithAReferenceSetThroughChurn) {
    IntHashSet set;
    std::set<std::int32_t> reference;
    std::uint32_t state = 12345;
    for (int step = 0; step < 20000; ++step) {
        state = state * 1664525u + 1013904223u;
        // Bit 28 picks the kind of value. When it is clear the value falls in 0 to 2999; when it
        // is set the low 16 bits are cleared, so state 0x12345678 gives 0x12340000.
        const std::int32_t value = (state >> 28) % 2 == 0
                                       ? static_cast<std::int32_t>((state >> 8) % 3000)
                                       : static_cast<std::int32_t>((state >> 16) << 16);
        if ((state >> 4) % 3 == 0) {
            EXPECT_EQ(set.Erase(value), reference.erase(value) == 1) << step;
        } else {
            EXPECT_EQ(set.Insert(value), reference.insert(value).second) << step;
        }
        ASSERT_EQ(set.Size(), reference.size()) << step;
    }
    // The range runs ten past both ends of 0 to 2999, so values that were not inserted are asked
    // for too.
    for (std::int32_t value = -10; value < 3010; ++value) {
        EXPECT_EQ(set.Contains(value), reference.count(value) == 1) << value;
    }
    for (const std::int32_t value : reference) EXPECT_TRUE(set.Contains(value)) << value;
}

}  // namespace
}  // namespace quenvar
