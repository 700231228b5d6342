// The markup compiler offers itself to every engine session of the program at start-up: its
// include functions, its download client and its component registry.
#include <memory>

#include "engine/core/compile_state.h"
#include "engine/core/engine_parts.h"
#include "engine/core/variable_store.h"
#include "engine/markup/component_registry.h"
#include "engine/markup/http_downloader.h"
#include "engine/markup/media_compile.h"

namespace quenvar {
namespace {

int CompileText(const char16_t* markup, const char16_t* name, IncludeFlags flags, double scale,
                std::uint32_t startFrame, DictionaryEntry* target, MovieDictionary& dictionary,
                CompileState& state) {
    return ParseMMLMedia(1, markup, name, nullptr, flags, nullptr, scale, startFrame, target,
                         dictionary, state);
}

int CompileFile(const char16_t* path, IncludeFlags flags, double scale, std::uint32_t startFrame,
                DictionaryEntry* target, MovieDictionary& dictionary, CompileState& state) {
    return IncludeMediaFile(path, flags, nullptr, scale, startFrame, target, dictionary, state);
}

int CompileData(std::span<const std::uint8_t> data, const char16_t* name, IncludeFlags flags,
                double scale, std::uint32_t startFrame, DictionaryEntry* target,
                MovieDictionary& dictionary, CompileState& state) {
    return IncludeMediaData(data, name, flags, nullptr, scale, startFrame, target, dictionary,
                            state);
}

// A download within the limits of the settings "system.downloadbytes" (the body's size) and
// "system.downloadseconds" (the whole download), the built-in ones where they are unset, and of
// the compile's request: its deadline and the servers that failed before.
int DownloadOverHttp(VariableStore& settings, UrlDownload& request) {
    HttpDownloader downloader;
    downloader.SetLatestEnd(request.deadline);
    downloader.SetFailedServers(request.failedServers);
    double value = 0;
    if (settings.GetNumber(u"system.downloadbytes", value) && value >= 0) {
        downloader.SetMaxBodyBytes(value >= static_cast<double>(kMaxHttpBodyBytes)
                                       ? kMaxHttpBodyBytes
                                       : static_cast<std::uint64_t>(value));
    }
    if (settings.GetNumber(u"system.downloadseconds", value) && value > 0) {
        constexpr int kLongestDeadline = 86400;
        downloader.SetDeadlineSeconds(value >= kLongestDeadline ? kLongestDeadline
                                                                : static_cast<int>(value));
    }
    const int result = downloader.DownloadUrlToFile(request.url, request.localPath);
    request.failedServer = downloader.FailedServer();
    return result;
}

std::shared_ptr<ComponentRegistry> LoadComponents(const std::u16string& baseDirectory) {
    auto registry = std::make_shared<ComponentRegistry>();
    registry->SetDirectory(baseDirectory.c_str());
    if (!registry->Load()) return nullptr;
    return registry;
}

[[maybe_unused]] const bool registered = [] {
    MarkupCompiler compiler;
    compiler.compileText = CompileText;
    compiler.compileFile = CompileFile;
    compiler.compileData = CompileData;
    compiler.download = DownloadOverHttp;
    compiler.loadComponents = LoadComponents;
    RegisterMarkupCompiler(compiler);
    return true;
}();

}  // namespace
}  // namespace quenvar
