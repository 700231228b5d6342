#include "engine/movie/ffmpeg_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <type_traits>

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

void FfmpegHandleCloser::operator()(void* handle) const {
    dlclose(handle);
}

FfmpegSonames InstalledFfmpegSonames() {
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
        // Never unloaded: FFmpeg keeps global state, and its dependencies register exit handlers.
        library->handles[i].reset(
            dlopen(sonames[i].c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
        if (!library->handles[i]) {
            const char* cause = dlerror();
            error = "FFmpeg libraries could not be loaded: " +
                    std::string(cause != nullptr ? cause : sonames[i]);
            return nullptr;
        }
    }
    const auto resolve = [&](FfmpegLib lib, const char* name, auto& function) {
        void* symbol = dlsym(library->handles[static_cast<std::size_t>(lib)].get(), name);
        if (symbol == nullptr) {
            error = "FFmpeg libraries could not be loaded: " + std::string(name) +
                    " is missing from " + sonames[static_cast<std::size_t>(lib)];
            return false;
        }
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
        return true;
    };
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

const std::string& FfmpegLoadError() {
    return Installed().error;
}

}  // namespace quenvar
