// Saving a project under a new name, with its sound following it: the project file is written
// first, and only then is the sound file copied beside it as "<project file>.wav" and the
// project pointed at the copy (a recording of this process is removed then). A sound that
// cannot be copied never stops the project from being saved.
#pragma once

#include <string>

namespace plotvane {

class ChartDocument;

struct SavedAs {
    bool saved = false;
    // Why the project file was not written; the document is as it was then.
    std::u16string failure;
    // Why the sound was not copied beside a saved project, which keeps the sound it had.
    std::u16string soundProblem;
};

// Writes the document to `projectPath` and copies its sound file to projectPath + ".wav",
// never over an existing file. A sound already there, or named by an address, is not copied;
// a relative sound path is kept as the file it named. When the old sound was `recordingPath`
// and the copy succeeded, it is deleted. Paths are taken whole.
SavedAs SaveProjectWithSound(ChartDocument& document, const std::u16string& projectPath,
                             const std::u16string& recordingPath);

}  // namespace plotvane
