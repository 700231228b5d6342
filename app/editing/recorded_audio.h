// The sound of a project follows the project when it is saved under a new name: the sound file
// is copied beside it as "<project file>.wav" and a recording of this process is removed.
#pragma once

#include <string>

namespace plotvane {

class ChartDocument;

// Copies the document's sound file to projectPath + ".wav" (never over an existing file) and
// points the document at the copy; when the old file was `recordingPath` it is deleted. true when
// there is no sound, it is already there, or the copy succeeded. Paths are taken whole.
bool CopyRecordedAudio(ChartDocument& document, const std::u16string& projectPath,
                       const std::u16string& recordingPath);

}  // namespace plotvane
