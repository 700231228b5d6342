// How long one edit takes to reach the user's eyes: a cell of the sample chart changes, the
// preview is regenerated (markup, compile, SWF write), the preview panel loads the new movie
// and paints its first frame. Needs an X display (Xvfb will do).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/document/chart_document.h"
#include "app/window/main_app.h"
#include "app/window/main_window.h"
#include "app/window/swf_preview_panel.h"
#include "app/window/window_ids.h"

wxIMPLEMENT_APP_NO_MAIN(plotvane::MainApp);

namespace plotvane {
namespace {

void BM_CellEditToFrame(benchmark::State& state) {
    auto* window = new MainWindowClass(nullptr, kIdMainWindow, "Plotvane Builder",
                                       wxDefaultPosition, wxSize(690, 680));
    window->Show();
    window->m_previewReady = true;
    auto* panel = dynamic_cast<SwfPreviewPanel*>(window->m_player);
    if (panel == nullptr || !window->m_document->LoadProjectFile(u"" QV_BIN_DIR "/Sample.np")) {
        state.SkipWithError("the window or the sample project could not be set up");
        window->Destroy();
        return;
    }
    wxYield();
    int value = 10;
    for (auto _ : state) {
        const std::u16string text = u"1" + std::u16string(1, char16_t(u'0' + value % 10));
        ++value;
        window->m_document->SetCell(0, 1, text.c_str());
        window->m_document->SetFeatureFlags(4);
        if (window->RefreshPreview() != 1 || !panel->HasMovie()) {
            state.SkipWithError("the preview was not regenerated");
            break;
        }
        panel->Refresh(false);
        panel->Update();  // the paint: the frame drawn and shown
    }
    window->Destroy();
    wxYield();
}
BENCHMARK(BM_CellEditToFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace plotvane

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string home = "/tmp/preview-bench-XXXXXX";
    if (mkdtemp(home.data()) == nullptr) return 1;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    if (!wxEntryStart(argc, argv)) {
        std::fputs("preview_bench: needs an X display (DISPLAY)\n", stderr);
        return 1;
    }
    wxInitAllImageHandlers();
    wxGetApp().SetAppDirectory(QV_BIN_DIR);
    plotvane::MainApp::InstallConfiguration();
    wxGetApp().MakeTempDirectory();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    std::system(("rm -rf '" + home + "'").c_str());
    return 0;
}
