// The <Audio> and <Sound> tags: sounds on the target clip's timeline (event sounds and streams)
// and on the transitions of the button being defined.
#pragma once

#include <cstdint>

namespace quenvar {

class AudioBin;
class MmlMediaInput;
class MovieClipBin;
struct MarkupMessage;

// The warnings a tag gives when the sound cannot be encoded as `encoding` asks.
struct SoundEncodingRefusals {
    const MarkupMessage& raw;
    const MarkupMessage& adpcm;
    const MarkupMessage& mp3;
};

// The output encoding that the current tag's `encoding` asks for ("raw", "adpcm" with an
// optional "(verylow|low|med)", "mp3"); without one a raw PCM sound becomes 5-bit ADPCM. A
// refused request warns and keeps the sound's own encoding.
void ChooseSoundEncoding(MmlMediaInput& input, AudioBin& sound,
                         const SoundEncodingRefusals& refusals);

// The movie's frame duration in milliseconds from `media.framerate`; a missing rate becomes 12.
double MovieFrameDurationMs(MmlMediaInput& input);

// A stream head in the clip's current frame and one block record in each frame the sound
// lasts; with an endless loop (`loopCount` 65535) a stop action after the last. The cursor
// returns to the first frame. 1, or 0 when a record or frame cannot be added.
int AddSoundStream(MmlMediaInput& input, MovieClipBin& clip, std::int32_t soundId,
                   const AudioBin& sound, std::int32_t loopCount);

// The message of a sound file that did not load (AudioBin::LoadFile's result; its argument is
// the file's path), or null when it loaded.
const MarkupMessage* SoundLoadFailure(int loadResult);

// <Audio> and <Sound>: 1, or 0 when the sound cannot be allocated (the compile stops).
int ParseAudio(MmlMediaInput& input);

// Registers the tags with the tag table.
void RegisterSoundTags();

}  // namespace quenvar
