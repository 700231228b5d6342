// Publishing to an image: rendshot draws the movie's last frame into a bitmap, which the
// toolkit's image class converts to the chosen format.
#include <wx/image.h>
#include <wx/mstream.h>

#include "app/document/chart_document.h"
#include "app/publish/publish_flow.h"
#include "app/publish/publish_steps.h"
#include "engine/core/file_replace.h"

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

bool ConvertBitmap(const std::string& bitmap, const ImageChoice& choice) {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxInitAllImageHandlers();
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(bitmap), wxBITMAP_TYPE_ANY)) return false;
    image.SetOption(wxIMAGE_OPTION_QUALITY, choice.quality);
    wxMemoryOutputStream encoded;
    if (!image.SaveFile(encoded, ImageType(choice.format))) return false;
    const std::size_t size = encoded.GetSize();
    const auto* bytes =
        static_cast<const std::uint8_t*>(encoded.GetOutputStreamBuffer()->GetBufferStart());
    if (size == 0 || bytes == nullptr) return false;
    return quenvar::ReplaceFileContents(choice.path.c_str(), {bytes, size}) == 0;
}

}  // namespace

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
                           "Please wait, generating image file to disk") ||
        !ConvertBitmap(RenderBitmapPath(context), choice)) {
        return Failure(kFailed, kCaption);
    }
    PublishReport report;
    report.published = true;
    report.status = PublishedStatus(context, "Image");
    return report;
}

}  // namespace plotvane
