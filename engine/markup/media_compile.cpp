// The include functions and the include stack discipline around them.
#include "engine/markup/media_compile.h"

#include <memory>
#include <string_view>

#include "engine/core/bin.h"
#include "engine/core/byte_buffer.h"
#include "engine/core/compile_state.h"
#include "engine/core/files.h"
#include "engine/core/markup_reader.h"
#include "engine/core/media_type.h"
#include "engine/core/memory.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/text_file.h"
#include "engine/markup/markup_messages.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/swf_media_input.h"
#include "engine/markup/tag_names.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

constexpr std::u16string_view kPseudoNamePrefix = u"*/";

void Report(CompileState& state, const MarkupMessage& message, const char16_t* argument = u"") {
    state.ReportError(message.kind, -1, message.code, message.text, argument);
}

// Pops the include stack when it goes out of scope.
class IncludeScope {
public:
    explicit IncludeScope(CompileState& state) : state_(state) {}
    ~IncludeScope() {
        if (pushed_) state_.PopInclude();
    }
    IncludeScope(const IncludeScope&) = delete;
    IncludeScope& operator=(const IncludeScope&) = delete;

    // Pushes the name; 0 after a message when it is already being read (unless `tested` is
    // false), the nesting is too deep or the compile's include budget is spent.
    int Enter(const char16_t* name, bool tested) {
        if (tested && state_.IsIncluded(name)) {
            Report(state_, kMsgAlreadyIncluded, name);
            return 0;
        }
        if (state_.Includes().size() >= kMaxIncludeDepth) {
            state_.ReportError(kMsgIncludeTooDeep.kind, -1, kMsgIncludeTooDeep.code,
                               kMsgIncludeTooDeep.text, static_cast<int>(kMaxIncludeDepth), name);
            return 0;
        }
        // Files count against the compile's budget; inline content and generated text do not.
        if (tested && !state_.CountInclude(name)) return 0;
        pushed_ = state_.PushInclude(name) != 0;
        return 1;
    }

private:
    CompileState& state_;
    bool pushed_ = false;
};

std::u16string_view SourceNameOf(const char16_t* name) {
    std::u16string_view text = name;
    if (text.starts_with(kPseudoNamePrefix)) text.remove_prefix(kPseudoNamePrefix.size());
    return text;
}

ExpandingInputFactory expandingInputFactory = nullptr;

std::unique_ptr<MmlMediaInput> NewMarkupInput(IncludeFlags flags) {
    if ((flags & kIncludeExpanding) != 0 && expandingInputFactory != nullptr) {
        return expandingInputFactory();
    }
    return std::make_unique<MmlMediaInput>();
}

MovieClipBin* TargetClipOf(DictionaryEntry*& target, MovieDictionary& dictionary,
                           CompileState& state) {
    if (target == nullptr) target = dictionary.RootEntry();
    if (target == nullptr || target->bin == nullptr || target->bin->Kind() != BinKind::kMovieClip) {
        Report(state, kMsgRootNotMovieClip);
        return nullptr;
    }
    return static_cast<MovieClipBin*>(target->bin);
}

void Attach(MediaInput& input, IncludeFlags flags, const TextDefaults* parent, double scale,
            std::u16string_view sourceName, DictionaryEntry* target, MovieDictionary& dictionary,
            CompileState& state) {
    input.AttachCompileState(state);
    input.SetDictionary(dictionary);
    input.SetScale(scale);
    input.SetIncludeFlags(flags);
    input.SetTextDefaults(parent);
    input.SetSourceName(sourceName);
    input.SetTarget(target);
}

// Steps shared by every include once the input is open: position, read, size, close.
int Run(MediaInput& input, MovieClipBin& clip, IncludeFlags flags, std::uint32_t startFrame) {
    clip.GotoFrame(startFrame, (flags & kIncludeAtFrameStart) != 0 ? 0 : 1);
    if (!input.ParseAll()) return 0;
    if ((flags & kIncludeNativeSize) != 0) clip.SetBounds(input.FrameRect());
    input.Close();
    return 1;
}

