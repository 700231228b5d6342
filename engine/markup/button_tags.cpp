#include "engine/markup/button_tags.h"

namespace quenvar {

void RegisterButtonTags() {}

}  // namespace quenvar
