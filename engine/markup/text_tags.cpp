#include "engine/markup/text_tags.h"

namespace quenvar {

void RegisterTextTags() {}

}  // namespace quenvar
