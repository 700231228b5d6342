#include "engine/markup/component_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace quenvar {
namespace {

namespace fs = std::filesystem;

TEST(ComponentRegistry, ReadsTheLocalFileOnlyWhenTheMainOneFails) {
    const fs::path dir = fs::path(QV_TEST_TMP) / ("registry_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string folder = dir.string() + "/";
    const std::u16string wideFolder(folder.begin(), folder.end());

    ComponentRegistry registry;
    registry.SetDirectory(wideFolder.c_str());
    EXPECT_EQ(registry.Load(), 0);

    std::ofstream(dir / "componentregistry-local.settings") << "<registry version=\"7\"/>";
    EXPECT_EQ(registry.Load(), 1);
    EXPECT_EQ(registry.Text(), u"<registry version=\"7\"/>");

    std::ofstream(dir / "componentregistry.settings") << "<registry version=\"8\"/>";
    EXPECT_EQ(registry.Load(), 1);
    EXPECT_EQ(registry.Text(), u"<registry version=\"8\"/>");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quenvar
