// The publishing flows of the main window without the window: each compiles the chart at the
// size and with the options its dialog gathered, writes the user's file (never half of it: a
// temporary file beside it takes the target's name only when it is whole) and says what the
// user is to see. The window shows the texts, sounds the bell and shows the message box.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quenvar {
class EngineSession;
}

namespace plotvane {

class ChartDocument;

struct PublishContext {
    quenvar::EngineSession& engine;
    ChartDocument& document;
    // The program directory (UTF-8, no trailing '/'): the HTML template lies in it and the
    // child programs in its "bin" folder.
    std::string applicationDir;
    // The folder of the temporary movies and bitmaps; empty: the "tmp" folder above.
    std::string temporaryDir;
    // Shows a waiting text in the status bar before a child program starts.
    std::function<void(const std::string&)> showStatus;
};

// What a flow leaves for the user: the status bar's text and, after a failure or with a part
// of the publication that failed, a message box (with the bell before it).
struct PublishReport {
    bool published = false;
    std::string status;
    std::string boxMessage;
    std::string boxCaption;
    std::string detail;  // why it failed, below the status in the box; empty when it says all
};

struct FlashChoice {
    std::string path;       // the movie file
    std::string directory;  // the folder of the HTML page
    std::string fileName;   // the page is named after its base name
    std::uint16_t width = 0, height = 0;
    bool compress = true, protect = true, saveHtml = true;
};

// A file name as a relative URL in the HTML page: UTF-8 with every byte but letters, digits and
// "-._~!$&'()*+,;=@" percent-encoded ("#", "%", spaces, ":" and non-ASCII among them), so that a
// browser asks for that very file.
std::string RelativeUrl(std::string_view fileName);

// ImageFormatCode.
enum ImageFormat : int { kImageBmp = 1, kImageJpeg = 2, kImagePng = 4 };

// The image format a file name's extension names (".bmp", ".jpg", ".jpeg", ".png", in any case).
std::optional<int> ImageFormatOfName(std::string_view path);

// `path` (UTF-8) with the extension of `format` added unless its extension names an image
// format already ("chart" and "chart.v2" get ".jpg" for JPEG; "chart.png" is kept and then
// written as PNG).
std::string ImageFileName(std::string_view path, int format);

struct ImageChoice {
    std::string path;
    std::uint16_t width = 0, height = 0;
    // Used where the path's extension names no image format; otherwise the extension decides.
    int format = kImageJpeg;
    int quality = 75;
};

struct PdfChoice {
    std::string path;
    std::uint16_t width = 0, height = 0;
    std::u16string subject, author, title;
    bool compress = true;
    bool encrypt = false;
    std::u16string openPassword, encryptionPassword;
    bool noPrinting = false, noContentCopying = false, noChanging = false, noCommenting = false;
    // A compile that reported errors leaves the file as it was (the command line's rule; the
    // window publishes what it can and says so).
    bool keepOnErrors = false;
};

struct PowerpointChoice {
    std::string path;
    bool autoPlay = false;  // "Click to Display Chart" off
};

// Why a PDF password cannot be used, or nothing. The document's security holds a password as
// bytes, which PDF readers make of the password typed into them as Latin-1: a character outside
// Latin-1 could never be typed back. The reason names the characters refused and those allowed.
std::optional<std::string> PdfPasswordProblem(std::u16string_view password);

PublishReport PublishFlash(PublishContext& context, const FlashChoice& choice);
PublishReport PublishImage(PublishContext& context, const ImageChoice& choice);
// The vector or the raster way, after the engine setting "Plotvane.PDF.SaveAsVectorial". A
// password that cannot be used is refused before anything is compiled or written.
PublishReport PublishPdf(PublishContext& context, const PdfChoice& choice);
PublishReport PublishPowerpoint(PublishContext& context, const PowerpointChoice& choice);

}  // namespace plotvane
