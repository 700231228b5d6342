// The table from tag names to handlers. The tags of other files (placement, shapes, text, ...)
// are registered here by their file's registration function, which the table calls once.
#pragma once

#include <cstdint>
#include <string_view>

namespace quenvar {

class MmlMediaInput;

// A tag handler: 0 is a failure that stops the current source; anything else goes on.
using MmlTagHandler = int (*)(MmlMediaInput& input);
// Places a character defined by a tag (MovieClip, AutoMedia, ...) with the placement attributes
// of the current tag: id, depth (-1 automatic), clip depth (-1 none), options.
using MmlPlaceHandler = int (*)(MmlMediaInput& input, std::int32_t id, std::int32_t depth,
                                std::int32_t clipDepth, std::uint32_t options);

// Registers the handler of a tag name, compared without case; an end tag's name begins "/".
// A later registration of the same name replaces the earlier one.
void RegisterMmlTag(std::u16string_view name, MmlTagHandler handler);
void RegisterMmlPlaceHandler(MmlPlaceHandler handler);

// The registered handler, or null.
MmlTagHandler FindMmlTagHandler(std::u16string_view name);
MmlPlaceHandler FindMmlPlaceHandler();

}  // namespace quenvar
