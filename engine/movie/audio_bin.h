// The sound character: a sound loaded from a file (WAV, MP3, FLV audio, device sound files) and
// kept as raw PCM or as the frames of its encoded form, handed to the SWF writer whole (an event
// sound) or one block per movie frame (a streamed sound), PCM encoded to SWF ADPCM on the way
// when asked. The file readers live in audio_file_readers.cpp, the ADPCM encoder in
// swf_adpcm.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "engine/core/bin.h"
#include "engine/core/byte_buffer.h"

namespace quenvar {

// How the samples are stored (and, as the output encoding, how the SWF file gets them).
enum AudioEncoding : std::uint32_t {
    kAudioEncodingRaw = 0,    // PCM: 8-bit unsigned or 16-bit signed little-endian, interleaved
    kAudioEncodingAdpcm = 1,  // output only
    kAudioEncodingMp3 = 2,
    kAudioEncodingNellymoser = 3,
    kAudioEncodingOwn = 4,     // SetOutputEncoding: the sound's own encoding
    kAudioEncodingDevice = 5,  // a device sound file taken whole
};

// Results of the loading operations.
inline constexpr int kAudioLoadOk = 1;
inline constexpr int kAudioCannotOpen = -1;
inline constexpr int kAudioMalformed = -2;
inline constexpr int kAudioUnsupported = -3;
inline constexpr int kAudioOutOfMemory = -4;
inline constexpr int kAudioFlvWithoutAudio = -6;
// The file was opened and holds no byte.
inline constexpr int kAudioEmptyFile = -7;

// Rates outside these are broken headers. Snapped to a standard rate, a lower one would make
// each sample thousands, and a minute of lead silence at a higher one more than memory holds.
inline constexpr std::uint32_t kLeastAudioRate = 1000;
inline constexpr std::uint32_t kMostAudioRate = 768000;

// One stored frame: an encoded frame, or the single entry that covers all raw PCM.
struct AudioFrame {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t samples = 0;
};

// Where a writer stands in a sound it hands out block by block.
struct AudioStreamCursor {
    std::int64_t samplesPerFrame = -1;  // -1: the whole sound at once; else whole samples
    double frameSamples = 0.0;          // the samples a movie frame lasts, fraction included
    std::uint64_t blocks = 0;           // blocks handed out
    std::uint64_t target = 0;           // samples due by the end of this block
    std::uint64_t handedOut = 0;        // samples handed out (raw: the sample position)
    std::uint32_t frameIndex = 0;
    std::uint32_t outputBits = 16;
    bool pad = false;  // fill the last raw block with silence up to a full movie frame
};

// One block handed out by NextStreamBlock; the bytes stay valid until the next call.
struct AudioBlock {
    std::span<const std::uint8_t> bytes;
    std::uint32_t samples = 0;
    std::int32_t seekSamples = 0;
};

// Appends SWF ADPCM data of `frames` PCM frames (16-bit signed, or 8-bit unsigned) followed by
// `silentFrames` frames of silence, with codes of `codeBits` (2 to 5) bits. Returns 1, 0 when the
// output cannot grow or an argument is out of range.
int EncodeSwfAdpcm(std::span<const std::uint8_t> pcm, std::uint32_t frames,
                   std::uint32_t silentFrames, std::uint32_t bits, std::uint32_t channels,
                   std::uint32_t codeBits, ByteBuffer& output);

// The key of a sound loaded from `path`: sounds from the same file share one character.
void ComputeAudioKey(BinKey& key, std::u16string_view path);

// The rate snapped up to the standard rates 5512, 11025, 22050 and 44100.
std::uint32_t SnapAudioRate(std::uint32_t rate);

class AudioBin : public Bin {
public:
    AudioBin();
    ~AudioBin() override;

    void Clear() override;
    int ComputeKey() override;
    void Dump(std::FILE* file, int level) override;

