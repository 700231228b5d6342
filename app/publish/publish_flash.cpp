// Publishing to SWF, with an HTML page from the template "flashplugin.htm" beside the movie.
#include <filesystem>
#include <memory>

#include "app/document/chart_document.h"
#include "app/publish/publish_flow.h"
#include "app/publish/publish_steps.h"
#include "engine/core/byte_buffer.h"
#include "engine/core/code_pages.h"
#include "engine/core/memory.h"
#include "engine/core/session/engine_session.h"
#include "engine/core/text_file.h"
#include "engine/tools/common/tool_support.h"

namespace plotvane {
namespace {

enum class PageResult { kWritten, kNoTemplate, kFailed };

// The page is UTF-8 with whatever the template declares; the template escapes the values it
// inserts ("{&Media.Self}") for HTML, the movie's name is made a URL here. A page not written
// gets the reason in `reason`.
PageResult WriteFlashPage(PublishContext& context, const FlashChoice& choice, std::string& reason) {
    const std::string name = std::filesystem::path(choice.fileName).stem().string();
    context.engine.SetVariable(u"Media.Self",
                               quenvar::tools::Wide(RelativeUrl(name + ".swf")).c_str());

    const std::u16string templatePath =
        quenvar::tools::Wide(context.applicationDir + "/flashplugin.htm");
    std::size_t length = 0;
    const std::unique_ptr<char16_t, quenvar::MemDeleter> text(
        quenvar::LoadTextFileW(templatePath.c_str(), &length));
    if (!text) return PageResult::kNoTemplate;

    quenvar::ByteBuffer expanded;
    const std::string pagePath = choice.directory + "/" + name + ".html";
    if (context.engine.GetCompileState().ExpandText({text.get(), length}, expanded, 0) == 0) {
        reason = "the template cannot be expanded for '" + quenvar::ShownBytes(pagePath) + "'";
        return PageResult::kFailed;
    }
    const std::u16string page(reinterpret_cast<const char16_t*>(expanded.Data()),
                              expanded.Position() / sizeof(char16_t));
    const std::string bytes = quenvar::tools::Narrow(page);
    return WriteWholeFile(pagePath,
                          {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                          reason)
               ? PageResult::kWritten
               : PageResult::kFailed;
}

// ASCII letters and digits and the marks that mean nothing special in a path segment.
bool KeptInUrl(char unit) {
    return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') ||
           (unit >= '0' && unit <= '9') ||
           std::string_view("-._~!$&'()*+,;=@").find(unit) != std::string_view::npos;
}

}  // namespace

std::string RelativeUrl(std::string_view fileName) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url;
    for (const char unit : fileName) {
        const auto byte = static_cast<unsigned char>(unit);
        if (KeptInUrl(unit)) {
            url += unit;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 15];
        }
    }
    return url;
}

PublishReport PublishFlash(PublishContext& context, const FlashChoice& choice) {
    constexpr std::string_view kFailed = "Could not save the Flash file";
    constexpr std::string_view kCaption = "Error Saving Flash";
    ChartDocument& document = context.document;
    document.SetMediaWidth(choice.width);
    document.SetMediaHeight(choice.height);
    document.PrepareMovie();
    std::string reason;
    if (!CompileChart(context, kFeatureAll, reason)) return Failure(kFailed, kCaption, reason);
    document.SetProtect(choice.protect ? 1 : 0);
    document.SetCompression(choice.compress ? 9 : 0);
    if (!WriteEngineOutput(context, 0, choice.path, reason))
        return Failure(kFailed, kCaption, reason);

    PublishReport report;
    report.published = true;
    report.status = PublishedStatus(context, "Flash");
    if (choice.saveHtml && WriteFlashPage(context, choice, reason) == PageResult::kFailed) {
        // The status line cuts a long reason off: the box says it whole.
        report.status = "Flash file published, but the HTML page could not be written: " + reason;
        report.boxMessage =
            "The Flash file was published, but its HTML page could not be written.\n\n" + reason;
        report.boxCaption = "Error Saving HTML Page";
    }
    return report;
}

}  // namespace plotvane
