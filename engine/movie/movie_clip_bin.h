// The timeline character: the root movie and every sprite. A timeline is one ordered array of
// control records cut into frames by SHOW_FRAME records, written through an insertion cursor.
//
// Invariants: frame ranges are contiguous from record 0, each complete frame ends with its
// SHOW_FRAME record, and the open frame (after the last complete one) holds none. A new clip
// has one, empty, open frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/color_transform.h"
#include "engine/core/matrix.h"
#include "engine/movie/audio_info.h"
#include "engine/movie/clip_actions.h"
#include "engine/movie/control_record.h"
#include "engine/movie/script_bin.h"
#include "engine/movie/visual_bin.h"

namespace quenvar {

class MovieDictionary;

// InsertRecord index meaning "at the cursor".
inline constexpr std::uint32_t kAtCursor = 0xFFFFFFFFu;
// Most frames a clip can have: SWF counts frames in 16 bits.
inline constexpr std::uint32_t kMaxClipFrames = 0xFFFF;

class MovieClipBin : public VisualBin {
public:
    MovieClipBin();
    ~MovieClipBin() override;

    // Frees every record and the init script and empties the timeline; the bounds are kept.
    void Clear() override;
    // Appends the id of every PLACE record that has one and the sound of every event AUDIO
    // record, in record order; returns how many.
    int CollectReferencedIds(IdList& ids) override;
    void Dump(std::FILE* file, int level) override;

    // Inserts `record` at `index` (kAtCursor: the cursor; beyond the end: the end), taking it
    // over, and moves the cursor after it. Returns the index used, -1 when memory runs out or
    // the record is a SHOW_FRAME (frames are closed by ShowFrame); `record` is then untouched.
    std::int32_t InsertRecord(std::uint32_t index, ControlRecord& record);

    // A PLACE record at the cursor with the fields whose flags are set. A flag whose data is
    // missing (null name, matrix, colour transform or actions) is cleared. The clip takes the
    // actions (and resets `clipActions`) only on success. 1, or 0 when a copy or the insertion
    // fails (nothing inserted).
    int AddPlace(std::uint32_t flags, std::uint32_t depth, std::uint32_t id, Bin* character,
                 const Matrix* matrix, const ColorTransform* colorTransform,
                 const char* instanceName, std::uint32_t ratio, std::uint32_t clipDepth,
                 std::unique_ptr<ClipActions>* clipActions);
    int AddRemove(std::uint32_t depth, std::uint32_t hasId, std::uint32_t id);
    int AddRef(std::uint32_t index, std::uint32_t id);
    int AddRefAtEnd(std::uint32_t id);
    // 0 for a null label.
    int AddLabel(const char* label, std::int32_t anchor);
    int AddAudio(std::uint32_t audioType, std::uint32_t soundId, const AudioInfo* audioInfo);
    int AddExport(std::uint32_t index, std::uint32_t id, const char* exportName);
    int AddExportAtEnd(std::uint32_t id, const char* exportName);
    // Inserts a deep copy of `record` at the cursor (the given record keeps its own texts and
    // actions); 1, or 0 when a copy or the insertion fails.
    int AddRecordCopy(const ControlRecord& record);
    // The record just before the cursor, for callers that amend it; null at index 0.
    ControlRecord* GetLastInserted();

    // Ends the frame at the cursor. In the open frame: inserts a SHOW_FRAME record and returns
    // the index of the new open frame. Inside complete frame k: writes nothing, moves the cursor
    // to frame k + 1's insert position and returns k. -1 when memory runs out.
    std::int32_t ShowFrame();
    // Moves the cursor to frame n's insert position (see GetFrameInsertPosition) and keeps the
    // flag; returns the new cursor, or -1 (nothing changed) when frame n does not exist.
    std::int32_t GotoFrame(std::uint32_t frame, std::uint32_t atEnd);
    // GotoFrame, first closing frames at the end until frame n exists; -1 when memory runs out
    // or n would exceed kMaxClipFrames.
    std::int32_t GotoFrameCreating(std::uint32_t frame, std::uint32_t atEnd);
    // Cursor = min(index, record count); the current frame follows it.
    void SetCursor(std::uint32_t index);

    // Complete frames + 1 (the open frame).
    std::uint32_t FrameCount() const { return static_cast<std::uint32_t>(frames_.size()) + 1; }
    // The frame's records: a complete frame's range, or for the open frame the records after
    // the last complete one. 0 (nothing written) when the frame does not exist, else 1.
    int GetFrameRange(std::uint32_t frame, FrameRange* range) const;
    // atEnd 0: the frame's first record; 1: its SHOW_FRAME record when it has one, else its
    // end. 0 when the frame does not exist.
    std::uint32_t GetFrameInsertPosition(std::uint32_t frame, std::uint32_t atEnd) const;
    // The complete frame that holds the record index; -1 when it lies in the open frame.
    std::int32_t FindFrameOfRecord(std::uint32_t index) const;

    // Automatic depths: base + 1, base + 2, ...
    std::uint32_t NextDepth();
    std::uint32_t HighestDepth() const;
    // Lifts the counter above the highest depth AddPlace was given; returns that depth.
    std::uint32_t SyncDepthCounter();
    void SetDepthBase(std::uint32_t base) { depthBase_ = base; }
    std::uint32_t DepthBase() const { return depthBase_; }

    // Replaces the init script (written as DoInitAction) and its order number.
    void SetInitScript(std::unique_ptr<ScriptBin> script, std::uint32_t order);
    // The init script or null; its order through `order` (may be null).
    ScriptBin* GetInitScript(std::uint32_t* order) const;

    // The id placed under the first instance name equal to `name` (case ignored); 0 when none.
    std::uint32_t FindIdByInstanceName(const char16_t* name) const;

    std::span<const ControlRecord> Records() const { return records_; }
    std::uint32_t RecordCount() const { return static_cast<std::uint32_t>(records_.size()); }
    std::span<const FrameRange> CompleteFrames() const { return frames_; }
    std::uint32_t Cursor() const { return cursor_; }
    std::uint32_t CurrentFrame() const { return currentFrame_; }
    std::uint32_t AtEnd() const { return atEnd_; }

private:
    // InsertRecord without the SHOW_FRAME check.
    std::int32_t Insert(std::uint32_t index, ControlRecord& record);
    int InsertAtCursor(ControlRecord& record) { return Insert(kAtCursor, record) >= 0 ? 1 : 0; }
    // End of the last complete frame (0 when none).
    std::uint32_t CompleteEnd() const;

    std::vector<ControlRecord> records_;
    std::uint32_t cursor_ = 0;
    std::vector<FrameRange> frames_;
    std::uint32_t currentFrame_ = 0;
    std::uint32_t depthBase_ = 0;
    std::uint32_t depthCounter_ = 1;
    std::uint32_t highestPlacedDepth_ = 0;
    std::unique_ptr<ScriptBin> initScript_;
    std::uint32_t initOrder_ = 0;
    std::uint32_t atEnd_ = 1;
};

// Registers a new movie clip as the dictionary's root (id 0) unless it has one: 1, or 0 when
// it cannot be made.
int CreateRootClip(MovieDictionary& dictionary);
// The root clip, or null before CreateRootClip.
MovieClipBin* RootClip(const MovieDictionary& dictionary);

}  // namespace quenvar
