// The SWF importer: reads the tags of one movie into the movie model. Its characters become
// dictionary characters under new ids, its frames are added to a target clip, its exports stay
// available. The markup compiler drives it through its SWF media input; the verbatim entry
// (swf_verbatim_import.h) reads a whole movie on its own.
//
// The importer knows nothing of the markup compiler: what needs it (compiling a text field that
// holds markup, re-encoding the strings of action code) comes in as call-backs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/import/swf/swf_reader.h"

namespace quenvar {

class Bin;
class ButtonBin;
class CompileState;
class FontBin;
class MovieClipBin;
class MovieDictionary;
class NativeBin;
class ScriptBin;
class ShapeBin;
struct AudioInfo;
struct DictionaryEntry;

// A text field of the movie whose initial text is markup, as the markup compiler gets it.
struct SwfMarkupField {
    std::u16string_view markup;  // as the movie holds it, variables not filled in
    std::u16string description;  // the source name for messages
    Rect bounds;
    bool hasColor = false;
    std::uint32_t color = 0;
    const FontBin* font = nullptr;  // the field's font, when it has one
    std::uint32_t fontHeight = 0;
    bool hasLayout = false;
    std::uint32_t align = 0;
    std::int32_t leading = 0;
};

struct SwfImportHooks {
    // Rewrites the strings of an action list (the movie's code page to UTF-8, variables
    // filled in): true with the new code in `out`, false to keep the code as it is.
    std::function<bool(std::span<const std::uint8_t> code, std::vector<std::uint8_t>& out)>
        reencodeActions;
    // Compiles a markup text field into a new clip: its dictionary id, or -1 when the markup
    // failed (the field is then kept as a text field).
    std::function<std::int32_t(const SwfMarkupField& field)> compileMarkupField;
};

struct SwfImportOptions {
    bool adoptSettings = false;  // unset media.* settings take the movie's (top-level import)
    bool library = false;        // definitions only: the top-level timeline is not copied
    bool expandTexts = true;     // variable references in texts are filled in
    int codePageMode = 0;        // 0 UTF-8, 1 Windows-1252, 2 Shift-JIS (8-bit texts)
    // A character keeps the movie's own id while the dictionary has it free (an import into a
    // fresh dictionary then writes the movie's ids again).
    bool keepMovieIds = false;
    // Fonts as the movie has them: a font with glyphs that no system font of its name serves
    // is defined from those glyphs alone, and fonts of the same name are never merged.
    bool movieFonts = false;
};

class SwfImporter {
public:
    SwfImporter(MovieDictionary& dictionary, CompileState& state, SwfImportHooks hooks);
    ~SwfImporter();
    SwfImporter(const SwfImporter&) = delete;
    SwfImporter& operator=(const SwfImporter&) = delete;

    // The source name used in bitmap keys and messages.
    void SetSourceName(std::u16string_view name) { sourceName_ = name; }
    void SetOptions(const SwfImportOptions& options) { options_ = options; }
    const SwfImportOptions& Options() const { return options_; }
    // The clip that receives the movie's top-level timeline.
    void SetTarget(MovieClipBin& target) { target_ = &target; }

    SwfReader& Reader() { return reader_; }
    // After the reader was opened: parses the header and positions on the first tag.
    bool Begin(SwfHeader& header);
    // One frame: 1 read, 0 the end, -1 failure (reported).
    int ReadFrame();
    // Every frame: true when the End tag was reached.
    bool ReadAll();
    // Defines the exported characters nothing placed, in the dictionary root, then frees the
    // file bytes.
    void Close();

    // The id map: the dictionary id of a movie id, -1 when unmapped.
    std::int32_t FindMappedId(std::uint32_t movieId) const;
    std::int32_t BackgroundColor() const { return background_; }
    const SwfHeader& Header() const { return header_; }

private:
    struct ExportRecord {
        std::int32_t id = 0;
        std::string name;
        std::uint32_t rootIndex = 0;
        bool placed = false;
    };
    struct Tag {
        std::uint16_t code = 0;
        std::size_t start = 0;       // of the record header in the movie
        std::size_t headerSize = 0;  // 2 or 6
        SwfCursor body;
    };

    // Tag loop (swf_importer.cpp).
    int ReadTags(bool oneFrame);
    int Dispatch(Tag& tag);
    bool AtLibraryTop() const;
    std::int32_t NewCharacterId(std::uint32_t movieId);
    // The id rule: the mapped id, else a fresh one; -1 when ids run out (reported).
    std::int32_t ResolveId(std::uint32_t movieId);
    void RemapId(std::uint32_t movieId, std::int32_t id);
    // Registers a sharable bin under `id` (remapping the movie id to an equal bin): false when
    // the dictionary refuses it.
    bool RegisterShared(std::unique_ptr<Bin> bin, std::uint32_t movieId, std::int32_t id);
    bool RegisterUnshared(std::unique_ptr<Bin> bin, std::int32_t id);
    bool NoteDefinition(std::int32_t id);
    bool IdsExhausted(std::int32_t id);
    void Report(std::uint8_t kind, std::int32_t code, const char16_t* format, ...);
    std::int32_t CurrentFrame() const;
    std::unique_ptr<ScriptBin> MakeScript(std::span<const std::uint8_t> code);
    std::int32_t MarkExportPlaced(std::int32_t id);

