/*
 * Opens the FFmpeg libraries at run time and fills a table with the address of each function the
 * engine uses. Loading is all or nothing: the first library or function not found discards the
 * table and leaves a message. The installed set is tried once per process, and its table or its
 * error is then kept for all callers, so a failed load is not tried again.
 */
#include "engine/movie/ffmpeg_library.h"

#include <cstdio>

namespace quenvar {
namespace {

struct Loaded {
    std::unique_ptr<const FfmpegLibrary> library;
    std::string error;
};

Loaded LoadInstalled() {
    Loaded loaded;
    loaded.library = LoadFfmpeg(InstalledFfmpegSonames(), loaded.error);
    if (!loaded.library) std::fprintf(stderr, "%s\n", loaded.error.c_str());
    return loaded;
}

// Thread-safe: initialised once, by the first caller.
const Loaded& Installed() {
    static const Loaded loaded = LoadInstalled();
    return loaded;
}

}  // namespace

FfmpegSonames InstalledFfmpegSonames() {
    // The name "x" with major 5 gives "libx.so.5".
    const auto soname = [](const char* name, int major) {
        return "lib" + std::string(name) + ".so." + std::to_string(major);
    };
    return {soname("avutil", LIBAVUTIL_VERSION_MAJOR),
            soname("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
            soname("swscale", LIBSWSCALE_VERSION_MAJOR),
            soname("avcodec", LIBAVCODEC_VERSION_MAJOR),
            soname("avformat", LIBAVFORMAT_VERSION_MAJOR)};
}

std::unique_ptr<const FfmpegLibrary> LoadFfmpeg(const FfmpegSonames& sonames, std::string& error) {
    auto library = std::make_unique<FfmpegLibrary>();
    for (std::size_t i = 0; i < sonames.size(); ++i) {
        library->libraries[i] = SharedLibrary::Open(sonames[i], error);
        if (!library->libraries[i]) {
            // Open has put its own cause in the string, which is kept behind the prefix.
            error = "FFmpeg libraries could not be loaded: " + error;
            return nullptr;
        }
    }
    const auto resolve = [&](FfmpegLib lib, const char* name, auto& function) {
        if (library->libraries[static_cast<std::size_t>(lib)].Resolve(name, function)) return true;
        error = "FFmpeg libraries could not be loaded: " + std::string(name) + " is missing from " +
                sonames[static_cast<std::size_t>(lib)];
        return false;
    };
// Expands to one lookup per listed function; the return leaves LoadFfmpeg itself, and the
// libraries opened so far go with the table.
#define QV_FFMPEG_RESOLVE(lib, name) \
    if (!resolve(FfmpegLib::lib, #name, library->name)) return nullptr;
    QV_FFMPEG_FUNCTIONS(QV_FFMPEG_RESOLVE)
#undef QV_FFMPEG_RESOLVE
    error.clear();
    return library;
}

const FfmpegLibrary* Ffmpeg() {
    return Installed().library.get();
}

// Calling this first also triggers the load; the text is empty after a success.
const std::string& FfmpegLoadError() {
    return Installed().error;
}

}  // namespace quenvar
