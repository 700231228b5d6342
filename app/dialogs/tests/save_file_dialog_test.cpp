#include "app/dialogs/save_file_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/dialogs/wx_text.h"

namespace plotvane {
namespace {

TEST(SaveFileDialog, TheChosenFiltersExtensionIsAddedToANameWithoutOne) {
    const wxString presentations =
        "PowerPoint Files(*.ppt)|*.ppt|PowerPoint 2007 Files(*.pptx)|*.pptx";
    struct Case {
        const char* path;
        wxString wildcard;
        int filter;
        const char* expected;
    } const cases[] = {
        {"/d/sales 2025", "Plotvane Project Files (*.pvp)|*.pvp", 0, "/d/sales 2025.pvp"},
        {"/d/sales.pvp", "Plotvane Project Files (*.pvp)|*.pvp", 0, "/d/sales.pvp"},
        // A name with an extension of its own keeps it; a trailing dot is no extension.
        {"/d/chart.PNG", "JPEG Files(*.jpg)|*.jpg", 0, "/d/chart.PNG"},
        {"/d/sales.", "PDF Files(*.pdf)|*.pdf", 0, "/d/sales.pdf"},
        // The chosen one of several filters; a filter's first pattern.
        {"/d/deck", presentations, 0, "/d/deck.ppt"},
        {"/d/deck", presentations, 1, "/d/deck.pptx"},
        {"/d/pic", "Pictures|*.png;*.bmp", 0, "/d/pic.png"},
        // Filters without one extension, and a folder name with a dot, add nothing wrong.
        {"/d/notes", "All Files (*.*)|*.*", 0, "/d/notes"},
        {"/d/notes", "All Files|*", 0, "/d/notes"},
        {"/d.old/notes", "Flash Files(*.swf)|*.swf", 0, "/d.old/notes.swf"},
        {"/d/notes", "Flash Files(*.swf)|*.swf", 3, "/d/notes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithFilterExtension(c.path, c.wildcard, c.filter), c.expected) << c.path;
    }
}

// A name that is not UTF-8 is refused by its own bytes and named readably.
TEST(SaveFileDialog, ARefusalFindsAndNamesAFileByItsBytes) {
    const std::filesystem::path folder = std::filesystem::path(QV_TEST_TMP) / "refusal";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path pipe = folder / "p\xff.swf";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const auto refusal = RefusedWrite("Flash", TextOf(pipe));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->caption, "Not a Regular File");
    EXPECT_TRUE(refusal->text.StartsWith("The Flash file '" + TextOf(folder) + "/p\\xFF.swf' is "))
        << refusal->text;
    EXPECT_FALSE(RefusedWrite("Flash", TextOf(folder / "new\xff.swf")));
}

}  // namespace
}  // namespace plotvane
