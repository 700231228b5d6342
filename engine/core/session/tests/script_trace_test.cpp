// Scripts of the gallery compiled by mmlc into movies, checked by an independent action decoder
// and run by a real player, whose trace lines must be exactly the expected ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/session/tests/gallery_support.h"

namespace quenvar {
namespace {

using namespace gallery;

using Lines = std::vector<std::string>;

// The trace lines without the empty one after the last line break.
Lines Traces(const fs::path& movie) {
    Lines lines = Play(movie);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

TEST(ScriptTrace, ActionsDecodeOnRecordBoundaries) {
    const fs::path language = CompileGallery("script_language");
    const fs::path publish = CompileGallery("script_publish");
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    for (const fs::path& movie : {language, publish}) {
        const std::string dump = Dump(movie, true);
        EXPECT_EQ(Count(dump, "error"), 0u) << dump;
        EXPECT_GE(Count(dump, "\"type\":31"), 2u) << dump;  // DoAction tags
    }
}

// Event scripts go inside the button with their conditions; an unknown event is reported and
// its script dropped, and the compile goes on.
TEST(ScriptTrace, ButtonEventScripts) {
    // An unknown event is an error naming it, and the compile writes no movie.
    CompileGallery("script_button_unknown_event",
                   "[e] In " + kGallery +
                       "script_button_unknown_event.mml - Create scripting command on frame 0: "
                       "Unknown button event 'sideways' at line 7\n");
    const fs::path movie = CompileGallery("script_button");
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    const std::string dump = Dump(movie, true);
    EXPECT_EQ(Count(dump, "\"conditions\":"), 3u) << dump;
    EXPECT_EQ(Count(dump, "\"overUpToOverDown\":true"), 1u);  // press
    EXPECT_EQ(Count(dump,
                    "\"idleToOverUp\":true,\"overUpToIdle\":false,\"overUpToOverDown\":false,"
                    "\"overDownToOverUp\":true"),
              1u);  // release and roll over
    EXPECT_EQ(Count(dump, "\"keyPress\":13"), 1u);
    EXPECT_EQ(Count(dump, "\"value\":\"frame\""), 1u);
}

TEST(ScriptTrace, LanguageRunsInThePlayer) {
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    const Lines expected = {
        "7",
        "abcd5",
        "1",
        "2.5",
        "3",
        "true",
        "false",
        "true",
        "7",
        "19",
        "55",
        "5",
        "8",
        "three,other",
        "720",
        "55",
        "1x",
        "2",
        "4:4:3-4-5-6",
        "CHART5h",
        "object string function",
        "cdata 012true",
        "frame one",
        "label 3",
        "frame 5",
    };
    EXPECT_EQ(Traces(CompileGallery("script_language")), expected);
}

TEST(ScriptTrace, PublishedValuesArePlayedUnchanged) {
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    const Lines expected = {
        "say \"hi\" and 'bye'",
        "back\\slash \\\" and \\n stays",
        "say \"hi\" and 'bye'",
        "\");trace(\"pwned\");//",
        "first|two \"quoted\" words",
        "23",
        "line one",
        "line two \\ end",
        "true",
        "a",
    };
    EXPECT_EQ(Traces(CompileGallery("script_publish")), expected);
}

}  // namespace
}  // namespace quenvar
