#include "engine/core/memory.h"

#include <gtest/gtest.h>

#include <memory>

namespace quenvar {
namespace {

TEST(Memory, EqualityAndDuplicates) {
    const char a[] = "abcd";
    const char b[] = "abce";
    EXPECT_EQ(MemEqual(a, b, 0), 1);
    EXPECT_EQ(MemEqual(a, b, 3), 1);
    EXPECT_EQ(MemEqual(a, b, 4), 0);

    std::unique_ptr<char, MemDeleter> copy(static_cast<char*>(MemDuplicate(a, sizeof a)));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy.get(), "abcd");

    // An empty allocation is a valid block, not a failure.
    std::unique_ptr<void, MemDeleter> empty(MemAllocZeroed(0));
    EXPECT_NE(empty, nullptr);
}

}  // namespace
}  // namespace quenvar
