/*
 * Builds ButtonBin objects, writes them through SwfButtonTags into an SwfTagStream and compares
 * the result with bytes worked out by hand. The fixture opens a new stream for each of its tests,
 * so the expected bytes start at position zero. SwfButtonCondition and WriteSwfSoundInfo are also
 * called directly, which lets their edge cases be checked without a whole button around them. The
 * last test puts its tag in a scratch movie, has a separate parser print it as JSON and searches
 * that text, and it is skipped where the parser is not installed.
 */
#include "engine/output/swf_button_tags.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/output/swf_sound_info.h"
#include "engine/output/tests/swf_check.h"

namespace quenvar {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The search resumes one character after a match, not past its end, so overlapping matches count
// too: "aa" is found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// Uses EXPECT_EQ because the ASSERT macros return without a value and do not compile in a function
// that returns one. A failed load is reported and the test runs on.
std::unique_ptr<ScriptBin> Script(std::initializer_list<std::uint8_t> code) {
    auto script = std::make_unique<ScriptBin>();
    const Bytes bytes(code);
    EXPECT_EQ(script->SetByteCode(bytes.data(), static_cast<std::uint32_t>(bytes.size())), 1);
    return script;
}

class SwfButtonTagsTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so the tests need not check the
    // stream again.
    void SetUp() override { ASSERT_EQ(stream_.Begin(0, 0, 1.0f), 1); }

    Bytes Written() const { return swf_check::StreamBytes(stream_); }

    SwfTagStream stream_;
};

// Identity MATRIX and neutral CXFORMWITHALPHA are one byte each.
constexpr std::uint8_t kIdentityMatrix = 0x00;
constexpr std::uint8_t kNeutralCxform = 0x04;

TEST_F(SwfButtonTagsTest, PlainButtonIsDefineButtonWithEmptyActions) {
    ButtonBin button;
    // The bits 0x30 lie outside the button states, which leaves 0x01 | 0x08 = 0x09. The id 70000
    // does not fit in 16 bits; it is limited to 65000 (0xFDE8, low byte first) and does not wrap
    // to 70000 - 65536 = 4464.
    button.AddPlaceRecord(kButtonStateUp | kButtonStateHit | 0x30, 70000, nullptr, 2, nullptr,
                          nullptr);
    SwfButtonTags(stream_).WriteButton(5, button);
    // Code 7, length 10: id, one record (other state bits dropped, id clamped), end, actions.
    EXPECT_THAT(Written(), ElementsAreArray(Bytes{0xCA, 0x01, 0x05, 0x00, 0x09, 0xE8, 0xFD, 0x02,
                                                  0x00, kIdentityMatrix, 0x00, 0x00}));
}

TEST_F(SwfButtonTagsTest, PressScriptMakesDefineButton2) {
    ButtonBin button;
    button.AddPlaceRecord(kButtonStateUp, 3, nullptr, 1, nullptr, nullptr);
    // DefineButton has one action list and no conditions, so a script tied to an event needs the
    // newer tag. The offset 0x0A counts its own 2 bytes, the 7-byte record and the end byte.
    button.AddEventRecord(kButtonEventPress, 0, Script({0x07, 0x00}));
    SwfButtonTags(stream_).WriteButton(5, button);
    // Code 34, length 19; 10 bytes from the offset field to the first condition; one record
    // and the end; the last condition (size 0, press) and its code.
    const Bytes expected = {0x93,
                            0x08,
                            0x05,
                            0x00,
                            0x00,
                            0x0A,
                            0x00,
                            0x01,
                            0x03,
                            0x00,
                            0x01,
                            0x00,
                            kIdentityMatrix,
                            kNeutralCxform,
                            0x00,
                            0x00,
                            0x00,
                            0x04,
                            0x00,
                            0x07,
                            0x00};
    EXPECT_THAT(Written(), ElementsAreArray(expected));
}

