/*
 * Checks the helpers that edit or split UTF-16 paths as plain text, with no file system involved.
 * Most tests walk a table of inputs and expected results. The editing helpers change the string
 * passed in, so each case works on its own copy.
 */
#include "engine/core/path_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quenvar {
namespace {

// Cuts each UTF-16 unit to one char so that failures print readably. That loses nothing here, as
// the paths are ASCII.
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

TEST(PathText, ResolveDots) {
    const struct {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"a/b/../c/./d", u"a/c/d"},
        {u"../x", u"../x"},
        {u"../../x", u"../../x"},
        {u"a/../../b", u"../b"},
        {u"./a", u"a"},
        {u"a/.", u"a/"},
        {u"a/b/..", u"a/"},
        {u"a/b/../", u"a/"},
        {u"a/..", u""},
        {u"/a/../b", u"/b"},
        {u"/../x", u"/../x"},  // after an empty segment
        {u"a//../x", u"a//../x"},
        {u"..x/.x/./y", u"..x/.x/y"},
        {u"c:/dir/sub/../file", u"c:/dir/file"},
        {u".", u""},
        {u"", u""},
    };
    for (const auto& c : cases) {
        std::u16string path = c.in;
        PathResolveDots(path);
        EXPECT_EQ(Narrow(path), Narrow(c.out)) << "input " << Narrow(c.in);
    }
}

// Collapsing turns a run of either slash into one forward slash, so the leading pair of a server
// path shrinks to one. Plain conversion keeps the length.
TEST(PathText, Slashes) {
    std::u16string path = u"\\\\server\\share//dir\\/file\\";
    std::u16string collapsed = path;
    PathToForwardSlashes(path);
    EXPECT_EQ(Narrow(path), "//server/share//dir//file/");
    PathCollapseSlashes(collapsed);
    EXPECT_EQ(Narrow(collapsed), "/server/share/dir/file/");
}

// A root alone, as in "C:/", does not count as absolute, and neither does a drive letter without a
// slash after the colon.
TEST(PathText, AbsolutePaths) {
    const struct {
        std::u16string path;
        int absolute;
    } cases[] = {{u"C:/x", 1}, {u"c:\\x", 1}, {u"/x", 1},  {u"\\x", 1},
                 {u"C:/", 0},  {u"C:x/y", 0}, {u"x/y", 0}, {u"", 0}};
    for (const auto& c : cases) EXPECT_EQ(PathIsAbsolute(c.path), c.absolute) << Narrow(c.path);
}

TEST(PathText, DirectoryAndFileName) {
    // The old text shows that the output is replaced, and emptied when there is no folder part.
    std::u16string folder = u"stale";
    EXPECT_EQ(PathGetDirectory(u"a/b\\c.txt", folder), 1);
    EXPECT_EQ(Narrow(folder), "a/b\\");
    EXPECT_EQ(PathGetDirectory(u"c.txt", folder), 0);
    EXPECT_TRUE(folder.empty());

    EXPECT_TRUE(PathGetFileName(u"a/b\\c.txt") == u"c.txt");
    EXPECT_TRUE(PathGetFileName(u"c.txt") == u"c.txt");
    EXPECT_TRUE(PathGetFileName(u"a/").empty());
}

// Only the requested separator counts as already present, so a backslash at the end still gets a
// slash after it.
TEST(PathText, AppendSeparator) {
    const struct {
        std::u16string path;
        char16_t separator;
        bool evenWhenEmpty;
        std::u16string out;
    } cases[] = {
        {u"a", u'/', false, u"a/"}, {u"a/", u'/', false, u"a/"}, {u"a\\", u'/', false, u"a\\/"},
        {u"", u'/', false, u""},    {u"", u'/', true, u"/"},
    };
    for (const auto& c : cases) {
        std::u16string path = c.path;
        PathAppendSeparator(path, c.separator, c.evenWhenEmpty);
        EXPECT_EQ(Narrow(path), Narrow(c.out)) << Narrow(c.path);
    }
}

}  // namespace
}  // namespace quenvar
