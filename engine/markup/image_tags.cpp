#include "engine/markup/image_tags.h"

namespace quenvar {

void RegisterImageTags() {}

}  // namespace quenvar
