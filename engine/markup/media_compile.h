// The include functions: the only way a source (markup text, a loaded reader, a markup or SWF
// file, media in memory) is compiled into a target movie clip. They choose and create the media
// input, attach it, run it, and keep the include stack that stops recursive includes and names
// the source in messages.
//
// Each returns 1 when the source was read, else 0 after reporting why. A name beginning "*/" is
// a pseudo-name of generated or inline markup: never tested against the include stack, shown
// without its "*/".
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/markup/media_input.h"

namespace quenvar {

class CompileState;
class MarkupReader;
class MovieDictionary;
struct DictionaryEntry;

class MmlMediaInput;

// Makes the input of sources whose data-driven tags are expanded (include flag 0x10000). The
// chart library installs it; without one such sources are read by a plain markup input.
using ExpandingInputFactory = std::unique_ptr<MmlMediaInput> (*)();
void SetExpandingInputFactory(ExpandingInputFactory factory);

// Sources nested deeper than this are refused (generated markup can include itself).
inline constexpr std::size_t kMaxIncludeDepth = 64;

// Reads markup from a reader the caller keeps loaded; reading ends at `stopTag` when given.
int IncludeMediaReader(MarkupReader& reader, const char16_t* name, const char16_t* stopTag,
                       IncludeFlags flags, const TextDefaults* parent, double scale,
                       std::uint32_t startFrame, DictionaryEntry* target,
                       MovieDictionary& dictionary, CompileState& state);

// Loads the text (variable references replaced first when `expand` is set) and reads it.
int ParseMMLMedia(int expand, const char16_t* markup, const char16_t* name, const char16_t* stopTag,
                  IncludeFlags flags, const TextDefaults* parent, double scale,
                  std::uint32_t startFrame, DictionaryEntry* target, MovieDictionary& dictionary,
                  CompileState& state);

// A markup or SWF file at a resolved path (target null: the root).
int IncludeMediaFile(const char16_t* path, IncludeFlags flags, const TextDefaults* parent,
                     double scale, std::uint32_t startFrame, DictionaryEntry* target,
                     MovieDictionary& dictionary, CompileState& state);

// Markup or an SWF movie held in memory; the name is never tested against the include stack.
int IncludeMediaData(std::span<const std::uint8_t> data, const char16_t* name, IncludeFlags flags,
                     const TextDefaults* parent, double scale, std::uint32_t startFrame,
                     DictionaryEntry* target, MovieDictionary& dictionary, CompileState& state);

}  // namespace quenvar
