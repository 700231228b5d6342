// The older Chart tag: one bar-like element a data-set row from the templates of a chart type.
#include "engine/chart/auto_media_input.h"

namespace quenvar {

int AutoMediaInput::ParseChart() { return 1; }

}  // namespace quenvar
