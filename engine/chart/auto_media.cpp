// AutoMedia, AutoImage and AutoMovieClip: one element a data-set row, laid out by a cursor.
#include "engine/chart/auto_media_input.h"

namespace quenvar {

int AutoMediaInput::ParseAutoMedia(int mode) {
    (void)mode;
    return 1;
}

}  // namespace quenvar
