// Publishing to PowerPoint: the chart inside the wrapper movie, handed to pptwrap, which makes
// the presentation.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/document/chart_document.h"
#include "app/publish/child_program.h"
#include "app/publish/powerpoint_wrapper.h"
#include "app/publish/publish_flow.h"
#include "app/publish/publish_steps.h"
#include "app/snapshot/guard_numbers.h"
#include "app/snapshot/presentation_name.h"
#include "engine/core/session/engine_session.h"
#include "engine/tools/common/tool_support.h"

namespace plotvane {
namespace {

// pptwrap's exit code for a presentation it did not write.
constexpr int kPptwrapNotWritten = 1;

// Whether a program of that name lies in a folder of PATH, as the child would find it.
bool OnSearchPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    // An unset PATH is treated as an empty one, which the loop reads as a single empty entry.
    std::string_view folders = path != nullptr ? path : "";
    while (true) {
        const std::size_t colon = folders.find(':');
        const std::string folder(folders.substr(0, colon));
        // An empty entry means the current folder. With "/usr/bin::/opt" and "soffice" the
        // candidates are "/usr/bin/soffice", "./soffice" and "/opt/soffice".
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        // Without a colon the entry just tried was the last one, as substr had taken the whole
        // rest.
        if (colon == std::string_view::npos) return false;
        folders.remove_prefix(colon + 1);
    }
}

}  // namespace

PublishReport PublishPowerpoint(PublishContext& context, const PowerpointChoice& choice) {
    constexpr std::string_view kNotSaved = "Could not save the PowerPoint file";
    constexpr std::string_view kNotSavedCaption = "Error Saving PowerPoint";
    ChartDocument& document = context.document;
    // The choice carries no size, so the layout size of the document serves the media, the
    // wrapper's stage and pptwrap's arguments alike.
    const auto width = static_cast<std::uint16_t>(document.GetLayoutWidth());
    const auto height = static_cast<std::uint16_t>(document.GetLayoutHeight());
    document.SetMediaWidth(width);
    document.SetMediaHeight(height);
    document.PrepareMovie();
    // The variable is not removed at the end of a publication, so the click case has to delete
    // what an earlier automatic start may have left. It must be settled before the wrapper is
    // compiled below.
    if (choice.autoPlay) {
        context.engine.SetVariableInt(u"PPT.autoPlay", 1);
    } else {
        context.engine.DeleteVariable(u"PPT.autoPlay");
    }
    std::string reason;
    // The chart is needed as markup, not compiled, because the wrapper places it in a clip. Null
    // means failure, with the cause in the reason.
    const char16_t* chart = BuildChartMarkup(context, kFeatureAll, reason);
    if (chart == nullptr) return Failure(kNotSaved, kNotSavedCaption, reason);
    CompileMarkup(context, PowerpointWrapperMarkup(width, height, chart));
    document.SetCompression(9);

    const std::string movie = TemporaryFolder(context) + "out.ppt.swf";
    std::error_code ignored;
    // A movie left by an earlier run must not pass for this one. A missing file is no error, so
    // the code is ignored.
    std::filesystem::remove(movie, ignored);
    if (!WriteTemporaryMovie(context, movie, reason))
        return Failure(kNotSaved, kNotSavedCaption, reason);

    const std::vector<std::string> arguments = {
        context.applicationDir + "/bin/pptwrap",
        movie,
        choice.path,
        "0",
        "0",
        std::to_string(width),
        std::to_string(height),
        std::to_string(DrawGuardNumber(kPptwrapGuardDivisor)),
    };
    // Calling an empty std::function throws, so the test lets a caller without a status bar leave
    // it unset.
    if (context.showStatus) context.showStatus("Please wait, generating PowerPoint file to disk");
    // The same error file and time limit go to the run and to ChildFailure, so the message
    // describes the run that failed.
    const std::string errors = ChildErrorsPath(context);
    const int seconds = ChildSeconds(context);
    if (const int code = RunChildProgram(arguments, seconds, errors); code != 0) {
        // Only the older format needs an office suite; any other failure says what it was.
        if (code == kPptwrapNotWritten && !IsPptxName(choice.path) && !OnSearchPath("soffice")) {
            return Failure("Please make sure you have PowerPoint installed",
                           "PowerPoint not detected",
                           "A \".ppt\" presentation is made by LibreOffice, which is not "
                           "installed; a \".pptx\" name needs no office suite.");
        }
        return Failure(kNotSaved, kNotSavedCaption,
                       quenvar::tools::WithFileNamed(
                           "", choice.path, ChildFailure("pptwrap", code, seconds, errors)));
    }
    PublishReport report;
    report.published = true;
    report.status = PublishedStatus(context, "PowerPoint");
    return report;
}

}  // namespace plotvane
