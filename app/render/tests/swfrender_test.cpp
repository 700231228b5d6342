#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/render/tests/render_support.h"
#include "engine/import/swf/swf_reader.h"
#include "tests/support/loader_failure.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/sanitized_build.h"

namespace plotvane {
namespace {

using namespace plotvane::testing;

int RunSwfRender(const std::string& arguments) {
    const std::string command =
        std::string(QV_BIN_DIR) + "/swfrender " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// swfrender reads the movie back through the importer and draws what the renderer draws from
// the compiled movie itself; damaged movies give a message and exit 1, never a picture.
TEST(SwfRender, DrawsImportedMoviesAndRefusesDamagedOnes) {
    const CompiledMovie movie =
        CompileFile(std::string(QV_SOURCE_DIR) + "/engine/markup/tests/gallery/place_layout.mml");
    const fs::path swf = quenvar::swf_tools::ScratchFile("swfrender", "place_layout.swf");
    std::ofstream(swf, std::ios::binary) << movie.swf;
    const fs::path png = quenvar::swf_tools::ScratchFile("swfrender", "place_layout.png");
    ASSERT_EQ(RunSwfRender(swf.string() + " " + png.string()), 0);

    cairo_surface_t* drawn = cairo_image_surface_create_from_png(png.c_str());
    const SurfacePtr expected = RenderFrame(movie);
    ASSERT_EQ(cairo_surface_status(drawn), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(drawn), cairo_image_surface_get_width(expected.get()));
    for (const auto& [x, y] : {std::pair{20, 20}, {75, 45}, {110, 20}, {140, 20}, {30, 80}}) {
        EXPECT_EQ(PixelAt(drawn, x, y), PixelAt(expected.get(), x, y)) << x << "," << y;
    }
    cairo_surface_destroy(drawn);

    const fs::path none = quenvar::swf_tools::ScratchFile("swfrender", "none.png");
    std::filesystem::remove(none);
    EXPECT_EQ(RunSwfRender(png.string() + " " + none.string()), 1);  // not a movie
    EXPECT_FALSE(std::filesystem::exists(none));
    EXPECT_EQ(RunSwfRender(swf.string()), 2);
    EXPECT_EQ(RunSwfRender(swf.string() + " " + none.string() + " --size 0x10"), 2);
}

// The picture goes only to a ".png" name, in any case, that is not the movie under another
// name: anything else is a usage error that names the output, and the movie stays as it was.
TEST(SwfRender, NeverWritesOverItsMovieOrUnderAnotherName) {
    const CompiledMovie movie =
        CompileFile(std::string(QV_SOURCE_DIR) + "/engine/markup/tests/gallery/place_layout.mml");
    const fs::path swf = quenvar::swf_tools::ScratchFile("swfrender", "movie.swf");
    std::ofstream(swf, std::ios::binary) << movie.swf;
    const fs::path folder = swf.parent_path();
    for (const char* name : {"hard.png", "soft.png", "x.jpg"}) fs::remove(folder / name);
    fs::create_hard_link(swf, folder / "hard.png");
    fs::create_symlink(swf, folder / "soft.png");
    const std::string dotted = (folder / "." / "movie.swf").string();
    for (const std::string& output :
         {swf.string(), dotted, (folder / "hard.png").string(), (folder / "soft.png").string(),
          (folder / "x.jpg").string()}) {
        int status = 0;
        const std::string errors = quenvar::swf_tools::RunCommand(
            std::string(QV_BIN_DIR) + "/swfrender " + swf.string() + " " + output + " 2>&1",
            &status);
        EXPECT_EQ(WEXITSTATUS(status), 2) << output;
        EXPECT_EQ(errors.rfind("swfrender: output '" + output + "' ", 0), 0u) << errors;
        EXPECT_NE(errors.find("\nusage: swfrender"), std::string::npos) << errors;
    }
    std::ifstream in(swf, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), movie.swf);
    EXPECT_FALSE(fs::exists(folder / "x.jpg"));

    const fs::path upper = quenvar::swf_tools::ScratchFile("swfrender", "MOVIE.PNG");
    ASSERT_EQ(RunSwfRender(swf.string() + " " + upper.string()), 0);
    std::ifstream png(upper, std::ios::binary);
    std::string signature(8, '\0');
    png.read(signature.data(), 8);
    EXPECT_EQ(signature, "\x89PNG\r\n\x1A\n");
}

// A read-only picture is refused with its path and the reason, as an ordinary user finds it, and
// kept; a link is drawn through, the link kept; a name of 255 bytes is written.
TEST(SwfRender, RefusesReadOnlyPicturesAndWritesThroughLinks) {
    const CompiledMovie movie =
        CompileFile(std::string(QV_SOURCE_DIR) + "/engine/markup/tests/gallery/place_layout.mml");
    const fs::path swf = quenvar::swf_tools::ScratchFile("swfrender", "ro.swf");
    std::ofstream(swf, std::ios::binary) << movie.swf;
    const fs::path folder = swf.parent_path();
    const fs::path kept = folder / "kept.png";
    fs::remove(kept);
    std::ofstream(kept) << "kept";
    fs::permissions(kept, fs::perms::owner_read);
    const fs::path errors = folder / "ro-errors.txt";
    const int status = quenvar_tests::RunWithoutFileOverrides(
        std::string(QV_BIN_DIR) + "/swfrender " + swf.string() + " " + kept.string() + " 2>" +
        errors.string());
    if (status != quenvar_tests::kOverridesKept) {
        EXPECT_EQ(status, 1);
        std::ifstream text(errors);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(text), {}),
                  "swfrender: cannot write '" + kept.string() + "': Permission denied\n");
        std::ifstream in(kept);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    }

