/*
 * Turns the chart document into files: the document yields markup, the engine session compiles it,
 * and the session then gives a SWF or PDF, or a scratch movie for rendshot to draw. Compiling must
 * come first, since the output steps take no markup and ask the session for what it holds. Steps
 * that can fail return false or null and put the cause in the caller's `reason`. The scratch files
 * have fixed names in one temporary folder, so each render replaces those of the one before.
 */
#include "app/publish/publish_steps.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "app/document/chart_document.h"
#include "app/publish/child_program.h"
#include "app/publish/compile_messages.h"
#include "app/snapshot/guard_numbers.h"
#include "engine/core/code_pages.h"
#include "engine/core/file_replace.h"
#include "engine/core/session/engine_session.h"
#include "engine/tools/common/tool_support.h"

namespace plotvane {

namespace fs = std::filesystem;

PublishReport Failure(std::string_view text, std::string_view caption, std::string_view detail) {
    PublishReport report;
    report.status = text;
    report.boxMessage = text;
    // Only the box gets the detail, after a blank line; the status stays the short text.
    if (!detail.empty()) report.boxMessage += "\n\n" + std::string(detail);
    report.detail = detail;
    report.boxCaption = caption;
    return report;
}

const char16_t* BuildChartMarkup(PublishContext& context, int features, std::string& reason) {
    // The flags must be on the document before it builds the markup.
    context.document.SetFeatureFlags(features);
    const char16_t* markup = context.document.BuildMovieMarkup(0);
    if (markup == nullptr) {
        // Without a sound name the message shows empty quotes instead of reading a null pointer.
        const char16_t* sound = context.document.GetAudioFile();
        reason = "The sound file \"" + quenvar::ShownText(sound != nullptr ? sound : u"") +
                 "\" cannot be found.";
    }
    return markup;
}

bool CompileChart(PublishContext& context, int features, std::string& reason) {
    const char16_t* markup = BuildChartMarkup(context, features, reason);
    // Null markup never reaches the engine, so a failed build compiles nothing.
    if (markup != nullptr) CompileMarkup(context, markup);
    return markup != nullptr;
}

void CompileMarkup(PublishContext& context, std::u16string_view markup) {
    // A view need not end in a null character, which the engine's pointer argument relies on; the
    // copy supplies it.
    const std::u16string text(markup);
    context.engine.CompileMarkup(text.c_str(), nullptr);
}

std::string PublishedStatus(const PublishContext& context, std::string_view kind) {
    // A compile error changes the wording only, as the file is already written: "Flash" gives
    // "Flash file successfully published" when there is none.
    const std::optional<std::string> error = FirstCompileError(context.engine.GetCompileState());
    if (!error) return std::string(kind) + " file successfully published";
    return std::string(kind) + " file published with errors: " + *error;
}

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string& reason) {
    // The result is 0 or an errno value, which strerror puts into words.
    const int error = quenvar::ReplaceFileContents(path.c_str(), bytes);
    if (error != 0)
        reason = "cannot write '" + quenvar::ShownBytes(path) + "': " + std::strerror(error);
    return error == 0;
}

namespace {

// The engine's output of `kind` for the chart just compiled; empty when none was made.
std::span<const std::uint8_t> EngineOutput(PublishContext& context, int kind) {
    const std::uint8_t* bytes = nullptr;
    std::uint32_t length = 0;
    // The span owns nothing: it points at bytes the engine handed out, so the callers write them
    // at once.
    if (context.engine.ProduceOutput(kind, &bytes, &length) == 0 || bytes == nullptr) return {};
    return {bytes, length};
}

}  // namespace

bool WriteEngineOutput(PublishContext& context, int kind, const std::string& path,
                       std::string& reason) {
    const std::span<const std::uint8_t> bytes = EngineOutput(context, kind);
    // Zero bytes count as no output, so an existing file is not replaced by an empty one.
    if (bytes.empty()) {
        reason = "no output was made for '" + quenvar::ShownBytes(path) + "'";
        return false;
    }
    return WriteWholeFile(path, bytes, reason);
}

bool WriteTemporaryMovie(PublishContext& context, const std::string& path, std::string& reason) {
    const std::span<const std::uint8_t> bytes = EngineOutput(context, 0);
    if (bytes.empty()) {
        reason = "no movie was made of the chart";
        return false;
    }
    // Not through WriteWholeFile, whose reason would name the scratch file.
    const int error = quenvar::ReplaceFileContents(path.c_str(), bytes);
    if (error != 0) {
        reason = "the temporary folder '" + quenvar::ShownBytes(TemporaryFolderName(context)) +
                 "' cannot take the chart's movie: " + std::strerror(error);
    }
    return error == 0;
}

std::string TemporaryFolder(const PublishContext& context) {
    // Only the default gets a "tmp" below it: applicationDir "/a" gives "/a/tmp/", while
    // temporaryDir "/b" gives "/b/".
    const std::string folder = context.temporaryDir.empty() ? context.applicationDir + "/tmp/"
                                                            : context.temporaryDir + "/";
    std::error_code ignored;
    // An error here is not reported; a folder that could not be made shows when a file is written
    // into it.
    fs::create_directories(folder, ignored);
    return folder;
}

std::string TemporaryFolderName(const PublishContext& context) {
    std::string folder = TemporaryFolder(context);
    // TemporaryFolder always ends in '/', so there is a character to drop: "/a/tmp/" becomes
    // "/a/tmp".
    folder.pop_back();
    return folder;
}

std::string RenderBitmapPath(const PublishContext& context) {
    return TemporaryFolder(context) + "out.bmp";
}

int ChildSeconds(PublishContext& context) {
    return context.engine.GetVariableInt(kChildSecondsSetting, kDefaultChildSeconds);
}

std::string ChildErrorsPath(const PublishContext& context) {
    return TemporaryFolder(context) + "child-errors.txt";
}

bool RenderMovieBitmap(PublishContext& context, std::uint16_t width, std::uint16_t height,
                       const std::string& waitingText, std::string& reason) {
    const std::string bitmap = RenderBitmapPath(context);
    const std::string movie = bitmap + ".swf";
    std::error_code ignored;
    // A missing file is the normal case on a first run, so the result is not looked at.
    fs::remove(bitmap, ignored);
    fs::remove(movie, ignored);
    if (!WriteTemporaryMovie(context, movie, reason)) return false;

    const std::vector<std::string> arguments = {
        context.applicationDir + "/bin/rendshot",
        movie,
        bitmap,
        std::to_string(width),
        std::to_string(height),
        std::to_string(DrawGuardNumber(kRendshotGuardDivisor)),
    };
    // Shown only once the movie is written, just before the wait for the child.
    if (context.showStatus) context.showStatus(waitingText);
    const std::string errors = ChildErrorsPath(context);
    const int seconds = ChildSeconds(context);
    // The same limit and error file go to the run and to ChildFailure, so the message speaks of
    // the run that failed.
    if (const int code = RunChildProgram(arguments, seconds, errors); code != 0) {
        reason = ChildFailure("rendshot", code, seconds, errors);
        return false;
    }
    // rendshot leaves out a picture it cannot write.
    if (!fs::is_regular_file(bitmap, ignored)) {
        // Reached when rendshot ended with 0 but left no bitmap; its exit code alone does not
        // prove a picture.
        reason = "the temporary folder '" + quenvar::ShownBytes(TemporaryFolderName(context)) +
                 "' cannot take the chart's picture";
        return false;
    }
    return true;
}

}  // namespace plotvane
