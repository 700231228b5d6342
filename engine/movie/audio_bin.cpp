/*
 * Gathers the sound of one source as stored frames and hands it out in blocks matched to movie
 * frames. Appended bytes wait in work_ until they make a whole frame, which then moves to the back
 * of data_ and is described in frames_; raw sound is kept as one growing frame. A format must be
 * accepted by SetFormat before data is appended, and the output encoding must be chosen before a
 * cursor is set up. The reading position lives in the caller's cursor, but blocks may share
 * output_, so a block has to be used before the next one is asked for.
 */
#include "engine/movie/audio_bin.h"

#include <algorithm>
#include <cmath>

#include "engine/core/checksum.h"
#include "engine/core/files.h"
#include "engine/core/media_type.h"
#include "engine/movie/ffmpeg_audio.h"
#include "engine/movie/mp3_header.h"

namespace quenvar {
namespace {

constexpr std::uint32_t kStandardRates[] = {5512, 11025, 22050, 44100};
constexpr std::uint32_t kNellymoserBlockBytes = 64;
constexpr std::uint32_t kNellymoserBlockSamples = 256;
// Frames cut from a sound never pass the data's 32-bit offsets.
constexpr std::uint64_t kMaxAudioBytes = 0x7FFFFFFFu;
// How many bytes of each frame a dump shows.
constexpr std::size_t kDumpBytes = 512;

const char* EncodingName(std::uint32_t encoding) {
    switch (encoding) {
        case kAudioEncodingRaw:
            return "AUDIO_ENCODING_RAW";
        case kAudioEncodingMp3:
            return "AUDIO_ENCODING_MP3";
        case kAudioEncodingNellymoser:
            return "AUDIO_ENCODING_NELLYMOSER";
        default:
            return "AUDIO_ENCODING_FLASHLITE";
    }
}

// Moves the cursor on by one movie frame: the samples due by its end are the frames' exact
// share, so that blocks of a rate that is no whole multiple of the frame rate (5512 Hz at 30
// frames a second: 183.7 a frame) keep pace with the frames instead of falling behind them.
void AdvanceTarget(AudioStreamCursor& cursor) {
    ++cursor.blocks;
    const double due = std::floor(static_cast<double>(cursor.blocks) * cursor.frameSamples + 1e-3);
    // At 5512 Hz and 30 frames a second the targets run 183, 367, 551, so the blocks hold 183, 184
    // and 184 samples. The target moves by at least one, so even a frame time of 0 makes progress.
    cursor.target = std::max(cursor.target + 1, static_cast<std::uint64_t>(due));
}

}  // namespace

// Rounds up to the next standard rate, so 8000 becomes 11025; a rate above 44100, such as 48000,
// comes down to 44100.
std::uint32_t SnapAudioRate(std::uint32_t rate) {
    for (const std::uint32_t standard : kStandardRates)
        if (rate <= standard) return standard;
    return 44100;
}

// The words set here depend on the path alone, so bins loaded from the same path agree in them
// whatever their sounds hold.
void ComputeAudioKey(BinKey& key, std::u16string_view path) {
    key.words[0] = static_cast<std::uint32_t>(BinKind::kAudio);
    key.words[1] = CRC32NoCaseW(path);
    key.words[2] = 0;
}

AudioBin::AudioBin() : Bin(BinKind::kAudio), output_(10240) {}

AudioBin::~AudioBin() = default;

// Blocks handed out earlier may view data_ and must not be used after this. The format fields are
// not reset here.
void AudioBin::Clear() {
    Bin::Clear();
    data_.clear();
    frames_.clear();
    work_.clear();
    totalSamples_ = 0;
    totalDurationUs_ = 0;
    sourceName_.clear();
    resampleInputFrames_ = 0;
    id3Skip_ = 0;
    cutShort_ = false;
}

int AudioBin::ComputeKey() {
    if (sourceName_.empty()) return Bin::ComputeKey();
    ComputeAudioKey(Key(), sourceName_);
    return 1;
}

// Gives -1 for a refused format, which changes nothing, 0 when the rate is kept, and otherwise the
// rate taken instead: 48000 gives 44100, and the caller must then pass 48000 to AppendData as the
// source rate. An accepted format also sets the output encoding back to the stored one, so
// SetOutputEncoding has to come later.
int AudioBin::SetFormat(std::uint32_t encoding, std::uint32_t rate, std::uint32_t bits,
                        std::uint32_t channels) {
    if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2) || rate < kLeastAudioRate ||
        rate > kMostAudioRate) {
        return -1;
    }
    encoding_ = encoding;
    outputEncoding_ = encoding;
    bits_ = bits;
    channels_ = channels;
    rate_ = SnapAudioRate(rate);
    return rate_ == rate ? 0 : static_cast<int>(rate_);
}

