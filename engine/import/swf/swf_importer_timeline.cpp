// The SWF importer's timeline tags: placements, removals, labels, frame and init scripts,
// sprites, exports and the background colour.
#include <algorithm>

#include "engine/core/compile_state.h"
#include "engine/core/formatter.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/variable_store.h"
#include "engine/import/swf/swf_import_messages.h"
#include "engine/import/swf/swf_importer.h"
#include "engine/movie/clip_actions.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/script_bin.h"
#include "engine/movie/visual_bin.h"

namespace quenvar {
namespace {

// Longest instance name kept of a PlaceObject2.
constexpr std::size_t kMaxInstanceName = 255;

// Says which kinds ReadPlaceObject may static_cast to VisualBin. A kind listed here whose class
// does not derive from VisualBin would make that cast undefined behaviour.
bool IsVisualKind(BinKind kind) {
    switch (kind) {
        case BinKind::kShape:
        case BinKind::kMorphShape:
        case BinKind::kText:
        case BinKind::kTextField:
        case BinKind::kMovieClip:
        case BinKind::kButton:
        case BinKind::kBitmap:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Walks the records to find where the list ends, then hands out a view of those bytes, the closing
// zero included. On failure the cursor is moved exactly to the end, which does not count as an
// overrun, so a caller can still use what it read before.
bool SwfImporter::TakeActionList(SwfCursor& body, std::span<const std::uint8_t>& code) {
    // Measured by the records' own lengths, never past the body.
    const auto rest = body.Bytes().subspan(body.Position());
    std::size_t length = 0;
    for (;;) {
        if (length >= rest.size()) {
            Report(kMessageWarning, kSwfMsgActionsPastEnd,
                   u"An action list runs past the end of its tag and was skipped");
            body.Seek(body.Size());
            return false;
        }
        const std::uint8_t opcode = rest[length++];
        if (opcode == 0) break;
        // Opcodes from 0x80 up carry a 16-bit little-endian payload length. For the bytes 96 03 00
        // x x x 00, length goes to 1, then to 6 past the payload, then to 7 at the zero opcode.
        if (opcode >= 0x80) {
            // With no room for the length field, length is set to the end so that the test at the
            // top of the loop reports the failure. A payload that claims too much ends up there
            // too.
            if (rest.size() - length < 2) {
                length = rest.size();
                continue;
            }
            length += 2 + static_cast<std::size_t>(rest[length] | (rest[length + 1] << 8));
        }
    }
    code = body.Take(length);
    return true;
}

// Handles both tag forms: variant 1 has fixed fields and gets its flags made up here, the other
// states its fields in a flag byte. The fields are read in the order they have in the tag, so no
// read can be moved or dropped without shifting those after it.
int SwfImporter::ReadPlaceObject(Tag& tag, int variant) {
    SwfCursor& in = tag.body;
    std::uint32_t swfFlags = 0;
    std::uint32_t depth = 0;
    std::int32_t id = 0;
    if (variant == 1) {
        id = ResolveId(in.U16());
        if (id < 0) return 0;
        // Done before the library test, so a placement that is itself left out at the library's
        // top still marks the export as placed.
        MarkExportPlaced(id);
        if (AtLibraryTop()) return 1;
        depth = in.U16();
        swfFlags = 0x02 | 0x04;  // HasCharacter, HasMatrix
    } else {
        swfFlags = in.U8();
        depth = in.U16();
        if ((swfFlags & 0x02) != 0) {
            id = ResolveId(in.U16());
            if (id < 0) return 0;
            MarkExportPlaced(id);
        }
        if (AtLibraryTop()) return 1;
    }
    Matrix matrix;
    ColorTransform cxform;
    std::string name;
    std::uint32_t ratio = 0;
    std::uint32_t clipDepth = 0;
    std::unique_ptr<ClipActions> actions;
    if (variant == 1) {
        matrix = in.ReadMatrix();
        // The older tag has no flag for its colour transform; bytes left after the matrix are the
        // only sign of one, and it has no alpha terms.
        if (!in.AtEnd()) {
            cxform = in.ReadCxform(false);
            swfFlags |= 0x08;
        }
    } else {
        if ((swfFlags & 0x04) != 0) matrix = in.ReadMatrix();
        if ((swfFlags & 0x08) != 0) cxform = in.ReadCxform(true);
        if ((swfFlags & 0x10) != 0) ratio = in.U16();
        if ((swfFlags & 0x20) != 0) {
            name = std::string(in.String().substr(0, kMaxInstanceName));
        }
        if ((swfFlags & 0x40) != 0) clipDepth = in.U16();
        if ((swfFlags & 0x80) != 0) {
            // From version 6 on event masks are 32 bits wide, before that 16. Both the mask of all
            // events and the mask that opens each record follow this width, and a zero mask ends
            // the list.
            const bool wide = header_.version >= 6;
            in.U16();  // reserved
            if (wide)
                in.U32();
            else
                in.U16();  // all events
            actions = std::make_unique<ClipActions>();
            while (!in.Overrun()) {
                const std::uint32_t events = wide ? in.U32() : in.U16();
                if (events == 0) break;
                in.U32();  // record size, measured again below
                // The key code byte stands between the record size and the actions, and only for
                // key press events. Leaving it unread would make TakeActionList take it for the
                // first opcode.
                const std::uint32_t keyCode = (events & kClipEventKeyPress) != 0 ? in.U8() : 0;
                std::span<const std::uint8_t> code;
                // A damaged list ends the loop but not the placement: the handlers gathered so far
                // stay, and the overrun test below does not fire because of it.
                if (!TakeActionList(in, code)) break;
                std::unique_ptr<ScriptBin> script = MakeScript(code);
                if (!script) break;
                actions->entries.push_back({events, keyCode, std::move(script)});
            }
            if (actions->entries.empty()) {
                actions.reset();
                swfFlags &= ~0x80u;
            }
        }
    }
    // Reads past the end give zeros rather than fail, so this one test covers all the fields
    // above. It has to come before the bounds and the timeline are touched.
    if (in.Overrun()) {
        Report(kMessageWarning, kSwfMsgBadTag, u"SWF tag %u is cut short and was skipped",
               static_cast<unsigned>(tag.code));
        return 1;
    }
    Bin* character = (swfFlags & 0x02) != 0 ? dictionary_.FindBin(id) : nullptr;
    // Only what is placed while the clip is at frame 0 widens its bounds. The kind is tested first
    // because the cast below is unchecked.
    if (character != nullptr && current_->CurrentFrame() == 0 && IsVisualKind(character->Kind())) {
        auto& visual = static_cast<VisualBin&>(*character);
        // Works on a copy, so the matrix of this placement does not alter the character's own
        // bounds.
        Rect bounds = visual.GetBounds();
        if (!IsRectEmpty(bounds) && !visual.IsBoundsDegenerate()) {
            if ((swfFlags & 0x04) != 0 && !matrix.IsIdentity()) {
                MatrixF::FromMatrix(matrix).TransformRect(bounds);
            }
            current_->ExtendBoundsByRect(bounds);
        }
    }
    // The tag's bits are translated one by one into the engine's own flags. A bit without a line
    // here does not reach AddPlace.
    std::uint32_t flags = 0;
    if ((swfFlags & 0x02) != 0) flags |= kPlaceHasCharacter;
    // An empty name still counts as a name when the tag carries the field.
    if (!name.empty() || (swfFlags & 0x20) != 0) flags |= kPlaceHasName;
    if ((swfFlags & 0x04) != 0) flags |= kPlaceHasMatrix;
    if ((swfFlags & 0x08) != 0) flags |= kPlaceHasColorTransform;
    if ((swfFlags & 0x01) != 0) flags |= kPlaceMove;
    if ((swfFlags & 0x10) != 0) flags |= kPlaceHasRatio;
    if ((swfFlags & 0x40) != 0) flags |= kPlaceHasClipDepth;
    // Set from the pointer rather than the tag's bit, so a handler list that came out empty is not
    // announced.
    if (actions) flags |= kPlaceHasClipActions;
    return current_->AddPlace(flags, depth, static_cast<std::uint32_t>(id), character, &matrix,
                              &cxform, name.c_str(), ratio, clipDepth, &actions);
}

// The older tag gives the character id and then the depth, the newer one the depth alone. The id
// is therefore read in a statement of its own before the depth.
int SwfImporter::ReadRemoveObject(Tag& tag, int variant) {
    if (AtLibraryTop()) return 1;
    SwfCursor& in = tag.body;
    if (variant == 1) {
        const std::int32_t id = ResolveId(in.U16());
        if (id < 0) return 0;
        return current_->AddRemove(in.U16(), 1, static_cast<std::uint32_t>(id));
    }
    return current_->AddRemove(in.U16(), 0, 0);
}

int SwfImporter::ReadFrameLabel(Tag& tag) {
    if (AtLibraryTop()) return 1;
    SwfCursor& in = tag.body;
    const std::string label(in.String());
    // The anchor byte after the label is optional, and -1 stands for its absence.
    const std::int32_t anchor = in.AtEnd() ? -1 : in.U8();
    return current_->AddLabel(label.c_str(), anchor);
}

int SwfImporter::ReadDoAction(Tag& tag, bool init) {
    SwfCursor& in = tag.body;
    // Init scripts pass even at the library's top, since they attach to a sprite and not to the
    // timeline.
    if (!init && AtLibraryTop()) return 1;
    const std::uint32_t spriteMovieId = init ? in.U16() : 0;
    std::span<const std::uint8_t> code;
    if (!TakeActionList(in, code)) return 1;
    // A single byte can only be the closing zero, so the script would do nothing and is not added.
    if (!init && code.size() == 1) return 1;
    std::unique_ptr<ScriptBin> script = MakeScript(code);
    if (!script) return 0;
    if (init) {
        const std::int32_t spriteId = ResolveId(spriteMovieId);
        if (spriteId < 0) return 0;
        auto* clip = static_cast<MovieClipBin*>(dictionary_.FindBin(spriteId, BinKind::kMovieClip));
        if (clip == nullptr) return 1;
        // The first init script of a sprite wins. The counter still moves on for a later one that
        // is dropped.
        if (clip->GetInitScript(nullptr) == nullptr) {
            // The import's sequence number goes above the low 16 bits and the counter into them:
            // sequence 2 with counter 3 gives 0x20003.
            clip->SetInitScript(std::move(script), initScriptCounter_ | (importSequence_ << 16));
        }
        ++initScriptCounter_;
        return 1;
    }
    script->standaloneMark_ = 0;  // written as a DoAction tag of its own
    std::int32_t id = kDrawInternalId;
    // release() leaves script null, so standaloneMark_ has to be set before this step.
    std::unique_ptr<Bin> bin(script.release());
    if (dictionary_.AddBin(bin, 0, &id) != kAddBinAdded) return 0;
    return current_->AddRefAtEnd(static_cast<std::uint32_t>(id));
}

// Adds the clip to the dictionary first, then points stream_ and current_ at it and runs ReadTags
// over the body. A refused AddBin returns before either is switched, so nothing needs restoring
// there.
int SwfImporter::ReadDefineSprite(Tag& tag) {
    SwfCursor& in = tag.body;
    const std::int32_t id = ResolveId(in.U16());
    if (id < 0) return 0;
    in.U16();  // frame count, taken from the frames themselves
    auto clip = std::make_unique<MovieClipBin>();
    // Kept because ownership goes to the dictionary below, while current_ needs the clip during
    // ReadTags.
    MovieClipBin* sprite = clip.get();
    std::int32_t used = id;
    DictionaryEntry* entry = nullptr;
    std::unique_ptr<Bin> bin(clip.release());
    if (dictionary_.AddBin(bin, 0, &used, &entry) != kAddBinAdded) return 0;
    // The sprite's tags are read from its body alone.
    SwfCursor outer = stream_;
    stream_ = SwfCursor(in.Bytes());
    // Skips the id and the frame count, four bytes already read through in.
    stream_.Seek(in.Position());
    const bool wasPending = showFramePending_;
    // The sprite starts with no frame pending, and the outer timeline gets its own state back
    // afterwards.
    showFramePending_ = false;
    current_ = sprite;
    const int result = ReadTags(false);
    // Goes back to target_, not to a saved value, so target_ has to be the current clip on entry.
    // All three are restored before the result is tested, so failure leaves them right as well.
    current_ = target_;
    stream_ = outer;
    showFramePending_ = wasPending;
    if (result < 0) {
        dictionary_.DiscardEntryBin(entry);
        return 0;
    }
    return NoteDefinition(used) ? 1 : 0;
}

int SwfImporter::ReadExportAssets(Tag& tag) {
    SwfCursor& in = tag.body;
    const std::uint32_t count = in.U16();
    // The overrun test stops a count larger than the body can hold at the first read past the end.
    for (std::uint32_t i = 0; i < count && !in.Overrun(); ++i) {
        const std::uint32_t movieId = in.U16();
        const std::string name(in.String());
        if (in.Overrun()) break;
        std::int32_t id = ResolveId(movieId);
        if (id < 0) return 0;
        DictionaryEntry* named = dictionary_.FindByAlias(name.c_str());
        bool remember = false;
        // The name already belongs to another character, which is kept: if "logo" is id 12 and the
        // movie exports its id 5 as "logo", movie id 5 is remapped to 12. Otherwise the movie's
        // own character takes the alias.
        if (named != nullptr && named->bin != nullptr && named->bin->Id() != id) {
            id = named->bin->Id();
            RemapId(movieId, id);
            remember = true;
        } else if (DictionaryEntry* entry = dictionary_.FindById(id);
                   entry != nullptr && entry->bin != nullptr) {
            dictionary_.SetAlias(entry, name.c_str());
            if (entry->bin->Kind() == BinKind::kFont) {
                static_cast<FontBin*>(entry->bin)->UseAllGlyphs();
            }
            remember = true;
        }
        if (remember && root_ != nullptr) exports_.push_back({id, name, root_->Cursor(), false});
    }
    return 1;
}

int SwfImporter::ReadNameCharacter(Tag& tag) {
    // A copy of the cursor, unlike in the other handlers, so tag.body is not moved before
    // CopyRawTag gets the tag.
    SwfCursor in = tag.body;
    const std::uint32_t movieId = in.U16();
    const std::string name(in.String());
    if (in.Overrun()) {
        Report(kMessageWarning, kSwfMsgBadTag, u"SWF tag %u is cut short and was skipped",
               static_cast<unsigned>(tag.code));
        return 1;
    }
    // The tag itself is kept for the players that read it; the name becomes the character's
    // alias, by which markup finds it and the writer exports it.
    constexpr std::size_t kIdOffset = 0;
    if (CopyRawTag(tag, false, !AtLibraryTop(), root_, {&kIdOffset, 1}) == 0) return 0;
    DictionaryEntry* entry = dictionary_.FindById(FindMappedId(movieId));
    if (entry != nullptr && entry->bin != nullptr) dictionary_.SetAlias(entry, name.c_str());
    return 1;
}

int SwfImporter::ReadSetBackgroundColor(Tag& tag) {
    SwfCursor& in = tag.body;
    const std::uint32_t color = static_cast<std::uint32_t>(in.U8()) << 16;
    const std::uint32_t rgb = color | (static_cast<std::uint32_t>(in.U8()) << 8) | in.U8();
    // A short body leaves the previous background as it was.
    if (in.Overrun()) return 1;
    background_ = static_cast<std::int32_t>(rgb);
    if (!options_.adoptSettings || options_.library) return 1;
    VariableStore& variables = state_.Variables();
    // A colour that is already set takes precedence over the movie's.
    if (variables.GetValue(u"media.Color") != nullptr) return 1;
    char16_t text[16];
    // Padded to six digits, so 0x0000ff becomes #0000ff.
    SPrintfW(text, u"#%0.6x", rgb);
    variables.SetText(u"media.Color", text);
    return 1;
}

}  // namespace quenvar
