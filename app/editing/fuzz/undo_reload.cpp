// Project texts of any content read as an undo text: a text that cannot be read leaves the
// project as it was, byte for byte; one that can be read is undone back to it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/document/chart_document.h"
#include "app/editing/project_history.h"
#include "engine/core/session/engine_session.h"

namespace {

// A small project made through the document itself, so that it reads back as written.
std::string BaseText(plotvane::ChartDocument& document) {
    document.Reset();
    document.AddSeries(u"1,2");
    document.SetLabels(u"A,B");
    document.SetSeriesTitle(0, u"Sales");
    return plotvane::CurrentProjectText(document).value_or(std::string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static quenvar::EngineSession session(u"/nonexistent/fuzz/", 0);
    static plotvane::ChartDocument document(&session);
    static const std::string base = BaseText(document);
    document.Reset();
    if (!document.LoadProjectText(base.c_str())) __builtin_trap();
    const auto before = plotvane::CurrentProjectText(document);

    std::optional<std::string> undo = before, redo;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!plotvane::ReplaceProjectText(document, text)) {
        if (plotvane::CurrentProjectText(document) != before) __builtin_trap();
        return 0;
    }
    document.PrepareMovie();
    document.BuildMovieMarkup(0);
    if (!plotvane::StepProjectHistory(document, undo, redo) ||
        plotvane::CurrentProjectText(document) != before)
        __builtin_trap();
    return 0;
}
