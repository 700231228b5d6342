// The SWF writer: walks the root clip's timeline frame by frame, turns its control records into
// tags and defines every character at its first use, the characters it depends on first. The
// tag stream produces the bytes; this class makes the movie-level decisions (settings, version
// and text encoding, definition order, init scripts, header and compression).
//
// Character kinds join the writer through WriteDefinition's dispatch by BinKind; a kind without
// a case is written as nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/bin.h"
#include "engine/movie/audio_bin.h"
#include "engine/movie/font_target_encoding.h"
#include "engine/output/media_output.h"
#include "engine/output/swf_tag_stream.h"

namespace quenvar {

class AudioBin;
class BitmapBin;
class ButtonBin;
class FontBin;
class MovieClipBin;
class NativeBin;
class ScriptBin;
class TextBin;
class TextFieldBin;
class VariableStore;
struct ControlRecord;

// Image quality meaning "none configured".
inline constexpr std::uint32_t kNoImageQuality = 255;
inline constexpr std::uint32_t kSwfDefaultCompressLevel = 9;

// Whether the text is a crypt-form MD5 hash ("$1$", a salt of up to 8 characters, "$" and 22
// characters of the crypt alphabet), the form the debugger tags carry.
bool IsDebugPasswordHash(std::u16string_view text);

class SwfWriter : public MediaOutput {
public:
    SwfWriter();
    ~SwfWriter() override;

    int AttachRoot(DictionaryEntry* rootEntry) override;
    int Configure(CompileState& state) override;
    int Reset() override;
    int WriteFrame() override;
    int WriteAll() override;
    // End tag, header, optional compression: 1, or 0 when bytes were lost on the way (the
    // output is then refused by TakeOutput).
    int Finish() override;
    bool LostOutput() const override { return stream_.Failed(); }
    const std::uint8_t* GetOutput(std::uint32_t* length) override;
    // Null (length 0) when the output lost bytes.
    OutputBytes TakeOutput(std::uint32_t* length) override;

    // Defines the character and, before it, every character it depends on: 1 defined (or
    // nothing to do), 0 a definition failed.
    int DefineCharacter(std::int32_t id);
    // One definition tag: 1 written or skipped, 0 failed.
    int WriteDefinition(const DictionaryEntry& entry);

    std::uint32_t Version() const { return stream_.Version(); }
    FontTargetEncoding TargetEncoding() const { return targetEncoding_; }
    std::uint32_t CompressLevel() const { return compressLevel_; }
    std::uint32_t ImageQuality() const { return imageQuality_; }
    bool DebugFlag() const { return debug_; }
    bool ProtectFlag() const { return protect_; }
    std::uint32_t FramesWritten() const { return framesWritten_; }

private:
    void ReadSwfSettings(VariableStore& variables);
    bool IsDefined(std::int32_t id) const;
    // A PLACE record of a timeline; `define` defines the character first (root frames).
    int WritePlaceRecord(const ControlRecord& record, bool define);
    int WriteAudioRecord(const ControlRecord& record);  // swf_writer_sound.cpp
    int WriteSprite(std::int32_t id, MovieClipBin& clip);
    int WriteScript(ScriptBin& script);
    int WriteNative(const NativeBin& native);
    // Kinds whose tags live in files of their own: 1 written, 0 failed.
    // `id` is the character id as the movie writes it.
    int WriteBitmap(std::uint32_t id, BitmapBin& bitmap);       // swf_writer_bitmap.cpp
    int WriteFont(FontBin& font);                               // swf_writer_text.cpp
    int WriteText(std::uint32_t id, TextBin& text);             // swf_writer_text.cpp
    int WriteTextField(std::uint32_t id, TextFieldBin& field);  // swf_writer_text.cpp
    int WriteButton(std::uint32_t id, ButtonBin& button);       // swf_writer_button.cpp
    int WriteSound(std::uint32_t id, AudioBin& sound);          // swf_writer_sound.cpp
    // Hands the font the text encoding of the movie's version before it is prepared
    // (swf_writer_text.cpp).
    void SetFontEncoding(FontBin& font) const;
    void WritePendingInitActions();
    void WriteHeader();

    // The sound streamed on a timeline: the root's and that of the sprite being written.
    struct SoundStream {
        std::int32_t soundId = -1;
        AudioStreamCursor cursor;
    };

    SwfTagStream stream_;
    SoundStream rootStream_;
    SoundStream spriteStream_;
    SoundStream* activeStream_ = &rootStream_;
    std::vector<bool> definedIds_;  // by public id: written already
    IdList spareDependencies_;      // storage kept for DefineCharacter's next list
    std::vector<MovieClipBin*> pendingInitClips_;
    std::uint32_t framesWritten_ = 0;
    std::uint32_t imageQuality_ = kNoImageQuality;
    FontTargetEncoding targetEncoding_ = FontTargetEncoding::kWindows1252;
    bool debug_ = false;
    bool protect_ = false;
    std::uint32_t compressLevel_ = kSwfDefaultCompressLevel;
    std::string debugPasswordHash_;  // empty: no debugger tag
};

}  // namespace quenvar