TEST_F(SwfButtonTagsTest, ConditionRecordsChainAndMissingCodeRunsNothing) {
    ButtonBin button;
    button.SetTrackAsMenu(1);
    // The size 6 covers the size field, the condition word and the code, 2 bytes each, the code
    // being 0x06 plus an added End. A reader steps by this size to the next condition; 0 marks the
    // last one.
    button.AddEventRecord(kButtonEventRelease, 0, Script({0x06}));  // no End of its own
    // An empty script still gets an End byte, so a reader finds a complete action list. Because
    // menu tracking is on, drag out becomes 0x0100 and not 0x0010.
    button.AddEventRecord(kButtonEventDragOut, 0, std::make_unique<ScriptBin>());
    SwfButtonTags(stream_).WriteButton(1, button);
    EXPECT_THAT(Written(), ElementsAreArray(Bytes{0x91, 0x08, 0x01, 0x00, 0x01, 0x03, 0x00,
                                                  0x00,                                // no records
                                                  0x06, 0x00, 0x08, 0x00, 0x06, 0x00,  // size 6
                                                  0x00, 0x00, 0x00, 0x01, 0x00}));
}

TEST(SwfButtonCondition, Words) {
    // The key takes the top 7 bits and the events the low 9, so a row with both gives (97 << 9) |
    // 0x0004 = 0xC204. Menu tracking moves the drag events to other bits and leaves
    // kButtonEventOutside with no bit at all. The key 0xE9 loses its top bit: 0xE9 & 0x7F = 0x69.
    const struct {
        std::uint32_t flags;
        std::uint32_t key;
        bool menu;
        std::uint16_t word;
    } cases[] = {
        {kButtonEventPress, 0, false, 0x0004},
        {kButtonEventRelease, 0, true, 0x0008},
        {kButtonEventOutside, 0, false, 0x0040},
        {kButtonEventOutside, 0, true, 0x0000},
        {kButtonEventRollOver | kButtonEventRollOut, 0, false, 0x0003},
        {kButtonEventDragOver, 0, false, 0x0020},
        {kButtonEventDragOver, 0, true, 0x0080},
        {kButtonEventDragOut, 0, false, 0x0010},
        {kButtonEventDragOut, 0, true, 0x0100},
        {0, 13, false, 13 << 9},
        {kButtonEventPress, 97, true, (97 << 9) | 0x0004},
        {0, 0xE9, false, (0x69 << 9)},  // only 7 bits fit the key field
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SwfButtonCondition(c.flags, c.key, c.menu), c.word)
            << "flags " << c.flags << " key " << c.key << " menu " << c.menu;
    }
}

TEST_F(SwfButtonTagsTest, SoundsFollowInTheFormatsSlotOrder) {
    ButtonBin button;
    AudioInfo stop;
    stop.styleFlags = kAudioInfoStop;
    // Press is set before roll out but comes after it in the tag, which shows that the call order
    // does not decide the slot order.
    button.SetEventSound(kButtonSoundPress, 9, &stop);
    button.SetEventSound(kButtonSoundRollOut, 8, nullptr);
    SwfButtonTags(stream_).WriteButton(5, button);
    const Bytes bytes = Written();
    // The bare button takes 6 bytes: header, id, end of records and end of actions. The sound tag
    // has a 2-byte header and 12 bytes of content: the id, 3 bytes for each used slot and 2 for
    // each empty one, as a zero sound id has no sound info after it. The check is fatal because
    // the iterators below rely on the size.
    ASSERT_EQ(bytes.size(), 6u + 2 + 12);
    // After the DefineButton: code 17, id, roll out, roll over, press, release.
    EXPECT_THAT(Bytes(bytes.begin() + 6, bytes.end()),
                ElementsAreArray(Bytes{0x4C, 0x04, 0x05, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x09,
                                       0x00, 0x20, 0x00, 0x00}));
}

