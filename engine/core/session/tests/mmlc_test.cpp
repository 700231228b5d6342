// Runs the mmlc program as a user would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "engine/core/session/tests/session_fixture.h"

namespace quenvar {
namespace {

struct MmlcRun {
    int status = -1;
    std::string errors;
};

class Mmlc : public SessionTest {
protected:
    MmlcRun Invoke(const std::string& arguments) {
        const std::string errors = (dir_ / "stderr.txt").string();
        const std::string command = std::string(QV_BIN_DIR) + "/mmlc " + arguments + " 2>" + errors;
        const int status = std::system(command.c_str());
        MmlcRun run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.errors = ReadFile(errors);
        return run;
    }
};

TEST_F(Mmlc, ReportsUsageAndFileErrors) {
    struct Case {
        std::string arguments;
        const char* message;
    };
    const Case cases[] = {
        {"", "usage: mmlc"},
        {"in.mml", "usage: mmlc"},
        {"in.mml -o out.gif", "usage: mmlc"},
        {"--var novalue in.mml -o out.swf", "usage: mmlc"},
        {dir_.string() + "/missing.mml -o " + dir_.string() + "/out.swf", "cannot read"},
    };
    for (const Case& c : cases) {
        const MmlcRun run = Invoke(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
}

TEST_F(Mmlc, CompilesWithTheInstallationData) {
    std::ofstream(dir_ / "in.mml") << "<mml><Text>{title}</Text></mml>";
    const std::string out = (dir_ / "out.swf").string();
    const MmlcRun run =
        Invoke("--base " + base_ + " --var title=Hi " + (dir_ / "in.mml").string() + " -o " + out);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::exists(out));

    // The program directory's data is the default base: its settings log to the file only.
    EXPECT_NE(ReadFile(std::string(QV_BIN_DIR) + "/system.settings").find("system.logto = file"),
              std::string::npos);
}

}  // namespace
}  // namespace quenvar