    // Bits other than 8 or 16, channels other than 1 or 2, or a rate no recorder writes
    // (kLeastAudioRate to kMostAudioRate): -1, nothing changed. Otherwise stores the format with
    // the rate snapped (SnapAudioRate): 0 when the rate was standard, else the snapped rate.
    int SetFormat(std::uint32_t encoding, std::uint32_t rate, std::uint32_t bits,
                  std::uint32_t channels);
    // Takes bytes of the sound's encoding. Raw PCM with `sourceRate` > 0 is resampled from
    // that rate to the sound's. Encoded input is cut into frames (a partial frame waits for
    // the next call). Returns >= 0, or a negative load result.
    int AppendData(std::span<const std::uint8_t> bytes, std::int64_t sourceRate = -1);
    // Stores one frame; its index (encoded sounds) or 1 (raw PCM); -4 when out of memory.
    int AppendEncodedFrame(std::span<const std::uint8_t> bytes, std::uint32_t samples);

    // Loads the file at the path (the source name is set to it): a load result.
    int LoadFile(const char16_t* path);
    // The readers of open files (audio_file_readers.cpp).
    int LoadWav(std::FILE* file);
    int LoadMp3(std::FILE* file);
    int LoadFlvAudio(std::FILE* file);
    int LoadDeviceSound(std::FILE* file);
    // The sound track of a movie file through the movie decoders (AVI: 8-bit PCM stays 8-bit;
    // QuickTime: always 16-bit, a delayed track starts with silence).
    int LoadWithAviDecoder(const char16_t* path);
    int LoadWithQuickTimeDecoder(const char16_t* path);

    // Raw PCM: raw or ADPCM (any but MP3 and Nellymoser); MP3 and Nellymoser: only their own;
    // device sound: any. kAudioEncodingOwn stores the sound's own encoding. 1 stored, or 0.
    int SetOutputEncoding(std::uint32_t encoding);
    void SetAdpcmBits(std::uint32_t bits) { adpcmBits_ = bits; }

    // A cursor for blocks of one movie frame of `frameMs` milliseconds (negative: the whole
    // sound at once).
    void InitStreamCursor(AudioStreamCursor& cursor, double frameMs, bool pad) const;
    // The next block: 1 a block, 0 the end, -1 an output encoding that cannot be produced or
    // an encoder failure.
    int NextStreamBlock(AudioStreamCursor& cursor, AudioBlock& block);

    std::uint32_t Encoding() const { return encoding_; }
    std::uint32_t OutputEncoding() const { return outputEncoding_; }
    std::uint32_t AdpcmBits() const { return adpcmBits_; }
    std::uint32_t Channels() const { return channels_; }
    std::uint32_t Rate() const { return rate_; }
    std::uint32_t Bits() const { return bits_; }
    std::uint64_t TotalSamples() const { return totalSamples_; }
    std::uint64_t TotalDurationUs() const { return totalDurationUs_; }
    const std::u16string& SourceName() const { return sourceName_; }
    // The last load found the file ending before its header said; what was read was kept.
    bool CutShort() const { return cutShort_; }
    void SetSourceName(std::u16string_view name) { sourceName_ = name; }
    std::span<const std::uint8_t> Data() const { return data_; }
    std::span<const AudioFrame> Frames() const { return frames_; }

private:
    std::uint32_t FrameBytes() const { return bits_ / 8 * channels_; }
    int CutRaw();
    int CutMp3();
    int CutBlocks(std::uint32_t blockSize, std::uint32_t samples);
    int NextRawBlock(AudioStreamCursor& cursor, AudioBlock& block);
    int NextEncodedBlock(AudioStreamCursor& cursor, AudioBlock& block);
    int LoadWithDecoder(const char16_t* path, bool avi);

    std::vector<std::uint8_t> data_;
    std::vector<AudioFrame> frames_;
    std::vector<std::uint8_t> work_;  // input not yet cut into frames
    ByteBuffer output_;               // the block NextStreamBlock hands out, when not in data_
    std::uint32_t encoding_ = kAudioEncodingRaw;
    std::uint32_t channels_ = 1;
    std::uint32_t rate_ = 44100;
    std::uint32_t bits_ = 16;
    std::uint64_t totalSamples_ = 0;
    std::uint64_t totalDurationUs_ = 0;
    std::u16string sourceName_;
    std::uint32_t outputEncoding_ = kAudioEncodingRaw;
    std::uint32_t adpcmBits_ = 5;
    // Resampling: input frames taken so far, to carry the position across pieces.
    std::uint64_t resampleInputFrames_ = 0;
    // Bytes of an ID3 tag still to skip in later MP3 input.
    std::uint64_t id3Skip_ = 0;
    bool cutShort_ = false;
};

}  // namespace quenvar
