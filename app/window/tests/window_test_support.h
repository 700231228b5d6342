// Shared by the window tests: whether the toolkit could start, a fixture that skips without
// it, a fake preview player, movies compiled from markup, and event-loop helpers.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/window/preview_player.h"

namespace plotvane::testing {

bool& GuiAvailable();

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GuiAvailable()) GTEST_SKIP() << "no X display to start the toolkit on";
    }
};

// Records what the window asks of its player.
class FakePlayer : public PreviewPlayer {
public:
    void LoadMovie(int layer, const wxString& path) override {
        loads.push_back(std::to_string(layer) + ":" + path.ToStdString());
    }
    void Stop() override { ++stops; }
    void SetBackgroundColor(std::uint32_t rgb) override { background = rgb; }
    void SetQuality(const wxString& value) override { quality = value.ToStdString(); }
    void SetMenu(bool enabled) override { menu = enabled; }

    std::vector<std::string> loads;
    int stops = 0;
    std::uint32_t background = 0;
    std::string quality;
    bool menu = true;
};

// Runs the event loop until `done` holds or the time is up; whether it held. Without the toolkit
// (a test skipped for want of a display, tearing down) there is no loop to run.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    if (wxTheApp == nullptr) return done();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(10);
    }
    return true;
}

// Lets pending events and paints through.
inline void Pump(int milliseconds = 100) {
    PumpUntil([] { return false; }, std::chrono::milliseconds(milliseconds));
}

// Brings a top-level window to the front and waits until it holds the keyboard. A window manager
// gives the focus some time after it is asked, and keys typed before that go to no window of ours.
inline bool ActivateWindow(wxTopLevelWindow& window) {
    if (!PumpUntil([&] { return window.IsShownOnScreen(); })) return false;
    window.Raise();
    return PumpUntil([&] { return window.IsActive(); });
}

// Runs `show`, which shows a modal dialog of class `Dialog` and returns when it ends, and calls
// `act` on that dialog once the window manager has put it on the screen and given it the
// keyboard. A dialog still open ten seconds later is ended with wxID_ABORT, so that a key it
// ignored fails the test instead of holding it. Whether `act` ran.
template <typename Dialog>
bool WhileModal(const std::function<void()>& show, const std::function<void(Dialog&)>& act) {
    bool acted = false;
    int waits = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        Dialog* dialog = nullptr;
        for (wxWindow* window : wxTopLevelWindows) {
            auto* candidate = dynamic_cast<Dialog*>(window);
            if (candidate != nullptr && candidate->IsModal()) dialog = candidate;
        }
        if (dialog == nullptr) return;
        if (!acted && dialog->IsShownOnScreen() && dialog->IsActive()) {
            acted = true;
            act(*dialog);
            return;
        }
        if (!acted && dialog->IsShownOnScreen() && waits % 20 == 0) dialog->Raise();
        if (++waits > 200) dialog->EndModal(wxID_ABORT);
    });
    timer.Start(50);
    show();
    timer.Stop();
    return acted;
}

// Compiles markup into an SWF file at `path`; false when no movie came out.
bool CompileMovieFile(const std::u16string& markup, const std::filesystem::path& path);

// A scratch folder of the test, made empty.
std::filesystem::path ScratchFolder(const std::string& name);

}  // namespace plotvane::testing