// Gives 1 for raw sound and otherwise the index of the new frame, which is 0 for the first. Only a
// negative result means failure.
int AudioBin::AppendEncodedFrame(std::span<const std::uint8_t> bytes, std::uint32_t samples) {
    if (data_.size() + bytes.size() > kMaxAudioBytes) return kAudioOutOfMemory;
    const auto offset = static_cast<std::uint32_t>(data_.size());
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    totalSamples_ += samples;
    // Worked out from the total each time, so that rounding does not add up over the frames. It
    // divides by rate_, which an accepted SetFormat leaves at 5512 or more.
    totalDurationUs_ = totalSamples_ * 1000000u / rate_;
    if (encoding_ == kAudioEncodingRaw) {
        // Raw pieces join into frame 0, which starts at offset 0 and spans all of data_;
        // NextRawBlock counts its samples from there.
        if (frames_.empty()) frames_.push_back(AudioFrame{0, 0, 0});
        frames_[0].size += static_cast<std::uint32_t>(bytes.size());
        frames_[0].samples += samples;
        return 1;
    }
    frames_.push_back(AudioFrame{offset, static_cast<std::uint32_t>(bytes.size()), samples});
    return static_cast<int>(frames_.size() - 1);
}

int AudioBin::AppendData(std::span<const std::uint8_t> bytes, std::int64_t sourceRate) {
    if (work_.size() + bytes.size() > kMaxAudioBytes) return kAudioOutOfMemory;
    work_.insert(work_.end(), bytes.begin(), bytes.end());
    switch (encoding_) {
        case kAudioEncodingRaw: {
            if (sourceRate <= 0 || static_cast<std::uint64_t>(sourceRate) == rate_) return CutRaw();
            // The output position is carried across pieces, so that the whole sound keeps its
            // length: output frame j takes input frame floor(j * source / rate). A piece makes
            // the output frames whose input frame it holds, those with j * source / rate in
            // [before, after), so that no frame at a piece's start takes the one after its own.
            const std::uint32_t frameBytes = FrameBytes();
            // Bytes of an incomplete last frame stay in work_ and are completed by the next piece.
            const std::uint64_t frames = work_.size() / frameBytes;
            if (frames == 0) return 0;
            const auto src = static_cast<std::uint64_t>(sourceRate);
            const std::uint64_t before = resampleInputFrames_;
            const std::uint64_t after = before + frames;
            // Both bounds round up, so the end of one piece is the start of the next. From 8000 to
            // 11025 Hz, a first piece of 3 frames gives outputs 0 to 4, taken from input frames 0,
            // 0, 1, 2 and 2; the next piece starts at output 5, which takes input frame 3.
            const std::uint64_t outFirst = (before * rate_ + src - 1) / src;
            const std::uint64_t outEnd = (after * rate_ + src - 1) / src;
            std::vector<std::uint8_t> resampled;
            resampled.reserve((outEnd - outFirst) * frameBytes);
            for (std::uint64_t j = outFirst; j < outEnd; ++j) {
                const std::uint64_t index = j * src / rate_ - before;
                const auto* frame = work_.data() + index * frameBytes;
                resampled.insert(resampled.end(), frame, frame + frameBytes);
            }
            // The position counts input frames, so `sourceRate` must stay the same for the whole
            // sound.
            resampleInputFrames_ = after;
            work_.erase(work_.begin(),
                        work_.begin() + static_cast<std::ptrdiff_t>(frames * frameBytes));
            // A short piece may give no output when the rate goes down: from 48000 to 44100 Hz,
            // input frame 12 is passed over, as output 11 takes frame 11 and output 12 takes frame
            // 13.
            if (resampled.empty()) return 0;
            return AppendEncodedFrame(resampled, static_cast<std::uint32_t>(outEnd - outFirst));
        }
        case kAudioEncodingMp3:
            return CutMp3();
        case kAudioEncodingNellymoser:
            return CutBlocks(kNellymoserBlockBytes, kNellymoserBlockSamples);
        case kAudioEncodingDevice: {
            // The data is not cut: what one call brings becomes one frame, with a sample count of
            // 0.
            const int result = AppendEncodedFrame(work_, 0);
            work_.clear();
            return result;
        }
        default:
            return -1;
    }
}

