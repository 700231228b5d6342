// The SOUNDINFO record that starts or stops a sound: in StartSound tags and in the sound slots
// of buttons.
#pragma once

#include "engine/movie/audio_info.h"
#include "engine/output/swf_tag_stream.h"

namespace quenvar {

// The flags byte, then the in point, out point, loop count (at most 65535) and envelope that
// the info sets. An envelope of more than 255 points keeps its count's low 8 bits, as the
// field is one byte, and only that many points follow so that the record stays readable.
void WriteSwfSoundInfo(SwfTagStream& stream, const AudioInfo& info);

}  // namespace quenvar
