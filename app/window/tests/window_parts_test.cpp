// The window's small parts: grid colouring and labels, list labels and pictures, the program
// folder, the private temporary folder, the names message boxes show and the text crossing to
// the toolkit.
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/dialogs/colour_pairs.h"
#include "app/dialogs/program_folder.h"
#include "app/dialogs/wx_text.h"
#include "app/window/kv_grid.h"
#include "app/window/list_helpers.h"
#include "app/window/main_app.h"
#include "app/window/message_box_wrap.h"
#include "app/window/private_folder.h"
#include "app/window/tests/window_test_support.h"
#include "app/window/working_folder.h"
#include "engine/core/code_pages.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;
using testing::GuiTest;

class GridTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        frame_ = new wxFrame(nullptr, wxID_ANY, "grid");
        grid_ = new kvGrid(frame_, wxID_ANY);
        grid_->CreateFittingGrid(4, 4, wxGrid::wxGridSelectCells);
    }
    void TearDown() override {
        if (frame_ != nullptr) frame_->Destroy();
    }
    wxFrame* frame_ = nullptr;
    kvGrid* grid_ = nullptr;
};

TEST_F(GridTest, ColouredRowsShadeOddCellsAndPickAReadableText) {
    grid_->ColourRow(1, wxColour(200, 100, 50));
    const wxColour shaded(185, 92, 46);
    for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(grid_->GetCellBackgroundColour(1, column),
                  column % 2 ? shaded : wxColour(200, 100, 50));
        // Black holds 5:1 on both shades, white under 4:1.
        EXPECT_EQ(grid_->GetCellTextColour(1, column), *wxBLACK);
    }
    EXPECT_EQ(grid_->GetRowColour(1), wxColour(200, 100, 50));
    // Other rows keep the default.
    EXPECT_NE(grid_->GetCellBackgroundColour(0, 0), wxColour(200, 100, 50));

    grid_->ColourColumn(2, *wxWHITE);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(grid_->GetCellBackgroundColour(row, 2),
                  row % 2 ? wxColour(235, 235, 235) : *wxWHITE);
        EXPECT_EQ(grid_->GetCellTextColour(row, 2), *wxBLACK);
    }
    EXPECT_EQ(grid_->GetColumnColour(2), *wxWHITE);
}

// Where a coloured row and column cross the later colouring holds, and colours move with their
// lines as rows and columns come and go.
TEST_F(GridTest, LineColoursCrossAndMoveWithTheirLines) {
    const wxColour red(200, 0, 0), blue(0, 0, 200);
    grid_->ColourRow(1, red);
    grid_->ColourColumn(2, blue);
    EXPECT_EQ(grid_->GetCellBackgroundColour(1, 2), kvGrid::ShadeAt(blue, 1));
    EXPECT_EQ(grid_->GetCellBackgroundColour(1, 0), red);
    grid_->ColourRow(1, red);
    EXPECT_EQ(grid_->GetCellBackgroundColour(1, 2), red);

    grid_->InsertRows(0, 1);
    EXPECT_EQ(grid_->GetCellBackgroundColour(2, 0), red);
    EXPECT_NE(grid_->GetCellBackgroundColour(1, 0), red);
    // The new row takes the column's colour, shaded by its place.
    EXPECT_EQ(grid_->GetCellBackgroundColour(0, 2), blue);
    EXPECT_EQ(grid_->GetCellBackgroundColour(1, 2), kvGrid::ShadeAt(blue, 1));
    grid_->DeleteCols(0, 1);
    EXPECT_EQ(grid_->GetColumnColour(1), blue);
    EXPECT_EQ(grid_->GetCellTextColour(0, 1), *wxWHITE);
    grid_->DeleteRows(0, 2);
    EXPECT_EQ(grid_->GetRowColour(0), red);
}

// The text of a coloured cell is the one of black and white that reads better on it, so at
// least 4.5:1 on any colour; mid greys and blues, where a rule of brightness chose white at under
// 4:1, take black.
TEST_F(GridTest, CellTextHoldsItsContrastOnAnyColour) {
    EXPECT_NEAR(ContrastRatio(*wxBLACK, *wxWHITE), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(kPanelColour, kPanelColour), 1.0, 1e-9);
    EXPECT_EQ(kvGrid::TextColourOn(wxColour(128, 128, 128)), *wxBLACK);
    EXPECT_EQ(kvGrid::TextColourOn(wxColour(0, 128, 255)), *wxBLACK);
    EXPECT_EQ(kvGrid::TextColourOn(wxColour(0, 0, 255)), *wxWHITE);
    EXPECT_EQ(kvGrid::TextColourOn(wxColour(96, 96, 96)), *wxWHITE);
    for (int red = 0; red < 256; red += 15) {
        for (int green = 0; green < 256; green += 15) {
            for (int blue = 0; blue < 256; blue += 15) {
                const wxColour background(red, green, blue);
                EXPECT_GE(ContrastRatio(kvGrid::TextColourOn(background), background), 4.5)
                    << background.GetAsString(wxC2S_HTML_SYNTAX);
            }
        }
    }
}