    const fs::path target = folder / "target.png", link = folder / "link.png";
    fs::remove(target);
    fs::remove(link);
    fs::create_symlink("target.png", link);
    EXPECT_EQ(RunSwfRender(swf.string() + " " + link.string()), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_GT(fs::file_size(target), 8u);
    const fs::path longest = folder / (std::string(251, 'p') + ".png");
    EXPECT_EQ(RunSwfRender(swf.string() + " " + longest.string()), 0);
    EXPECT_GT(fs::file_size(longest), 8u);
}

// A movie cut in half is drawn as far as it was read, with a warning that names it.
TEST(SwfRender, DrawsWhatWasReadOfAMovieCutShort) {
    const CompiledMovie movie =
        CompileFile(std::string(QV_SOURCE_DIR) + "/engine/markup/tests/gallery/place_layout.mml");
    quenvar::SwfReader reader;  // the uncompressed form, which can be cut anywhere
    ASSERT_TRUE(reader.OpenMemory(
        {reinterpret_cast<const std::uint8_t*>(movie.swf.data()), movie.swf.size()}));
    const std::string whole(reader.Data().begin(), reader.Data().end());
    const fs::path cut = quenvar::swf_tools::ScratchFile("swfrender", "cut.swf");
    std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() / 2);
    const fs::path png = quenvar::swf_tools::ScratchFile("swfrender", "cut.png");
    std::filesystem::remove(png);
    int status = 0;
    const std::string errors = quenvar::swf_tools::RunCommand(
        std::string(QV_BIN_DIR) + "/swfrender " + cut.string() + " " + png.string() + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(errors.find("warning: The movie '" + cut.string() + "' ends before its end tag"),
              std::string::npos)
        << errors;
    EXPECT_TRUE(std::filesystem::exists(png));
}

// A movie that cannot be read is named with the system's reason; one unreadable for its mode
// is read as an ordinary user meets it.
TEST(SwfRender, AnUnreadableMovieGivesItsNameAndTheReason) {
    const fs::path locked = quenvar::swf_tools::ScratchFile("swfrender", "locked.swf");
    std::ofstream(locked) << "FWS";
    fs::permissions(locked, fs::perms::none);
    const fs::path folder = quenvar::swf_tools::ScratchFile("swfrender", "folder.swf");
    fs::create_directories(folder);
    const fs::path missing = quenvar::swf_tools::ScratchFile("swfrender", "missing.swf");
    fs::remove(missing);
    const fs::path png = quenvar::swf_tools::ScratchFile("swfrender", "unread.png");
    fs::remove(png);
    const quenvar_tests::WithoutFileOverrides asUser;
    for (const auto& [movie, reason] : {std::pair{missing, "No such file or directory"},
                                        {folder, "Is a directory"},
                                        {locked, "Permission denied"}}) {
        if (movie == locked && !quenvar_tests::FileModesHold()) continue;
        int status = 0;
        const std::string errors = quenvar::swf_tools::RunCommand(
            std::string(QV_BIN_DIR) + "/swfrender " + movie.string() + " " + png.string() + " 2>&1",
            &status);
        EXPECT_EQ(WEXITSTATUS(status), 1) << movie;
        EXPECT_EQ(errors,
                  "swfrender: '" + movie.string() + "': cannot read the file: " + reason + "\n");
    }
    EXPECT_FALSE(fs::exists(png));
}

// Memory that runs out is said as such, with the file's name, and the run fails (exit 1): a
// movie whose body inflates to more than the process may map, and a picture too large for it.
TEST(SwfRender, RunningOutOfMemoryIsSaidWithTheFilesName) {
    if (quenvar_tests::kSanitizedBuild) GTEST_SKIP() << "the sanitizers need more address space";
    const fs::path inflating = quenvar::swf_tools::ScratchFile("swfrender", "inflating.swf");
    // A compressed movie of 255 MiB, the most the reader takes.
    std::ofstream(inflating, std::ios::binary)
        << std::string("CWS\x0a\x00\x00\xf0\x0f", 8) << std::string("\x78\x9c\x03\x00", 4);
    const CompiledMovie movie =
        CompileFile(std::string(QV_SOURCE_DIR) + "/engine/markup/tests/gallery/place_layout.mml");
    const fs::path small = quenvar::swf_tools::ScratchFile("swfrender", "small.swf");
    std::ofstream(small, std::ios::binary) << movie.swf;
    const fs::path png = quenvar::swf_tools::ScratchFile("swfrender", "oom.png");
    fs::remove(png);
    for (const auto& [arguments, message] :
         {std::pair{inflating.string() + " " + png.string(),
                    "swfrender: '" + inflating.string() + "': out of memory\n"},
          {small.string() + " " + png.string() + " --size 16384x16384",
           "swfrender: cannot write '" + png.string() + "': out of memory\n"}}) {
        int status = 0;
        const std::string errors = quenvar::swf_tools::RunCommand(
            "ulimit -v 200000; " + std::string(QV_BIN_DIR) + "/swfrender " + arguments + " 2>&1",
            &status);
        EXPECT_EQ(WEXITSTATUS(status), 1) << arguments;
        EXPECT_EQ(errors, message);
        EXPECT_FALSE(fs::exists(png));
    }
}

// --ms and --last are alternatives; "--" ends the options; --help and -h print the usage on
// stdout; names that are not UTF-8 are drawn to and shown readably.
TEST(SwfRender, OptionsAndNamesThatAreNotUtf8) {
    const CompiledMovie movie =
        CompileFile(std::string(QV_SOURCE_DIR) + "/engine/markup/tests/gallery/place_layout.mml");
    const fs::path folder = quenvar::swf_tools::ScratchFile("swfrender", "dir\xe9");
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "-m\xff.swf", std::ios::binary) << movie.swf;
    const std::string swfrender = std::string(QV_BIN_DIR) + "/swfrender";
    const std::string inFolder = "cd '" + folder.string() + "' && " + swfrender;
    int status = 0;
    std::string said = quenvar::swf_tools::RunCommand(
        inFolder + " --ms 10 --last -- '-m\xff.swf' p.png 2>&1", &status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(said.rfind("swfrender: --ms and --last are alternatives", 0), 0u) << said;
    EXPECT_FALSE(fs::exists(folder / "p.png"));
    said = quenvar::swf_tools::RunCommand(inFolder + " --last -- '-m\xff.swf' 'p\xfe.png' 2>&1",
                                          &status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    EXPECT_TRUE(fs::exists(folder / "p\xfe.png"));
    said = quenvar::swf_tools::RunCommand(inFolder + " 'none\xff.swf' p.png 2>&1", &status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(said.rfind("swfrender: 'none\\xFF.swf': ", 0), 0u) << said;
    for (const char* help : {"--help", "-h"}) {
        said = quenvar::swf_tools::RunCommand(swfrender + " " + help + " 2>/dev/null", &status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << help;
        EXPECT_EQ(said.rfind("usage: swfrender ", 0), 0u) << said;
    }
}

// Whatever the limit on memory, the run ends with the picture or with the one line that says
// memory ran out, never an abort; below some limit only the system's loader can speak.
TEST(SwfRender, EveryMemoryLimitGivesThePictureOrOutOfMemory) {
    if (quenvar_tests::kSanitizedBuild) GTEST_SKIP() << "the sanitizers need more address space";
    const CompiledMovie movie =
        CompileFile(std::string(QV_SOURCE_DIR) + "/engine/markup/tests/gallery/place_layout.mml");
    const fs::path swf = quenvar::swf_tools::ScratchFile("swfrender", "limits.swf");
    std::ofstream(swf, std::ios::binary) << movie.swf;
    const fs::path png = quenvar::swf_tools::ScratchFile("swfrender", "limits.png");
    int drawn = 0;
    bool loaderFailed = false;
    for (int limit = 14000; limit <= 28000; limit += 250) {
        fs::remove(png);
        int status = 0;
        const std::string said = quenvar::swf_tools::RunCommand(
            "ulimit -v " + std::to_string(limit) + "; " + std::string(QV_BIN_DIR) + "/swfrender " +
                swf.string() + " " + png.string() + " 2>&1",
            &status);
        const int exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        loaderFailed = quenvar_tests::FailedInTheLoader(exit, said, {}, loaderFailed);
        if (loaderFailed) continue;
        if (exit == 0) {
            ++drawn;
            continue;
        }
        EXPECT_EQ(exit, 1) << limit << ": " << said;
        EXPECT_TRUE(said.ends_with("swfrender: '" + swf.string() + "': out of memory\n") ||
                    said == "swfrender: out of memory\n")
            << limit << ": " << said;
        EXPECT_FALSE(fs::exists(png)) << limit;
    }
    EXPECT_GT(drawn, 0);
}

}  // namespace
}  // namespace plotvane
