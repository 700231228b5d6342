// A picture file read by its name's bytes: the toolkit's own loading takes the name as text
// and loses what is not text in the locale.
#pragma once

#include <wx/image.h>

#include <filesystem>

namespace plotvane {

// The picture in `file`; an empty image, without a message, when it is missing or unreadable.
wxImage ReadImageFile(const std::filesystem::path& file, wxBitmapType type = wxBITMAP_TYPE_ANY);

}  // namespace plotvane
