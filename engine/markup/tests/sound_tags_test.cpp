/*
 * Compiles small documents of sound tags and checks what they leave behind: audio characters in
 * the dictionary, audio control records on the root timeline and the codes of the messages raised.
 * The suite writes its own sound files once, some valid, some damaged, one empty, and the markup
 * reaches them through the shorthand "@/". Tags naming the same file share one character within a
 * dictionary, so characters and records are counted separately. The encoding cases need unshared
 * characters and therefore build a dictionary and state for each case.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/variable_store.h"
#include "engine/markup/tests/markup_fixture.h"
#include "engine/movie/audio_bin.h"
#include "engine/movie/button_bin.h"
#include "engine/movie/script_bin.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

// Appends the low `bytes` bytes of the value, lowest first, as RIFF wants its numbers. The cast
// keeps 8 bits of each shift: 22050 (0x5622) in 4 bytes becomes 22 56 00 00.
void Le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// A silent 16-bit mono WAV file of `seconds` at 22050 Hz.
std::string Wav(double seconds) {
    // The fraction of a frame is dropped. One second gives 22050 frames, hence 44100 bytes of
    // samples at two bytes each.
    const auto frames = static_cast<std::uint32_t>(seconds * 22050);
    std::string file = "RIFF";
    // The RIFF size counts what follows the size field itself: 4 bytes of "WAVE", 24 of the fmt
    // chunk and 8 of the data chunk's header make 36, then the samples.
    Le(file, 36 + frames * 2, 4);
    file += "WAVEfmt ";
    Le(file, 16, 4);
    // The fields of the fmt chunk in their fixed order: PCM, one channel, sample rate, bytes per
    // second (22050 * 2), bytes per frame, bits per sample. Their widths must add up to the 16
    // written as the chunk's size.
    for (const auto& [value, bytes] :
         {std::pair{1u, 2}, {1u, 2}, {22050u, 4}, {44100u, 4}, {2u, 2}, {16u, 2}}) {
        Le(file, value, bytes);
    }
    file += "data";
    Le(file, frames * 2, 4);
    file.append(frames * 2, '\0');
    return file;
}

// Three MPEG-1 Layer III frames of 417 bytes at 44100 Hz.
std::string Mp3() {
    // The header opens the frame and the filler brings it to exactly 417 bytes, so that the next
    // header lies where a reader stepping by frame length looks for it.
    std::string frame = {'\xFF', '\xFB', '\x90', '\x00'};
    frame.resize(417, '\x55');
    return frame + frame + frame;
}

class SoundTags : public MarkupCompileTest {
protected:
    // Runs once before the first test of the process, so the tests may rely on these files but
    // must not change them for one another.
    static void SetUpTestSuite() {
        fs::create_directories(Dir());
        // Contents with zero bytes are given an explicit length, since a std::string made from a
        // bare literal would end at the first zero. The broken WAV has a data chunk but no fmt
        // chunk, and the FLV is a header with no tags after it.
        for (const auto& [name, bytes] :
             {std::pair<std::string, std::string>{"one.wav", Wav(1.0)},
              {"five.wav", Wav(5.0)},
              {"tune.mp3", Mp3()},
              {"tune.mid", std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14)},
              {"noise.bin", std::string(64, 'x')},
              {"broken.wav", std::string("RIFF\x20\0\0\0WAVEdata\x04\0\0\0\0\0\0\0", 24)},
              {"silent.flv", std::string("FLV\x01\x01\0\0\0\x09\0\0\0\0", 13)},
              {"empty.wav", std::string()}}) {
            std::ofstream(Dir() / name, std::ios::binary) << bytes;
        }
    }
    static void TearDownTestSuite() { fs::remove_all(Dir()); }
    // One folder per process: ctest runs each test in a process of its own, side by side, and
    // a suite rewriting the files another one is reading would cut them short.
    static fs::path Dir() {
        return fs::path(QV_TEST_TMP) / ("sound_tags_" + std::to_string(::getpid()));
    }

    // The markup body in <mml> after a <media> tag, "@/" naming the fixture folder.
    static std::u16string Markup(const std::string& body, const std::string& media) {
        std::string text = "<mml><media " + media + "/>" + body + "</mml>";
        // Only the '@' is replaced and the slash stays as the separator, so "@/one.wav" becomes
        // the folder's path followed by "/one.wav".
        for (std::size_t at = text.find("@/"); at != std::string::npos; at = text.find("@/", at)) {
            text.replace(at, 1, Dir().string());
        }
        return std::u16string(text.begin(), text.end());
    }

    // The frame rate of 10 is what the stream tests count with. A test passing its own `media`
    // replaces the whole attribute list and so loses that rate.
    int Compile(const std::string& body, const std::string& media = "framerate='10'") {
        return MarkupCompileTest::Compile(Markup(body, media));
    }

    std::vector<AudioBin*> Sounds() const { return Bins<AudioBin>(BinKind::kAudio); }
    // Picks the audio records of one kind and keeps their timeline order, which lets the tests
    // match an index to the tag that made the record.
    std::vector<const ControlRecord*> Audio(std::uint32_t type) const {
        std::vector<const ControlRecord*> out;
        for (const ControlRecord* record : Records(ControlType::kAudio)) {
            if (record->audioType == type) out.push_back(record);
        }
        return out;
    }
};

TEST_F(SoundTags, OneCharacterPerFileAndTheLastEncodingHolds) {
    // The second tag has no file: it refers to the first sound by its id and adds a stop record,
    // not a character. The third names the same file again, and its encoding replaces the default
    // for the shared character.
    ASSERT_EQ(Compile("<sound src='@/one.wav' id='a'/><sound id='a' type='stop'/>"
                      "<sound src='@/one.wav' encoding='adpcm(low)'/>"),
              1);
    EXPECT_TRUE(Codes().empty());
    ASSERT_EQ(Sounds().size(), 1u);
    EXPECT_EQ(Sounds()[0]->OutputEncoding(), kAudioEncodingAdpcm);
    // The words in brackets choose the sample size: verylow is 2 bits, low 3, med 4, and 5 applies
    // when none is given.
    EXPECT_EQ(Sounds()[0]->AdpcmBits(), 3u);
    const auto events = Audio(kAudioTypeEvent);
    ASSERT_EQ(events.size(), 3u);
    ASSERT_NE(events[1]->audioInfo, nullptr);
    EXPECT_EQ(events[1]->audioInfo->styleFlags, kAudioInfoStop);
    EXPECT_EQ(events[0]->characterId, events[2]->characterId);
}

TEST_F(SoundTags, EncodingWordsAndTheirWarnings) {
    // One tag, the encoding its character must end up with, and the exact message codes in order.
    // `bits` is compared only for ADPCM, so the 5 in the other rows has no effect.
    struct Case {
        const char* tag;
        std::uint32_t encoding;
        std::uint32_t bits;
        std::vector<std::int32_t> codes;
    };
    const std::vector<Case> cases = {
        {"<sound src='@/one.wav'/>", kAudioEncodingAdpcm, 5, {}},
        {"<sound src='@/one.wav' encoding='adpcm'/>", kAudioEncodingAdpcm, 5, {}},
        {"<sound src='@/one.wav' encoding='ADPCM(verylow)'/>", kAudioEncodingAdpcm, 2, {}},
        {"<sound src='@/one.wav' encoding='adpcm(med)'/>", kAudioEncodingAdpcm, 4, {}},
        {"<sound src='@/one.wav' encoding='raw'/>", kAudioEncodingRaw, 5, {}},
        {"<sound src='@/one.wav' encoding='mp3'/>", kAudioEncodingRaw, 5, {111}},
        {"<sound src='@/tune.mp3'/>", kAudioEncodingMp3, 5, {}},
        {"<sound src='@/tune.mp3' encoding='raw'/>", kAudioEncodingMp3, 5, {109}},
        {"<sound src='@/tune.mp3' encoding='adpcm'/>", kAudioEncodingMp3, 5, {110}},
    };
    for (const Case& c : cases) {
        // A dictionary of its own for each case: sounds of one file are shared.
        MovieDictionary dictionary;
        CompileState state;
        ASSERT_EQ(CreateRootClip(dictionary), 1);
        // Calls the parser directly because the fixture's Compile would use the fixture's own
        // dictionary and state.
        ASSERT_EQ(ParseMMLMedia(1, Markup(c.tag, "").c_str(), u"*/test", nullptr, kHostIncludeFlags,
                                nullptr, 20.0, 0, nullptr, dictionary, state),
                  1)
            << c.tag;
        AudioBin* sound = nullptr;
        for (std::size_t i = 0; i < dictionary.EntryCount(); ++i) {
            // Entries may have no bin, so the pointer is tested before its kind is asked for.
            if (Bin* bin = dictionary.EntryAt(i)->bin; bin && bin->Kind() == BinKind::kAudio) {
                sound = static_cast<AudioBin*>(bin);
            }
        }
        ASSERT_NE(sound, nullptr) << c.tag;
        EXPECT_EQ(sound->OutputEncoding(), c.encoding) << c.tag;
        if (c.encoding == kAudioEncodingAdpcm) {
            EXPECT_EQ(sound->AdpcmBits(), c.bits) << c.tag;
        }
        std::vector<std::int32_t> codes;
        for (const auto& message : state.Messages()) codes.push_back(message.code);
        EXPECT_EQ(codes, c.codes) << c.tag;
    }
}

