// Where a failed assertion of the toolkit goes in the program a user runs: into the engine's log,
// never into the toolkit's box, which offers to stop the program and its unsaved work with it.
#pragma once

#include <wx/debug.h>

#include <string>

namespace plotvane {

// From now on, each failed toolkit assertion (file, line, function, condition and message) is
// appended to the engine's log of `baseDirectory` (a folder name ending in '/'), and the program
// goes on. Gives the handler it replaces.
wxAssertHandler_t LogToolkitAssertions(std::u16string baseDirectory);

}  // namespace plotvane
