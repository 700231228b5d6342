// The picture of the start dialog (183 x 78), compiled into the program.
#pragma once

#include <wx/bitmap.h>

namespace plotvane {

wxBitmap StartPicture();

}  // namespace plotvane
