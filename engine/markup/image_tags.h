// The <Image> and <Free> tags: bitmaps from image files, and freeing characters.
#pragma once

namespace quenvar {

// Registers the tags with the tag table.
void RegisterImageTags();

}  // namespace quenvar
