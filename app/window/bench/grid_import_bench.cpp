// Importing a semicolon file through the main window, as the Data tab's import does: the table
// fills the grid, the grid becomes the project and the preview movie is compiled and written.
// The arguments are the rows and the series (1,000 x 10, and a large 15,000 x 20). Needs a
// display (it skips without one).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdlib>
#include <string>

#include "app/document/chart_document.h"
#include "app/editing/grid_table.h"
#include "app/window/main_app.h"
#include "app/window/main_window.h"
#include "app/window/preview_player.h"
#include "app/window/window_ids.h"

// Times one semicolon import from text to written preview, with a window that is never shown. main
// first points the home and configuration at a temporary directory, then starts the toolkit if a
// display is named and sets `started`; without that flag the benchmark skips itself. The benchmark
// opens a project, builds the text outside the timed loop and hands it to LoadGridTable, the same
// path a file import takes after its dialogs. NoPlayer takes the preview's calls and does nothing,
// so playing the movie costs no time here.
wxIMPLEMENT_APP_NO_MAIN(plotvane::MainApp);

namespace plotvane {
namespace {

class NoPlayer : public PreviewPlayer {
public:
    void LoadMovie(int, const wxString&) override {}
    void Stop() override {}
    void SetBackgroundColor(std::uint32_t) override {}
    void SetQuality(const wxString&) override {}
    void SetMenu(bool) override {}
};

// The first line starts with an empty cell above the row titles. With two series the text begins
// ";Series 0;Series 1", then "Row 0;0;11". Values stay below 997: row 27 of series 0 gives 999 %
// 997 = 2.
wxString CsvText(int rows, int seriesCount) {
    wxString text;
    for (int series = 0; series < seriesCount; ++series) text << ";Series " << series;
    text << "\r\n";
    for (int row = 0; row < rows; ++row) {
        text << "Row " << row;
        for (int series = 0; series < seriesCount; ++series)
            text << ";" << (row * 37 + series * 11) % 997;
        text << "\r\n";
    }
    return text;
}

bool started = false;

void ImportIntoGridDocumentAndPreview(benchmark::State& state) {
    if (!started) {
        state.SkipWithError("no display");
        return;
    }
    NoPlayer player;
    auto* window = new MainWindowClass(nullptr, kIdMainWindow, "bench");
    window->UsePreviewPlayer(&player);
    window->m_previewReady = true;
    window->OpenProject(wxGetApp().AppDirectory() + "/New.np", false);
    const auto rows = static_cast<int>(state.range(0));
    const auto seriesCount = static_cast<int>(state.range(1));
    const wxString text = CsvText(rows, seriesCount);
    for (auto _ : state) {
        // A load that reports success must also leave the project with the size asked for, or the
        // time would be that of some other table.
        if (!window->LoadGridTable(text, ';', true, true, true) ||
            window->m_document->GetSeriesCount() != static_cast<std::size_t>(seriesCount) ||
            window->m_document->GetRowCount() != rows) {
            state.SkipWithError("the table did not arrive");
            break;
        }
    }
    window->Destroy();
}
BENCHMARK(ImportIntoGridDocumentAndPreview)
    ->Args({1000, 10})
    ->Args({15000, 20})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace plotvane

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string home = "/tmp/grid-import-bench-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so `home` holds the real path from here
    // on.
    if (mkdtemp(home.data()) == nullptr) return 1;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0' && wxEntryStart(argc, argv)) {
        plotvane::started = true;
        wxInitAllImageHandlers();
        plotvane::MainApp& app = wxGetApp();
        app.SetAppDirectory(QV_BIN_DIR);
        plotvane::MainApp::InstallConfiguration();
        app.MakeTempDirectory();
    }
    benchmark::RunSpecifiedBenchmarks();
    if (plotvane::started) wxEntryCleanup();
    const std::string remove = "rm -rf '" + home + "'";
    (void)std::system(remove.c_str());
    return 0;
}
