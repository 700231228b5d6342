// One level of undo and redo over a chart document, kept as project texts (what WriteProject
// writes without a path), and replacing the document's project so that a failed read never
// leaves it emptied: the text before the reset is kept and read back on failure.
#pragma once

#include <optional>
#include <string>

namespace plotvane {

class ChartDocument;

// The document's project text; nothing when it cannot be written.
std::optional<std::string> CurrentProjectText(ChartDocument& document);

// Resets the document and reads the project text or file. On failure the document holds its
// old project again, `reason` (when given) says why the read failed, and the result is false.
bool ReplaceProjectText(ChartDocument& document, const std::string& text,
                        std::u16string* reason = nullptr);
bool ReplaceProjectFile(ChartDocument& document, const std::u16string& path,
                        std::u16string* reason = nullptr);

class UndoHistory {
public:
    // Snapshots are taken only while enabled (not while a slider is dragged, a panel is filled
    // or a dialog applies a template).
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // The current project becomes the undo text and the redo text is dropped; false when
    // disabled.
    bool TakeSnapshot(ChartDocument& document);
    bool CanUndo() const { return undo_.has_value(); }
    bool CanRedo() const { return redo_.has_value(); }
    // Reads the undo (redo) text back; the current project becomes the other text. false when
    // there is none or it cannot be read: then that text is dropped and the document and the
    // other text are as they were.
    bool Undo(ChartDocument& document) { return Step(document, undo_, redo_); }
    bool Redo(ChartDocument& document) { return Step(document, redo_, undo_); }
    void Clear();

    const std::optional<std::string>& UndoText() const { return undo_; }
    const std::optional<std::string>& RedoText() const { return redo_; }

private:
    static bool Step(ChartDocument& document, std::optional<std::string>& from,
                     std::optional<std::string>& to);

    bool enabled_ = false;
    std::optional<std::string> undo_, redo_;
};

}  // namespace plotvane
