/*
 * Plays a movie from a file on a timer and turns its current frame into a picture for the panel.
 * LoadMovie drops the old movie, loads the new one, builds a renderer on its dictionary and starts
 * the timer; each tick goes through StepFrame, which advances the player, tells the sound,
 * rebuilds the item list and asks for a repaint. OnPaint then has RenderCurrentFrame draw that
 * list with cairo and copy the pixels into a wxImage. The renderer exists whenever a movie does,
 * so drawing tests only for the movie.
 */
#include "app/window/swf_preview_panel.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/dialogs/wx_text.h"
#include "app/render/frame_renderer.h"
#include "app/render/playable_movie.h"

namespace plotvane {

namespace {

// Frame rates outside this range are taken as their nearest end: a rate of 0 would never
// advance, and a huge one would keep the GUI thread busy.
constexpr double kMinFrameRate = 1.0;
constexpr double kMaxFrameRate = 60.0;

wxColour ColourOf(std::uint32_t rgb) {
    return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void SetSourceRgb(cairo_t* cr, std::uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
}

}  // namespace

wxBEGIN_EVENT_TABLE(SwfPreviewPanel, wxPanel)
    EVT_PAINT(SwfPreviewPanel::OnPaint)
    EVT_TIMER(wxID_ANY, SwfPreviewPanel::OnTimer) EVT_SIZE(SwfPreviewPanel::OnSize)
wxEND_EVENT_TABLE()

SwfPreviewPanel::SwfPreviewPanel(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize,
              wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE),
      timer_(this) {
    // wxAutoBufferedPaintDC needs this style; it also keeps the system from erasing the panel
    // before each paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(ColourOf(background_));
}

SwfPreviewPanel::~SwfPreviewPanel() {
    timer_.Stop();
}

// Ticks stop first, then the sound and the renderer let go of the movie they were given, and only
// then is the movie freed.
void SwfPreviewPanel::ClearMovie() {
    timer_.Stop();
    sound_.Load(nullptr);
    renderer_.reset();
    movie_.reset();
    note_.clear();
}

void SwfPreviewPanel::LoadMovie(int, const wxString& path) {
    ClearMovie();
    std::error_code missing;
    // The error_code overload does not throw, so a path that cannot be examined counts as missing
    // and leaves the view empty, without a note.
    if (const std::filesystem::path file = PathOf(path); std::filesystem::exists(file, missing)) {
        std::string error;
        movie_ = LoadPlayableMovieFile(file.native(), error);
        if (movie_) {
            renderer_ = std::make_unique<FrameRenderer>(movie_->dictionary);
            sound_.Load(movie_.get());
            const double rate = std::clamp(static_cast<double>(movie_->movie.header.frameRate),
                                           kMinFrameRate, kMaxFrameRate);
            // The interval is rounded to whole milliseconds: 24 frames a second give 1000 / 24 =
            // 41.67, so 42, and the cap of 60 gives 17.
            timer_.Start(static_cast<int>(std::lround(1000.0 / rate)));
            // Shows the first frame without waiting for a tick. It must follow Start, because a
            // still movie stops the timer in here and a later Start would set it going again.
            StepFrame();
        } else {
            note_ = wxString::Format("The preview cannot be shown: %s", wxString::FromUTF8(error));
        }
    }
    Refresh(false);
}

// The movie and the renderer stay, so the last picture can still be painted.
void SwfPreviewPanel::Stop() {
    timer_.Stop();
    sound_.Stop();
}

void SwfPreviewPanel::SetBackgroundColor(std::uint32_t rgb) {
    background_ = rgb & 0xFFFFFF;
    SetBackgroundColour(ColourOf(background_));
    Refresh(false);
}

void SwfPreviewPanel::SetQuality(const wxString& quality) {
    // Only the lowest quality draws without anti-aliasing.
    antialias_ = !quality.IsSameAs("LOW", false);
    Refresh(false);
}

void SwfPreviewPanel::SetMenu(bool) {
    // The panel offers no context menu in any case.
}

int SwfPreviewPanel::CurrentFrame() const {
    return movie_ ? movie_->player.CurrentFrame() : -1;
}

int SwfPreviewPanel::FrameInterval() const {
    return timer_.IsRunning() ? timer_.GetInterval() : 0;
}

void SwfPreviewPanel::StepFrame() {
    if (!movie_) return;
    const std::int32_t before = movie_->player.CurrentFrame();
    const bool changed = movie_->AdvanceFrame();
    sound_.FrameAdvanced(before, movie_->player.CurrentFrame());
    if (!changed) {
        // A still movie stays as drawn: nothing is played or drawn again until the next load.
        timer_.Stop();
        return;
    }
    movie_->player.BuildFrameItems();
    Refresh(false);
}

void SwfPreviewPanel::OnTimer(wxTimerEvent&) {
    StepFrame();
}

void SwfPreviewPanel::OnSize(wxSizeEvent& event) {
    Refresh(false);
    event.Skip();
}

wxImage SwfPreviewPanel::RenderCurrentFrame(const wxSize& size) const {
    const int width = std::max(size.x, 1), height = std::max(size.y, 1);
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    cairo_t* cr = cairo_create(surface.get());
    SetSourceRgb(cr, background_);
    cairo_paint(cr);
    if (movie_) {
        const quenvar::Rect& stage = movie_->Stage();
        const cairo_matrix_t matrix = ShowAllMatrix(stage, width, height);
        cairo_set_matrix(cr, &matrix);
        cairo_set_antialias(cr, antialias_ ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        // The stage in the movie's own background; the panel colour around it.
        cairo_rectangle(cr, stage.xmin, stage.ymin, double(stage.xmax) - stage.xmin,
                        double(stage.ymax) - stage.ymin);
        SetSourceRgb(cr, movie_->Background());
        // The path is kept so that the clip takes the same rectangle; items reaching past the
        // stage are cut off at its edge.
        cairo_fill_preserve(cr);
        cairo_clip(cr);
        renderer_->DrawItems(cr, movie_->player.Items());
    }
    cairo_destroy(cr);
    // Cairo requires a flush before the surface's pixels are read directly.
    cairo_surface_flush(surface.get());

    wxImage image(width, height, false);
    const unsigned char* rows = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    unsigned char* out = image.GetData();
    for (int y = 0; y < height; ++y) {
        // Rows lie stride bytes apart, which may be more than width * 4. RGB24 holds each pixel in
        // a native 32-bit word, so the shifts find red, green and blue on either byte order.
        const auto* pixel = reinterpret_cast<const std::uint32_t*>(rows + y * stride);
        for (int x = 0; x < width; ++x, out += 3) {
            out[0] = (pixel[x] >> 16) & 0xFF;
            out[1] = (pixel[x] >> 8) & 0xFF;
            out[2] = pixel[x] & 0xFF;
        }
    }
    return image;
}

void SwfPreviewPanel::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0) return;
    // Drawn at the screen's own density: on a screen whose pixels count double the frame has
    // twice the pixels each way, and the toolkit shows them at the panel's size.
    const double scale = std::max(1.0, GetContentScaleFactor());
    // Rounded up so that the bitmap covers the whole panel: a width of 101 at a scale of 1.25 is
    // 126.25, so 127 pixels.
    const wxSize pixels(static_cast<int>(std::ceil(size.x * scale)),
                        static_cast<int>(std::ceil(size.y * scale)));
    dc.DrawBitmap(wxBitmap(RenderCurrentFrame(pixels), wxBITMAP_SCREEN_DEPTH, scale), 0, 0);
    if (!note_.empty()) {
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(note_, 8, 8);
    }
}

}  // namespace plotvane
