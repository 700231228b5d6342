// Publishing to PowerPoint: the chart inside the wrapper movie, handed to pptwrap, which makes
// the presentation.
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/document/chart_document.h"
#include "app/publish/child_program.h"
#include "app/publish/powerpoint_wrapper.h"
#include "app/publish/publish_flow.h"
#include "app/publish/publish_steps.h"
#include "app/snapshot/guard_numbers.h"
#include "engine/core/session/engine_session.h"

namespace plotvane {

PublishReport PublishPowerpoint(PublishContext& context, const PowerpointChoice& choice) {
    constexpr std::string_view kNotSaved = "Could not save the PowerPoint file";
    constexpr std::string_view kNotSavedCaption = "Error Saving PowerPoint";
    ChartDocument& document = context.document;
    const auto width = static_cast<std::uint16_t>(document.GetLayoutWidth());
    const auto height = static_cast<std::uint16_t>(document.GetLayoutHeight());
    document.SetMediaWidth(width);
    document.SetMediaHeight(height);
    document.PrepareMovie();
    if (choice.autoPlay) {
        context.engine.SetVariableInt(u"PPT.autoPlay", 1);
    } else {
        context.engine.DeleteVariable(u"PPT.autoPlay");
    }
    std::string reason;
    const char16_t* chart = BuildChartMarkup(context, kFeatureAll, reason);
    if (chart == nullptr) return Failure(kNotSaved, kNotSavedCaption, reason);
    CompileMarkup(context, PowerpointWrapperMarkup(width, height, chart));
    document.SetCompression(9);

    const std::string movie = TemporaryFolder(context) + "out.ppt.swf";
    std::error_code ignored;
    std::filesystem::remove(movie, ignored);
    if (!WriteEngineOutput(context, 0, movie)) return Failure(kNotSaved, kNotSavedCaption);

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
    if (context.showStatus) context.showStatus("Please wait, generating PowerPoint file to disk");
    if (RunChildProgram(arguments, ChildSeconds(context)) != 0) {
        return Failure("Please make sure you have PowerPoint installed", "PowerPoint not detected");
    }
    PublishReport report;
    report.published = true;
    report.status = PublishedStatus(context, "PowerPoint");
    return report;
}

}  // namespace plotvane
