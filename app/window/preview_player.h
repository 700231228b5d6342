// What the main window needs of the player that shows the preview movie. The window's own
// player is SwfPreviewPanel; tests put a fake in its place.
#pragma once

#include <wx/string.h>

#include <cstdint>

namespace plotvane {

class PreviewPlayer {
public:
    virtual ~PreviewPlayer() = default;
    // Shows the movie at `path` from its first frame; loading the same path again restarts
    // it. A missing file clears the view. Layer is always 0.
    virtual void LoadMovie(int layer, const wxString& path) = 0;
    // Stops playing at the frame shown.
    virtual void Stop() = 0;
    // The colour around the stage (0xRRGGBB).
    virtual void SetBackgroundColor(std::uint32_t rgb) = 0;
    // "LOW", "MEDIUM", "HIGH" or "BEST".
    virtual void SetQuality(const wxString& quality) = 0;
    // Whether a context menu is offered.
    virtual void SetMenu(bool enabled) = 0;
};

}  // namespace plotvane