    // Timeline, scripts, sprites, names (swf_importer_timeline.cpp).
    int ReadPlaceObject(Tag& tag, int variant);
    int ReadRemoveObject(Tag& tag, int variant);
    int ReadFrameLabel(Tag& tag);
    int ReadDoAction(Tag& tag, bool init);
    int ReadDefineSprite(Tag& tag);
    int ReadExportAssets(Tag& tag);
    int ReadNameCharacter(Tag& tag);
    int ReadSetBackgroundColor(Tag& tag);
    // Action lists measured by their record lengths, bounded by the body; false (with a
    // message) for one that runs past it.
    bool TakeActionList(SwfCursor& body, std::span<const std::uint8_t>& code);

    // Shapes (swf_importer_shapes.cpp).
    int ReadDefineShape(Tag& tag, int variant);
    int ReadDefineMorphShape(Tag& tag);
    void ReadStyleArrays(SwfCursor& in, ShapeBin& shape, bool hasAlpha);
    bool ReadShapeRecords(SwfCursor& in, ShapeBin& shape, bool hasAlpha);

    // Bitmaps and buttons (swf_importer_media.cpp).
    int ReadJpegTables(Tag& tag);
    int ReadDefineBits(Tag& tag, int variant);
    int ReadDefineBitsLossless(Tag& tag, int variant);
    int ReadDefineButton(Tag& tag, int variant);
    bool ReadButtonRecords(SwfCursor& in, ButtonBin& button, int variant);
    int ReadDefineButtonCxform(Tag& tag);
    int ReadDefineButtonSound(Tag& tag);
    // A SOUNDINFO record: false when it runs past the body.
    bool ReadSoundInfo(SwfCursor& in, AudioInfo& info);

    // Fonts, static texts and text fields (swf_importer_text.cpp).
    int ReadDefineFont(Tag& tag);
    int ReadDefineFontInfo(Tag& tag, int variant);
    int ReadDefineFont2(Tag& tag);
    int ReadDefineText(Tag& tag, int variant);
    int ReadDefineEditText(Tag& tag);
    // The font of a DefineFontInfo or DefineFont2 under `id`: a font of the same name and
    // style already held, else a new one bound to a system font (or defined from the movie's
    // glyphs). Null when the tag is to be skipped.
    FontBin* BindImportedFont(std::uint32_t movieId, std::int32_t id, std::u16string_view name,
                              std::uint32_t style, bool hasGlyphs, bool reportFailure,
                              std::uint32_t languageCode);
    // The name of a font from its bytes in the movie's code page.
    std::u16string FontName(std::span<const std::uint8_t> bytes, bool shiftJis) const;
    // Text as written by the movie in its 8-bit code page (version 6 on: UTF-8).
    std::u16string DecodeMovieText(std::string_view bytes, bool shiftJis) const;
    // The text with its variables filled in (markup imports only).
    std::u16string ExpandMovieText(std::u16string text);
    // Whether a field's text is markup to compile (system.mmltagrequired: any element at the
    // start, or an <mml> element anywhere).
    bool IsMarkupText(std::u16string_view text);

    // Raw tags (swf_importer_raw.cpp): the bytes kept as they are, ids patched.
    int ReadRawTag(Tag& tag);
    // Copies the tag into a native bin; `defines` registers it under the dictionary id of its
    // first u16, else it gets an internal id. `clip` null: the dictionary root.
    int CopyRawTag(Tag& tag, bool defines, bool place, MovieClipBin* clip,
                   std::span<const std::size_t> idOffsets);

    MovieDictionary& dictionary_;
    CompileState& state_;
    SwfImportHooks hooks_;
    SwfImportOptions options_;
    std::u16string sourceName_;
    SwfReader reader_;
    SwfHeader header_;
    SwfCursor stream_;  // the tag stream
    MovieClipBin* target_ = nullptr;
    MovieClipBin* current_ = nullptr;
    MovieClipBin* root_ = nullptr;
    // The dictionary id of each movie id; a movie that defines an id again maps it anew. A
    // movie of tens of thousands of characters looks its ids up as often, so in constant time.
    std::unordered_map<std::uint16_t, std::int32_t> idMap_;
    std::vector<ExportRecord> exports_;
    // One record per DefineFont or DefineFont2, newest last: the character codes of its glyph
    // indexes, and for DefineFont the glyph outlines that DefineFontInfo binds.
    struct PendingFont {
        std::uint16_t movieId = 0;
        std::vector<std::uint16_t> codes;
        std::vector<std::uint32_t> edgeOffsets;  // first edge of each glyph, then the end
        std::unique_ptr<ShapeBin> outline;
    };
    PendingFont* FindPendingFont(std::uint32_t movieId);
    std::vector<PendingFont> pendingFonts_;
    std::vector<bool> handedIds_;  // public ids this import gave out, by id
    std::vector<std::uint8_t> jpegTables_;
    int jpegTablesQuality_ = -1;
    std::uint32_t initScriptCounter_ = 0;
    std::uint32_t importSequence_ = 0;
    std::int32_t background_ = -1;
    bool showFramePending_ = false;
    bool idsExhaustedReported_ = false;
    bool failed_ = false;
};

}  // namespace quenvar