// Takes whole sample frames only: with 4 bytes a frame, 10 bytes give 2 frames and leave 2 bytes
// waiting.
int AudioBin::CutRaw() {
    const std::uint32_t frameBytes = FrameBytes();
    const std::size_t frames = work_.size() / frameBytes;
    if (frames == 0) return 0;
    const std::size_t bytes = frames * frameBytes;
    const int result =
        AppendEncodedFrame(std::span(work_).first(bytes), static_cast<std::uint32_t>(frames));
    work_.erase(work_.begin(), work_.begin() + static_cast<std::ptrdiff_t>(bytes));
    return result;
}

// Cuts blocks of a fixed size: 150 bytes in blocks of 64 give two blocks and leave 22 bytes for
// the next call.
int AudioBin::CutBlocks(std::uint32_t blockSize, std::uint32_t samples) {
    std::size_t used = 0;
    int result = 0;
    while (work_.size() - used >= blockSize) {
        result = AppendEncodedFrame(std::span(work_).subspan(used, blockSize), samples);
        if (result < 0) return result;
        used += blockSize;
    }
    // The used bytes are removed once after the loop, not after each block, which would move the
    // rest of the buffer every time.
    work_.erase(work_.begin(), work_.begin() + static_cast<std::ptrdiff_t>(used));
    return result;
}

int AudioBin::CutMp3() {
    std::size_t used = 0;
    int result = 0;
    // An ID3 tag that began in earlier input.
    const std::size_t skip =
        static_cast<std::size_t>(std::min<std::uint64_t>(id3Skip_, work_.size()));
    used += skip;
    id3Skip_ -= skip;
    // If the tag reaches past this input, all of it has been skipped and the loop does not run.
    // More than 4 bytes are required because ParseMp3Header gets no length to check against.
    while (id3Skip_ == 0 && work_.size() - used > 4) {
        const std::uint8_t* at = work_.data() + used;
        if (at[0] == 'I' && at[1] == 'D' && at[2] == '3') {
            if (work_.size() - used < 10) break;
            // The size is held in four bytes of 7 bits, high part first, and leaves out the
            // 10-byte tag header. Size bytes 00 00 02 01 mean 257, so the tag takes 267 bytes; if
            // only 100 are here, id3Skip_ keeps 167 for the next calls.
            const std::uint64_t size = (std::uint64_t{at[6] & 0x7Fu} << 21) |
                                       ((at[7] & 0x7Fu) << 14) | ((at[8] & 0x7Fu) << 7) |
                                       (at[9] & 0x7Fu);
            const std::uint64_t tag = size + 10;
            const std::uint64_t here = std::min<std::uint64_t>(tag, work_.size() - used);
            used += static_cast<std::size_t>(here);
            id3Skip_ = tag - here;
            continue;
        }
        Mp3Header header;
        const int parsed = ParseMp3Header(at, header);
        if (parsed == 0) {
            // Trailing bytes that are no frame (an ID3v1 tag, padding): the sound ends here.
            work_.clear();
            return 1;
        }
        if (parsed < 0) return parsed;
        if (header.rate != 11025 && header.rate != 22050 && header.rate != 44100) {
            return kAudioUnsupported;
        }
        // The frame is incomplete; its bytes stay in work_ until more input arrives.
        if (work_.size() - used < header.frameBytes) break;
        result =
            AppendEncodedFrame(std::span(work_).subspan(used, header.frameBytes), header.samples);
        if (result < 0) return result;
        used += header.frameBytes;
    }
    work_.erase(work_.begin(), work_.begin() + static_cast<std::ptrdiff_t>(used));
    return result;
}

