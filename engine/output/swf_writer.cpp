// The SWF writer's timeline walk and character definitions.
#include "engine/output/swf_writer.h"

#include <algorithm>
#include <utility>

#include "engine/core/movie_dictionary.h"
#include "engine/movie/bitmap_bin.h"
#include "engine/movie/button_bin.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/native_bin.h"
#include "engine/movie/script_bin.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"
#include "engine/output/swf_shape_encoder.h"

namespace quenvar {
namespace {

// Brings an id into the range the tags accept: -5 becomes 0 and 70000 becomes kSwfMaxId, 65000.
std::uint32_t SwfId(std::int32_t id) {
    return static_cast<std::uint32_t>(std::clamp<std::int32_t>(id, 0, kSwfMaxId));
}

// Kinds written without an export of their alias.
bool ExportsAlias(BinKind kind) {
    return kind != BinKind::kBitmap && kind != BinKind::kShape && kind != BinKind::kMorphShape &&
           kind != BinKind::kText;
}

}  // namespace

SwfWriter::SwfWriter() : MediaOutput(OutputKind::kSwf) {}

SwfWriter::~SwfWriter() = default;

int SwfWriter::AttachRoot(DictionaryEntry* rootEntry) {
    return AttachRootBin(rootEntry);
}

// The clip's frame count bounds the loop. WriteFrame ends it early with 0 when no frame is left,
// which still counts as success, or with -1 on failure.
int SwfWriter::WriteAll() {
    MovieClipBin* root = RootClip();
    if (root == nullptr) return 0;
    const std::uint32_t frames = root->FrameCount();
    for (std::uint32_t i = 0; i < frames; ++i) {
        const int result = WriteFrame();
        if (result == -1) return 0;
        if (result != 1) break;
    }
    return 1;
}

// Writes the next root frame: 1 when written, 0 when none is left, -1 on failure. Definitions come
// just before the records that use them, then the init scripts of sprites defined on the way, then
// ShowFrame.
int SwfWriter::WriteFrame() {
    MovieClipBin* root = RootClip();
    if (root == nullptr) return -1;
    if (framesWritten_ >= root->FrameCount()) return 0;
    // WriteSprite fills this list while the frame's characters are defined, and
    // WritePendingInitActions empties it before the frame ends.
    pendingInitClips_.clear();
    FrameRange range;
    if (!root->GetFrameRange(framesWritten_, &range)) return -1;
    const auto records = root->Records();
    for (std::uint32_t i = range.first; i < range.first + range.count && i < records.size(); ++i) {
        const ControlRecord& record = records[i];
        int result = 1;
        switch (record.type) {
            case ControlType::kPlace:
                // On the root timeline a placed character is defined right before its place tag,
                // unless an earlier use has already done so.
                result = WritePlaceRecord(record, true);
                break;
            case ControlType::kRemove:
                stream_.WriteRemove(record);
                break;
            case ControlType::kRef:
                DefineCharacter(static_cast<std::int32_t>(record.characterId));
                break;
            case ControlType::kLabel:
                stream_.WriteFrameLabel(record.label.get(), record.anchor);
                break;
            case ControlType::kAudio:
                result = WriteAudioRecord(record);
                break;
            case ControlType::kExport:
                DefineCharacter(static_cast<std::int32_t>(record.characterId));
                if (record.exportName) {
                    stream_.WriteExportAssets(record.characterId, record.exportName.get());
                }
                break;
            case ControlType::kShowFrame:
                // A break would leave only the switch, so the index is moved past the range to end
                // the loop. The ShowFrame tag is written after the loop, which gives a frame
                // without this record its tag as well.
                i = range.first + range.count;  // the frame ends here
                break;
        }
        if (result == 0) return -1;
    }
    // Runs before ShowFrame so that the init code belongs to the same frame as the sprites it
    // initialises.
    WritePendingInitActions();
    stream_.WriteShowFrame();
    ++framesWritten_;
    // A write that was lost would leave a file that looks whole but is not.
    return stream_.Failed() ? -1 : 1;
}

// `define` is false inside a sprite, where the stream is in the middle of the DefineSprite tag and
// a definition would land in its body. Records without a character, which only change what is
// already at a depth, go straight to the stream.
int SwfWriter::WritePlaceRecord(const ControlRecord& record, bool define) {
    if ((record.placeFlags & kPlaceHasCharacter) != 0) {
        const auto id = static_cast<std::int32_t>(record.characterId);
        // A character meant for another output kind is not defined here; placing it would
        // leave a dangling id.
        if (!IncludesCharacter(id)) return 1;
        if (define && !DefineCharacter(id)) return 0;
    }
    return stream_.WritePlace(record);
}

// The list grows only as far as ids have been written, so an id beyond its end counts as
// undefined, as does a negative one.
bool SwfWriter::IsDefined(std::int32_t id) const {
    return id >= 0 && static_cast<std::size_t>(id) < definedIds_.size() &&
           definedIds_[static_cast<std::size_t>(id)];
}

// Writes a character after everything it depends on, each at most once for ids below
// kFirstInternalId. Ids from there on are not remembered and are written again on each request, so
// a script can be used in several frames.
int SwfWriter::DefineCharacter(std::int32_t id) {
    if (id < kFirstInternalId && IsDefined(id)) return 1;
    // The list's storage goes from call to call; a nested call (a sprite being written defines
    // its frame scripts meanwhile) starts a list of its own.
    IdList dependencies = std::move(spareDependencies_);
    dependencies.clear();
    // The character comes first in the list and its dependencies after it. A list of 7, 3, 5 is
    // therefore written as 5, 3, 7.
    dictionary_->CollectDependencies(id, dependencies);
    int result = 1;
    // Dependencies from the last back, then the character itself.
    for (std::size_t i = dependencies.size(); i-- > 0;) {
        const std::int32_t dependency = dependencies[i];
        if (dependency < kFirstInternalId && IsDefined(dependency)) continue;
        const DictionaryEntry* entry = dictionary_->FindById(dependency);
        // An id the dictionary does not know is skipped without failing the character that refers
        // to it.
        if (entry == nullptr) continue;
        if (!WriteDefinition(*entry)) {
            result = 0;
            break;
        }
        // Marked only after the definition succeeded. On a failure the dependencies written before
        // it stay marked, because their tags are already in the output.
        if (dependency >= 0 && dependency < kFirstInternalId) {
            const auto bit = static_cast<std::size_t>(dependency);
            // Grown as ids come, doubling: a small movie does not clear the bits of every id.
            if (bit >= definedIds_.size()) {
                // With 100 entries and id 150 the size becomes max(151, 200) = 200. The cap at
                // kFirstInternalId still leaves room, because the id is below it.
                definedIds_.resize(std::min<std::size_t>(
                    std::max<std::size_t>(bit + 1, 2 * definedIds_.size()), kFirstInternalId));
            }
            definedIds_[bit] = true;
        }
    }
    // Reached on failure too, so the storage is handed back either way.
    spareDependencies_ = std::move(dependencies);
    return result;
}

// Prepares one bin and writes its tags. A bin that is absent or not meant for SWF output returns
// 1, so the caller marks it as handled and does not come back to it.
int SwfWriter::WriteDefinition(const DictionaryEntry& entry) {
    Bin* bin = entry.bin;
    if (bin == nullptr || !entry.IncludesOutput(static_cast<int>(OutputKind::kSwf))) return 1;
    if (bin->Kind() == BinKind::kScript) {
        // The encoding is set before Prepare, for scripts here and for fonts below, so that it is
        // already in place when Prepare runs.
        static_cast<ScriptBin*>(bin)->codePageMode_ = static_cast<std::int32_t>(targetEncoding_);
    }
    if (bin->Kind() == BinKind::kFont) SetFontEncoding(static_cast<FontBin&>(*bin));
    if (bin->Prepare() < 0) return 0;
    const std::uint32_t id = SwfId(bin->Id());
    int result = 1;
    switch (bin->Kind()) {
        case BinKind::kShape:
            result = SwfShapeEncoder(stream_).WriteShape(id, static_cast<ShapeBin&>(*bin));
            break;
        case BinKind::kMorphShape:
            result =
                SwfShapeEncoder(stream_).WriteMorphShape(id, static_cast<MorphShapeBin&>(*bin));
            break;
        case BinKind::kMovieClip:
            // Takes the raw id, because WriteSprite clamps it itself.
            result = WriteSprite(bin->Id(), static_cast<MovieClipBin&>(*bin));
            break;
        case BinKind::kScript:
            result = WriteScript(static_cast<ScriptBin&>(*bin));
            break;
        case BinKind::kNative:
            result = WriteNative(static_cast<NativeBin&>(*bin));
            break;
        case BinKind::kBitmap:
            result = WriteBitmap(id, static_cast<BitmapBin&>(*bin));
            break;
        case BinKind::kFont:
            result = WriteFont(static_cast<FontBin&>(*bin));
            break;
        case BinKind::kText:
            result = WriteText(id, static_cast<TextBin&>(*bin));
            break;
        case BinKind::kTextField:
            result = WriteTextField(id, static_cast<TextFieldBin&>(*bin));
            break;
        case BinKind::kButton:
            result = WriteButton(id, static_cast<ButtonBin&>(*bin));
            break;
        case BinKind::kAudio:
            result = WriteSound(id, static_cast<AudioBin&>(*bin));
            break;
        default:
            break;
    }
    if (result == 0) return 0;
    // The export refers to the character by id, so it follows the definition.
    if (bin->Alias() != nullptr && ExportsAlias(bin->Kind())) {
        stream_.WriteExportAssets(id, bin->Alias());
    }
    return 1;
}

// Writes a clip as a DefineSprite tag with its records in between. BeginSprite refuses while
// another sprite is open, so the characters a clip places have to be defined before this call.
int SwfWriter::WriteSprite(std::int32_t id, MovieClipBin& clip) {
    if (!stream_.BeginSprite(SwfId(id))) return 0;
    // Sounds met in the body belong to the sprite's own stream state. The root's state is left
    // alone and becomes active again after EndSprite.
    activeStream_ = &spriteStream_;
    spriteStream_.soundId = -1;
    // Results inside a sprite's body do not stop the file.
    for (const ControlRecord& record : clip.Records()) {
        switch (record.type) {
            case ControlType::kPlace:
                WritePlaceRecord(record, false);
                break;
            case ControlType::kRemove:
                stream_.WriteRemove(record);
                break;
            case ControlType::kRef:
                DefineCharacter(static_cast<std::int32_t>(record.characterId));
                break;
            case ControlType::kShowFrame:
                stream_.WriteShowFrame();
                break;
            case ControlType::kLabel:
                stream_.WriteFrameLabel(record.label.get(), record.anchor);
                break;
            case ControlType::kAudio:
                WriteAudioRecord(record);
                break;
            case ControlType::kExport:
                break;
        }
    }
    stream_.WriteShowFrame();
    // The End tag closes the sprite's own tag list, so it has to be written before EndSprite
    // closes the sprite.
    stream_.WriteEnd();
    stream_.EndSprite();
    activeStream_ = &rootStream_;
    // The init script cannot go into the sprite's body; it is queued here and written as a
    // DoInitAction tag at the end of the frame.
    if (clip.GetInitScript(nullptr) != nullptr) pendingInitClips_.push_back(&clip);
    return 1;
}

int SwfWriter::WriteScript(ScriptBin& script) {
    // Scripts with a standalone mark are written inside their owners' tags.
    if (script.standaloneMark_ != 0) return 1;
    return stream_.WriteDoAction(&script, -1);
}

int SwfWriter::WriteNative(const NativeBin& native) {
    // Native bins of other families write nothing and count as success.
    if (native.Family() != kNativeFamilyCopied) return 1;
    // A copied bin holds a complete tag, header included.
    if (native.Data().empty()) return 0;
    stream_.WriteBytes(native.Data());
    return 1;
}

// Writes the queued init scripts by ascending order number, picking the smallest in each pass:
// orders 5, 2, 9 come out as 2, 5, 9. The comparison is strict, so equal numbers keep the order in
// which their sprites were defined.
void SwfWriter::WritePendingInitActions() {
    for (;;) {
        auto best = pendingInitClips_.end();
        std::uint32_t bestOrder = 0xFFFFFFFFu;
        for (auto it = pendingInitClips_.begin(); it != pendingInitClips_.end(); ++it) {
            // A null slot is a clip written in an earlier pass; clearing the slot is what lets the
            // outer loop come to an end.
            if (*it == nullptr) continue;
            std::uint32_t order = 0;
            if ((*it)->GetInitScript(&order) == nullptr) continue;
            if (order < bestOrder) {
                bestOrder = order;
                best = it;
            }
        }
        if (best == pendingInitClips_.end()) break;
        const MovieClipBin& clip = **best;
        // SwfId never returns a negative value, so WriteDoAction takes its DoInitAction form here.
        stream_.WriteDoAction(clip.GetInitScript(nullptr),
                              static_cast<std::int32_t>(SwfId(clip.Id())));
        *best = nullptr;
    }
    pendingInitClips_.clear();
}

}  // namespace quenvar
