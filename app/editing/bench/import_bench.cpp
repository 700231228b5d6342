// Importing a semicolon file as the Data tab does: the file is decoded and split into a table,
// the table becomes the document's series, and the preview is compiled, loaded and drawn. The
// arguments are the rows and the series: 1,000 x 10 must stay well under two seconds; 15,000 x
// 20 shows where a large import's time goes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/document/chart_document.h"
#include "app/editing/grid_table.h"
#include "app/editing/grid_text.h"
#include "app/render/frame_renderer.h"
#include "app/render/playable_movie.h"
#include "engine/core/session/engine_session.h"

namespace plotvane {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration span) {
    return std::chrono::duration<double>(span).count();
}

// Builds the file in memory: a byte-order mark, a title line whose first field is empty because it
// stands over the row titles, then one line per row. Two rows of two series give ";Series 0;Series
// 1", "Row 0;0;11" and "Row 1;37;48".
std::string CsvFile(int rows, int seriesCount) {
    std::string text = "\xEF\xBB\xBF";
    for (int series = 0; series < seriesCount; ++series)
        text += ";Series " + std::to_string(series);
    text += "\r\n";
    for (int row = 0; row < rows; ++row) {
        text += "Row " + std::to_string(row);
        // The remainder keeps values between 0 and 996, so no cell exceeds three digits; row 27 of
        // series 0 gives 999 % 997 = 2.
        for (int series = 0; series < seriesCount; ++series)
            text += ";" + std::to_string((row * 37 + series * 11) % 997);
        text += "\r\n";
    }
    return text;
}

// Setup and the building of the file stay outside the timed loop; one session and one document
// serve all iterations. Clock readings split each pass into three spans that are summed and
// averaged at the end.
void ImportCsvIntoDocumentAndPreview(benchmark::State& state) {
    const std::u16string bin = [] {
        const std::string dir = QV_BIN_DIR "/";
        // Each byte becomes one UTF-16 unit, which is right only while the path is ASCII.
        return std::u16string(dir.begin(), dir.end());
    }();
    quenvar::EngineSession session(bin.c_str(), 0);
    ChartDocument document(&session);
    if (!document.LoadProjectFile((bin + u"New.np").c_str())) {
        state.SkipWithError("New.np cannot be read");
        return;
    }
    const auto rows = static_cast<std::size_t>(state.range(0));
    const auto seriesCount = static_cast<std::size_t>(state.range(1));
    const std::string csv = CsvFile(static_cast<int>(rows), static_cast<int>(seriesCount));
    std::size_t movieBytes = 0;
    double documentSeconds = 0, compileSeconds = 0, drawSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto decoded =
            DecodeImportText({reinterpret_cast<const std::uint8_t*>(csv.data()), csv.size()});
        // Both title options are on, so a line of 11 fields yields a row title and 10 values; that
        // is why the column count must equal the series count.
        const auto table = ParseGridTable(decoded.text, GridTableOptions{u';', true, true});
        if (!table || table->Rows() != rows || table->columns != seriesCount) {
            state.SkipWithError("the table is not the file's");
            return;
        }
        // The document still holds the previous iteration's series; without this, each pass would
        // add another full set.
        document.ClearSeries();
        // The table is stored by rows but a series is a column, so each column is gathered from
        // all rows before it is handed over.
        for (std::size_t column = 0; column < table->columns; ++column) {
            std::vector<std::u16string> cells;
            cells.reserve(table->Rows());
            for (const auto& row : table->cells) cells.push_back(row[column]);
            const int index = document.AddSeries(EnclosedFields(cells).c_str());
            document.SetSeriesTitle(static_cast<std::uint16_t>(index),
                                    table->columnTitles[column].c_str());
        }
        document.SetLabels(EnclosedFields(table->rowTitles).c_str());

        const auto imported = Clock::now();
        document.SetFeatureFlags(kFeaturePlugin);
        document.PrepareMovie();
        const char16_t* markup = document.BuildMovieMarkup(0);
        const std::uint8_t* bytes = nullptr;
        std::uint32_t size = 0;
        // The document was built on this same session, which now compiles the markup; a result
        // other than 1 ends the run before the counters are set.
        if (markup == nullptr || !session.CompileMarkup(markup, nullptr) ||
            session.ProduceOutput(0, &bytes, &size) != 1) {
            state.SkipWithError("the preview does not compile");
            return;
        }
        movieBytes = size;
        const auto compiled = Clock::now();
        std::string error;
        // Loading comes after the compile reading, so its time counts towards drawing.
        auto playable = LoadPlayableMovie({bytes, size}, error);
        if (!playable) {
            state.SkipWithError(error.c_str());
            return;
        }
        SettleLastFrame(*playable);
        playable->player.BuildFrameItems();
        // A new renderer each pass carries nothing over from the last one, and its construction is
        // part of the drawing time.
        FrameRenderer renderer(playable->dictionary);
        // Marking the result as used keeps the compiler from dropping the drawing.
        benchmark::DoNotOptimize(RenderItems(renderer, playable->player.Items(), playable->Stage(),
                                             640, 480, playable->Background()));
        const auto drawn = Clock::now();
        documentSeconds += Seconds(imported - start);
        compileSeconds += Seconds(compiled - imported);
        drawSeconds += Seconds(drawn - compiled);
    }
    // Where the time goes, per import: table and document, compile, load and draw.
    const double n = static_cast<double>(state.iterations());
    // Summed seconds become milliseconds per import: 0.6 s over 4 iterations gives 150.
    state.counters["document_ms"] = documentSeconds * 1000 / n;
    state.counters["compile_ms"] = compileSeconds * 1000 / n;
    state.counters["draw_ms"] = drawSeconds * 1000 / n;
    state.counters["movie_bytes"] = static_cast<double>(movieBytes);
}
BENCHMARK(ImportCsvIntoDocumentAndPreview)
    ->Args({1000, 10})
    ->Args({15000, 20})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plotvane

BENCHMARK_MAIN();
