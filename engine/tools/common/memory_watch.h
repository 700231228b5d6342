// Memory that runs out anywhere in a tool's run, noticed so that the run ends with
// "PROGRAM: 'FILE': out of memory" and exit status 1 whatever part met it: the engine, the C++
// library or a C library (fonts, pictures) that only returns a failure of its own.
#pragma once

#include <string>

namespace quenvar::tools {

// A program that links this watch takes a reserve of memory before any library starts; the
// first allocation refused for lack of memory gets it back and tries again, so that start-up
// and the report still find room. A `new` refused with no reserve left ends the process with
// the message at once (there is no room to make a std::bad_alloc). WatchMemory names the
// program in the message; call it first in main.
void WatchMemory(const char* program);
// The file that the message names (the tool's input), once it is known.
void SetWatchedFile(const std::string& file);
// Whether an allocation of the run has failed for lack of memory.
bool MemoryRanOut();

}  // namespace quenvar::tools
