// Text fields bound to variables, kept as players keep them: a field placed with a variable
// name binds to that variable (its path read from the field's clip) once the path names a
// clip. A variable without a value takes the field's text; from then on, whenever a script
// gives the variable another value, the field shows that value as text.
#pragma once

#include <string>

namespace quenvar {
class InstanceState;
}

namespace plotvane {

// Binds the fields placed since the last call and brings the text of every bound field up to
// date; `version` is the movie's SWF version.
void UpdateBoundFields(quenvar::InstanceState& root, int version);

// The text a script gave the field that `state` places, or null while it shows its own.
const std::u16string* BoundFieldText(const quenvar::InstanceState& state);

}  // namespace plotvane
