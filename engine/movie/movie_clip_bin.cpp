/*
 * Builds and edits a timeline as one array of records plus a table of frame ranges over it. The
 * Add methods fill a local record and pass it to Insert, which shifts the ranges and leaves the
 * cursor just after the new record, so successive calls write in order. ShowFrame turns the open
 * frame into a complete one, and the Goto methods move the cursor between frames. Record indexes,
 * ranges, cursor and current frame describe the same array and have to change together. Storage of
 * long timelines is passed from a destroyed clip to a later one on the same thread.
 */
#include "engine/movie/movie_clip_bin.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>
#include <type_traits>

#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/core/text_strings.h"

namespace quenvar {
namespace {

// Most records a timeline holds: indexes and results are 32-bit.
constexpr std::size_t kMaxRecords = std::numeric_limits<std::int32_t>::max() - 1;

// The record storage of a long timeline, kept on this thread from one compile to the next: a
// long clip then fills storage already in hand, where storage grown anew on every compile costs
// more per record the longer the clip (each growth copies what came before into pages the
// system must hand over again). Only storage of at least kKeptRecordsMin records is kept, so
// that short clips do not take it, and none above kKeptRecordBytes. It is always empty.
constexpr std::size_t kKeptRecordsMin = 1024;
// A limit in bytes (8 MiB), which KeepRecordStorage divides by the record size to compare with a
// capacity.
constexpr std::size_t kKeptRecordBytes = std::size_t{8} << 20;

// Records move into the kept storage without a failure half-way.
static_assert(std::is_nothrow_move_constructible_v<ControlRecord>);

// Wraps the vector so that its destruction at thread end can be noticed: the destructor raises a
// plain flag, which has no destructor of its own and can still be read afterwards.
struct KeptRecords {
    std::vector<ControlRecord> storage;
    ~KeptRecords();
};
thread_local KeptRecords keptRecords;
// Set once the thread's kept storage is gone: clips freed after it (a static dictionary) keep
// none.
thread_local bool keptRecordsGone = false;
KeptRecords::~KeptRecords() {
    keptRecordsGone = true;
}

// Moves `records` into the kept storage when it holds at least `wanted` records; false (nothing
// changed) otherwise.
bool TakeKeptRecords(std::vector<ControlRecord>& records, std::size_t wanted) {
    // The flag is tested before keptRecords is touched, because using the vector after its
    // destruction would be undefined.
    if (keptRecordsGone || wanted < kKeptRecordsMin) return false;
    std::vector<ControlRecord>& kept = keptRecords.storage;
    if (kept.capacity() < wanted) return false;
    // No allocation happens here: the kept vector is empty, and its capacity covers `wanted`,
    // which Insert sets above the current record count.
    kept.insert(kept.end(), std::make_move_iterator(records.begin()),
                std::make_move_iterator(records.end()));
    records.swap(kept);
    // After the swap the kept vector holds the old, smaller storage with its moved-from records.
    // Swapping with a temporary frees both, so the kept storage is empty again for the next user.
    std::vector<ControlRecord>().swap(kept);
    return true;
}

// Keeps the storage of the emptied `records` when it is larger than the storage kept so far.
void KeepRecordStorage(std::vector<ControlRecord>& records) {
    if (keptRecordsGone || records.capacity() < kKeptRecordsMin ||
        records.capacity() > kKeptRecordBytes / sizeof(ControlRecord)) {
        return;
    }
    std::vector<ControlRecord>& kept = keptRecords.storage;
    // The swap leaves the smaller storage in `records`, to be freed with the clip being destroyed.
    // `records` has to be empty on entry, or its records would live on in the kept storage.
    if (records.capacity() > kept.capacity()) records.swap(kept);
}

// A copy of an optional text: false when a text was given but could not be copied.
bool CopyText(const char* text, OwnedTextA& out) {
    // A null text counts as success with nothing stored, so callers that require a text have to
    // test for null themselves, as AddLabel does.
    if (text == nullptr) {
        out.reset();
        return true;
    }
    out.reset(StrDupA(text));
    return out != nullptr;
}

}  // namespace

MovieClipBin::MovieClipBin() : VisualBin(BinKind::kMovieClip) {
    Clear();
}

MovieClipBin::~MovieClipBin() {
    // Clearing destroys the records but leaves the capacity, which is what gets handed on.
    records_.clear();
    KeepRecordStorage(records_);
}

void MovieClipBin::Clear() {
    // Bin's clear only: a clip keeps its bounds.
    Bin::Clear();
    records_.clear();
    frames_.clear();
    cursor_ = 0;
    currentFrame_ = 0;
    // The depth base goes back to 0 too, so a caller that set one has to set it again after a
    // clear.
    depthBase_ = 0;
    depthCounter_ = 1;
    highestPlacedDepth_ = 0;
    initScript_.reset();
    initOrder_ = 0;
    atEnd_ = 1;
}

// Duplicates are kept: a character placed twice is appended and counted twice. Remove, ref and
// export records also carry an id but add nothing here.
int MovieClipBin::CollectReferencedIds(IdList& ids) {
    int found = 0;
    for (const ControlRecord& record : records_) {
        if (record.type == ControlType::kPlace && (record.placeFlags & kPlaceHasCharacter) != 0) {
            ids.push_back(static_cast<std::int32_t>(record.characterId));
            ++found;
        } else if (record.type == ControlType::kAudio && record.audioType == kAudioTypeEvent) {
            ids.push_back(static_cast<std::int32_t>(record.characterId));
            ++found;
        }
    }
    return found;
}

std::uint32_t MovieClipBin::CompleteEnd() const {
    return frames_.empty() ? 0 : frames_.back().first + frames_.back().count;
}

std::int32_t MovieClipBin::FindFrameOfRecord(std::uint32_t index) const {
    if (frames_.empty() || index >= CompleteEnd()) return -1;
    // Tries the current frame first, which spares the search when edits stay in one frame.
    // currentFrame_ equals frames_.size() while the cursor is in the open frame, hence the bound
    // test.
    if (currentFrame_ < frames_.size()) {
        const FrameRange& current = frames_[currentFrame_];
        if (index >= current.first && index - current.first < current.count) {
            return static_cast<std::int32_t>(currentFrame_);
        }
    }
    // The last frame whose first record is at or before the index.
    const auto after = std::upper_bound(
        frames_.begin(), frames_.end(), index,
        [](std::uint32_t value, const FrameRange& range) { return value < range.first; });
    // With ranges {0,3} and {3,2}, index 4 finds no later range, so `after` is the end (2) and the
    // result is frame 1. Index 5 has already returned -1 above.
    return static_cast<std::int32_t>(after - frames_.begin()) - 1;
}

int MovieClipBin::GetFrameRange(std::uint32_t frame, FrameRange* range) const {
    FrameRange result;
    if (frame < frames_.size()) {
        result = frames_[frame];
    } else if (frame == frames_.size()) {
        result.first = CompleteEnd();
        result.count = RecordCount() - result.first;
    } else {
        return 0;
    }
    if (range != nullptr) *range = result;
    return 1;
}

std::uint32_t MovieClipBin::GetFrameInsertPosition(std::uint32_t frame, std::uint32_t atEnd) const {
    FrameRange range;
    // The 0 for a missing frame is also a valid position in frame 0, so callers make sure that the
    // frame exists first.
    if (GetFrameRange(frame, &range) == 0) return 0;
    if (atEnd == 0) return range.first;
    const std::uint32_t end = range.first + range.count;
    // Stepping back over the SHOW_FRAME record makes an insertion land inside the frame. For range
    // {3,2} the result is 4, not 5, which would belong to the next frame.
    if (range.count > 0 && records_[end - 1].type == ControlType::kShowFrame) return end - 1;
    return end;
}

void MovieClipBin::SetCursor(std::uint32_t index) {
    cursor_ = std::min(index, RecordCount());
    // An index past the last complete frame gives -1, which is stored as frames_.size(), the
    // number of the open frame.
    const std::int32_t frame = FindFrameOfRecord(cursor_);
    currentFrame_ =
        frame >= 0 ? static_cast<std::uint32_t>(frame) : static_cast<std::uint32_t>(frames_.size());
}

std::int32_t MovieClipBin::InsertRecord(std::uint32_t index, ControlRecord& record) {
    // A SHOW_FRAME slipped in here would sit inside a range or in the open frame without a range
    // of its own, breaking the frame table.
    if (record.type == ControlType::kShowFrame) return -1;
    return Insert(index, record);
}

std::int32_t MovieClipBin::Insert(std::uint32_t index, ControlRecord& record) {
    if (records_.size() >= kMaxRecords) return -1;
    // The marker has to be resolved before the clamp, which would otherwise turn it into the end
    // of the timeline.
    if (index == kAtCursor) index = cursor_;
    index = std::min(index, RecordCount());
    // Growth by half the capacity keeps a long timeline linear to build.
    try {
        if (records_.size() == records_.capacity()) {
            // From empty, the sizes asked for run 16, 24, 36, 54 and so on. Reserving here, inside
            // the try, means the insertion below needs no memory, and `record` is moved from only
            // after the last failure return.
            const std::size_t wanted = std::min<std::size_t>(
                kMaxRecords, std::max<std::size_t>(16, records_.size() + records_.size() / 2));
            if (!TakeKeptRecords(records_, wanted)) records_.reserve(wanted);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The frame that receives the record, from the ranges as they were before.
    const std::int32_t frame = FindFrameOfRecord(index);
    records_.insert(records_.begin() + index, std::move(record));
    // With ranges {0,3} and {3,2}, inserting at 1 gives {0,4} and {4,2}, while inserting at 3
    // gives {0,3} and {3,3}. In the open frame no range changes.
    if (frame >= 0) {
        frames_[static_cast<std::size_t>(frame)].count += 1;
        for (std::size_t later = static_cast<std::size_t>(frame) + 1; later < frames_.size();
             ++later) {
            frames_[later].first += 1;
        }
    }
    // Comes after the range updates, because SetCursor looks the frame up in them.
    SetCursor(index + 1);
    return static_cast<std::int32_t>(index);
}

int MovieClipBin::AddPlace(std::uint32_t flags, std::uint32_t depth, std::uint32_t id,
                           Bin* character, const Matrix* matrix,
                           const ColorTransform* colorTransform, const char* instanceName,
                           std::uint32_t ratio, std::uint32_t clipDepth,
                           std::unique_ptr<ClipActions>* clipActions) {
    ControlRecord record;
    record.type = ControlType::kPlace;
    record.depth = depth;
    // The flag stays set even when `character` is null, since the id is recorded either way.
    if ((flags & kPlaceHasCharacter) != 0) {
        record.characterId = id;
        record.character = character;
    }
    if ((flags & kPlaceHasMatrix) != 0) {
        if (matrix != nullptr) {
            record.matrix = *matrix;
        } else {
            flags &= ~kPlaceHasMatrix;
        }
    }
    if ((flags & kPlaceHasColorTransform) != 0) {
        if (colorTransform != nullptr) {
            record.colorTransform = *colorTransform;
        } else {
            flags &= ~kPlaceHasColorTransform;
        }
    }
    if ((flags & kPlaceHasRatio) != 0) record.ratio = ratio;
    if ((flags & kPlaceHasClipDepth) != 0) record.clipDepth = clipDepth;
    if ((flags & kPlaceHasName) != 0) {
        if (instanceName == nullptr) {
            flags &= ~kPlaceHasName;
        } else if (!CopyText(instanceName, record.instanceName)) {
            return 0;
        }
    }
    const bool takesActions =
        (flags & kPlaceHasClipActions) != 0 && clipActions != nullptr && *clipActions != nullptr;
    if (!takesActions) flags &= ~kPlaceHasClipActions;
    // Stored only now, after the flags without data have been dropped, so that a set matrix,
    // colour, name or actions flag means the field is filled.
    record.placeFlags = flags;
    // The actions are taken after the last copy that can fail, so the earlier return leaves them
    // with the caller.
    if (takesActions) record.clipActions = std::move(*clipActions);

    if (Insert(kAtCursor, record) < 0) {
        // The record was not taken: the actions go back to the caller.
        if (takesActions) *clipActions = std::move(record.clipActions);
        return 0;
    }
    // Only ever raised here, and only after success. Records that come in through InsertRecord or
    // AddRecordCopy do not count.
    highestPlacedDepth_ = std::max(highestPlacedDepth_, depth);
    return 1;
}

int MovieClipBin::AddRemove(std::uint32_t depth, std::uint32_t hasId, std::uint32_t id) {
    ControlRecord record;
    record.type = ControlType::kRemove;
    record.depth = depth;
    record.hasId = hasId;
    record.characterId = id;
    return InsertAtCursor(record);
}

int MovieClipBin::AddRef(std::uint32_t index, std::uint32_t id) {
    ControlRecord record;
    record.type = ControlType::kRef;
    record.characterId = id;
    // An explicit index moves the cursor as well: it ends up just after this record, and later
    // additions at the cursor follow it.
    return Insert(index, record) >= 0 ? 1 : 0;
}

// Writes at the cursor, which need not be the end of the timeline.
int MovieClipBin::AddRefAtEnd(std::uint32_t id) {
    return AddRef(kAtCursor, id);
}

int MovieClipBin::AddLabel(const char* label, std::int32_t anchor) {
    if (label == nullptr) return 0;
    ControlRecord record;
    record.type = ControlType::kLabel;
    record.anchor = anchor;
    if (!CopyText(label, record.label)) return 0;
    return InsertAtCursor(record);
}

int MovieClipBin::AddAudio(std::uint32_t audioType, std::uint32_t soundId,
                           const AudioInfo* audioInfo) {
    ControlRecord record;
    record.type = ControlType::kAudio;
    record.audioType = audioType;
    record.characterId = soundId;
    // The sound settings are copied, so the caller keeps its own. Null leaves the record without
    // any.
    if (audioInfo != nullptr) {
        try {
            record.audioInfo = std::make_unique<AudioInfo>(*audioInfo);
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    return InsertAtCursor(record);
}

int MovieClipBin::AddExport(std::uint32_t index, std::uint32_t id, const char* exportName) {
    ControlRecord record;
    record.type = ControlType::kExport;
    record.characterId = id;
    // A null name is accepted and gives an export record without a name.
    if (!CopyText(exportName, record.exportName)) return 0;
    return Insert(index, record) >= 0 ? 1 : 0;
}

int MovieClipBin::AddExportAtEnd(std::uint32_t id, const char* exportName) {
    return AddExport(kAtCursor, id, exportName);
}

// Copies field by field, so a field added to ControlRecord needs a line here too. The copy is
// finished before the insertion, so `source` may be a record of this same clip, whose storage
// Insert can move.
int MovieClipBin::AddRecordCopy(const ControlRecord& source) {
    if (source.type == ControlType::kShowFrame) return 0;
    ControlRecord record;
    record.type = source.type;
    record.placeFlags = source.placeFlags;
    record.depth = source.depth;
    record.characterId = source.characterId;
    // Only the pointer is copied: both records refer to the same character.
    record.character = source.character;
    record.matrix = source.matrix;
    record.colorTransform = source.colorTransform;
    record.ratio = source.ratio;
    record.clipDepth = source.clipDepth;
    record.hasId = source.hasId;
    record.anchor = source.anchor;
    record.audioType = source.audioType;
    try {
        if (source.audioInfo) record.audioInfo = std::make_unique<AudioInfo>(*source.audioInfo);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!CopyText(source.instanceName.get(), record.instanceName) ||
        !CopyText(source.label.get(), record.label) ||
        !CopyText(source.exportName.get(), record.exportName)) {
        return 0;
    }
    if (source.clipActions) {
        record.clipActions = CloneClipActions(*source.clipActions);
        if (!record.clipActions) return 0;
    }
    return InsertRecord(kAtCursor, record) >= 0 ? 1 : 0;
}

// The pointer holds only until the next insertion or clear, as the array may move. After a cursor
// move it gives whichever record precedes the new position.
ControlRecord* MovieClipBin::GetLastInserted() {
    return cursor_ == 0 ? nullptr : &records_[cursor_ - 1];
}

std::int32_t MovieClipBin::ShowFrame() {
    const std::int32_t inside = FindFrameOfRecord(cursor_);
    if (inside >= 0) {
        const std::uint32_t next = static_cast<std::uint32_t>(inside) + 1;
        SetCursor(GetFrameInsertPosition(next, atEnd_));
        return inside;
    }
    // Room for the range is made before the SHOW_FRAME goes in. If push_back could fail
    // afterwards, the record would stand in the timeline without a range.
    try {
        if (frames_.size() == frames_.capacity()) {
            frames_.reserve(std::max<std::size_t>(16, frames_.size() + frames_.size() / 2));
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const std::uint32_t first = CompleteEnd();
    ControlRecord showFrame;
    showFrame.type = ControlType::kShowFrame;
    const std::int32_t index = Insert(kAtCursor, showFrame);
    if (index < 0) return -1;
    // With the last complete frame ending at 5 and the cursor at 7, SHOW_FRAME lands at 7 and the
    // range is {5,3}. Records that stood after the cursor fall into the new open frame.
    frames_.push_back(FrameRange{first, static_cast<std::uint32_t>(index) + 1 - first});
    // Insert set this from the ranges before the new one was added, so it has to move on by one.
    currentFrame_ = static_cast<std::uint32_t>(frames_.size());
    return static_cast<std::int32_t>(frames_.size());
}

std::int32_t MovieClipBin::GotoFrame(std::uint32_t frame, std::uint32_t atEnd) {
    if (frame >= FrameCount()) return -1;
    SetCursor(GetFrameInsertPosition(frame, atEnd));
    // Remembered for ShowFrame, which uses it when stepping from one complete frame to the next.
    atEnd_ = atEnd;
    return static_cast<std::int32_t>(cursor_);
}

std::int32_t MovieClipBin::GotoFrameCreating(std::uint32_t frame, std::uint32_t atEnd) {
    if (frame >= kMaxClipFrames) return -1;
    const std::uint32_t frameCount = FrameCount();
    if (frame >= frameCount) {
        // The cursor has to be in the open frame, or ShowFrame would step through existing frames
        // instead of adding new ones.
        if (currentFrame_ != frameCount - 1) GotoFrame(frameCount - 1, atEnd);
        // With 2 frames and frame 4 wanted, three calls bring the count to 5, and frame 4 is the
        // open one. Frames closed before a failure stay.
        for (std::uint32_t n = frameCount; n <= frame; ++n) {
            if (ShowFrame() < 0) return -1;
        }
    }
    return GotoFrame(frame, atEnd);
}

std::uint32_t MovieClipBin::NextDepth() {
    return depthBase_ + depthCounter_++;
}

std::uint32_t MovieClipBin::HighestDepth() const {
    return depthBase_ < depthCounter_ ? depthBase_ + depthCounter_ - 1 : depthBase_;
}

std::uint32_t MovieClipBin::SyncDepthCounter() {
    // With base 100, counter 3 and highest depth 110, the counter becomes 11 and NextDepth gives
    // 111. A counter already above the highest depth is left alone.
    if (highestPlacedDepth_ >= depthBase_ + depthCounter_) {
        depthCounter_ = highestPlacedDepth_ - depthBase_ + 1;
    }
    return highestPlacedDepth_;
}

void MovieClipBin::SetInitScript(std::unique_ptr<ScriptBin> script, std::uint32_t order) {
    initScript_ = std::move(script);
    initOrder_ = order;
}

// The clip keeps ownership, so the pointer ends with the next SetInitScript or Clear. The order is
// written even when there is no script.
ScriptBin* MovieClipBin::GetInitScript(std::uint32_t* order) const {
    if (order != nullptr) *order = initOrder_;
    return initScript_.get();
}

std::uint32_t MovieClipBin::FindIdByInstanceName(const char16_t* name) const {
    if (name == nullptr) return 0;
    for (const ControlRecord& record : records_) {
        if (record.type != ControlType::kPlace) continue;
        // A record that names an instance without placing a character has no id to return, so the
        // search goes on past it.
        if ((record.placeFlags & kPlaceHasCharacter) == 0 || !record.instanceName) continue;
        if (StrEqualNoCaseWA(name, record.instanceName.get()) != 0) return record.characterId;
    }
    return 0;
}

int CreateRootClip(MovieDictionary& dictionary) {
    return dictionary.CreateRootClip([]() -> std::unique_ptr<Bin> {
        // The non-throwing new reports a failed allocation to the dictionary as a null pointer.
        return std::unique_ptr<Bin>(new (std::nothrow) MovieClipBin);
    });
}

MovieClipBin* RootClip(const MovieDictionary& dictionary) {
    const DictionaryEntry* root = dictionary.RootEntry();
    // The kind is tested before the cast, so a root of another kind gives null as well.
    if (root == nullptr || root->bin == nullptr || root->bin->Kind() != BinKind::kMovieClip) {
        return nullptr;
    }
    return static_cast<MovieClipBin*>(root->bin);
}

}  // namespace quenvar
