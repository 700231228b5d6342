// Inputs made to hurt: include and expansion bombs, tens of thousands of tags, a million data
// rows, hostile HTTP servers and outputs that cannot be written, each compiled by mmlc as a
// user would run it. Every run must end within its budget with a message saying why, and no
// file outside the scratch folder may change.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/fake_http_server.h"

namespace {

namespace fs = std::filesystem;

struct MmlcRun {
    int status = -1;
    std::string errors;
    std::chrono::duration<double> seconds{};
};

// What lies in a folder (names, sizes and times), the engine's own log left aside (other tests
// running at the same time append to it).
using Snapshot = std::map<std::string, std::tuple<std::uintmax_t, long long>>;

Snapshot Take(const fs::path& folder) {
    Snapshot files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("quenvar.log") || !entry.is_regular_file()) continue;
        struct stat info {};
        ::stat(entry.path().c_str(), &info);
        files[name] = {entry.file_size(), static_cast<long long>(info.st_mtime)};
    }
    return files;
}

class HostileInput : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(QV_TEST_TMP) / ("hostile_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "home");
        fs::create_directories(dir_ / "tmp");
        fs::permissions(dir_ / "tmp", fs::perms::owner_all, fs::perm_options::replace);
        program_ = Take(QV_BIN_DIR);
    }
    void TearDown() override {
        EXPECT_EQ(Take(QV_BIN_DIR), program_) << "the program folder changed";
        fs::remove_all(dir_);
    }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    // mmlc on a scratch file, its home, temporary and state folders all in the scratch folder,
    // stopped after `limitSeconds` whatever it does. Messages go to the log file and stderr, as
    // the installation's settings have it.
    MmlcRun Compile(const std::string& input, const std::string& arguments = "",
                    const std::string& output = "out.swf", int limitSeconds = 300) {
        const std::string errors = (dir_ / "stderr.txt").string();
        const std::string command =
            "cd " + dir_.string() + " && env HOME=" + (dir_ / "home").string() +
            " XDG_STATE_HOME=" + (dir_ / "home").string() + " TMPDIR=" + (dir_ / "tmp").string() +
            " XDG_RUNTIME_DIR= timeout -s KILL " + std::to_string(limitSeconds) + " " + QV_BIN_DIR +
            "/mmlc --base " + dir_.string() + "/ --var system.logto=file " + arguments + " " +
            (dir_ / input).string() + " -o " + (dir_ / output).string() + " 2>" + errors;
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        MmlcRun run;
        run.seconds = std::chrono::steady_clock::now() - start;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(errors);
        run.errors.assign(std::istreambuf_iterator<char>(in), {});
        return run;
    }

    fs::path dir_;
    Snapshot program_;
};

bool Says(const MmlcRun& run, const std::string& text) {
    return run.errors.find(text) != std::string::npos;
}

TEST_F(HostileInput, IncludeBombStopsAtTheBudget) {
    // Eight files each including the next ten times: 10^8 includes.
    for (int i = 0; i < 8; ++i) {
        std::string text = "<mml>";
        for (int k = 0; k < 10 && i < 7; ++k)
            text += "<Include src='bomb" + std::to_string(i + 1) + ".mml'/>";
        Write("bomb" + std::to_string(i) + ".mml", text + "</mml>");
    }
    const MmlcRun run = Compile("bomb0.mml");
    EXPECT_EQ(run.status, 1) << run.errors.substr(0, 2000);
    EXPECT_TRUE(Says(run, "Too many includes")) << run.errors.substr(0, 2000);
    EXPECT_FALSE(fs::exists(dir_ / "out.swf"));  // errors reported: no output
}

TEST_F(HostileInput, LinkedFolderLoopIsFoundAtOnce) {
    fs::create_directory_symlink(".", dir_ / "loop");
    Write("in.mml", "<mml><Include src='loop/in.mml'/></mml>");
    const MmlcRun run = Compile("in.mml");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Says(run, "was already included")) << run.errors;
}

TEST_F(HostileInput, ExpansionBombStopsAtTheBudget) {
    // Three files of 9 KB: each include expands a thousand references to a 9 KB value again.
    Write(
        "main.mml", "<mml><Var>b = " + std::string(9000, 'x') + "</Var>" + std::string(40, ' ') +
                        [] {
                            std::string includes;
                            for (int i = 0; i < 40; ++i) includes += "<Include src='big.mml'/>";
                            return includes;
                        }() +
                        "</mml>");
    std::string big = "<!--";
    for (int i = 0; i < 1000; ++i) big += "{b}";
    Write("big.mml", big + "-->");
    const MmlcRun run = Compile("main.mml");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Says(run, "Expanded text passes the budget")) << run.errors.substr(0, 2000);
}

