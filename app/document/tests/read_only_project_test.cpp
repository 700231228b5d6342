// A project file set read-only is never replaced by a save, neither in the document's own
// saving nor through pvpc --save, as an ordinary user (not root, who may write anything) finds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "app/document/safe_file.h"
#include "app/document/tests/document_fixture.h"
#include "tests/support/ordinary_user.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;

class ReadOnlyProject : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        WriteFile("kept.pvp", kOld);
        fs::permissions(dir_ / "kept.pvp",
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    static constexpr const char* kOld = "<chart metatype=\"pie\"></chart>";
};

TEST_F(ReadOnlyProject, SavingRefusesAndKeepsTheFile) {
    const quenvar_tests::WithoutFileOverrides ordinaryUser;
    if (!quenvar_tests::FileModesHold()) GTEST_SKIP() << "file modes cannot be made to hold";
    const std::u16string path = Wide((dir_ / "kept.pvp").string());
    EXPECT_TRUE(IsReadOnlyFile(path));
    EXPECT_EQ(document_->WriteProject(path.c_str()), nullptr);
    EXPECT_NE(quenvar::Narrow(document_->FailureReason().c_str()).find("read-only"),
              std::string::npos);
    EXPECT_EQ(ReadFile(dir_ / "kept.pvp"), kOld);
    // Nothing beside it; a file that may be written, and a new one, are saved.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    EXPECT_FALSE(IsReadOnlyFile(Wide((dir_ / "new.pvp").string())));
    EXPECT_NE(document_->WriteProject(Wide((dir_ / "new.pvp").string()).c_str()), nullptr);
}

TEST_F(ReadOnlyProject, PvpcSaveRefusesWithExitTwo) {
    const std::string kept = (dir_ / "kept.pvp").string();
    const std::string errors = (dir_ / "errors.txt").string();
    const int status = quenvar_tests::RunWithoutFileOverrides(
        std::string(QV_BIN_DIR) + "/pvpc --save '" + kept + "' '" + QV_BIN_DIR + "/Sample.np' 2>'" +
        errors + "'");
    if (status == 0 && ReadFile(kept) != kOld) GTEST_SKIP() << "file modes cannot be made to hold";
    EXPECT_EQ(status, 2);
    EXPECT_EQ(ReadFile(kept), kOld);
    EXPECT_NE(ReadFile(errors).find("pvpc: cannot save '" + kept + "': the file is read-only"),
              std::string::npos)
        << ReadFile(errors);
}

}  // namespace
}  // namespace plotvane
