// The markup input that also expands data-driven tags (AutoMedia, AutoImage, AutoMovieClip,
// Chart, _Chart) into generated markup, compiled into a new clip placed where the tag stands.
#pragma once

#include "engine/markup/mml_media_input.h"

namespace quenvar {

class AutoMediaInput : public MmlMediaInput {
public:
    AutoMediaInput() = default;
    ~AutoMediaInput() override = default;

    int DispatchMmlTag(const std::u16string& name) override;
};

}  // namespace quenvar
