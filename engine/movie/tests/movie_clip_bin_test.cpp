/*
 * Tests the timeline of a movie clip: a flat list of control records, cut into frames by
 * SHOW_FRAME records, with one open frame at the end and a write cursor. The tests move the cursor
 * with GotoFrame or SetCursor, add records, and compare the result as short text from Shape.
 * TimelineModel keeps the same rules over nested lists, and random edits run against both. Further
 * tests cover automatic depths, ownership of names and scripts, storage reuse between long clips,
 * the dump text and the root clip of a dictionary.
 */
#include "engine/movie/movie_clip_bin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/movie_dictionary.h"
#include "tests/support/dump_text.h"

namespace quenvar {
namespace {

using testing::DumpText;

// Record types of the timeline in order, with REF ids standing for other records.
std::string Shape(const MovieClipBin& clip) {
    // Ids run together without a separator, so "17|" means ids 1 and 7 in one frame. The tests
    // that compare literal texts keep to one-digit ids for that reason.
    std::string text;
    for (const ControlRecord& record : clip.Records()) {
        if (record.type == ControlType::kShowFrame) {
            text += '|';
        } else {
            text += std::to_string(record.characterId);
        }
    }
    return text;
}

TEST(MovieClipTimeline, NewClipHasOneOpenFrame) {
    MovieClipBin clip;
    EXPECT_EQ(clip.Kind(), BinKind::kMovieClip);
    EXPECT_EQ(clip.FrameCount(), 1u);
    // Starts with 7 in both fields, so the zeros below must have been written by the call.
    FrameRange range{7, 7};
    EXPECT_EQ(clip.GetFrameRange(0, &range), 1);
    EXPECT_EQ(range.first, 0u);
    EXPECT_EQ(range.count, 0u);
    EXPECT_EQ(clip.GetFrameRange(1, &range), 0);
    EXPECT_EQ(clip.GetLastInserted(), nullptr);
    EXPECT_EQ(clip.FindFrameOfRecord(0), -1);
}

TEST(MovieClipTimeline, ShowFrameClosesTheOpenFrame) {
    MovieClipBin clip;
    ASSERT_EQ(clip.AddRefAtEnd(1), 1);
    ASSERT_EQ(clip.AddRefAtEnd(2), 1);
    EXPECT_EQ(clip.ShowFrame(), 1);
    EXPECT_EQ(clip.FrameCount(), 2u);
    FrameRange range;
    ASSERT_EQ(clip.GetFrameRange(0, &range), 1);
    EXPECT_EQ(range.first, 0u);
    // A SHOW_FRAME belongs to the frame it closes: two references and the marker make 3 records,
    // and the open frame begins at record 3.
    EXPECT_EQ(range.count, 3u);
    EXPECT_EQ(clip.Records()[2].type, ControlType::kShowFrame);
    ASSERT_EQ(clip.GetFrameRange(1, &range), 1);
    EXPECT_EQ(range.first, 3u);
    EXPECT_EQ(range.count, 0u);
    EXPECT_EQ(clip.CurrentFrame(), 1u);
}

TEST(MovieClipTimeline, WritingIntoAnEarlierFrame) {
    MovieClipBin clip;
    clip.AddRefAtEnd(1);
    clip.ShowFrame();
    clip.AddRefAtEnd(2);
    clip.ShowFrame();
    ASSERT_EQ(Shape(clip), "1|2|");

    // At the end of frame 0: before its SHOW_FRAME; frame 1 moves up by one.
    EXPECT_EQ(clip.GotoFrame(0, 1), 1);
    // The 1 returned above is a record index, that of frame 0's SHOW_FRAME. The placement takes
    // this index and pushes the marker to 2.
    ASSERT_EQ(
        clip.AddPlace(kPlaceHasCharacter, 1, 7, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr),
        1);
    EXPECT_EQ(Shape(clip), "17|2|");
    const auto frames = clip.CompleteFrames();
    EXPECT_EQ(frames[0].count, 3u);
    EXPECT_EQ(frames[1].first, 3u);

    // ShowFrame inside complete frame 0 writes nothing and moves on to frame 1.
    EXPECT_EQ(clip.ShowFrame(), 0);
    // ShowFrame returned the frame it left, 0. In the open frame it returns the index of the new
    // open frame instead.
    EXPECT_EQ(Shape(clip), "17|2|");
    EXPECT_EQ(clip.Cursor(), 4u);  // frame 1's SHOW_FRAME (at-end flag 1)
    EXPECT_EQ(clip.CurrentFrame(), 1u);

    // At the start of frame 1.
    EXPECT_EQ(clip.GotoFrame(1, 0), 3);
    // In spite of its name the call writes at the cursor, now record 3, so id 8 lands ahead of id
    // 2 in frame 1 and not at the end of the timeline.
    clip.AddRefAtEnd(8);
    EXPECT_EQ(Shape(clip), "17|82|");
}

TEST(MovieClipTimeline, GotoFrameOfAMissingFrameChangesNothing) {
    MovieClipBin clip;
    clip.AddRefAtEnd(1);
    clip.ShowFrame();
    clip.AddRefAtEnd(2);
    // Leaves the cursor at 0 and the at-end flag at 0, so a change made by the failing call with
    // flag 1 would show.
    ASSERT_EQ(clip.GotoFrame(0, 0), 0);
    EXPECT_EQ(clip.GotoFrame(2, 1), -1);
    EXPECT_EQ(clip.Cursor(), 0u);
    EXPECT_EQ(clip.AtEnd(), 0u);
    EXPECT_EQ(clip.GetFrameInsertPosition(5, 1), 0u);
}

TEST(MovieClipTimeline, GotoFrameCreating) {
    MovieClipBin clip;
    // Frame 3 needs three closed frames before it. Their markers are records 0 to 2, which puts
    // the returned cursor position at 3.
    EXPECT_EQ(clip.GotoFrameCreating(3, 1), 3);
    EXPECT_EQ(Shape(clip), "|||");
    EXPECT_EQ(clip.FrameCount(), 4u);
    EXPECT_EQ(clip.CurrentFrame(), 3u);

    // With flag 0 the open frame's records move into the first new frame.
    MovieClipBin pending;
    pending.AddRefAtEnd(5);
    // The cursor already stands in the open frame behind id 5, so frame 0 closes after that id.
    // The id and two markers make frame 2 start at record 3.
    EXPECT_EQ(pending.GotoFrameCreating(2, 0), 3);
    EXPECT_EQ(Shape(pending), "5||");
    // With flag 1 they stay in their frame.
    MovieClipBin kept;
    kept.AddRefAtEnd(5);
    EXPECT_EQ(kept.GotoFrameCreating(2, 1), 3);
    EXPECT_EQ(Shape(kept), "5||");
    kept.AddRefAtEnd(6);
    // Frame 2 exists by now, so no frame is added. Flag 0 moves the cursor ahead of id 6, and id 4
    // goes in there.
    EXPECT_EQ(kept.GotoFrameCreating(2, 0), 3);
    kept.AddRefAtEnd(4);
    EXPECT_EQ(Shape(kept), "5||46");

    // A frame number of kMaxClipFrames is refused as a whole, and no part of the missing frames is
    // created.
    EXPECT_EQ(clip.GotoFrameCreating(kMaxClipFrames, 1), -1);
    EXPECT_EQ(clip.FrameCount(), 4u);
}

// The reference model: frames as lists of record ids, the last one open, and a cursor given as
// (frame, position in the frame); a position equal to a complete frame's size is its SHOW_FRAME.
struct TimelineModel {
    // Begins with one empty open frame, like a new clip. The last list is the open frame, so code
    // here may use back() without a check.
    std::vector<std::vector<std::uint32_t>> frames{{}};
    std::size_t frame = 0;
    std::size_t position = 0;
    std::uint32_t atEnd = 1;

