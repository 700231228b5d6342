// libtiff loaded on first use. The engine compiles against libtiff's headers but does not link
// it: the library and the image codecs it pulls in would be loaded and bound at the start of every
// compile, although few movies hold a TIFF picture. The header's macros (TIFFGetR...) are used
// directly.
#pragma once

#include <tiffio.h>

#include <string>

#include "engine/core/shared_library.h"

namespace quenvar {

#define QV_TIFF_FUNCTIONS(X) \
    X(TIFFSetWarningHandler) \
    X(TIFFSetErrorHandler)   \
    X(TIFFClientOpen)        \
    X(TIFFClose)             \
    X(TIFFGetField)          \
    X(TIFFGetFieldDefaulted) \
    X(TIFFRGBAImageOK)       \
    X(TIFFReadRGBAImage)

// The loaded library and a typed pointer to each function.
struct TiffLibrary {
#define QV_TIFF_POINTER(name) decltype(&::name) name = nullptr;
    QV_TIFF_FUNCTIONS(QV_TIFF_POINTER)
#undef QV_TIFF_POINTER
    SharedLibrary library;
};

// libtiff, loaded by the first call (of any thread), its messages switched off; null when it
// cannot be loaded, and then the cause has been written once to standard error and is kept in
// TiffLoadError().
const TiffLibrary* Tiff();
const std::string& TiffLoadError();

}  // namespace quenvar