// Tries the loader for the sniffed type first and turns to the movie decoders only when the answer
// is kAudioUnsupported. Another error, such as a lack of memory, is final.
int AudioBin::LoadFile(const char16_t* path) {
    Clear();
    sourceName_ = path;
    std::FILE* file = FileOpenW(path, u"rb");
    if (file == nullptr) return kAudioCannotOpen;
    // An empty file was read, not missed: it is told apart from one that cannot be opened.
    if (FileSeek(file, 0, 2) == 1 && FileTell(file) == 0) {
        FileClose(file);
        return kAudioEmptyFile;
    }
    int result = kAudioUnsupported;
    const MediaType type = SniffMediaTypeFile(file, MediaClassAll);
    switch (type) {
        case MediaTypeWAV:
            result = LoadWav(file);
            break;
        case MediaTypeMP3:
            result = LoadMp3(file);
            break;
        case MediaTypeMIDI:
        case MediaTypeSMAF:
        case MediaTypeFLCS:
            result = LoadDeviceSound(file);
            break;
        case MediaTypeFLV:
            result = LoadFlvAudio(file);
            break;
        case MediaTypeUnreadable:
            result = kAudioCannotOpen;
            break;
        default:
            break;
    }
    // Closed before the decoders run, since they are given the path and not this handle.
    FileClose(file);
    // Other formats and other variants go to the movie decoders: AVI and WAV files first to the
    // AVI decoder, whose answer is final when it succeeds.
    if (result == kAudioUnsupported && (type == MediaTypeAVI || type == MediaTypeWAV)) {
        result = LoadWithAviDecoder(path);
    }
    if (result == kAudioUnsupported) result = LoadWithQuickTimeDecoder(path);
    if (result < 0) {
        // Clear also wipes the name. It is put back so that ComputeKey still finds the path after
        // a failed load.
        const std::u16string name = sourceName_;
        Clear();
        sourceName_ = name;
    }
    return result;
}

int AudioBin::LoadWithAviDecoder(const char16_t* path) {
    return LoadWithDecoder(path, true);
}

int AudioBin::LoadWithQuickTimeDecoder(const char16_t* path) {
    return LoadWithDecoder(path, false);
}

int AudioBin::LoadWithDecoder(const char16_t* path, bool avi) {
    // What an earlier loader stored before it gave up must not mix with the decoded sound, so all
    // but the name is cleared.
    const std::u16string name = sourceName_;
    Clear();
    sourceName_ = name;
    // Shared by the two callbacks: it stays -1, meaning no resampling, unless SetFormat had to
    // take another rate. Sound of 48000 Hz sets it to 48000, and AppendData brings each piece to
    // 44100.
    std::int64_t sourceRate = -1;
    const int result = DecodeMovieAudio(
        path, avi ? MovieAudioPersonality::kAvi : MovieAudioPersonality::kQuickTime,
        [&](const MovieAudioFormat& format) {
            const int snapped =
                SetFormat(kAudioEncodingRaw, format.rate, format.bits, format.channels);
            if (snapped < 0) return kAudioUnsupported;
            if (snapped > 0) sourceRate = format.rate;
            return 0;
        },
        [&](std::span<const std::uint8_t> pcm) {
            // A result of 0 is no failure, as a piece may be shorter than one sample frame. For
            // raw data the one negative result is a lack of memory.
            return AppendData(pcm, sourceRate) < 0 ? kAudioOutOfMemory : 0;
        });
    // A file no decoder can read is of a format this engine does not know; a movie without
    // sound is told apart, as an FLV file without audio is.
    if (result == -1) return kAudioUnsupported;
    if (result == kMovieAudioNoTrack) return kAudioFlvWithoutAudio;
    cutShort_ = result == kMovieAudioCutShort;
    return result < 0 ? result : kAudioLoadOk;
}

