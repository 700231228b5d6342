#include "engine/markup/script_tags.h"

namespace quenvar {

void RegisterScriptTags() {}

}  // namespace quenvar
