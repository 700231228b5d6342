#include "app/window/shown_text.h"

#include <wx/display.h>

#include <algorithm>
#include <cmath>

namespace plotvane {

namespace {

// Without a screen to ask (no display yet), as wide as a large one.
constexpr std::size_t kWithoutScreens = 8192;

}  // namespace

std::size_t MostShownCharacters() {
    std::size_t pixels = 0;
    for (unsigned index = 0; index < wxDisplay::GetCount(); ++index) {
        const wxDisplay display(index);
        const double scale = std::max(1.0, display.GetScaleFactor());
        pixels +=
            static_cast<std::size_t>(std::ceil(std::max(0, display.GetGeometry().width) * scale));
    }
    return pixels > 0 ? pixels : kWithoutScreens;
}

wxString ShownStart(const wxString& text, std::size_t most) {
    if (text.length() <= most) return text;
    return text.Left(most) + wxUniChar(0x2026);
}

}  // namespace plotvane