TEST_F(SwfButtonTagsTest, SoundInfoFields) {
    AudioInfo stop;
    stop.styleFlags = kAudioInfoStop;
    WriteSwfSoundInfo(stream_, stop);
    AudioInfo full;
    full.styleFlags = kAudioInfoStartNoMultiple;
    full.inPoint = 1;
    full.outPoint = 2;
    // The loop count is a 16-bit field, so 100000 is written as 0xFFFF and not as its low bits,
    // 34464.
    full.loopCount = 100000;
    full.envelope.push_back({0x10203, 0x8000, 0x4000});
    WriteSwfSoundInfo(stream_, full);
    EXPECT_THAT(Written(), ElementsAreArray(Bytes{0x20, 0x1F, 0x01, 0x00, 0x00, 0x00, 0x02,
                                                  0x00, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x03,
                                                  0x02, 0x01, 0x00, 0x00, 0x80, 0x00, 0x40}));
}

TEST_F(SwfButtonTagsTest, LongEnvelopeKeepsWhatItsCountAnnounces) {
    AudioInfo info;
    // The count is a single byte, so 300 points are cut to 255. The points written must stop there
    // too, or a reader would take the rest for the data that follows. At 8 bytes a point the total
    // is 2 + 2040 = 2042.
    info.envelope.resize(300);
    WriteSwfSoundInfo(stream_, info);
    const Bytes bytes = Written();
    ASSERT_EQ(bytes.size(), 2u + 255 * 8);
    EXPECT_EQ(bytes[0], 0x08);
    EXPECT_EQ(bytes[1], 255);
}

TEST_F(SwfButtonTagsTest, ParserReadsRecordsAndConditions) {
    QV_REQUIRE_SWFDUMP();
    ButtonBin button;
    Matrix moved;
    moved.tx = 400;
    moved.ty = -20;
    ColorTransform tint;
    tint.flags = kColorTransformAdd;
    tint.terms[kRedChannel].add = 100;
    button.AddPlaceRecord(kButtonStateUp | kButtonStateOver, 3, nullptr, 1, &moved, &tint);
    button.AddPlaceRecord(kButtonStateHit, 4, nullptr, 2, nullptr, nullptr);
    button.AddEventRecord(kButtonEventPress | kButtonEventDragOut, 0, Script({0x07, 0x00}));
    button.AddEventRecord(0, 13, Script({0x06, 0x00}));
    SwfButtonTags(stream_).WriteButton(5, button);
    const fs::path path = swf_tools::ScratchFile("swf_button_tags", "define_button2.swf");
    swf_tools::WriteFile(path, swf_tools::WrapMovie(swf_check::StreamBytes(stream_), 6));
    int status = 0;
    const std::string dump =
        swf_tools::RunCommand(swf_tools::DumpCommand() + " " + path.string(), &status);
    ASSERT_EQ(status, 0) << dump;
    // Both records with their states, places and transforms; both conditions.
    EXPECT_THAT(dump, HasSubstr("\"trackAsMenu\":false,\"records\":[{\"stateUp\":true,"
                                "\"stateOver\":true,\"stateDown\":false,\"stateHitTest\":false,"
                                "\"characterId\":3,\"depth\":1,"));
    EXPECT_THAT(dump, HasSubstr("\"translateX\":400,\"translateY\":-20},\"colorTransform\":{"));
    EXPECT_THAT(dump, HasSubstr("\"redAdd\":100,"));
    EXPECT_THAT(dump, HasSubstr("{\"stateUp\":false,\"stateOver\":false,\"stateDown\":false,"
                                "\"stateHitTest\":true,\"characterId\":4,\"depth\":2,"));
    // Menu tracking is off, so drag out reads back as overDownToOutDown, in the same condition as
    // the press.
    EXPECT_THAT(dump, HasSubstr("\"overUpToOverDown\":true,\"overDownToOverUp\":false,"
                                "\"overDownToOutDown\":true,"));
    EXPECT_THAT(dump, HasSubstr("{\"conditions\":{\"keyPress\":13,"));
    // Both scripts already finish with 0x00, so no End is added and each stays at 2 bytes.
    EXPECT_EQ(Count(dump, "\"actions\":\"<2 bytes>\""), 2u);
}

}  // namespace
}  // namespace quenvar
