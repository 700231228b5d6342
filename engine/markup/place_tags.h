// The placement tags: <Place> (with its <Param> and <Script> children), <Use>, <Move>,
// <Remove>, <BaseDepth>, </BaseDepth>, <Mask> and </Mask>, and the placement procedure that
// every tag defining and placing a character in one go shares.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/movie/clip_actions.h"

namespace quenvar {

class MmlMediaInput;
struct ComponentEntry;

// ParsePlace options.
inline constexpr std::uint32_t kPlaceNoSizeFit = 0x1;  // the tag sizes its character itself
inline constexpr std::uint32_t kPlaceNoWrapper = 0x2;  // no wrapper clip and no background

enum class PlaceResult {
    kPlaced,  // placed, or left unplaced as the tag asks (definitions only, mask, define)
    kFailed,  // an error ended the tag (reported, except a record that could not be stored)
};

// Places a character with the attributes of the reader's current tag. `id` of 0 or more names
// a character the caller registered (-1: the tag's `id`); `depth` of 0 or more is used unless
// the tag gives a numeric depth; `clipDepth` of 0 or more makes the placement a mask over the
// depths up to it. Errors are reported and end the tag without placing.
PlaceResult PlaceCharacter(MmlMediaInput& input, std::int32_t id, std::int32_t depth,
                           std::int32_t clipDepth, std::uint32_t options);
// The same as a tag handler: 1 whatever happened, so that the compile goes on.
int ParsePlace(MmlMediaInput& input, std::int32_t id, std::int32_t depth, std::int32_t clipDepth,
               std::uint32_t options);

// The children of a placing tag that has content: a run of <Param> (compiled into an init clip
// action) or of <Script type> (clip-event actions). Null when there are none; the first tag
// that is not part of the run is left for the dispatcher, except </Place>, which is consumed.
// A placed component gets an init action in any case: <Param> names are mapped to the
// component's variables and its other parameters get their defaults.
std::unique_ptr<ClipActions> ParsePlaceChildren(MmlMediaInput& input,
                                                const ComponentEntry* component = nullptr);

int ParseUse(MmlMediaInput& input);
int ParseMove(MmlMediaInput& input);
int ParseRemove(MmlMediaInput& input);
int ParseBaseDepth(MmlMediaInput& input);
int ParseEndBaseDepth(MmlMediaInput& input);
int ParseMask(MmlMediaInput& input);
int ParseEndMask(MmlMediaInput& input);

// Registers Place, Use, Move, Remove, BaseDepth, Mask (and their end tags) and the placement
// procedure with the tag table.
void RegisterPlacementTags();

}  // namespace quenvar
