// Publishing to PDF: the chart movie handed to the engine's PDF writer (vector), or rendshot's
// picture of it added to the movie as a bitmap (raster, the default).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/document/chart_document.h"
#include "app/publish/compile_messages.h"
#include "app/publish/publish_flow.h"
#include "app/publish/publish_steps.h"
#include "engine/core/memory.h"
#include "engine/core/session/engine_session.h"
#include "engine/core/text_escape.h"
#include "engine/tools/common/tool_support.h"

namespace plotvane {
namespace {

constexpr std::string_view kFailed = "Could not save the PDF file";
constexpr std::string_view kCaption = "Error Saving PDF";
constexpr std::string_view kKeptForErrors = "the compile reported errors";

// The security of one document only: passwords never stay in the engine for the next one.
void ClearPdfSecurity(quenvar::EngineSession& engine) {
    engine.DeleteVariable(u"media.pdf.userPassword");
    engine.DeleteVariable(u"media.pdf.ownerPassword");
    engine.DeleteVariable(u"media.pdf.permissions");
}

// The path as an attribute value of the markup: XML-escaped, and '{' escaped so that no
// variable is expanded from it.
std::u16string MarkupPathValue(const std::string& path) {
    const std::unique_ptr<char16_t, quenvar::MemDeleter> escaped(
        quenvar::XMLEscapeDupW(quenvar::tools::Wide(path).c_str()));
    std::u16string out;
    // A null result of the escaping gives an empty value, otherwise the copy runs to the
    // terminating zero. The brace is escaped after the XML step: "a{b.png" becomes "a\{b.png".
    for (const char16_t* unit = escaped.get(); unit != nullptr && *unit != 0; ++unit) {
        if (*unit == u'{') out += u'\\';
        out += *unit;
    }
    return out;
}

// The report of both the vector and the raster way. The box texts stay empty, which marks a
// publication without a failed part.
PublishReport Written(const PublishContext& context) {
    PublishReport report;
    report.published = true;
    report.status = PublishedStatus(context, "PDF");
    return report;
}

// Whether the compile's errors keep the file as it was.
bool KeptForErrors(const PublishContext& context, const PdfChoice& choice) {
    // CompileChart can return true although errors were recorded, so they are looked up separately
    // here. Without keepOnErrors they do not stop the publication.
    return choice.keepOnErrors && FirstCompileError(context.engine.GetCompileState()).has_value();
}

PublishReport PublishPdfVector(PublishContext& context, const PdfChoice& choice) {
    ChartDocument& document = context.document;
    document.SetMediaWidth(choice.width);
    document.SetMediaHeight(choice.height);
    document.PrepareMovie();
    std::string reason;
    if (!CompileChart(context, 0, reason)) return Failure(kFailed, kCaption, reason);
    // This has to come before WriteEngineOutput, which replaces the user's file.
    if (KeptForErrors(context, choice)) return Failure(kFailed, kCaption, kKeptForErrors);
    // The 1 selects the PDF output, where PublishFlash passes 0 for the movie.
    if (!WriteEngineOutput(context, 1, choice.path, reason))
        return Failure(kFailed, kCaption, reason);
    return Written(context);
}

// Works on one engine movie in stages: the chart is compiled, rendered to RenderBitmapPath, and
// then an image element naming that bitmap is compiled into the same movie. The order matters,
// because the bitmap of this chart exists only once RenderMovieBitmap has returned true.
PublishReport PublishPdfRaster(PublishContext& context, const PdfChoice& choice) {
    std::string reason;
    if (!CompileChart(context, 0, reason)) return Failure(kFailed, kCaption, reason);
    if (!RenderMovieBitmap(context, choice.width, choice.height,
                           "Please wait, generating PDF file to disk", reason)) {
        return Failure(kFailed, kCaption, reason);
    }
    // The bitmap joins the movie just rendered, above the vector chart.
    CompileMarkup(context, u"<image src=\"" + MarkupPathValue(RenderBitmapPath(context)) +
                               u"\" encoding=\"zlib\"/>");
    // Asked after the image markup is compiled and before the target is written, so a refusal
    // still leaves the old file alone.
    if (KeptForErrors(context, choice)) return Failure(kFailed, kCaption, kKeptForErrors);
    if (!WriteEngineOutput(context, 1, choice.path, reason))
        return Failure(kFailed, kCaption, reason);
    return Written(context);
}

// Latin-1 without its control characters.
bool TypableInPdfPassword(char16_t unit) {
    // The gap from 0x7F to 0x9F leaves out DEL and the upper control range. U+00E9 passes and the
    // euro sign, U+20AC, fails. Surrogates lie above 0xFF, so both halves of a pair fail too.
    return (unit >= 0x20 && unit < 0x7F) || (unit >= 0xA0 && unit <= 0xFF);
}

}  // namespace

// Lists each refused character once, in the order of first appearance. For "a€b€" the list holds
// one quoted euro sign. An empty password has nothing to refuse and passes.
std::optional<std::string> PdfPasswordProblem(std::u16string_view password) {
    std::u16string refused;
    for (std::size_t i = 0; i < password.size(); ++i) {
        if (TypableInPdfPassword(password[i])) continue;
        // A character beyond U+FFFF is named whole.
        const bool pair = i + 1 < password.size() && password[i] >= 0xD800 &&
                          password[i] < 0xDC00 && password[i + 1] >= 0xDC00 &&
                          password[i + 1] < 0xE000;
        const std::u16string_view character = password.substr(i, pair ? 2 : 1);
        // The loop's own step passes the high surrogate only, so the low one is skipped here. A
        // surrogate without its partner is listed alone.
        i += pair ? 1 : 0;
        const std::u16string quoted = u"\u201C" + std::u16string(character) + u"\u201D";
        // The search includes the quotation marks, so a lone high surrogate is not taken for
        // listed just because a listed pair begins with it.
        if (refused.find(quoted) != std::u16string::npos) continue;
        if (!refused.empty()) refused += u", ";
        refused += quoted;
    }
    if (refused.empty()) return std::nullopt;
    return "A PDF password can hold only Latin-1 characters: the letters A to Z and a to z, "
           "digits, spaces, signs and the letters of Western European languages such as "
           "\u00E9, \u00F1 and \u00DF. These characters cannot be used: " +
           quenvar::tools::Narrow(refused) + ".";
}

PublishReport PublishPdf(PublishContext& context, const PdfChoice& choice) {
    if (choice.encrypt) {
        // Both passwords are checked before the document or the engine is touched, so a refusal
        // leaves nothing to undo. Without encryption neither is looked at.
        for (const std::u16string& password : {choice.openPassword, choice.encryptionPassword}) {
            if (const auto problem = PdfPasswordProblem(password))
                return Failure(kFailed, kCaption, *problem);
        }
    }
    ChartDocument& document = context.document;
    document.SetMediaWidth(choice.width);
    document.SetMediaHeight(choice.height);
    document.SetCompression(choice.compress ? 9 : 0);
    document.SetPdfInfo(choice.subject.c_str(), choice.author.c_str(), choice.title.c_str());
    // A publication without encryption sets no security of its own, so variables left in the
    // engine would still be there while its file is written.
    ClearPdfSecurity(context.engine);
    if (choice.encrypt) {
        document.SetPdfSecurity(choice.openPassword.c_str(), choice.encryptionPassword.c_str(),
                                choice.noPrinting, choice.noContentCopying, choice.noChanging,
                                choice.noCommenting);
    }
    document.PrepareMovie();
    document.SetFeatureFlags(0);
    // The report is held rather than returned at once, because both ways also return their
    // failures here and the clearing below must follow either outcome. An early return added in
    // between would leave the passwords in the engine. An unset variable counts as 0 and gives the
    // raster way.
    const PublishReport report =
        context.engine.GetVariableInt(u"Plotvane.PDF.SaveAsVectorial", 0) != 0
            ? PublishPdfVector(context, choice)
            : PublishPdfRaster(context, choice);
    ClearPdfSecurity(context.engine);
    return report;
}

}  // namespace plotvane
