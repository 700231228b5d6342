/*
 * Checks NativeBin as a container for raw tag bytes with a set of referenced ids. The first test
 * takes one bin through its states: new, filled by copying, filled in place, given ids, then
 * cleared. The second compares the bin's text dump with exact strings, including the cut after 512
 * bytes.
 */
#include "engine/movie/native_bin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/movie/tests/shape_test_util.h"

namespace quenvar {
namespace {

using testing::DumpText;

TEST(NativeBin, HoldsRawTagBytesAndDistinctIds) {
    NativeBin bin;
    EXPECT_EQ(bin.Kind(), BinKind::kNative);
    EXPECT_EQ(bin.Family(), kNativeFamilyNew);
    // The nonzero start value shows that GetData writes the size even when it returns null.
    std::uint32_t size = 99;
    EXPECT_EQ(bin.GetData(&size), nullptr);
    EXPECT_EQ(size, 0u);

    const std::vector<std::uint8_t> tag = {0x3f, 0x03, 0x00, 0x01, 0xff};
    ASSERT_EQ(bin.SetData(tag), 1);
    const std::uint8_t* data = bin.GetData(&size);
    ASSERT_EQ(size, tag.size());
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + size), tag);

    std::uint8_t* filled = bin.AllocData(3);
    ASSERT_NE(filled, nullptr);
    filled[0] = 'a';
    filled[1] = 'b';
    filled[2] = 'c';
    EXPECT_EQ(std::string(bin.Data().begin(), bin.Data().end()), "abc");

    EXPECT_EQ(bin.AddIdReference(4), 1);
    EXPECT_EQ(bin.AddIdReference(9), 1);
    EXPECT_EQ(bin.AddIdReference(4), 0);
    // Collecting appends to a list that already has entries and returns how many were added: 4 and
    // 9 follow the existing 1, so the result is 2.
    IdList ids = {1};
    EXPECT_EQ(bin.CollectReferencedIds(ids), 2);
    EXPECT_EQ(ids, (IdList{1, 4, 9}));

    bin.SetFamily(kNativeFamilyCopied);
    bin.SetBinType(60);
    bin.SetAlias("video");
    // Clear drops the bytes, the ids and the alias but keeps family and bin type.
    bin.Clear();
    EXPECT_EQ(bin.GetData(nullptr), nullptr);
    EXPECT_TRUE(bin.IdReferences().empty());
    EXPECT_EQ(bin.Alias(), nullptr);
    EXPECT_EQ(bin.Family(), kNativeFamilyCopied);
    EXPECT_EQ(bin.BinType(), 60u);
}

TEST(NativeBin, DumpShowsAtMost512Bytes) {
    NativeBin empty;
    // One indent level is two spaces, so level 2 gives four.
    EXPECT_EQ(DumpText(empty, 2), "    Empty\n");

    NativeBin bin;
    std::vector<std::uint8_t> bytes(600, 'z');
    bytes[0] = 'A';
    bytes[1] = 0x07;
    bin.SetData(bytes);
    bin.SetBinType(60);
    bin.ExtendBoundsByPoint(-5, 10);
    bin.ExtendBoundsByPoint(20, 40);
    const std::string text = DumpText(bin, 1);
    // Both rows use three columns per byte, which keeps each character under its hex value; 0x07
    // is unprintable and leaves three blanks.
    std::string hex = "  x: 41 07";
    std::string chars = "  c: A    ";
    for (int i = 2; i < 512; ++i) {
        hex += " 7a";
        chars += " z ";
    }
    const std::string expected =
        "  Family=6 BinSize=600 BinType=60 (0x3c)\n"
        "(-5,10 - 20,40)\n"
        "  No IdReference.\n"
        "  = Bin ===========================\n" +
        hex + "\n" + chars + "\n\n";
    EXPECT_EQ(text, expected);

    bin.AddIdReference(3);
    bin.AddIdReference(8);
    EXPECT_NE(DumpText(bin, 0).find("\nIdReference: id=3 id=8\n"), std::string::npos);
}

}  // namespace
}  // namespace quenvar
