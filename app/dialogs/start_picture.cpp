#include "app/dialogs/start_picture.h"

#include <wx/image.h>
#include <wx/mstream.h>

namespace {

// The bytes of resources/start.png, written into the build folder when the tree is configured.
const unsigned char kStartPng[] = {
#include "start_picture_bytes.inc"
};

}  // namespace

wxBitmap StartPicture() {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(kStartPng, sizeof kStartPng);
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) return wxNullBitmap;
    return wxBitmap(image);
}
