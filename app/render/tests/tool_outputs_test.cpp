// The outputs of mmlc, pvpc and swfrender as their one write routine treats them, through their
// command lines: outputs that are not regular files (a FIFO, "/dev/stdout") written as a shell's
// ">" writes them and never waited on past a stop signal; an output replaced keeping its access
// list, extended attributes and other names, as root and as an ordinary user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ordinary_user.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

// One program writing one output, named OUT in its arguments.
struct Tool {
    const char* name;
    const char* extension;
    std::string arguments;
};

class ToolOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            fs::path(QV_TEST_TMP) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir_);
        const std::string movie = (dir_ / "movie.swf").string();
        ASSERT_EQ(Shell(Bin() + "/mmlc " + kMarkup + " -o " + movie), 0);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    static std::string Bin() { return QV_BIN_DIR; }
    // The command that runs `tool` with `out` as its output, its messages to a file.
    std::string Command(const Tool& tool, const std::string& out) const {
        std::string arguments = tool.arguments;
        arguments.replace(arguments.find("OUT"), 3, out);
        return Bin() + "/" + tool.name + " " + arguments + " 2>>" + (dir_ / "errors.txt").string();
    }
    // The three programs with outputs that take a while to make: a movie, a compiled chart, a
    // picture.
    std::vector<Tool> Compilers() const {
        return {{"mmlc", ".swf", kMarkup + " -o OUT"},
                {"pvpc", ".swf", Bin() + "/Sample.np -o OUT"},
                {"swfrender", ".png", (dir_ / "movie.swf").string() + " OUT"}};
    }
    // The three programs replacing a file: pvpc saving the project, as a user does.
    std::vector<Tool> Replacers() const {
        return {{"mmlc", ".swf", kMarkup + " -o OUT"},
                {"pvpc", ".pvp", Bin() + "/Sample.np --save OUT"},
                {"swfrender", ".png", (dir_ / "movie.swf").string() + " OUT"}};
    }

    const std::string kMarkup =
        std::string(QV_SOURCE_DIR) + "/engine/markup/tests/gallery/place_layout.mml";
    fs::path dir_;
};

// With a reader, a FIFO gets the whole output, and so does "/dev/stdout" on a pipe or a file;
// without one, SIGTERM and SIGINT end the wait (timeout's 124: a KILL was not needed). Nothing is
// left beside the FIFO.
TEST_F(ToolOutputs, OutputsThatAreNotFilesAreWrittenAsAShellWould) {
    for (const Tool& tool : Compilers()) {
        SCOPED_TRACE(tool.name);
        const fs::path reference = dir_ / (std::string("reference") + tool.extension);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(Shell(Command(tool, reference.string())), 0) << Read(dir_ / "errors.txt");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string expected = Read(reference);

        const fs::path fifo = dir_ / (std::string("f") + tool.extension);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        const fs::path read = dir_ / "read.bin";
        EXPECT_EQ(Shell("cat " + fifo.string() + " >" + read.string() + " & " +
                        Command(tool, fifo.string()) + "; s=$?; wait; exit $s"),
                  0)
            << Read(dir_ / "errors.txt");
        // Compared whole, without printing a movie.
        EXPECT_TRUE(Read(read) == expected) << Read(read).size() << " bytes read";
        for (const char* redirect : {" | cat >", " >"}) {
            EXPECT_EQ(Shell(Command(tool, "/dev/stdout") + redirect + read.string()), 0);
            EXPECT_TRUE(Read(read) == expected) << redirect << Read(dir_ / "errors.txt");
        }

        // Long past the time the program takes to reach its output.
        const std::string wait = std::to_string(2 * seconds + 1);
        const std::set<std::string> listed = Listing(dir_);
        for (const char* signal : {"TERM", "INT"}) {
            EXPECT_EQ(Shell("timeout -k 10 -s " + std::string(signal) + " " + wait + " " +
                            Command(tool, fifo.string())),
                      124)
                << signal;
        }
        EXPECT_EQ(Listing(dir_), listed);
        fs::remove(fifo);
    }
}

// Whether this file system keeps access lists and user attributes, and their commands are here.
bool KeepsAttributes(const fs::path& dir) {
    const std::string probe = (dir / "probe").string();
    return Shell("touch " + probe + " && setfacl -m u:65534:r " + probe +
                 " 2>/dev/null && setfattr -n user.probe -v 1 " + probe + " 2>/dev/null") == 0;
}

// "chmod 640; setfacl -m u:65534:rw; setfattr -n user.tag": a replaced output keeps the list,
// whose mask the group bits show, so the owning group gains no write, and the attribute.
TEST_F(ToolOutputs, AReplacedOutputKeepsItsAccessListAndAttributes) {
    if (!KeepsAttributes(dir_)) GTEST_SKIP() << "no access lists or user attributes here";
    for (const bool ordinary : {false, true}) {
        for (const Tool& tool : Replacers()) {
            SCOPED_TRACE(std::string(tool.name) + (ordinary ? " as an ordinary user" : " as root"));
            const std::string out = (dir_ / (std::string("s") + tool.extension)).string();
            ASSERT_EQ(
                Shell("echo old >" + out + " && chmod 640 " + out + " && setfacl -m u:65534:rw " +
                      out + " && setfattr -n user.tag -v keep " + out),
                0);
            const std::string list = (dir_ / "list.txt").string();
            const std::string readList = "getfacl -n --absolute-names " + out + " >" + list +
                                         " && getfattr --absolute-names -n user.tag " + out +
                                         " >>" + list;
            ASSERT_EQ(Shell(readList), 0);
            const std::string before = Read(list);
            const int status = ordinary ? quenvar_tests::RunWithoutFileOverrides(Command(tool, out))
                                        : Shell(Command(tool, out));
            if (status == quenvar_tests::kOverridesKept) continue;
            EXPECT_EQ(status, 0) << Read(dir_ / "errors.txt");
            EXPECT_NE(Read(out), "old\n");
            EXPECT_EQ(Shell(readList), 0);
            EXPECT_EQ(Read(list), before);
        }
    }
}

// A file with a second name is written in place: both names see the new content.
TEST_F(ToolOutputs, EveryNameOfAReplacedOutputSeesTheNewContent) {
    for (const bool ordinary : {false, true}) {
        for (const Tool& tool : Replacers()) {
            SCOPED_TRACE(std::string(tool.name) + (ordinary ? " as an ordinary user" : " as root"));
            const fs::path out = dir_ / (std::string("h") + tool.extension);
            const fs::path other = dir_ / (std::string("other") + tool.extension);
            fs::remove(other);
            std::ofstream(out) << "old";
            fs::create_hard_link(out, other);
            const std::string command = Command(tool, out.string());
            const int status =
                ordinary ? quenvar_tests::RunWithoutFileOverrides(command) : Shell(command);
            if (status == quenvar_tests::kOverridesKept) continue;
            EXPECT_EQ(status, 0) << Read(dir_ / "errors.txt");
            EXPECT_NE(Read(out), "old");
            EXPECT_EQ(Read(other), Read(out));
            EXPECT_EQ(fs::hard_link_count(out), 2u);
        }
    }
}

}  // namespace
}  // namespace plotvane
