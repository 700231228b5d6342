// The parts of the engine above the core that a session drives: the markup compiler (with its
// download client and component registry) and the movie writers. Each registers itself here at
// start-up from its own library, so the core names none of them; a program gets them by linking
// those libraries. Until a part has registered, what needs it fails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/core/include_flags.h"
#include "engine/core/movie_writer.h"

namespace quenvar {

class CompileState;
class ComponentRegistry;
class MovieDictionary;
class VariableStore;
struct DictionaryEntry;
struct UrlDownload;

// The markup compiler's entry points. Each compile function reads one source into `target`
// from `startFrame` and returns 1, or 0 after reporting why.
struct MarkupCompiler {
    // Markup text, with variable references replaced first; `name` names it in messages.
    int (*compileText)(const char16_t* markup, const char16_t* name, IncludeFlags flags,
                       double scale, std::uint32_t startFrame, DictionaryEntry* target,
                       MovieDictionary& dictionary, CompileState& state) = nullptr;
    // A markup or SWF file at a resolved path.
    int (*compileFile)(const char16_t* path, IncludeFlags flags, double scale,
                       std::uint32_t startFrame, DictionaryEntry* target,
                       MovieDictionary& dictionary, CompileState& state) = nullptr;
    // Markup or an SWF movie held in memory.
    int (*compileData)(std::span<const std::uint8_t> data, const char16_t* name, IncludeFlags flags,
                       double scale, std::uint32_t startFrame, DictionaryEntry* target,
                       MovieDictionary& dictionary, CompileState& state) = nullptr;
    // Fetches a URL into a local file within the limits of `settings` and of the request (see
    // UrlDownload); 1, or 0.
    int (*download)(VariableStore& settings, UrlDownload& request) = nullptr;
    // The installation's component registry; null when it cannot be loaded.
    std::shared_ptr<ComponentRegistry> (*loadComponents)(const std::u16string& baseDirectory) =
        nullptr;
};

// A new writer of the kind, or null when there is none.
using WriterFactory = std::function<std::unique_ptr<MovieWriter>(OutputKind)>;

void RegisterMarkupCompiler(const MarkupCompiler& compiler);
// The registered compiler, or null.
const MarkupCompiler* RegisteredMarkupCompiler();

void RegisterWriterFactory(WriterFactory factory);
// The registered factory (empty when none was registered).
const WriterFactory& RegisteredWriterFactory();

}  // namespace quenvar