TEST_F(GridTest, LabelsGoToColumnsOrRowsByOrientation) {
    grid_->SetLabelValue(wxHORIZONTAL, "Sales", 1);
    grid_->SetLabelValue(wxVERTICAL, "March", 2);
    EXPECT_EQ(grid_->GetColLabelValue(1), "Sales");
    EXPECT_EQ(grid_->GetRowLabelValue(2), "March");
    EXPECT_EQ(grid_->GetLabelValue(wxHORIZONTAL, 1), "Sales");
    EXPECT_EQ(grid_->GetLabelValue(wxVERTICAL, 2), "March");
}

TEST(DisplayNameTest, WordsAreCapitalisedExceptSmallOnes) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"sales BY region", "Sales By Region"},
        {"the 3d bar of a pie", "the 3D Bar of a Pie"},
        {"a tale of two charts", "a Tale of Two Charts"},
        {"  3d   bars  ", "3D Bars"},
        {"stacked_area and or", "Stacked_area and or"},
        {"", ""},
    };
    for (const auto& c : cases) {
        wxString text = c.in;
        DisplayNameFromFile(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

class ListImageTest : public GuiTest {};

TEST_F(ListImageTest, AMissingPictureFallsBackToTheFoldersDefault) {
    const fs::path folder = testing::ScratchFolder("list_image");
    wxImage red(3, 2), blue(5, 4);
    red.SetRGB(wxRect(0, 0, 3, 2), 255, 0, 0);
    blue.SetRGB(wxRect(0, 0, 5, 4), 0, 0, 255);
    ASSERT_TRUE(red.SaveFile((folder / "bar.png").string(), wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(blue.SaveFile((folder / "default.png").string(), wxBITMAP_TYPE_PNG));

    wxImage image;
    wxString path = (folder / "bar.png").string();
    LoadListImage(image, path);
    EXPECT_EQ(image.GetWidth(), 3);

    path = (folder / "pie.png").string();
    LoadListImage(image, path);
    EXPECT_EQ(image.GetWidth(), 5);
    EXPECT_EQ(path, (folder / "default.png").string());

    // No fallback either: an empty picture, quietly.
    fs::remove(folder / "default.png");
    path = (folder / "pie.png").string();
    LoadListImage(image, path);
    EXPECT_FALSE(image.IsOk());
}

TEST(FindAppPathTest, AbsoluteRelativeAndSearchedNames) {
    const fs::path folder = testing::ScratchFolder("app_path");
    fs::create_directories(folder / "bin");
    const fs::path program = folder / "bin" / "pvb-test-program";
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);

    EXPECT_EQ(FindAppPath(program.string()), (folder / "bin").string());
    EXPECT_EQ(FindAppPath(""), "");

    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    EXPECT_EQ(FindAppPath("bin/pvb-test-program"), (folder / "bin").string());
    EXPECT_EQ(FindAppPath("bin/no-such-program"), "");
    fs::current_path(previous);

    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", ("/nonexistent:" + (folder / "bin").string()).c_str(), 1);
    EXPECT_EQ(FindAppPath("pvb-test-program"), (folder / "bin").string());
    EXPECT_EQ(FindAppPath("no-such-program"), "");
    setenv("PATH", path.c_str(), 1);
}

TEST(PrivateFolderTest, MadeForThisUserOnlyAndRemovedWithItsFiles) {
    const fs::path parent = testing::ScratchFolder("private_parent");
    std::string error;
    const auto path = PrivateFolder::MakeUnder(parent.string(), error);
    ASSERT_TRUE(path) << error;
    {
        PrivateFolder folder(*path);
        struct stat info {};
        ASSERT_EQ(stat(path->c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        std::ofstream(*path + "/out.swf") << "movie";
        // A second folder never shares the name.
        const auto other = PrivateFolder::MakeUnder(parent.string(), error);
        ASSERT_TRUE(other);
        EXPECT_NE(*other, *path);
        PrivateFolder second(*other);
    }
    EXPECT_FALSE(fs::exists(*path));
    EXPECT_TRUE(fs::is_empty(parent));

    EXPECT_FALSE(PrivateFolder::MakeUnder((parent / "missing").string(), error));
    EXPECT_NE(error.find("missing"), std::string::npos);
}

TEST(PrivateFolderTest, TheParentComesFromTheEnvironment) {
    const fs::path runtime = testing::ScratchFolder("runtime");
    const std::string saved = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(PrivateFolder::DefaultParent(), runtime.string());
    // A relative or missing folder is not used.
    setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    EXPECT_NE(PrivateFolder::DefaultParent(), "relative/dir");
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

// A message box shows a name of any length in a few lines: its middle is left out at "…", its
// start and its file's own name kept, quoted names with spaces taken whole, and nothing else of
// the text changed.
TEST(MessageBoxNames, AnOverlongNameLosesItsMiddleOnly) {
    const std::string deep =
        "/home/u/" + std::string(3000, 'd') + "/" + std::string(200, 'f') + ".pvp";
    const std::string spaced = "/srv/" + std::string(400, 's') + " copy/chart.pvp";
    const std::string accents = "/" + [] {
        std::string text;
        for (int i = 0; i < 400; ++i) text += "\u00E9";
        return text;
    }();
    const struct {
        std::string text, shown;
    } cases[] = {
        {"Could not open '/a/b.pvp': gone", "Could not open '/a/b.pvp': gone"},
        {"Could not open '" + deep + "': No such file or directory",
         "Could not open '" + deep.substr(0, 94) + "\u2026" + deep.substr(deep.size() - 205) +
             "': No such file or directory"},
        {"The file \"" + spaced + "\" is read-only.",
         "The file \"" + spaced.substr(0, 149) + "\u2026" + spaced.substr(spaced.size() - 150) +
             "\" is read-only."},
        {"copy " + accents + " failed", "copy " + accents.substr(0, 1 + 2 * 29) + "\u2026" +
                                            accents.substr(accents.size() - 2 * 269) + " failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(ShortenLongNames(c.text, 300), c.shown);
    }
}

// Text crosses to the toolkit and back unit by unit: a file name's stray bytes (lone low
// surrogates), a lone high surrogate and characters beyond 16 bits keep their values, so the
// name reaches the engine as the same bytes; the window shows those bytes as "\xFF".
TEST(WxTextTest, NamesAndTextKeepEveryUnitBothWays) {
    const struct {
        std::u16string units;
        std::wstring wide;
    } cases[] = {
        {u"plain caf\u00E9.pvp", L"plain caf\u00E9.pvp"},
        {u"bad\xDCFF.pvp", L"bad\xDCFF.pvp"},
        {u"dir\xDCE9/x\xDC80", L"dir\xDCE9/x\xDC80"},
        {u"\xD83D\xDE00 pair", L"\U0001F600 pair"},
        {u"lone \xD800 high", L"lone \xD800 high"},
        {u"high at end \xDBFF", L"high at end \xDBFF"},
    };
    // Beyond Unicode, which no name or text holds, is not cut into false surrogates.
    EXPECT_EQ(ToU16(wxString(L"a\x110000 b")), u"a\uFFFD b");
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.wide));
        EXPECT_EQ(FromU16(c.units).ToStdWstring(), c.wide);
        EXPECT_EQ(ToU16(wxString(c.wide)), c.units);
    }
    for (const std::string bytes : {"bad\xFF.pvp", "dir\xE9/s.pvp", "caf\xC3\xA9\xC3"}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(quenvar::PathToBytes(ToU16(FromU16(quenvar::PathFromBytes(bytes)))), bytes);
        EXPECT_EQ(PathOf(TextOf(std::filesystem::path(bytes))).native(), bytes);
    }
    EXPECT_EQ(ShownName(FromU16(quenvar::PathFromBytes("/d\xE9/bad\xFF.pvp"))),
              wxString("/d\\xE9/bad\\xFF.pvp"));
}

}  // namespace
}  // namespace plotvane

namespace plotvane {
namespace {

// File dialogs start where the user started the program, never in the installation: the
// program's folder or what lies in it, its prefix and the prefix's "bin" folder.
TEST(StartingFolderTest, TheInstallationGivesWayToTheHomeFolder) {
    const std::filesystem::path program = "/opt/pv/lib/plotvane-builder";
    const std::filesystem::path home = "/home/ann";
    struct Case {
        const char* started;
        const char* expected;
    };
    const Case cases[] = {
        {"/home/ann/charts", "/home/ann/charts"},
        {"/opt/pv/lib/plotvane-builder", "/home/ann"},
        {"/opt/pv/lib/plotvane-builder/", "/home/ann"},
        {"/opt/pv/lib/plotvane-builder/help", "/home/ann"},
        {"/opt/pv/lib/plotvane-builder/../plotvane-builder", "/home/ann"},
        {"/opt/pv", "/home/ann"},
        {"/opt/pv/bin", "/home/ann"},
        {"/opt/pv/lib", "/opt/pv/lib"},
        {"/opt/pv/lib/plotvane-builder-data", "/opt/pv/lib/plotvane-builder-data"},
        {"/opt", "/opt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartingFolder(c.started, program, home), std::filesystem::path(c.expected))
            << c.started;
    }
    // A program folder that is not PREFIX/lib/NAME (a build tree) has no prefix to avoid.
    EXPECT_EQ(StartingFolder("/src/build", "/src/build/bin", home), "/src/build");
    EXPECT_EQ(StartingFolder("/src/build/bin", "/src/build/bin", home), home);
}

}  // namespace
}  // namespace plotvane
