/*
 * Swaps a document's whole project for another and can go back, using the project's own text as
 * the snapshot. Each replacement takes the current text first, then resets and reads; a failed
 * read goes through one shared path that reads the snapshot back. An undo or redo step builds on
 * the text replacement and moves snapshots between the caller's two slots.
 */
#include "app/editing/project_history.h"

#include <utility>

#include "app/document/chart_document.h"

namespace plotvane {

namespace {

// Puts the kept project back after a failed read; the reason is that of the failed read.
bool Restore(ChartDocument& document, const std::optional<std::string>& kept,
             std::u16string* reason) {
    // Taken before the reset and reload below, so that neither can alter the reason reported.
    if (reason != nullptr) *reason = document.FailureReason();
    if (kept) {
        document.Reset();
        document.LoadProjectText(kept->c_str());
    }
    // Always false, so callers can return this result directly as their own failure.
    return false;
}

}  // namespace

std::optional<std::string> CurrentProjectText(ChartDocument& document) {
    const char* text = document.WriteProject(nullptr);
    if (text == nullptr) return std::nullopt;
    return std::string(text, document.ProjectTextSize());
}

bool ReplaceProjectText(ChartDocument& document, const std::string& text, std::u16string* reason) {
    const std::optional<std::string> kept = CurrentProjectText(document);
    document.Reset();
    return document.LoadProjectText(text.c_str()) || Restore(document, kept, reason);
}

bool ReplaceProjectFile(ChartDocument& document, const std::u16string& path, std::u16string* reason,
                        const ChartDocument::ReadProgress& progress,
                        std::optional<std::string>* replaced) {
    std::optional<std::string> kept = CurrentProjectText(document);
    document.Reset();
    if (!document.LoadProjectFile(path.c_str(), progress)) return Restore(document, kept, reason);
    // Handed over only after a successful read; on failure the caller's value stays untouched.
    if (replaced != nullptr) *replaced = std::move(kept);
    return true;
}

bool StepProjectHistory(ChartDocument& document, std::optional<std::string>& from,
                        std::optional<std::string>& to) {
    if (!from) return false;
    const std::string text = std::move(*from);
    from.reset();
    // Must be taken before the replacement, which discards this state; `to` receives it only once
    // the read has succeeded.
    std::optional<std::string> current = CurrentProjectText(document);
    if (!ReplaceProjectText(document, text)) return false;
    to = std::move(current);
    return true;
}

}  // namespace plotvane
