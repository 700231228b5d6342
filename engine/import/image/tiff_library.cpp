/*
 * Opens libtiff at run time and fills a table of its functions for the rest of the engine. Tiff
 * and TiffLoadError both read the one Loaded value that Installed creates, so either may be called
 * first. A failure is kept like a success and is not tried again.
 */
#include "engine/import/image/tiff_library.h"

#include <cstdio>
#include <memory>

namespace quenvar {
namespace {

struct Loaded {
    std::unique_ptr<const TiffLibrary> library;
    std::string error;
};

std::unique_ptr<const TiffLibrary> Load(std::string& error) {
    auto tiff = std::make_unique<TiffLibrary>();
    tiff->library = SharedLibrary::Open(QV_TIFF_SONAME, error);
    if (!tiff->library) {
        error = "The TIFF library could not be loaded: " + error;
        return nullptr;
    }
#define QV_TIFF_RESOLVE(name)                                                                      \
    if (!tiff->library.Resolve(#name, tiff->name)) {                                               \
        error = "The TIFF library could not be loaded: " #name " is missing from " QV_TIFF_SONAME; \
        return nullptr;                                                                            \
    }
    // One missing function fails the whole load, so callers can use any pointer in the table
    // without a null check once Tiff has returned it.
    QV_TIFF_FUNCTIONS(QV_TIFF_RESOLVE)
#undef QV_TIFF_RESOLVE
    // The reader reports failures through its own results.
    tiff->TIFFSetWarningHandler(nullptr);
    tiff->TIFFSetErrorHandler(nullptr);
    return tiff;
}

// Thread-safe: initialised once, by the first caller.
const Loaded& Installed() {
    static const Loaded loaded = [] {
        Loaded result;
        result.library = Load(result.error);
        if (!result.library) std::fprintf(stderr, "%s\n", result.error.c_str());
        return result;
    }();
    return loaded;
}

}  // namespace

const TiffLibrary* Tiff() {
    return Installed().library.get();
}

const std::string& TiffLoadError() {
    return Installed().error;
}

}  // namespace quenvar