// Reads an SWF movie into the target clip, from a file or from memory.
int IncludeMovie(const char16_t* path, std::span<const std::uint8_t> data, IncludeFlags flags,
                 const TextDefaults* parent, std::u16string_view name, std::uint32_t startFrame,
                 DictionaryEntry* target, MovieDictionary& dictionary, CompileState& state) {
    MovieClipBin* clip = TargetClipOf(target, dictionary, state);
    if (clip == nullptr) return 0;
    SwfMediaInput input;
    Attach(input, flags, parent, 1.0, name, target, dictionary, state);
    const int opened =
        input.Reset() &&
        (path != nullptr
             ? input.OpenFile(path)
             : input.OpenMemoryA(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!opened) {
        Report(state, path != nullptr ? kMsgErrorOpeningMedia : kMsgErrorOpeningMediaFromMemory);
        return 0;
    }
    return Run(input, *clip, flags, startFrame);
}

// Reads a file's markup or movie, or reports why not.
int IncludeMarkupFile(const char16_t* path, bool isMovie, IncludeFlags flags,
                      const TextDefaults* parent, double scale, std::uint32_t startFrame,
                      DictionaryEntry* target, MovieDictionary& dictionary, CompileState& state) {
    if (isMovie) {
        return IncludeMovie(path, {}, flags, parent, path, startFrame, target, dictionary, state);
    }
    std::size_t size = 0;
    std::unique_ptr<std::uint8_t, MemDeleter> bytes(ReadWholeFileW(path, &size));
    if (bytes != nullptr && !IsTextBytes({bytes.get(), size})) {
        Report(state, kMsgIncludeNotText, path);
        return 0;
    }
    std::unique_ptr<MmlMediaInput> input = NewMarkupInput(flags);
    MovieClipBin* clip = TargetClipOf(target, dictionary, state);
    if (clip == nullptr) return 0;
    Attach(*input, flags, parent, scale, path, target, dictionary, state);
    std::size_t length = 0;
    std::unique_ptr<char16_t, MemDeleter> text(
        bytes != nullptr ? DecodeTextBytes({bytes.get(), size}, &length) : nullptr);
    bytes.reset();
    // The input keeps its own copy of the text.
    const bool opened = text != nullptr && input->Reset() && input->OpenMemory(text.get(), length);
    text.reset();
    if (!opened) {
        Report(state, kMsgErrorOpeningMedia);
        return 0;
    }
    return Run(*input, *clip, flags, startFrame);
}

bool IsMovie(MediaType type) {
    return type == MediaTypeSWF || type == MediaTypeSWFCompressed;
}

}  // namespace

void SetExpandingInputFactory(ExpandingInputFactory factory) {
    expandingInputFactory = factory;
}

int IncludeMediaReader(MarkupReader& reader, const char16_t* name, const char16_t* stopTag,
                       IncludeFlags flags, const TextDefaults* parent, double scale,
                       std::uint32_t startFrame, DictionaryEntry* target,
                       MovieDictionary& dictionary, CompileState& state) {
    if (name == nullptr) name = u"";
    IncludeScope scope(state);
    if (!scope.Enter(name, !std::u16string_view(name).starts_with(kPseudoNamePrefix))) return 0;
    std::unique_ptr<MmlMediaInput> input = NewMarkupInput(flags);
    MovieClipBin* clip = TargetClipOf(target, dictionary, state);
    if (clip == nullptr) return 0;
    Attach(*input, flags, parent, scale, SourceNameOf(name), target, dictionary, state);
    input->SetStopTag(stopTag);
    if (!input->Reset() || !input->OpenReader(reader)) {
        Report(state, kMsgErrorOpeningReader);
        return 0;
    }
    return Run(*input, *clip, flags, startFrame);
}

