// The <Audio> and <Sound> tags: sounds on the target clip's timeline (event sounds and streams)
// and on the transitions of the button being defined.
#pragma once

namespace quenvar {

class MmlMediaInput;

// <Audio> and <Sound>: 1, or 0 when the sound cannot be allocated (the compile stops).
int ParseAudio(MmlMediaInput& input);

// Registers the tags with the tag table.
void RegisterSoundTags();

}  // namespace quenvar