TEST_F(HostileInput, HundredThousandTagsFlatAndNested) {
    constexpr int kTags = QV_HOSTILE_TAGS;
    std::string flat = "<mml>";
    for (int i = 0; i < kTags; ++i) flat += "<Unknown" + std::to_string(i % 10) + "/>\n";
    Write("flat.mml", flat + "</mml>");
    MmlcRun run = Compile("flat.mml");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(Says(run, "Unknown tag"));

    std::string nested = "<mml>";
    for (int i = 0; i < kTags; ++i) nested += "<MovieClip>\n";
    for (int i = 0; i < kTags; ++i) nested += "</MovieClip>";
    Write("nested.mml", nested + "</mml>");
    run = Compile("nested.mml");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Says(run, "nested deeper than")) << run.errors.substr(0, 2000);
    EXPECT_LT(run.errors.size(), 20000u);  // one message, not one per level
}

TEST_F(HostileInput, MillionRowDataSet) {
    std::string rows = "<mml><DataSet dataset='big'>\n<big:a,b,c>\n";
    for (int i = 0; i < 1000000; ++i) rows += std::to_string(i) + ",x,y\n";
    Write("rows.mml", rows + "</DataSet><Label name='{big$a.999999}'/></mml>");
    const MmlcRun run = Compile("rows.mml");
    EXPECT_EQ(run.status, 0) << run.errors.substr(0, 2000);
}

TEST_F(HostileInput, HostileServersEndWithinTheirLimits) {
    test_support::FakeServer server(
        {"<endless>", "<drip>HTTP/1.0 200 OK\r\nX-Slow: 1", "<drip>HTTP/1.0 200 OK\r\n\r\nbody"});
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port());
    Write("net.mml", "<mml><Image src='" + url + "/a.png'/><Image src='" + url +
                         "/b.png'/><Image src='" + url + "/c.png'/></mml>");
    const MmlcRun run =
        Compile("net.mml", "--var system.downloadbytes=1000000 --var system.downloadseconds=3");
    EXPECT_EQ(run.status, 1);
    EXPECT_LT(run.seconds, std::chrono::seconds(60));
    EXPECT_TRUE(Says(run, "a.png")) << run.errors;
    EXPECT_TRUE(Says(run, "c.png")) << run.errors;
    // No download is left behind.
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp") || [&] {
        for (const auto& entry : fs::recursive_directory_iterator(dir_ / "tmp"))
            if (entry.is_regular_file()) return false;
        return true;
    }());
}

TEST_F(HostileInput, ASilentServerIsWaitedForOnce) {
    // Twenty pictures from a server that accepts and never answers: the first download waits
    // for its time-out, the others fail at once with the same message.
    test_support::FakeServer server(std::vector<std::string>(20, "<hang>"));
    std::string markup = "<mml>";
    for (int i = 0; i < 20; ++i) {
        markup += "<Image src='" + server.Url("/a" + std::to_string(i) + ".png") + "'/>";
    }
    Write("silent.mml", markup + "</mml>");
    const MmlcRun run = Compile("silent.mml", "", "out.swf", 60);
    EXPECT_EQ(run.status, 1);
    EXPECT_LT(run.seconds, std::chrono::seconds(15));
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(Says(run, "a0.png")) << run.errors;
    EXPECT_TRUE(Says(run, "a19.png")) << run.errors;
}

TEST_F(HostileInput, DownloadsStopAtTheCompileBudget) {
    // Silent servers on three ports: the first download takes the whole budget, the others
    // are not tried.
    std::vector<std::unique_ptr<test_support::FakeServer>> servers;
    std::string markup = "<mml>";
    for (int i = 0; i < 3; ++i) {
        servers.push_back(
            std::make_unique<test_support::FakeServer>(std::vector<std::string>{"<hang>"}));
        markup += "<Image src='" + servers.back()->Url("/b.png") + "'/>";
    }
    Write("budget.mml", markup + "</mml>");
    const MmlcRun run = Compile("budget.mml", "--var system.downloadbudget=2", "out.swf", 60);
    EXPECT_EQ(run.status, 1);
    EXPECT_LT(run.seconds, std::chrono::seconds(15));
    EXPECT_TRUE(Says(run, "budget of 2 seconds")) << run.errors;
    EXPECT_EQ(servers[1]->Requests().size() + servers[2]->Requests().size(), 0u);
}

TEST_F(HostileInput, OutputsThatCannotBeWrittenFailLoudly) {
    Write("in.mml", "<mml><Label name='x'/></mml>");
    fs::create_symlink("/dev/full", dir_ / "full.swf");
    MmlcRun run = Compile("in.mml", "", "full.swf");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Says(run, "cannot write")) << run.errors;
}

}  // namespace
