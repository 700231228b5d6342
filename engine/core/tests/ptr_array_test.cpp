/*
 * Exercises a growable array of small items: pointers, 32-bit numbers, hash slots and fixed-length
 * text rows. Appending returns the new index, while storing past the end raises the count and
 * zeroes what lies between. The count and the capacity are checked separately, because shrinking
 * or clearing leaves the block in place with old bytes in it.
 */
#include "engine/core/ptr_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quenvar {
namespace {

std::vector<std::int32_t> Items(const PtrArray<std::int32_t>& array) {
    std::vector<std::int32_t> items;
    for (std::uint32_t i = 0; i < array.Count(); ++i) items.push_back(*array.At(i));
    return items;
}

// Replaces the content but keeps the block, so one array can serve several cases in a row.
PtrArray<std::int32_t>& Fill(PtrArray<std::int32_t>& array, std::vector<std::int32_t> items) {
    array.Clear();
    for (std::int32_t item : items) array.Append(item);
    return array;
}

TEST(PtrArray, AppendGrowsAndKeepsFullPointers) {
    PtrArray<> array(2);
    EXPECT_EQ(array.Capacity(), 2u);
    EXPECT_EQ(array.Count(), 0u);
    EXPECT_EQ(array.At(0), nullptr);

    // Pointers above 4 GiB keep their high bits.
    std::vector<void*> pointers;
    for (std::uintptr_t i = 0; i < 50; ++i) {
        // Made-up addresses that are stored and compared but never dereferenced. For i = 1 the
        // value is 0x10000001234, which a 32-bit slot would cut to 0x1234.
        pointers.push_back(reinterpret_cast<void*>((i << 40) | 0x1234));
        EXPECT_EQ(array.Append(pointers.back()), static_cast<std::int32_t>(i));
    }
    ASSERT_EQ(array.Count(), 50u);
    EXPECT_GE(array.Capacity(), 50u);
    for (std::uint32_t i = 0; i < 50; ++i) EXPECT_EQ(*array.At(i), pointers[i]) << i;
    EXPECT_EQ(array.At(50), nullptr);

    const std::uint32_t capacity = array.Capacity();
    array.Clear();
    EXPECT_EQ(array.Count(), 0u);
    EXPECT_EQ(array.Capacity(), capacity);
}

TEST(PtrArray, SetBeyondCountZeroesTheGap) {
    PtrArray<std::int32_t> array(4);
    Fill(array, {7, 8, 9, 10});
    // Popped items leave their bytes in the block; a later gap must not show them again.
    EXPECT_EQ(*array.Pop(), 10);
    EXPECT_EQ(*array.Pop(), 9);
    // The count is 2 here, and slots 2 and 3 still hold the bytes of 9 and 10. Storing at index 5
    // makes the count 6, so slots 2 to 4 must be cleared.
    ASSERT_EQ(array.Set(5, 42), 1);
    EXPECT_EQ(Items(array), (std::vector<std::int32_t>{7, 8, 0, 0, 0, 42}));

    EXPECT_EQ(array.Set(1, -1), 1);  // inside the count: the count stays
    EXPECT_EQ(Items(array), (std::vector<std::int32_t>{7, -1, 0, 0, 0, 42}));

    // Far beyond the capacity too.
    ASSERT_EQ(array.Set(1000, 1), 1);
    EXPECT_EQ(array.Count(), 1001u);
    for (std::uint32_t i = 6; i < 1000; ++i) ASSERT_EQ(*array.At(i), 0) << i;

    // An index whose byte offset no buffer can hold fails cleanly.
    EXPECT_EQ(array.Set(0xffffffffu, 1), 0);
    EXPECT_EQ(array.Count(), 1001u);
}

TEST(PtrArray, PopAndRemoveRange) {
    PtrArray<std::int32_t> array(4);
    EXPECT_EQ(array.Pop(), nullptr);
    EXPECT_EQ(array.RemoveRange(0, 0), 0);

    // The first index must lie below the count even when nothing is removed, so 3+0 fails on three
    // items. In the last row 1 + 0xffffffff wraps to 0 in 32 bits, so a bounds check on that sum
    // would let it through. A refused call leaves the items untouched.
    const struct {
        std::uint32_t first;
        std::uint32_t n;
        int result;
        std::vector<std::int32_t> left;
    } rows[] = {
        {0, 0, 1, {1, 2, 3}},
        {1, 1, 1, {1, 3}},
        {0, 3, 1, {}},
        {2, 1, 1, {1, 2}},
        {1, 3, 0, {1, 2, 3}},
        {3, 0, 0, {1, 2, 3}},
        {1, 0xffffffffu, 0, {1, 2, 3}},
    };
    for (const auto& row : rows) {
        Fill(array, {1, 2, 3});
        EXPECT_EQ(array.RemoveRange(row.first, row.n), row.result) << row.first << "+" << row.n;
        EXPECT_EQ(Items(array), row.left) << row.first << "+" << row.n;
    }

    Fill(array, {1, 2, 3});
    EXPECT_EQ(*array.Pop(), 3);
    EXPECT_EQ(array.Append(4), 2);
    EXPECT_EQ(Items(array), (std::vector<std::int32_t>{1, 2, 4}));
}

TEST(PtrArray, RecordVariants) {
    HashSlotArray slots(34);
    EXPECT_EQ(slots.Capacity(), 34u);
    ASSERT_EQ(slots.Resize(29), 1);
    EXPECT_EQ(slots.Count(), 29u);
    EXPECT_EQ(slots.Capacity(), 34u);
    slots.At(28)->value = 5;
    ASSERT_EQ(slots.Resize(2), 1);
    // Slot 28 was given the value 5 before the shrink to 2, so growing again must clear it.
    ASSERT_EQ(slots.Resize(40), 1);  // slots that come back are zero
    EXPECT_GE(slots.Capacity(), 40u);
    EXPECT_EQ(slots.At(28)->value, 0u);
    EXPECT_EQ(slots.At(39)->next, 0);

    FixedStringArray rows(2);
    FixedStringRow row{};
    row[0] = u'x';
    row[51] = u'y';
    EXPECT_EQ(rows.Append(row), 0);
    EXPECT_EQ(rows.Append(row), 1);
    // The third row exceeds the initial capacity of 2, and its last unit is read back to show that
    // whole rows are stored.
    EXPECT_EQ(rows.Append(row), 2);
    EXPECT_EQ((*rows.At(2))[51], u'y');
    EXPECT_EQ(rows.At(3), nullptr);
}

}  // namespace
}  // namespace quenvar
