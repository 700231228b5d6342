// Project texts of any content: taken as a file's bytes, read (as an undo text), turned into
// movie markup, and written back; the text written must read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/document/chart_document.h"
#include "app/document/project_bytes.h"
#include "engine/core/session/engine_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static quenvar::EngineSession session(u"/nonexistent/fuzz/", 0);
    static plotvane::ChartDocument document(&session);
    // Bytes that are not UTF-8 are named where the first of them is.
    const plotvane::ProjectFileText file = plotvane::DecodeProjectBytes({data, size});
    if (file.text == nullptr ||
        (file.notUtf8 && (file.notUtf8->line == 0 || file.notUtf8->column == 0)))
        __builtin_trap();
    const std::string text(reinterpret_cast<const char*>(data), size);
    document.Reset();
    if (!document.LoadProjectText(text.c_str())) return 0;
    document.PrepareMovie();
    document.BuildMovieMarkup(0);
    const char* written = document.WriteProject(nullptr);
    if (written == nullptr) __builtin_trap();
    const std::string again(written);
    document.Reset();
    if (!document.LoadProjectText(again.c_str())) __builtin_trap();  // our own text always reads
    return 0;
}
