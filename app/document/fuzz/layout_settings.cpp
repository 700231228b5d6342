// Layout settings texts of any content applied to a document, which then writes its project.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/document/chart_document.h"
#include "engine/core/markup_reader.h"
#include "engine/core/session/engine_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static quenvar::EngineSession session(u"/nonexistent/fuzz/", 0);
    static plotvane::ChartDocument document(&session);
    quenvar::MarkupReader reader;
    if (!reader.LoadText8(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
    document.Reset();
    document.ApplyLayoutSettings(reader);
    document.PrepareMovie();
    document.BuildMovieMarkup(0);
    if (document.WriteProject(nullptr) == nullptr) __builtin_trap();
    return 0;
}