int ParseMMLMedia(int expand, const char16_t* markup, const char16_t* name, const char16_t* stopTag,
                  IncludeFlags flags, const TextDefaults* parent, double scale,
                  std::uint32_t startFrame, DictionaryEntry* target, MovieDictionary& dictionary,
                  CompileState& state) {
    if (markup == nullptr) return 0;
    // The reader reads the markup, or its expansion, in place: both outlive it.
    ByteBuffer expansion;
    MarkupReader reader;
    const std::u16string_view text(markup);
    // One look at the text answers what the steps below ask of it.
    const TagSurvey survey = SurveyTags(text);
    // Markup that names values is expanded by its input after the pre-pass, so that references
    // to those names see the values it gives them, never ones set before the compile.
    const bool namesValues = expand && (flags & kIncludeNoPreScan) == 0 && survey.namesValues;
    if (namesValues) flags |= kIncludeExpandAfterPreScan;
    // Markup without a '{' holds no reference: it expands to itself. Text read as it is keeps
    // what the look found for the pre-pass.
    flags &= ~(kIncludeHoldsPreScanTags | kIncludeNoPreScanTags);
    if (expand && !namesValues && survey.holdsBrace) {
        if (!state.ExpandText(text, expansion, 0)) return 0;
        const std::u16string_view expanded(reinterpret_cast<const char16_t*>(expansion.Data()),
                                           expansion.Position() / 2);
        if (!reader.LoadTextInPlace(expanded)) return 0;
    } else {
        if (!reader.LoadTextInPlace(text)) return 0;
        flags |= survey.preScanTags ? kIncludeHoldsPreScanTags : kIncludeNoPreScanTags;
    }
    return IncludeMediaReader(reader, name, stopTag, flags, parent, scale, startFrame, target,
                              dictionary, state);
}

int IncludeMediaFile(const char16_t* path, IncludeFlags flags, const TextDefaults* parent,
                     double scale, std::uint32_t startFrame, DictionaryEntry* target,
                     MovieDictionary& dictionary, CompileState& state) {
    if (path == nullptr) return 0;
    IncludeScope scope(state);
    if (!scope.Enter(path, true)) return 0;
    MediaType type = SniffMediaTypeW(path, MediaClassMovie);
    if (type == MediaTypeUnreadable) {
        // Too short to sniff is not unreadable: a tiny file is still markup.
        std::size_t size = 0;
        std::uint8_t* bytes = ReadWholeFileW(path, &size);
        if (bytes == nullptr) return 0;
        type = SniffMediaType({bytes, size}, MediaClassMovie);
        MemFree(bytes);
    }
    return IncludeMarkupFile(path, IsMovie(type), flags, parent, scale, startFrame, target,
                             dictionary, state);
}

int IncludeMediaData(std::span<const std::uint8_t> data, const char16_t* name, IncludeFlags flags,
                     const TextDefaults* parent, double scale, std::uint32_t startFrame,
                     DictionaryEntry* target, MovieDictionary& dictionary, CompileState& state) {
    if (name == nullptr) name = u"";
    IncludeScope scope(state);
    if (!scope.Enter(name, false)) return 0;
    if (IsMovie(SniffMediaType(data, MediaClassMovie))) {
        return IncludeMovie(nullptr, data, flags, parent, SourceNameOf(name), startFrame, target,
                            dictionary, state);
    }
    if (!IsTextBytes(data)) {
        Report(state, kMsgIncludeNotText, SourceNameOf(name).data());
        return 0;
    }
    std::unique_ptr<MmlMediaInput> input = NewMarkupInput(flags);
    MovieClipBin* clip = TargetClipOf(target, dictionary, state);
    if (clip == nullptr) return 0;
    Attach(*input, flags, parent, scale, SourceNameOf(name), target, dictionary, state);
    // Markup in memory is text as a file's would be.
    std::size_t length = 0;
    char16_t* text = DecodeTextBytes(data, &length);
    const int opened = text != nullptr && input->Reset() && input->OpenMemory(text, length);
    MemFree(text);
    if (!opened) {
        Report(state, kMsgErrorOpeningMedia);
        return 0;
    }
    return Run(*input, *clip, flags, startFrame);
}

}  // namespace quenvar
