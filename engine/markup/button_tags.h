// The <Button> and <State> tags: button characters built from placements.
#pragma once

namespace quenvar {

class ButtonBin;
class MmlMediaInput;

// The button being defined by the input, or null outside <Button>.
ButtonBin* CurrentButton(const MmlMediaInput& input);

// <Button>: starts a button; 0 when it cannot be allocated.
int ParseButton(MmlMediaInput& input);
// </Button>: registers the button and places it with the attributes of its start tag; 0 when
// the start tag cannot be made current again.
int ParseEndButton(MmlMediaInput& input);
// <State type> and </State>: the states the enclosed placements show in.
int ParseState(MmlMediaInput& input);
int ParseEndState(MmlMediaInput& input);

// Registers the tags with the tag table.
void RegisterButtonTags();

}  // namespace quenvar