    // The number of complete frames, which is also the index of the open one.
    std::size_t Complete() const { return frames.size() - 1; }
    std::uint32_t Flat() const {
        std::size_t index = position;
        // An earlier frame takes up its records and one marker. With frames {1, 7} and {2},
        // position 0 of frame 1 is 2 + 1 = 3.
        for (std::size_t f = 0; f < frame; ++f) index += frames[f].size() + 1;
        return static_cast<std::uint32_t>(index);
    }
    std::size_t Total() const {
        // The open frame has no marker, so its size goes in without the extra 1.
        std::size_t total = frames.back().size();
        for (std::size_t f = 0; f < Complete(); ++f) total += frames[f].size() + 1;
        return total;
    }
    void SetFlat(std::size_t index) {
        // An index past the end is pulled back to the end. The clip has to do the same in AddRef
        // and SetCursor.
        index = std::min(index, Total());
        // An index equal to the frame's size stops there and means the marker. A larger one is at
        // least size + 1, so the subtraction cannot wrap. With frames of 2 and 1 records, index 2
        // is frame 0's marker and index 3 starts frame 1.
        for (frame = 0; frame < Complete() && index > frames[frame].size(); ++frame) {
            index -= frames[frame].size() + 1;
        }
        position = index;
    }
    void Insert(std::size_t index, std::uint32_t id) {
        SetFlat(index);
        frames[frame].insert(frames[frame].begin() + static_cast<std::ptrdiff_t>(position), id);
        // The cursor ends up behind the new record, so inserts made in a row keep their order.
        ++position;
    }
    void GoTo(std::size_t n, std::uint32_t flag) {
        frame = n;
        position = flag != 0 ? frames[n].size() : 0;
    }
    int ShowFrame() {
        // In a complete frame nothing is written. The cursor goes on to the next frame, at its
        // start or its marker as the stored flag says, and the result is the frame just left.
        if (frame < Complete()) {
            GoTo(frame + 1, atEnd);
            return static_cast<int>(frame - 1);
        }
        std::vector<std::uint32_t>& open = frames.back();
        // Records behind the cursor are copied out before the resize cuts them off, and they
        // become the new open frame. The reference to the old list is not used after push_back,
        // which may move the lists.
        std::vector<std::uint32_t> rest(open.begin() + static_cast<std::ptrdiff_t>(position),
                                        open.end());
        open.resize(position);
        frames.push_back(rest);
        frame = Complete();
        position = 0;
        return static_cast<int>(Complete());
    }
    int GotoFrame(std::size_t n, std::uint32_t flag) {
        // Returns before the cursor or the flag is touched, so a missing frame changes nothing.
        if (n >= frames.size()) return -1;
        GoTo(n, flag);
        // The flag is kept for later ShowFrame calls. SetFlat leaves it as it is.
        atEnd = flag;
        return static_cast<int>(Flat());
    }
    std::string Shape() const {
        std::string text;
        for (std::size_t f = 0; f < frames.size(); ++f) {
            for (std::uint32_t id : frames[f]) text += std::to_string(id);
            if (f < Complete()) text += '|';
        }
        return text;
    }
};

// Compares the clip with the model and then checks the frame table itself: complete frames lie end
// to end from record 0, hold at least their marker, and have it as their last record and nowhere
// else. A failed ASSERT leaves just this function, so the caller has to ask HasFatalFailure.
void ExpectInvariants(const MovieClipBin& clip, const TimelineModel& model, int step) {
    ASSERT_EQ(Shape(clip), model.Shape()) << "step " << step;
    ASSERT_EQ(clip.Cursor(), model.Flat()) << "step " << step;
    ASSERT_EQ(clip.CurrentFrame(), model.frame) << "step " << step;
    ASSERT_EQ(clip.FrameCount(), model.frames.size()) << "step " << step;
    std::uint32_t next = 0;
    for (const FrameRange& range : clip.CompleteFrames()) {
        ASSERT_EQ(range.first, next) << "step " << step;
        ASSERT_GT(range.count, 0u) << "step " << step;
        next = range.first + range.count;
        for (std::uint32_t i = range.first; i < next; ++i) {
            ASSERT_EQ(clip.Records()[i].type == ControlType::kShowFrame, i == next - 1)
                << "step " << step << " record " << i;
            // The range is taken by reference so that its address minus the start of the table
            // gives the frame index.
            ASSERT_EQ(clip.FindFrameOfRecord(i), &range - clip.CompleteFrames().data());
        }
    }
    // What follows the last complete frame is the open frame. It holds no marker, and
    // FindFrameOfRecord gives -1 for its records.
    for (std::uint32_t i = next; i < clip.RecordCount(); ++i) {
        ASSERT_NE(clip.Records()[i].type, ControlType::kShowFrame) << "step " << step;
        ASSERT_EQ(clip.FindFrameOfRecord(i), -1);
    }
}

TEST(MovieClipTimeline, MatchesTheReferenceModelOverRandomEdits) {
    // A fixed seed and plain remainders repeat the same edits on every run, so the step number of
    // a failure can be found again.
    std::mt19937 random(20240531);
    for (int run = 0; run < 20; ++run) {
        MovieClipBin clip;
        TimelineModel model;
        std::uint32_t nextId = 1;
        for (int step = 0; step < 400; ++step) {
            const std::uint32_t choice = random() % 10;
            // Ids go round from 0 to 9, so one character of the compared text is one record.
            const std::uint32_t id = nextId++ % 10;
            if (choice < 3) {
                ASSERT_EQ(clip.AddRefAtEnd(id), 1);
                model.Insert(model.Flat(), id);
            } else if (choice == 3) {
                ASSERT_EQ(clip.AddRemove(1, 1, id), 1);
                model.Insert(model.Flat(), id);
            } else if (choice == 4) {
                // Goes up to 2 past the end of the records, which covers the pull back to the end.
                const std::uint32_t index = random() % (clip.RecordCount() + 3);
                ASSERT_EQ(clip.AddRef(index, id), 1);
                model.Insert(index, id);
            } else if (choice == 5) {
                ASSERT_EQ(clip.ShowFrame(), model.ShowFrame()) << "step " << step;
            } else if (choice == 6) {
                // Goes up to one past the frame count, so some calls ask for a missing frame and
                // must give -1 on both sides.
                const std::uint32_t frame = random() % (clip.FrameCount() + 2);
                const std::uint32_t flag = random() % 2;
                ASSERT_EQ(clip.GotoFrame(frame, flag), model.GotoFrame(frame, flag));
            } else if (choice == 7) {
                const std::uint32_t frame = random() % (clip.FrameCount() + 3);
                const std::uint32_t flag = random() % 2;
                const std::size_t frameCount = model.frames.size();
                if (frame >= frameCount) {
                    // From an earlier frame the cursor first enters the open frame by the flag,
                    // which decides where that frame is cut. With id 5 in a closed frame and id 6
                    // in the open one, asking for frame 2 gives "5||6" for flag 0 and "5|6|" for
                    // flag 1.
                    if (model.frame != frameCount - 1) model.GotoFrame(frameCount - 1, flag);
                    while (model.frames.size() <= frame) model.ShowFrame();
                }
                ASSERT_EQ(clip.GotoFrameCreating(frame, flag), model.GotoFrame(frame, flag));
            } else if (choice == 8) {
                const std::uint32_t index = random() % (clip.RecordCount() + 3);
                clip.SetCursor(index);
                model.SetFlat(index);
            } else {
                // A read between the edits, which must leave the clip as it was. The highest value
                // drawn is the frame count itself, a missing frame that gives 0.
                const std::uint32_t frame = random() % (clip.FrameCount() + 1);
                FrameRange range;
                const int found = clip.GetFrameRange(frame, &range);
                ASSERT_EQ(found, frame < model.frames.size() ? 1 : 0);
            }
            ExpectInvariants(clip, model, step);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(MovieClipDepths, AutomaticDepthsStayAboveExplicitOnes) {
    MovieClipBin clip;
    EXPECT_EQ(clip.HighestDepth(), 0u);
    ASSERT_EQ(clip.AddPlace(0, 40, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 1);
    // An explicit depth does not feed the counter that NextDepth uses until this call lifts it to
    // 40. Automatic depths then go on from 41.
    EXPECT_EQ(clip.SyncDepthCounter(), 40u);
    EXPECT_EQ(clip.NextDepth(), 41u);
    // Nothing was placed at 41, but handing out the depth is enough to raise the highest one.
    EXPECT_EQ(clip.HighestDepth(), 41u);

    clip.Clear();
    clip.SetDepthBase(100);
    EXPECT_EQ(clip.HighestDepth(), 100u);
    EXPECT_EQ(clip.NextDepth(), 101u);
    EXPECT_EQ(clip.SyncDepthCounter(), 0u);  // nothing placed above the counter
    // The 0 from SyncDepthCounter did not reset the counter, which still stood at 101.
    EXPECT_EQ(clip.NextDepth(), 102u);
}

TEST(MovieClipRecords, ReferencedIdsAndInstanceNames) {
    MovieClipBin clip;
    clip.AddPlace(kPlaceHasCharacter | kPlaceHasName, 1, 10, nullptr, nullptr, nullptr, "Bar", 0, 0,
                  nullptr);
    // Without kPlaceHasCharacter the id 11 is not a reference, and the lookup passes over this
    // record's name.
    clip.AddPlace(kPlaceMove | kPlaceHasName, 1, 11, nullptr, nullptr, nullptr, "Foo", 0, 0,
                  nullptr);
    clip.AddPlace(kPlaceHasCharacter | kPlaceHasName, 2, 12, nullptr, nullptr, nullptr, "FOO", 0, 0,
                  nullptr);
    clip.AddAudio(kAudioTypeEvent, 20, nullptr);
    clip.AddAudio(kAudioTypeStream, 21, nullptr);
    clip.AddAudio(kAudioTypeStreamFrame, 22, nullptr);
    clip.AddRefAtEnd(30);
    clip.AddExportAtEnd(31, "sym");
    IdList ids{99};
    // The new ids go in behind the 99 already in the list, and the result counts just those three.
    // The stream sounds 21 and 22, the REF 30 and the export 31 are left out.
    EXPECT_EQ(clip.CollectReferencedIds(ids), 3);
    EXPECT_EQ(ids, (IdList{99, 10, 12, 20}));

    // The first placement with both a name and an id.
    EXPECT_EQ(clip.FindIdByInstanceName(u"foo"), 12u);
    // Names match without regard to case, and 0 means that no placement matched.
    EXPECT_EQ(clip.FindIdByInstanceName(u"bAR"), 10u);
    EXPECT_EQ(clip.FindIdByInstanceName(u"baz"), 0u);
}

TEST(MovieClipRecords, PlaceOwnsCopiesAndTakesActionsOnSuccess) {
    MovieClipBin clip;
    char name[] = "inst";
    auto actions = std::make_unique<ClipActions>();
    actions->entries.emplace_back().script = std::make_unique<ScriptBin>();
    ASSERT_EQ(
        clip.AddPlace(kPlaceHasCharacter | kPlaceHasName | kPlaceHasClipActions | kPlaceHasMatrix,
                      3, 4, nullptr, nullptr, nullptr, name, 0, 0, &actions),
        1);
    EXPECT_EQ(actions, nullptr);
    // Changes the caller's buffer after the call. The name read back below stays "inst" only if
    // the clip holds its own copy.
    name[0] = 'X';
    ControlRecord* placed = clip.GetLastInserted();
    ASSERT_NE(placed, nullptr);
    EXPECT_STREQ(placed->instanceName.get(), "inst");
    // A flag without its data is dropped.
    EXPECT_EQ(placed->placeFlags, kPlaceHasCharacter | kPlaceHasName | kPlaceHasClipActions);
    ASSERT_NE(placed->clipActions, nullptr);

    // A copy is deep: both clips own their own texts and scripts.
    MovieClipBin other;
    // The pointer to the placed record is good until the first clip is cleared, so the copy and
    // the comparisons with it come before that.
    ASSERT_EQ(other.AddRecordCopy(*placed), 1);
    const ControlRecord& copy = other.Records()[0];
    EXPECT_NE(copy.instanceName.get(), placed->instanceName.get());
    EXPECT_NE(copy.clipActions->entries[0].script.get(),
              placed->clipActions->entries[0].script.get());
    clip.Clear();
    EXPECT_STREQ(copy.instanceName.get(), "inst");
    EXPECT_EQ(copy.clipActions->entries.size(), 1u);

    // Flags without data, and records that would break the frames, are refused or cleaned.
    ControlRecord showFrame;
    // A SHOW_FRAME record added like any other would bypass the frame table. InsertRecord refuses
    // it with -1 and AddRecordCopy with 0, and the record count stays at 1.
    showFrame.type = ControlType::kShowFrame;
    EXPECT_EQ(other.InsertRecord(kAtCursor, showFrame), -1);
    EXPECT_EQ(other.AddRecordCopy(showFrame), 0);
    EXPECT_EQ(other.AddLabel(nullptr, -1), 0);
    EXPECT_EQ(other.RecordCount(), 1u);
}

TEST(MovieClipRecords, ClearEmptiesTheTimelineButKeepsBounds) {
    MovieClipBin clip;
    clip.SetBounds(Rect{0, 100, 0, 50});
    clip.AddLabel("a", -1);
    clip.ShowFrame();
    clip.SetInitScript(std::make_unique<ScriptBin>(), 3);
    // Sets the at-end flag to 0, so the 1 found after Clear proves a reset.
    clip.GotoFrame(0, 0);
    clip.Clear();
    EXPECT_EQ(clip.RecordCount(), 0u);
    EXPECT_EQ(clip.FrameCount(), 1u);
    EXPECT_EQ(clip.Cursor(), 0u);
    EXPECT_EQ(clip.AtEnd(), 1u);
    EXPECT_EQ(clip.GetInitScript(nullptr), nullptr);
    EXPECT_EQ(clip.IsBoundsEmpty(), 0);
}

// A long timeline of `count` named placements over frames of 100, then `count / 4` more
// written into the first frame, so that records move while the storage grows.
void FillLongClip(MovieClipBin& clip, int count, std::uint32_t firstId) {
    // Every hundredth placement closes a frame, so 5000 placements give 50 complete frames and an
    // empty open one.
    for (int i = 0; i < count; ++i) {
        const std::string name = "n" + std::to_string(firstId + i);
        clip.AddPlace(kPlaceHasCharacter | kPlaceHasName, i + 1, firstId + i, nullptr, nullptr,
                      nullptr, name.c_str(), 0, 0, nullptr);
        if (i % 100 == 99) clip.ShowFrame();
    }
    clip.GotoFrame(0, 1);
    // Writing at the end of frame 0 shifts the records of the later frames. The cursor moves on
    // with each insert, so the references keep their id order; 5000 placements are followed by
    // 1250 of them.
    for (int i = 0; i < count / 4; ++i) clip.AddRef(clip.Cursor(), firstId + count + i);
}

std::string Describe(const MovieClipBin& clip) {
    // Adds names and frame bounds to the ids, so a record left over from another clip, or one that
    // lost its name in a move, changes the text.
    std::string text = Shape(clip);
    for (const ControlRecord& record : clip.Records()) {
        if (record.instanceName) text += std::string(" ") + record.instanceName.get();
    }
    for (const FrameRange& frame : clip.CompleteFrames()) {
        text += " " + std::to_string(frame.first) + "+" + std::to_string(frame.count);
    }
    return text;
}

// Long timelines reuse the storage of earlier ones on the same thread: whatever came before,
// a clip holds its own records only, and clips alive together each keep theirs.
TEST(MovieClipRecords, LongTimelinesAfterOthersHoldTheirOwnRecords) {
    std::string alone;
    std::string alongsideAlone;
    // The reference texts are made on a thread of their own, where no earlier clip has left
    // storage behind. The join has to come before either text is read.
    std::thread([&] {
        MovieClipBin clip;
        FillLongClip(clip, 5000, 1);
        alone = Describe(clip);
        MovieClipBin alongside;
        FillLongClip(alongside, 3000, 200000);
        alongsideAlone = Describe(alongside);
    }).join();

    // The earlier clip is as long as the next one, longer or shorter. Its ids start at 100000 and
    // overlap with neither of the other two clips, so a leftover record would show in the text.
    for (const int earlier : {5000, 20000, 1500}) {
        {
            // The inner block destroys this clip, which gives up its storage before the next two
            // are filled.
            MovieClipBin before;
            FillLongClip(before, earlier, 100000);
        }
        MovieClipBin clip;
        MovieClipBin alongside;
        FillLongClip(clip, 5000, 1);
        FillLongClip(alongside, 3000, 200000);
        EXPECT_EQ(Describe(clip), alone) << earlier;
        EXPECT_EQ(Describe(alongside), alongsideAlone) << earlier;
    }
}

// A long timeline after a longer one on the same thread fills the storage that one left: its
// records stay where they are as it grows, where storage grown anew each time copies them on.
TEST(MovieClipRecords, LongTimelineFillsTheStorageOfAnEarlierOne) {
    {
        MovieClipBin earlier;
        // 8000 placements, 80 markers and 2000 references make 10080 records, more than the 8000
        // written below.
        FillLongClip(earlier, 8000, 1);
    }
    MovieClipBin clip;
    for (std::uint32_t id = 1; id <= 1100; ++id) clip.AddRefAtEnd(id);
    // Taken after 1100 records, so moves before that point are not covered. From here on the
    // address has to hold while 6900 more records arrive.
    const ControlRecord* const first = clip.Records().data();
    for (std::uint32_t id = 1101; id <= 8000; ++id) clip.AddRefAtEnd(id);
    EXPECT_EQ(clip.Records().data(), first);
    EXPECT_EQ(clip.Records()[7999].characterId, 8000u);
}

TEST(MovieClipDump, EveryRecordKind) {
    MovieClipBin clip;
    // Rect takes both x values before both y values, while the dump prints the minimum corner
    // first: (-20 10 200 100).
    clip.SetBounds(Rect{-20, 200, 10, 100});
    ASSERT_NE(clip.SetAlias("main"), nullptr);
    MovieClipBin placedClip;
    Matrix matrix;
    // 16.16 fixed point, so 0x18000 prints as 1.5. The translation is a plain integer and prints
    // as 40.
    matrix.a = 0x18000;
    matrix.tx = 40;
    ColorTransform transform;
    transform.flags = kColorTransformMultiply | kColorTransformAdd;
    // 128 of 256 prints as a factor of 0.5, and the added -10 prints unscaled.
    transform.terms[kRedChannel] = {128, -10};
    auto actions = std::make_unique<ClipActions>();
    ClipActionEntry& entry = actions->entries.emplace_back();
    entry.events = kClipEventKeyPress | kClipEventLoad;
    entry.keyCode = 13;
    entry.script = std::make_unique<ScriptBin>();
    // Has no script, which leaves an empty line under its entry in the dump.
    ClipActionEntry& second = actions->entries.emplace_back();
    second.events = kClipEventEnterFrame;
    second.keyCode = 9;  // not printed without the keypress bit
    const std::uint32_t allFlags = kPlaceHasCharacter | kPlaceHasName | kPlaceHasMatrix |
                                   kPlaceHasColorTransform | kPlaceMove | kPlaceHasRatio |
                                   kPlaceHasClipDepth | kPlaceHasClipActions;
    clip.AddPlace(allFlags, 2, 5, &placedClip, &matrix, &transform, "hero", 7, 9, &actions);
    // The second argument tells whether an id is given: 0 here prints none, and the 1 in the next
    // call prints id=6.
    clip.AddRemove(2, 0, 0);
    clip.AddRemove(3, 1, 6);
    clip.AddLabel("intro", -1);
    clip.ShowFrame();
    clip.AddRefAtEnd(8);
    AudioInfo stop;
    stop.styleFlags = kAudioInfoStop;
    clip.AddAudio(kAudioTypeEvent, 11, &stop);
    clip.AddAudio(kAudioTypeStream, 12, nullptr);
    clip.AddExportAtEnd(13, "Sym");
    clip.AddExportAtEnd(14, nullptr);
    clip.SetInitScript(std::make_unique<ScriptBin>(), 26);

    // numFrames counts the open frame, so one ShowFrame gives 2, and numControl includes the
    // marker. The event bits are printed in decimal while the place flags are in hex.
    const std::string expected =
        "  MovieClip numFrames=2 numControl=10 bounds=(-20 10 200 100) alias=main\n"
        "    0 PLACE depth=2 flags=1ef id=5 objType=movieclip hasMOVE instance=\"hero\""
        " mat=[1.500000 0.000000 0.000000 1.000000 40.000000 0.000000]"
        " cx=[(Mul(A)/Add(B)/) A(rgba)=(0.500000 1.000000 1.000000 1.000000)"
        " B(rgba)=(-10.000000 0.000000 0.000000 0.000000)] ratio=7 clipDepth=9 hasExtra:"
        " flash - 2 records:\n"
        "      --->0: event=131073 keyCode=13\n"
        "        Version=6\n"
        "Empty\n"
        "      --->1: event=2 keyCode=0\n"
        "\n"
        "    1 REMOVE depth=2\n"
        "    2 REMOVE depth=3 id=6\n"
        "    3 LABEL intro\n"
        "    4 SHOW_FRAME\n"
        "    5 REF id=8\n"
        "    6 AUDIO id=11 AUDIO_TYPE_EVENT - audioInfo.flags=AUDIO_INFO_STOP \n"
        "    7 AUDIO id=12 AUDIO_TYPE_STREAM \n"
        "    8 EXPORT id=13 exportName=Sym\n"
        "    9 EXPORT id=14\n"
        "  Has InitScript, order=26 (0x1a):\n"
        "      Version=6\n"
        "Empty\n";
    EXPECT_EQ(DumpText(clip, 1), expected);
}

TEST(MovieClipRoot, DictionaryRootClip) {
    MovieDictionary dictionary;
    EXPECT_EQ(RootClip(dictionary), nullptr);
    ASSERT_EQ(CreateRootClip(dictionary), 1);
    MovieClipBin* root = RootClip(dictionary);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Id(), 0);
    EXPECT_EQ(dictionary.FindBin(0, BinKind::kMovieClip), root);
    // A second call also reports success but keeps the existing clip, so the pointer taken above
    // stays good.
    ASSERT_EQ(CreateRootClip(dictionary), 1);
    EXPECT_EQ(RootClip(dictionary), root);

    // A clip placing the same shape twice lists it twice.
    std::int32_t shapeId = -1;
    // A clip serves as the placed character here, whatever the variable is called. AddBin replaces
    // the -1 with the id it draws.
    std::unique_ptr<MovieClipBin> shape = std::make_unique<MovieClipBin>();
    ASSERT_EQ(dictionary.AddBin(shape, 0, &shapeId), kAddBinAdded);
    root->AddPlace(kPlaceHasCharacter, 1, static_cast<std::uint32_t>(shapeId), nullptr, nullptr,
                   nullptr, nullptr, 0, 0, nullptr);
    root->AddPlace(kPlaceHasCharacter, 2, static_cast<std::uint32_t>(shapeId), nullptr, nullptr,
                   nullptr, nullptr, 0, 0, nullptr);
    IdList ids;
    // The count includes the starting id 0 itself and keeps repeats: one for the root and two for
    // the placements.
    EXPECT_EQ(dictionary.CollectDependencies(0, ids), 3u);
    EXPECT_EQ(ids, (IdList{0, shapeId, shapeId}));
}

}  // namespace
}  // namespace quenvar
