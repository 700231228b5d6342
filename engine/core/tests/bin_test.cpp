/*
 * Exercises the Bin base class through a subclass that adds nothing, so what is checked are the
 * base's own defaults: the kind names, the id and key of a bin nobody registered, and the dump
 * with its alias.
 */
#include "engine/core/bin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/dump_text.h"

namespace quenvar {
namespace {

class PlainBin : public Bin {
public:
    explicit PlainBin(BinKind kind) : Bin(kind) {}
};

using testing::DumpText;

TEST(BinBase, KindNames) {
    const struct {
        std::int32_t kind;
        const char* name;
    } cases[] = {{0, "none"},          {1, "bitmap"},        {2, "shape"},
                 {3, "morph shape"},   {4, "font"},          {5, "text"},
                 {6, "textfield"},     {7, "movieclip"},     {8, "script"},
                 {9, "button"},        {16, "audio"},        {64, "native"},
                 {10, "unknown type"}, {-1, "unknown type"}, {65, "unknown type"}};
    for (const auto& c : cases) EXPECT_STREQ(BinKindName(c.kind), c.name) << c.kind;
}

TEST(BinBase, NewBinIsUnregisteredAndNeverShared) {
    PlainBin bin(BinKind::kShape);
    EXPECT_EQ(bin.Id(), -1);
    EXPECT_EQ(bin.IsVisual(), 0);
    // Puts a stale word in the key first, so the checks below show that ComputeKey empties the key
    // and not merely that it started empty.
    bin.Key().words[1] = 7;
    EXPECT_EQ(bin.ComputeKey(), 0);
    EXPECT_TRUE(bin.Key().IsEmpty());
    EXPECT_EQ(bin.Prepare(), 0);
    IdList ids;
    EXPECT_EQ(bin.CollectReferencedIds(ids), 0);
    EXPECT_TRUE(ids.empty());
    PlainBin twin(BinKind::kShape);
    EXPECT_FALSE(bin.ContentEquals(twin));
}

TEST(BinBase, DumpIndentsAndNamesTheAlias) {
    PlainBin bin(BinKind::kAudio);
    // Level 2 gives four spaces, two per level, and a bin without an alias prints (NULL).
    EXPECT_EQ(DumpText(bin, 2), "    type=audio alias=(NULL)\n");
    char alias[] = "Logo";
    ASSERT_NE(bin.SetAlias(alias), nullptr);
    alias[0] = 'X';  // the bin keeps its own copy
    EXPECT_EQ(DumpText(bin, 0), "type=audio alias=Logo\n");
    bin.Clear();
    EXPECT_EQ(bin.Alias(), nullptr);
}

}  // namespace
}  // namespace quenvar
