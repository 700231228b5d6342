/*
 * Decodes the PNG bytes compiled into the program to a bitmap, registering the PNG handler when
 * none is there; undecodable data gives wxNullBitmap.
 */
#include "app/dialogs/start_picture.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include "app/dialogs/start_picture_png.h"

namespace plotvane {

wxBitmap StartPicture() {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(kStartPng, sizeof kStartPng);
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) return wxNullBitmap;
    return wxBitmap(image);
}

}  // namespace plotvane
