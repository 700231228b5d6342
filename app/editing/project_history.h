// Undo and redo over a chart document, kept as project texts (what WriteProject writes without a
// path), and replacing the document's project so that a failed read never leaves it emptied:
// the text before the reset is kept and read back on failure.
#pragma once

#include <optional>
#include <string>

#include "app/document/chart_document.h"

namespace plotvane {

// The document's project text; nothing when it cannot be written.
std::optional<std::string> CurrentProjectText(ChartDocument& document);

// Resets the document and reads the project text or file. On failure the document holds its
// old project again, `reason` (when given) says why the read failed, and the result is false.
bool ReplaceProjectText(ChartDocument& document, const std::string& text,
                        std::u16string* reason = nullptr);
// A file's read tells `progress` how far it has come (false stops it, a failure); `replaced`
// (when given) gets the project it replaced, to be put back should what follows the read fail.
bool ReplaceProjectFile(ChartDocument& document, const std::u16string& path,
                        std::u16string* reason = nullptr,
                        const ChartDocument::ReadProgress& progress = {},
                        std::optional<std::string>* replaced = nullptr);

// One step of undo (from = the undo text, to = the redo text) or redo (the other way round): the
// text `from` is read back and the project it replaces becomes `to`. false when `from` is empty
// or cannot be read; then `from` is dropped and the document and `to` are as they were.
bool StepProjectHistory(ChartDocument& document, std::optional<std::string>& from,
                        std::optional<std::string>& to);

}  // namespace plotvane
