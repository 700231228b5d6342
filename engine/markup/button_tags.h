// The <Button> and <State> tags: button characters built from placements.
#pragma once

namespace quenvar {

// Registers the tags with the tag table.
void RegisterButtonTags();

}  // namespace quenvar