// Raw sound may leave as raw or ADPCM, MP3 and Nellymoser only as stored, and for other encodings
// every choice is accepted. A refusal gives 0 and keeps the earlier choice.
int AudioBin::SetOutputEncoding(std::uint32_t encoding) {
    if (encoding == kAudioEncodingOwn) encoding = encoding_;
    bool accepted = false;
    switch (encoding_) {
        case kAudioEncodingRaw:
            accepted = encoding == kAudioEncodingRaw || encoding == kAudioEncodingAdpcm;
            break;
        case kAudioEncodingMp3:
        case kAudioEncodingNellymoser:
            accepted = encoding == encoding_;
            break;
        default:
            accepted = true;
            break;
    }
    if (!accepted) return 0;
    outputEncoding_ = encoding;
    return 1;
}

void AudioBin::InitStreamCursor(AudioStreamCursor& cursor, double frameMs, bool pad) const {
    cursor = AudioStreamCursor{};
    cursor.outputBits = outputEncoding_ == kAudioEncodingAdpcm ? 16 : bits_;
    // Such a frame time leaves the cursor at its defaults, and `pad` is not taken over.
    if (frameMs < 0.0 || !std::isfinite(frameMs)) return;
    // Computed in doubles with a small tolerance, so that 30 frames a second of 44100 Hz give
    // 1470 samples and not 1469.
    cursor.frameSamples = frameMs * rate_ * 0.001;
    const double samples = std::floor(cursor.frameSamples + 1e-3);
    // The upper limit is applied before the cast, because a double too large for the integer type
    // has no defined result. The block functions look only at the sign of samplesPerFrame; the
    // amounts come from frameSamples.
    cursor.samplesPerFrame =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(std::min(samples, 1e9)));
    cursor.pad = pad;
}

// Gives 1 with a block, 0 when there is nothing to hand out for this call, and a negative value on
// failure.
int AudioBin::NextStreamBlock(AudioStreamCursor& cursor, AudioBlock& block) {
    block = AudioBlock{};
    if (encoding_ == kAudioEncodingRaw) return NextRawBlock(cursor, block);
    if (encoding_ == kAudioEncodingDevice) {
        // The whole sound is one block and the cursor does not move, so a further call gives the
        // same block again.
        block.bytes = data_;
        block.samples = frames_.empty() ? 0 : frames_[0].samples;
        return 1;
    }
    return NextEncodedBlock(cursor, block);
}

// Hands out the next share of the PCM data, as it is or encoded as ADPCM. A negative
// samplesPerFrame asks for all that is left in one block.
int AudioBin::NextRawBlock(AudioStreamCursor& cursor, AudioBlock& block) {
    if (outputEncoding_ != kAudioEncodingRaw && outputEncoding_ != kAudioEncodingAdpcm) return -1;
    const std::uint64_t total = frames_.empty() ? 0 : frames_[0].samples;
    if (cursor.handedOut >= total) return 0;
    const std::uint64_t left = total - cursor.handedOut;
    std::uint64_t wanted = left;
    if (cursor.samplesPerFrame >= 0) {
        const std::uint64_t start = cursor.target;
        AdvanceTarget(cursor);
        wanted = cursor.target - start;
    }
    // With 2000 samples at 1470 a frame, the second block wants 1470 and finds 530. Padding adds
    // 940 silent samples; without it the block is just shorter.
    const std::uint64_t taken = std::min(wanted, left);
    const std::uint64_t silent = cursor.pad ? wanted - taken : 0;
    const std::uint32_t frameBytes = FrameBytes();
    const auto pcm = std::span<const std::uint8_t>(data_).subspan(
        static_cast<std::size_t>(cursor.handedOut * frameBytes),
        static_cast<std::size_t>(taken * frameBytes));
    cursor.handedOut += taken;
    block.samples = static_cast<std::uint32_t>(taken + silent);
    output_.Clear();
    if (outputEncoding_ == kAudioEncodingAdpcm) {
        if (!EncodeSwfAdpcm(pcm, static_cast<std::uint32_t>(taken),
                            static_cast<std::uint32_t>(silent), bits_, channels_, adpcmBits_,
                            output_)) {
            return -1;
        }
        block.bytes = {output_.Data(), output_.UsedSize()};
        return 1;
    }
    if (silent == 0) {
        // This block views data_ directly and costs no copy. The ADPCM and padded ones view
        // output_, which the next call overwrites.
        block.bytes = pcm;
        return 1;
    }
    const std::uint64_t silentBytes = silent * frameBytes;
    // Silence is 128 in 8-bit samples, which are unsigned, and 0 in 16-bit ones.
    if (output_.WriteBytes(pcm.data(), pcm.size()) != pcm.size() ||
        output_.FillAt(pcm.size(), bits_ == 8 ? 128 : 0, static_cast<std::size_t>(silentBytes)) !=
            silentBytes) {
        return -1;
    }
    block.bytes = {output_.Data(), output_.UsedSize()};
    return 1;
}

