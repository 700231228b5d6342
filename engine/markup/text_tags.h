// The <Text>, <Font> and <Glyph> tags: fonts, static text and text fields.
#pragma once

namespace quenvar {

// Registers the tags with the tag table.
void RegisterTextTags();

}  // namespace quenvar
