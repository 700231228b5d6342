/*
 * Reads the whole file into memory by its path and lets wxImage decode it from there.
 */
#include "app/dialogs/image_file.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include <fstream>
#include <iterator>
#include <string>

namespace plotvane {

wxImage ReadImageFile(const std::filesystem::path& file, wxBitmapType type) {
    std::ifstream in(file, std::ios::binary);
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    wxImage image;
    if (data.empty()) return image;
    const wxLogNull quiet;
    wxMemoryInputStream stream(data.data(), data.size());
    // Whatever a failed load left behind is dropped, so the caller gets an empty image.
    if (!image.LoadFile(stream, type)) image.Destroy();
    return image;
}

}  // namespace plotvane
