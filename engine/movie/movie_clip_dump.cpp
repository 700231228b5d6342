// The text of a clip's timeline, as the listing writer prints it.
#include <cstdio>

#include "engine/core/geometry_text.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

// The header text finishes the line DumpPlace left open, so it is printed at level 0; the entries
// then take lines of their own, with their scripts one level deeper.
void DumpClipActions(std::FILE* file, int level, const ClipActions& actions) {
    DumpPrintf(file, 0, " flash - %u records:\n", static_cast<unsigned>(actions.entries.size()));
    unsigned index = 0;
    for (const ClipActionEntry& entry : actions.entries) {
        // The key code counts just for a key press event; for other events 0 is printed whatever
        // the field holds.
        const unsigned keyCode = (entry.events & kClipEventKeyPress) != 0 ? entry.keyCode : 0;
        DumpPrintf(file, level + 2, "--->%u: event=%u keyCode=%u\n", index, entry.events, keyCode);
        // An entry may come without a script; its line is printed all the same and the index still
        // advances.
        if (entry.script) entry.script->Dump(file, level + 3);
        ++index;
    }
}

// Appends the fields whose flag bits are set to a line already begun, and leaves the line open for
// the caller to end.
void DumpPlace(std::FILE* file, int level, const ControlRecord& record) {
    const std::uint32_t flags = record.placeFlags;
    DumpPrintf(file, 0, "PLACE depth=%u flags=%x", record.depth, flags);
    if ((flags & kPlaceHasCharacter) != 0) DumpPrintf(file, 0, " id=%u", record.characterId);
    // The kind follows the pointer, not a flag bit, so a record whose character is unresolved
    // shows its id alone.
    if (record.character != nullptr) {
        DumpPrintf(file, 0, " objType=%s", BinKindName(record.character->Kind()));
    }
    if ((flags & kPlaceMove) != 0) DumpPrintf(file, 0, " hasMOVE");
    if ((flags & kPlaceHasName) != 0) {
        DumpPrintf(file, 0, " instance=\"%s\"", record.instanceName.get());
    }
    if ((flags & kPlaceHasMatrix) != 0) {
        // The temporary MatrixText lives until the end of the full expression, so the text from
        // Get() can be used within this call but must not be kept.
        DumpPrintf(file, 0, " mat=%s", MatrixText(record.matrix).Get());
    }
    if ((flags & kPlaceHasColorTransform) != 0) {
        DumpPrintf(file, 0, " cx=%s", ColorTransformText(record.colorTransform).Get());
    }
    if ((flags & kPlaceHasRatio) != 0) DumpPrintf(file, 0, " ratio=%u", record.ratio);
    if ((flags & kPlaceHasClipDepth) != 0) DumpPrintf(file, 0, " clipDepth=%u", record.clipDepth);
    if ((flags & kPlaceHasClipActions) != 0) {
        // With the flag set but no actions stored, "hasExtra:" stands alone on the line.
        DumpPrintf(file, 0, " hasExtra:");
        if (record.clipActions) DumpClipActions(file, level, *record.clipActions);
    }
}

// Compares the whole value instead of testing bits, so a value equal to none of the three
// constants gives the empty text.
const char* AudioStyleText(std::uint32_t styleFlags) {
    switch (styleFlags) {
        case kAudioInfoStart:
            return "AUDIO_INFO_START ";
        case kAudioInfoStartNoMultiple:
            return "AUDIO_INFO_START_NO_MULTIPLE ";
        case kAudioInfoStop:
            return "AUDIO_INFO_STOP ";
        default:
            return "";
    }
}

// `level` is the clip's level; the record lines sit one level deeper.
void DumpRecord(std::FILE* file, int level, const ControlRecord& record) {
    // A record of a type not listed here prints nothing, which leaves its index alone on the line.
    switch (record.type) {
        case ControlType::kPlace:
            DumpPlace(file, level, record);
            break;
        case ControlType::kRemove:
            DumpPrintf(file, 0, "REMOVE depth=%u", record.depth);
            if (record.hasId != 0) DumpPrintf(file, 0, " id=%u", record.characterId);
            break;
        case ControlType::kRef:
            DumpPrintf(file, 0, "REF id=%u", record.characterId);
            break;
        case ControlType::kShowFrame:
            DumpPrintf(file, 0, "SHOW_FRAME");
            break;
        case ControlType::kLabel:
            DumpPrintf(file, 0, "LABEL %s", record.label.get());
            break;
        case ControlType::kAudio:
            DumpPrintf(file, 0, "AUDIO id=%u ", record.characterId);
            if (record.audioType == kAudioTypeStream) {
                DumpPrintf(file, 0, "AUDIO_TYPE_STREAM ");
            } else if (record.audioType == kAudioTypeStreamFrame) {
                DumpPrintf(file, 0, "AUDIO_TYPE_STREAM_FRAME ");
            } else if (record.audioType == kAudioTypeEvent) {
                // Without an audioInfo the flags of a default-constructed AudioInfo are shown, so
                // the null pointer is not followed.
                DumpPrintf(file, 0, "AUDIO_TYPE_EVENT - audioInfo.flags=%s",
                           AudioStyleText(record.audioInfo != nullptr ? record.audioInfo->styleFlags
                                                                      : AudioInfo{}.styleFlags));
            }
            break;
        case ControlType::kExport:
            DumpPrintf(file, 0, "EXPORT id=%u", record.characterId);
            if (record.exportName) DumpPrintf(file, 0, " exportName=%s", record.exportName.get());
            break;
    }
}

}  // namespace

// Prints a header line, the records in stored order and then the init script, if there is one. A
// null alias is replaced by "(NULL)" because %s needs a real string.
void MovieClipBin::Dump(std::FILE* file, int level) {
    DumpPrintf(file, level, "MovieClip numFrames=%u numControl=%u bounds=%s alias=%s\n",
               FrameCount(), RecordCount(), RectText(GetBounds()).Get(),
               Alias() != nullptr ? Alias() : "(NULL)");
    unsigned index = 0;
    for (const ControlRecord& record : records_) {
        // The indent and index open the line, DumpRecord appends to it at level 0, and the newline
        // after it closes it; a new record case should therefore not end the line itself.
        DumpPrintf(file, level + 1, "%u ", index);
        // The clip's own level is passed because DumpClipActions adds to it: for a clip at level
        // 0, records sit at 1, action entries at 2 and their scripts at 3.
        DumpRecord(file, level, record);
        DumpPrintf(file, 0, "\n");
        ++index;
    }
    if (initScript_) {
        // The order is printed twice, in decimal and in hex: 16 shows as "order=16 (0x10)".
        DumpPrintf(file, level, "Has InitScript, order=%u (0x%x):\n", initOrder_, initOrder_);
        initScript_->Dump(file, level + 2);
    }
}

}  // namespace quenvar