TEST_F(SoundTags, AStreamFillsTheFramesItLastsAndTheCursorReturns) {
    // Five seconds at 10 frames a second end at frame 50. The stream has a block in frame 0 as
    // well, which makes 51, and the timeline grows to hold them.
    ASSERT_EQ(Compile("<sound src='@/five.wav' type='stream' fx='loop(0)'/>"), 1);
    EXPECT_EQ(Audio(kAudioTypeStream).size(), 1u);
    const auto blocks = Audio(kAudioTypeStreamFrame);
    EXPECT_EQ(blocks.size(), 51u);  // frames 0 to 50
    EXPECT_EQ(root_->FrameCount(), 51u);
    // The cursor is back at the start, so tags after the sound would go into the frame where the
    // stream began.
    EXPECT_EQ(root_->CurrentFrame(), 0u);
    // The endless loop stops the timeline after the last block.
    const auto refs = Records(ControlType::kRef);
    // The one reference record leads by its character id to the script that stops the timeline.
    ASSERT_EQ(refs.size(), 1u);
    const auto* script = static_cast<ScriptBin*>(
        dictionary_.FindBin(static_cast<std::int32_t>(refs[0]->characterId), BinKind::kScript));
    ASSERT_NE(script, nullptr);
    std::uint32_t length = 0;
    const std::uint8_t* code = script->GetByteCode(&length);
    ASSERT_EQ(length, 2u);
    EXPECT_EQ(code[0], 0x07);
    // ... in frame 50, the last and still open one.
    EXPECT_EQ(
        root_->FindFrameOfRecord(static_cast<std::uint32_t>(refs[0] - root_->Records().data())),
        -1);
}

