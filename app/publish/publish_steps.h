// The steps the publishing flows share: compiling the chart, writing an engine output to a
// file, and the render step that has rendshot draw the movie's last frame into a bitmap.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/publish/publish_flow.h"

namespace plotvane {

// The failure report of one flow: its status text and the message box's text and caption.
PublishReport Failure(std::string_view text, std::string_view caption,
                      std::string_view detail = {});

// The document's movie markup with the given feature flags (after PrepareMovie); null when
// none can be made (the sound file cannot be found), with the reason in `reason`.
const char16_t* BuildChartMarkup(PublishContext& context, int features, std::string& reason);

// The same markup, compiled.
bool CompileChart(PublishContext& context, int features, std::string& reason);

// Compiles markup; the engine's messages go to its records and log, the movie is made from
// what was compiled.
void CompileMarkup(PublishContext& context, std::u16string_view markup);

// The status of a file published from the compiled chart: "<kind> file successfully published",
// or, when the compile reported an error, that it was published with the first of them.
std::string PublishedStatus(const PublishContext& context, std::string_view kind);

// Produces the engine's output of `kind` (0 SWF, 1 PDF) and writes it whole to `path` (UTF-8);
// otherwise `reason` names the file and the system's reason.
bool WriteEngineOutput(PublishContext& context, int kind, const std::string& path,
                       std::string& reason);

// Writes the engine's SWF of the chart just compiled to `path`, a scratch file in the temporary
// folder; a failure is said in the user's words: the temporary folder and the system's reason,
// never the scratch file's name.
bool WriteTemporaryMovie(PublishContext& context, const std::string& path, std::string& reason);

// Writes bytes whole to `path`, as WriteEngineOutput does.
bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string& reason);

// The folder of the temporary files, ending in '/', made when missing.
std::string TemporaryFolder(const PublishContext& context);

// That folder without the '/' at its end, as messages name it.
std::string TemporaryFolderName(const PublishContext& context);

// The bitmap of the render step ("out.bmp" in that folder); its movie is this path + ".swf".
std::string RenderBitmapPath(const PublishContext& context);

// Writes the movie just compiled as M, has rendshot draw it at width × height into B and
// checks that B was written. Both files are removed first, so an earlier run's bitmap is never
// taken for this one's. On failure `reason` says which step failed and why.
bool RenderMovieBitmap(PublishContext& context, std::uint16_t width, std::uint16_t height,
                       const std::string& waitingText, std::string& reason);

// The file a child program's standard error goes to, in the temporary folder.
std::string ChildErrorsPath(const PublishContext& context);

// How long a child program may run (the engine setting, 120 s by default).
int ChildSeconds(PublishContext& context);

}  // namespace plotvane
