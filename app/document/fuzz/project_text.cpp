// Project texts of any content: read (as an undo text), turned into movie markup, and written
// back; the text written must read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/document/chart_document.h"
#include "engine/core/session/engine_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static quenvar::EngineSession session(u"/nonexistent/fuzz/", 0);
    static plotvane::ChartDocument document(&session);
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
