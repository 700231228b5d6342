// The base of every reader that compiles one source (markup text, a markup file, a loaded
// reader or an SWF movie) into a target movie clip of the dictionary.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/include_flags.h"
#include "engine/core/rect.h"

namespace quenvar {

// Above this compatibility level the default text box sizes text columns and fields; at and
// below it text boxes keep their old fixed size.
inline constexpr std::int32_t kTextBoxCompatibilityLevel = 70432;

class CompileState;
class MovieClipBin;
class MovieDictionary;
struct DictionaryEntry;

// Longest font name of the text defaults, in units.
inline constexpr std::size_t kMaxDefaultFontUnits = 63;

// Default text settings; an included source inherits its parent's.
struct TextDefaults {
    Rect box{0, 0, 0, 0};  // xmin and ymin 0, xmax the box width, ymax its height (twips)
    std::int32_t inherited = 0;
    std::uint32_t color = 0xFF000000u;  // ARGB
    std::u16string fontName;
    // The font name is still to be worked out (MediaInput::DefaultFontName).
    bool fontNameLate = false;
    std::uint32_t style = 0;  // 1 bold, 2 italic
    std::int32_t size = 320;  // twips
    std::int32_t charset = -1;
    std::int32_t alignment = 0;  // 0 left, 1 right, 2 centre, 3 justify
    std::int32_t leading = 40;
    std::int32_t letterSpacing = 0;
};

class MediaInput {
public:
    MediaInput() = default;
    virtual ~MediaInput() = default;
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    virtual void SetScale(double scale) = 0;
    // 1 when ready to read; 0 when not fully attached.
    virtual int Reset() = 0;
    virtual int OpenMemory(const char16_t* text, std::size_t length) = 0;
    virtual int OpenMemoryA(const char* text, std::size_t length) = 0;
    virtual int OpenFile(const char16_t* path) = 0;
    virtual int OpenFileA(const char* path) = 0;
    // 1 ok, 0 failed.
    virtual int ParseFrame() = 0;
    virtual int ParseAll() = 0;
    virtual int Close() { return 1; }

    int AttachCompileState(CompileState& state);
    // 0 when the dictionary has no root entry.
    int SetDictionary(MovieDictionary& dictionary);
    void SetSourceName(std::u16string_view name);
    void SetTarget(DictionaryEntry* entry);
    // Copies the parent's settings, or takes them from the compile state's variables.
    void SetTextDefaults(const TextDefaults* parent);
    void SetIncludeFlags(IncludeFlags flags) { includeFlags_ = flags & 0xFFFFu; }

    CompileState* State() const { return state_; }
    MovieDictionary* Dictionary() const { return dictionary_; }
    double UnitScale() const { return unitScale_; }
    const std::u16string& SourceName() const { return sourceName_; }
    std::uint32_t SourceHash() const { return sourceHash_; }
    DictionaryEntry* TargetEntry() const { return targetEntry_; }
    MovieClipBin* TargetClip() const { return targetClip_; }
    DictionaryEntry* RootEntry() const { return rootEntry_; }
    MovieClipBin* RootClip() const { return rootClip_; }
    TextDefaults& Defaults() { return textDefaults_; }
    // The default font name of texts, worked out on first use when the settings leave it to the
    // font server.
    const std::u16string& DefaultFontName();
    IncludeFlags Flags() const { return includeFlags_; }
    Rect& FrameRect() { return frameRect_; }

protected:
    CompileState* state_ = nullptr;
    MovieDictionary* dictionary_ = nullptr;
    double unitScale_ = 1.0;
    std::u16string sourceName_;
    std::uint32_t sourceHash_ = 0;
    DictionaryEntry* targetEntry_ = nullptr;
    MovieClipBin* targetClip_ = nullptr;
    DictionaryEntry* rootEntry_ = nullptr;
    MovieClipBin* rootClip_ = nullptr;
    TextDefaults textDefaults_;
    IncludeFlags includeFlags_ = 0;
    Rect frameRect_{0, 0, 0, 0};
};

}  // namespace quenvar