// Compressed frames cannot be split, so whole frames are taken until the target is reached and may
// run past it. With 1152-sample frames and 735 samples a movie frame, the first block holds 1152
// samples, and the second starts with 417 that belong to the first movie frame's surplus.
int AudioBin::NextEncodedBlock(AudioStreamCursor& cursor, AudioBlock& block) {
    output_.Clear();
    if (cursor.samplesPerFrame < 0) {
        // The whole sound goes out once; moving frameIndex to the end marks it as done.
        if (cursor.frameIndex != 0 || frames_.empty()) return 0;
        cursor.frameIndex = static_cast<std::uint32_t>(frames_.size());
        block.bytes = data_;
        block.samples =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(totalSamples_, 0xFFFFFFFFu));
        return 1;
    }
    // The block may start with samples handed out beyond the previous frame's share; the
    // player skips them.
    const std::uint64_t start = cursor.target;
    // The inner min keeps the unsigned difference from wrapping when less was handed out than was
    // due, as happens after the last frame.
    block.seekSamples = static_cast<std::int32_t>(
        std::min<std::uint64_t>(cursor.handedOut - std::min(cursor.handedOut, start), 0x7FFF));
    AdvanceTarget(cursor);
    std::uint64_t samples = 0;
    // Both at the end of the data mean that no frame is taken yet, and give an empty range if none
    // is.
    std::size_t first = data_.size();
    std::size_t end = data_.size();
    while (cursor.handedOut < cursor.target && cursor.frameIndex < frames_.size()) {
        const AudioFrame& frame = frames_[cursor.frameIndex++];
        if (first == data_.size()) first = frame.offset;
        end = frame.offset + frame.size;
        samples += frame.samples;
        cursor.handedOut += frame.samples;
    }
    // Frames are stored back to back, so the block is one range of the data.
    block.bytes = std::span<const std::uint8_t>(data_).subspan(first, end - first);
    block.samples = static_cast<std::uint32_t>(samples);
    // 0 need not be the end of the sound: in the example above the third movie frame ends at 2205,
    // the 2304 samples already handed out cover it, and the fourth gets a frame again.
    return samples != 0 ? 1 : 0;
}

void AudioBin::Dump(std::FILE* file, int level) {
    const std::string name(sourceName_.begin(), sourceName_.end());
    DumpPrintf(file, level,
               "Format='%s'(%u) SourceName='%s'\nNumChannels=%u, SampleRate=%u, SampleBits=%u\n"
               "TotalSamples=%u, TotalDurationUs=%u ms\n",
               EncodingName(encoding_), encoding_, name.c_str(), channels_, rate_, bits_,
               static_cast<std::uint32_t>(totalSamples_),
               static_cast<std::uint32_t>(totalDurationUs_));
    DumpPrintf(file, level, "Audio Frames:");
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        const AudioFrame& frame = frames_[i];
        DumpPrintf(file, 0, "Frame %u: numSamples=%u\nbinSize=%u - bin:\n",
                   static_cast<std::uint32_t>(i), frame.samples, frame.size);
        // Raw sound is a single frame, so only the first 512 bytes of the whole sound are shown
        // for it.
        const std::size_t shown = std::min<std::size_t>(frame.size, kDumpBytes);
        for (std::size_t b = 0; b < shown; ++b)
            DumpPrintf(file, 0, "%.02x ", data_[frame.offset + b]);
        DumpPrintf(file, 0, "\n");
    }
    DumpPrintf(file, 0, "\n");
}

}  // namespace quenvar
