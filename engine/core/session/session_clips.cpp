// Compiling markup and media into the session's movie.
#include <algorithm>

#include "engine/core/code_pages.h"
#include "engine/core/session/engine_session.h"
#include "engine/movie/font_missing_letters.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

// Host markup is compiled under this pseudo-name; messages show it without the "*/".
constexpr char16_t kHostMarkupName[] = u"*/Create scripting command";
// Include name of media handed over in memory.
constexpr char16_t kMemoryMediaName[] = u"Quenvar Window";
// Instance names are 8-bit texts of at most 255 bytes.
constexpr std::size_t kInstanceNameBytes = 256;

}  // namespace

DictionaryEntry* EngineSession::RegisterClip(std::int32_t& id) {
    auto clip = std::make_unique<MovieClipBin>();
    DictionaryEntry* entry = nullptr;
    id = -1;
    if (dictionary_.AddBin(clip, 0, &id, &entry) != kAddBinAdded) {
        errorCode_ = kSessionOutOfMemory;
        return nullptr;
    }
    return entry;
}

// Converts the name to an 8-bit text, takes the next free depth from the root and adds one place
// record there. The record lands on whatever frame the root stands on, so a caller that wants
// another frame moves the root first, as AddDebugWindow does.
int EngineSession::PlaceClip(std::int32_t id, DictionaryEntry* entry,
                             const char16_t* instanceName) {
    // 255 characters and the terminating zero. The buffer is passed on only when a name was given;
    // a null name stays null instead of becoming an empty text.
    char name[kInstanceNameBytes] = {};
    if (instanceName != nullptr) WideToCP1252(name, instanceName, sizeof(name), u' ');
    // Above every depth placed so far: the counter is lifted over the highest one first.
    rootClip_->SyncDepthCounter();
    const std::uint32_t depth = rootClip_->NextDepth();
    if (!rootClip_->AddPlace(kPlaceHasCharacter | kPlaceHasName, depth,
                             static_cast<std::uint32_t>(id), entry->bin, nullptr, nullptr,
                             instanceName != nullptr ? name : nullptr, 0, 0, nullptr)) {
        errorCode_ = kSessionOutOfMemory;
        return 0;
    }
    return 1;
}

// With a null clip name the markup goes straight into the root, on top of what earlier calls left
// there. Otherwise it goes into a freshly registered clip, which is placed once it has compiled.
int EngineSession::CompileMarkup(const char16_t* markup, const char16_t* clipName) {
    if (!HasMovie()) return 0;
    // Tested before the compiler is looked up, so null markup gives error 2 even in a program that
    // registered no compiler.
    if (markup == nullptr) {
        errorCode_ = kSessionCompileFailed;
        return 0;
    }
    const MarkupCompiler* compiler = RegisteredMarkupCompiler();
    if (compiler == nullptr) {
        errorCode_ = kSessionEngineFailed;
        return 0;
    }
    compileState_.DataSets().ResetDataSetLoader();
    std::int32_t id = 0;
    DictionaryEntry* target = rootEntry_;
    // Markup for the root continues at the root's current frame. A new clip has its own timeline
    // and starts at frame 0.
    std::uint32_t startFrame = rootClip_->CurrentFrame();
    if (clipName != nullptr) {
        target = RegisterClip(id);
        if (target == nullptr) return 0;
        startFrame = 0;
    }
    const int compiled =
        compiler->compileText(markup, kHostMarkupName, kHostIncludeFlags, inputScale_, startFrame,
                              target, dictionary_, compileState_);
    // What the texts drew without letters is said even of a compile that failed.
    ReportMissingLetters(dictionary_, compileState_);
    if (!compiled) {
        errorCode_ = kSessionCompileFailed;
        // Only the clip registered by this call is given up. The root is the movie itself and
        // later calls still need it.
        if (clipName != nullptr) dictionary_.DiscardEntryBin(target);
        return 0;
    }
    if (clipName != nullptr && !PlaceClip(id, target, clipName)) return 0;
    // Makes the next ProduceOutput drop the cached bytes of every kind. It is set only after full
    // success, so a failed call does not mark the outputs stale.
    dirty_ = 1;
    return 1;
}

// The part shared by files and memory data: register, compile, set the mask, place. Callers check
// for a movie and a compiler first, since neither is tested here. `compile` is called once at most
// and before the return.
std::int32_t EngineSession::AddClip(const std::function<int(DictionaryEntry*)>& compile,
                                    const char16_t* instanceName, std::uint32_t outputMask) {
    compileState_.DataSets().ResetDataSetLoader();
    std::int32_t id = -1;
    DictionaryEntry* entry = RegisterClip(id);
    if (entry == nullptr) return -1;
    const int compiled = compile(entry);
    ReportMissingLetters(dictionary_, compileState_);
    if (!compiled) {
        errorCode_ = kSessionCompileFailed;
        dictionary_.DiscardEntryBin(entry);
        return -1;
    }
    // The bits are numbered by output kind: AddDebugWindow passes 1u << kind, so kind 1 gives mask
    // 2.
    entry->outputMask = outputMask;
    if (!PlaceClip(id, entry, instanceName)) return -1;
    // Also reached from inside ProduceOutput through the debug window; that production clears the
    // mark again when it succeeds.
    dirty_ = 1;
    return id;
}

std::int32_t EngineSession::AddClipFromFile(const char16_t* path, const char16_t* instanceName,
                                            IncludeFlags flags, std::uint32_t outputMask) {
    if (!HasMovie()) return -1;
    const MarkupCompiler* compiler = RegisteredMarkupCompiler();
    if (compiler == nullptr) {
        errorCode_ = kSessionEngineFailed;
        return -1;
    }
    std::u16string resolved;
    // An unresolved path is error 1 and nothing has been registered yet; a file that resolves but
    // does not compile is error 2, set in AddClip.
    if (!ResolvePath(path, resolved)) {
        errorCode_ = kSessionCannotResolve;
        return -1;
    }
    // The lambda refers to the local `resolved`. That holds because AddClip runs it before
    // returning; it must not be stored for later.
    return AddClip(
        [&](DictionaryEntry* entry) {
            return compiler->compileFile(resolved.c_str(), flags, inputScale_, 0, entry,
                                         dictionary_, compileState_);
        },
        instanceName, outputMask);
}

// Like AddClipFromFile but with no path to resolve, so the clip is compiled from the bytes under a
// fixed include name.
std::int32_t EngineSession::AddClipFromMemory(std::span<const std::uint8_t> data,
                                              const char16_t* instanceName, IncludeFlags flags,
                                              std::uint32_t outputMask) {
    if (!HasMovie()) return -1;
    const MarkupCompiler* compiler = RegisteredMarkupCompiler();
    if (compiler == nullptr) {
        errorCode_ = kSessionEngineFailed;
        return -1;
    }
    return AddClip(
        [&](DictionaryEntry* entry) {
            return compiler->compileData(data, kMemoryMediaName, flags, inputScale_, 0, entry,
                                         dictionary_, compileState_);
        },
        instanceName, outputMask);
}

}  // namespace quenvar