TEST_F(SoundTags, AStreamWithoutAFrameRateSetsTwelve) {
    // One second at the assumed rate of 12 gives blocks in frames 0 to 12, thus 13. The rate is
    // also written to the variable, as if the media tag had set it.
    ASSERT_EQ(Compile("<sound src='@/one.wav' type='stream'/>", "size='10,10'"), 1);
    EXPECT_EQ(Audio(kAudioTypeStreamFrame).size(), 13u);
    EXPECT_EQ(std::u16string(state_.Variables().GetText(u"media.framerate")), u"12");
}

TEST_F(SoundTags, LoopsOfEventSounds) {
    ASSERT_EQ(Compile("<sound src='@/one.wav' fx='loop(3)'/><sound src='@/one.wav' "
                      "fx='loop(0)'/><sound src='@/one.wav' type='event'/>"),
              1);
    const auto events = Audio(kAudioTypeEvent);
    ASSERT_EQ(events.size(), 3u);
    for (const auto* event : events) ASSERT_NE(event->audioInfo, nullptr);
    EXPECT_EQ(events[0]->audioInfo->loopCount, 3);
    // loop(0) means endless and is stored as 65535, the largest 16-bit count; a sound without a
    // loop effect keeps -1.
    EXPECT_EQ(events[1]->audioInfo->loopCount, 65535);
    EXPECT_EQ(events[2]->audioInfo->loopCount, -1);
    EXPECT_EQ(events[2]->audioInfo->styleFlags, kAudioInfoStartNoMultiple);
}

