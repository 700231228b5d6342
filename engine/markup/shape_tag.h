// The <Shape> tag: a vector shape drawn by child commands (or read from a file holding a
// <shape> element), registered with sharing and placed like <Place>.
#pragma once

namespace quenvar {

class MmlMediaInput;

// 1; 0 when the shape cannot be registered or a shape file's commands fail.
int ParseShape(MmlMediaInput& input);

// Registers the Shape tag with the tag table.
void RegisterShapeTag();

}  // namespace quenvar
