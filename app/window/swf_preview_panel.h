// The live preview: plays an SWF file in a panel, looping at the movie's frame rate, scaled to
// fit ("show all") and centred on the background colour. It reads the file with the renderer's
// movie loader and draws each frame with the cairo frame renderer. A missing file clears the
// view; an unreadable one shows a one-line note instead of the movie.
#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>

#include "app/audio/preview_sound.h"
#include "app/window/preview_player.h"

namespace plotvane {

struct PlayableMovie;
class FrameRenderer;

class SwfPreviewPanel : public wxPanel, public PreviewPlayer {
public:
    SwfPreviewPanel(wxWindow* parent, wxWindowID id);
    ~SwfPreviewPanel() override;

    void LoadMovie(int layer, const wxString& path) override;
    void Stop() override;
    void SetBackgroundColor(std::uint32_t rgb) override;
    void SetQuality(const wxString& quality) override;
    void SetMenu(bool enabled) override;

    bool HasMovie() const { return movie_ != nullptr; }
    bool IsPlaying() const { return timer_.IsRunning(); }
    const wxString& Note() const { return note_; }
    // The root's frame number shown (-1 without a movie).
    int CurrentFrame() const;
    // The timer's interval in milliseconds (0 without a movie).
    int FrameInterval() const;

    // One tick of the movie: the next frame played and drawn. Everything a tick does for the
    // user (pictures now, sound later) starts here. A tick that changes nothing stops the timer:
    // the movie is still.
    void StepFrame();
    // The picture of the current frame, `size` pixels large (what a paint shows: the panel's
    // size in the screen's pixels).
    wxImage RenderCurrentFrame(const wxSize& size) const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnSize(wxSizeEvent& event);
    void ClearMovie();

    std::unique_ptr<PlayableMovie> movie_;
    std::unique_ptr<FrameRenderer> renderer_;
    // The movie's stream sound, played along with the frames; declared after the movie, whose
    // blocks it reads, so that it goes first.
    PreviewSound sound_;
    wxTimer timer_;
    wxString note_;
    std::uint32_t background_ = 0xA2AEC8;
    bool antialias_ = true;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace plotvane
