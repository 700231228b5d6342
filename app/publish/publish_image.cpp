// Publishing to an image: rendshot draws the movie's last frame into a bitmap, which the
// toolkit's image class converts to the chosen format.
#include <wx/image.h>
#include <wx/mstream.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/dialogs/image_file.h"
#include "app/document/chart_document.h"
#include "app/publish/publish_flow.h"
#include "app/publish/publish_steps.h"

namespace plotvane {
namespace {

wxBitmapType ImageType(int format) {
    switch (format) {
        case kImageBmp:
            return wxBITMAP_TYPE_BMP;
        case kImagePng:
            return wxBITMAP_TYPE_PNG;
        default:
            return wxBITMAP_TYPE_JPEG;
    }
}

// The extensions of the formats, as the save dialog adds them.
std::string_view FormatExtension(int format) {
    switch (format) {
        case kImageBmp:
            return ".bmp";
        case kImagePng:
            return ".png";
        default:
            return ".jpg";
    }
}

bool ConvertBitmap(const std::string& bitmap, const ImageChoice& choice, std::string& reason) {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxInitAllImageHandlers();
    // Read as bytes: the private folder's name is the system's, which need not be UTF-8.
    wxImage image = ReadImageFile(bitmap);
    if (!image.IsOk()) {
        reason = "rendshot's picture cannot be read";
        return false;
    }
    image.SetOption(wxIMAGE_OPTION_QUALITY, choice.quality);
    wxMemoryOutputStream encoded;
    // The name's extension decides, so that the data is never of another format than its name.
    const int format = ImageFormatOfName(choice.path).value_or(choice.format);
    const std::size_t size = image.SaveFile(encoded, ImageType(format)) ? encoded.GetSize() : 0;
    const auto* bytes =
        static_cast<const std::uint8_t*>(encoded.GetOutputStreamBuffer()->GetBufferStart());
    if (size == 0 || bytes == nullptr) {
        reason = "the picture cannot be encoded";
        return false;
    }
    return WriteWholeFile(choice.path, {bytes, size}, reason);
}

}  // namespace

std::optional<int> ImageFormatOfName(std::string_view path) {
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string_view::npos || path[dot] != '.') return std::nullopt;
    std::string extension(path.substr(dot + 1));
    for (char& unit : extension) {
        if (unit >= 'A' && unit <= 'Z') unit = static_cast<char>(unit - 'A' + 'a');
    }
    if (extension == "bmp") return kImageBmp;
    if (extension == "jpg" || extension == "jpeg") return kImageJpeg;
    if (extension == "png") return kImagePng;
    return std::nullopt;
}

std::string ImageFileName(std::string_view path, int format) {
    if (ImageFormatOfName(path)) return std::string(path);
    // A trailing dot ("chart.") is a name without an extension.
    if (path.ends_with('.')) path.remove_suffix(1);
    return std::string(path) + std::string(FormatExtension(format));
}

PublishReport PublishImage(PublishContext& context, const ImageChoice& choice) {
    constexpr std::string_view kFailed = "Could not save the Image file";
    constexpr std::string_view kCaption = "Error Saving Image";
    ChartDocument& document = context.document;
    document.SetMediaWidth(choice.width);
    document.SetMediaHeight(choice.height);
    document.PrepareMovie();
    std::string reason;
    // A still picture: no animation, no start animation, no sound.
    if (!CompileChart(context, 0, reason)) return Failure(kFailed, kCaption, reason);
    document.SetCompression(9);
    if (!RenderMovieBitmap(context, choice.width, choice.height,
                           "Please wait, generating image file to disk", reason) ||
        !ConvertBitmap(RenderBitmapPath(context), choice, reason)) {
        return Failure(kFailed, kCaption, reason);
    }
    PublishReport report;
    report.published = true;
    report.status = PublishedStatus(context, "Image");
    return report;
}

}  // namespace plotvane