TEST_F(SoundTags, ButtonTransitionsTakeTheFirstSoundNamed) {
    // The first sound claims press and release, so the later one naming press does not displace
    // it. The third names no event and lands in the roll-over slot.
    ASSERT_EQ(Compile("<button id='b'><sound src='@/one.wav' event='press,release'/>"
                      "<sound src='@/tune.mp3' event='press'/><sound src='@/tune.mp3'/>"
                      "<sound src='@/five.wav' type='stream'/></button>"),
              1);
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{112});
    const auto buttons = Bins<ButtonBin>(BinKind::kButton);
    ASSERT_EQ(buttons.size(), 1u);
    const auto slots = buttons[0]->SoundSlots();
    // Characters are numbered here in the order of their first use: the WAV is index 0 and the
    // MP3, shared by two tags, is index 1.
    const std::int32_t wav = Sounds()[0]->Id();
    EXPECT_EQ(slots[kButtonSoundPress].soundId, wav);
    EXPECT_EQ(slots[kButtonSoundRelease].soundId, wav);
    EXPECT_EQ(slots[kButtonSoundRollOver].soundId, Sounds()[1]->Id());
    EXPECT_EQ(slots[kButtonSoundRollOut].soundId, -1);
    // The streamed sound defined inside the button is discarded again.
    EXPECT_EQ(Sounds().size(), 2u);
}

// A file that ends before its header says keeps what was read, with one warning naming the
// file and the line of the tag that loaded it.
TEST_F(SoundTags, FilesCutShortKeepWhatWasReadWithAWarning) {
    if (std::system("command -v sox >/dev/null") != 0) GTEST_SKIP() << "sox is not installed";
    const std::string in = "cd " + Dir().string() + " && ";
    // tone.wav holds 2 seconds, 44100 samples. Its first 60 bytes are the 44-byte header and 16
    // bytes of samples, while the header still announces the full length.
    ASSERT_EQ(std::system((in + "sox -n -r 22050 -c 1 -b 16 tone.wav synth 2 sine 440 && "
                                "head -c 60 tone.wav > cut.wav")
                              .c_str()),
              0);
    // Two whole frames and 100 bytes of the third, so two frames can be kept.
    std::ofstream(Dir() / "cut.mp3", std::ios::binary) << Mp3().substr(0, 417 * 2 + 100);
    ASSERT_EQ(Compile("<sound src='@/tone.wav'/>\n<sound src='@/cut.wav'/>\n"
                      "<sound src='@/cut.mp3'/>\n<sound src='@/cut.wav'/>"),
              1);
    // Four tags but two warnings: the last tag finds cut.wav already loaded and does not read it
    // again.
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{1015, 1015}));
    const auto& messages = state_.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].kind, kMessageWarning);
    EXPECT_NE(messages[0].text.find(u"cut.wav' is cut short"), std::u16string::npos);
    EXPECT_NE(messages[0].text.find(u"2"), std::u16string::npos);  // the line
    EXPECT_NE(messages[1].text.find(u"cut.mp3' is cut short"), std::u16string::npos);
    const auto sounds = Sounds();
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0]->TotalSamples(), 44100u);
    EXPECT_EQ(sounds[1]->TotalSamples(), 8u);  // the 16 bytes of samples after the header
    EXPECT_EQ(sounds[2]->Frames().size(), 2u);
    EXPECT_EQ(Audio(kAudioTypeEvent).size(), 4u);
}

TEST_F(SoundTags, FilesThatCannotBeUsedAndMissingIds) {
    ASSERT_EQ(Compile("<sound src='@/absent.wav'/><sound src='@/noise.bin'/>"
                      "<sound src='@/broken.wav'/><sound src='@/silent.flv'/><sound/>"
                      "<sound id='nothing'/><sound src='@/tune.mid' type='stream'/>"),
              1);
    // One code for each of the seven tags, in document order. The last one is a warning only: the
    // MIDI file asked for as a stream is still kept.
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{19, 103, 102, 101, 116, 117, 108}));
    ASSERT_EQ(Sounds().size(), 1u);  // the device sound, played as an event sound
    EXPECT_EQ(Audio(kAudioTypeEvent).size(), 1u);
}

// A file of 0 bytes was read: it is called empty, not out of reach.
TEST_F(SoundTags, AnEmptyFileIsCalledEmpty) {
    ASSERT_EQ(Compile("<sound src='@/empty.wav'/>"), 1);
    // The code differs from the 19 reported for a file that does not exist.
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{1016}));
    EXPECT_NE(state_.Messages()[0].text.find(u"empty.wav' is an empty file"), std::u16string::npos);
    EXPECT_TRUE(Sounds().empty());
}

}  // namespace
}  // namespace quenvar
