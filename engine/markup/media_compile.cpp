// The markup and media inputs are not part of this build yet: every entry point checks what it
// is given, then reports that nothing was compiled.
#include "engine/markup/media_compile.h"

#include <string_view>

#include "engine/core/bin.h"
#include "engine/core/compile_state.h"
#include "engine/core/files.h"
#include "engine/core/movie_dictionary.h"

namespace quenvar {
namespace {

constexpr std::u16string_view kPseudoNamePrefix = u"*/";

const char16_t* ShownName(const char16_t* name) {
    if (name == nullptr) return u"";
    return std::u16string_view(name).starts_with(kPseudoNamePrefix) ? name + 2 : name;
}

bool IsMovieClipEntry(const DictionaryEntry* target) {
    return target != nullptr && target->bin != nullptr &&
           target->bin->Kind() == BinKind::kMovieClip;
}

int CheckTarget(const DictionaryEntry* target, CompileState& state) {
    if (IsMovieClipEntry(target)) return 1;
    state.ReportError(kMessageError, -1, kMessageRootNotMovieClip, u"Root is not a MovieClip");
    return 0;
}

int RefuseIncludedAgain(const char16_t* name, CompileState& state) {
    if (!state.IsIncluded(name)) return 0;
    state.ReportError(kMessageError, -1, kMessageAlreadyIncluded,
                      u"File '%ls' was already included and cannot be included again", name);
    return 1;
}

// Reported while the name is on the include stack, as a compile's own messages are.
int NothingCompiled(const char16_t* name, CompileState& state) {
    state.PushInclude(name);
    state.ReportError(kMessageError, -1, kMessageNoMarkupCompiler,
                      u"No markup compiler in this build: '%ls' was not compiled", ShownName(name));
    state.PopInclude();
    return 0;
}

}  // namespace

int ParseMMLMedia(int /*expand*/, const char16_t* markup, const char16_t* includeName,
                  const char16_t* /*dataName*/, IncludeFlags /*flags*/,
                  const TextDefaults* /*textDefaults*/, double /*inputScale*/,
                  std::uint32_t /*startFrame*/, DictionaryEntry* target,
                  MovieDictionary& /*dictionary*/, CompileState& state) {
    if (markup == nullptr || includeName == nullptr) return 0;
    const bool pseudoName = std::u16string_view(includeName).starts_with(kPseudoNamePrefix);
    if (!pseudoName && RefuseIncludedAgain(includeName, state)) return 0;
    if (!CheckTarget(target, state)) return 0;
    return NothingCompiled(includeName, state);
}

int IncludeMediaFile(const char16_t* path, IncludeFlags /*flags*/, const char16_t* /*dataName*/,
                     double /*inputScale*/, std::uint32_t /*startFrame*/, DictionaryEntry* target,
                     MovieDictionary& dictionary, CompileState& state) {
    if (path == nullptr) return 0;
    if (RefuseIncludedAgain(path, state)) return 0;
    if (!FileExistsW(path)) {
        state.ReportError(kMessageError, -1, kMessageErrorOpeningMedia, u"Error opening media");
        return 0;
    }
    if (!CheckTarget(target != nullptr ? target : dictionary.RootEntry(), state)) return 0;
    return NothingCompiled(path, state);
}

int IncludeMediaData(std::span<const std::uint8_t> data, const char16_t* includeName,
                     IncludeFlags /*flags*/, const char16_t* /*dataName*/, double /*inputScale*/,
                     std::uint32_t /*startFrame*/, DictionaryEntry* target,
                     MovieDictionary& dictionary, CompileState& state) {
    if (data.empty()) {
        state.ReportError(kMessageError, -1, kMessageErrorOpeningMedia,
                          u"Error opening media from memory");
        return 0;
    }
    if (!CheckTarget(target != nullptr ? target : dictionary.RootEntry(), state)) return 0;
    return NothingCompiled(includeName != nullptr ? includeName : u"", state);
}

}  // namespace quenvar
