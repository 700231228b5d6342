// The SWF writer's sounds: definitions, event sounds and the stream of each timeline.
#include <algorithm>

#include "engine/core/movie_dictionary.h"
#include "engine/movie/audio_bin.h"
#include "engine/movie/control_record.h"
#include "engine/output/swf_sound_tags.h"
#include "engine/output/swf_writer.h"

namespace quenvar {
namespace {

// Frame rate of a movie that has none.
constexpr double kDefaultFrameRate = 12.0;

}  // namespace

// Takes the sound as a single block: the cursor gets -1.0 where a streamed sound gets its frame
// duration, and one NextStreamBlock call supplies all the data written.
int SwfWriter::WriteSound(std::uint32_t id, AudioBin& sound) {
    AudioStreamCursor cursor;
    sound.InitStreamCursor(cursor, -1.0, false);
    AudioBlock block;
    const int result = sound.NextStreamBlock(cursor, block);
    // A result of 0 means there is no data: no tag is written, yet it counts as success. Only a
    // negative result is a failure.
    if (result <= 0) return result == 0 ? 1 : 0;
    SwfSoundTags(stream_).WriteDefineSound(id, sound.OutputEncoding(), sound.Rate(),
                                           cursor.outputBits, sound.Channels(), block.samples, 0,
                                           block.bytes);
    return 1;
}

// Handles three kinds of record: an event start, a stream start that sets up activeStream_, and
// otherwise the next block of that stream. An unknown id fails, while a character that is not
// audio is skipped.
int SwfWriter::WriteAudioRecord(const ControlRecord& record) {
    const auto soundId = static_cast<std::int32_t>(record.characterId);
    const DictionaryEntry* entry = dictionary_->FindById(soundId);
    if (entry == nullptr) return 0;
    SwfSoundTags tags(stream_);
    if (record.audioType == kAudioTypeEvent) {
        // The definition has to precede the start tag that names it.
        DefineCharacter(soundId);
        static const AudioInfo kDefaults;
        tags.WriteStartSound(static_cast<std::uint32_t>(std::min<std::int64_t>(soundId, kSwfMaxId)),
                             record.audioInfo != nullptr ? *record.audioInfo : kDefaults);
        return 1;
    }
    if (entry->bin == nullptr || entry->bin->Kind() != BinKind::kAudio) return 1;
    auto& sound = static_cast<AudioBin&>(*entry->bin);
    if (record.audioType == kAudioTypeStream) {
        // Device sounds play as event sounds only: the stream head has no format for them.
        if (sound.Encoding() == kAudioEncodingDevice) return 1;
        // The cursor takes the frame duration in milliseconds, 83.3 at 12 frames a second. The
        // threshold keeps a zero rate out of the division.
        const double rate = frameRate_ > 0.0001f ? frameRate_ : kDefaultFrameRate;
        sound.InitStreamCursor(activeStream_->cursor, 1000.0 / rate, true);
        activeStream_->soundId = soundId;
        const std::int64_t perFrame = activeStream_->cursor.samplesPerFrame;
        tags.WriteSoundStreamHead(
            sound.OutputEncoding(), sound.Rate(), activeStream_->cursor.outputBits,
            sound.Channels(), static_cast<std::uint32_t>(std::min<std::int64_t>(perFrame, 0xFFFF)),
            0);
        return 1;
    }
    // Blocks count only for the sound whose head was written last on this timeline; once another
    // stream starts, records of the earlier one are dropped.
    if (activeStream_->soundId != soundId) return 1;
    AudioBlock block;
    const int result = sound.NextStreamBlock(activeStream_->cursor, block);
    if (result < 0) return 0;
    if (result == 0) return 1;
    const bool mp3 = sound.Encoding() == kAudioEncodingMp3;
    // Only MP3 stream blocks carry a sample count and a seek offset; -1 is passed for other
    // encodings.
    tags.WriteSoundStreamBlock(mp3 ? static_cast<std::int32_t>(block.samples) : -1,
                               mp3 ? block.seekSamples : -1, block.bytes);
    return 1;
}

}  // namespace quenvar
