#include "app/dialogs/save_file_dialog.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace plotvane
