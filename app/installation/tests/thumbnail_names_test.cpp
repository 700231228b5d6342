// pvthumbs names a thumbnail as the lists look it up when a chart type or layout gives no icon:
// "<metatype>.<category>.<name>.png" for an element entry, "<name>.png" for a frame,
// "<file>.png" for a layout. The shipped data always gives icons, so a copy of the
// installation with icon-less entries added shows it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kBin = QV_BIN_DIR;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file with its RegistryType's icon taken out and its name replaced.
void WriteWithoutIcon(const fs::path& from, const fs::path& to, const std::string& name) {
    std::string text = ReadText(from);
    text = std::regex_replace(text, std::regex(R"re( icon="[^"]*")re"), "");
    text = std::regex_replace(text, std::regex(R"re(( name=")[^"]*")re"), "$1" + name + "\"",
                              std::regex_constants::format_first_only);
    std::ofstream(to, std::ios::binary) << text;
}

TEST(ThumbnailNames, EntriesWithoutIconsAreNamedAsTheListsLookThemUp) {
    const fs::path base = fs::path(QV_TEST_TMP) / "thumbnail_names";
    fs::remove_all(base);
    fs::create_directories(base);
    fs::copy(kBin / "chart", base / "chart", fs::copy_options::recursive);
    for (const char* file : {"Sample.np", "system.settings"}) fs::copy(kBin / file, base / file);
    WriteWithoutIcon(kBin / "chart/element/bar.cml", base / "chart/element/abar.cml", "Plain");
    WriteWithoutIcon(kBin / "chart/frame/light.cml", base / "chart/frame/alight.cml", "Bare");
    WriteWithoutIcon(kBin / "chart/layout/plain.settings", base / "chart/layout/bare.settings",
                     "Bare page");

    const std::string command = (kBin / "pvthumbs").string() + " --base " + base.string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    const fs::path imgs = base / "imgs";
    for (const char* metatype : {"cluster", "stacked", "stacked%"}) {
        const std::string file = std::string(metatype) + ".column.Plain.png";
        EXPECT_TRUE(fs::is_regular_file(imgs / "seriestypes/styles" / file)) << file;
    }
    EXPECT_TRUE(fs::is_regular_file(imgs / "axistypes/styles/Bare.png"));
    EXPECT_TRUE(fs::is_regular_file(imgs / "layouts/bare.png"));
    // The entries with icons keep their names beside them.
    EXPECT_TRUE(fs::is_regular_file(imgs / "seriestypes/styles/bar.png"));
    EXPECT_TRUE(fs::is_regular_file(imgs / "templates/pie.png"));
    fs::remove_all(base);
}

int ExitStatus(const std::string& arguments) {
    const int status =
        std::system(((kBin / "pvthumbs").string() + " " + arguments + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Without the installation it draws from, pvthumbs fails instead of drawing nothing.
TEST(ThumbnailNames, MissingInstallationAndUsage) {
    const fs::path base = fs::path(QV_TEST_TMP) / "thumbnail_empty";
    fs::remove_all(base);
    fs::create_directories(base);
    EXPECT_EQ(ExitStatus("--base " + base.string()), 1);
    EXPECT_FALSE(fs::exists(base / "imgs/templates"));
    EXPECT_EQ(ExitStatus("--bad"), 2);
    fs::remove_all(base);
}

}  // namespace
