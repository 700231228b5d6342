// The <Image> and <Free> tags: bitmaps from image files, and freeing characters.
//
// <Image> (or <Img>) defines a bitmap character from a picture file, shows it through a
// rectangle shape filled with that bitmap and places the shape like <Place>. The bitmap of an
// image with an `id` is aliased "__BiTmAp__" + id (the shape takes the id itself), so that
// <fillbitmap id> and <Free id> find it. One image pixel is one markup unit.
#pragma once

#include <cstdint>
#include <span>

namespace quenvar {

class MarkupReader;
class MmlMediaInput;
class MovieClipBin;
class MovieDictionary;
struct DictionaryEntry;

// Prefix of the alias of an image's bitmap.
inline constexpr char kImageBitmapAliasPrefix[] = "__BiTmAp__";

// A bitmap defined (or found) for an image request; sizes in twips (pixels x scale, floored).
struct ImageBitmap {
    std::int32_t id = -1;
    std::int32_t sourceWidth = 0;
    std::int32_t sourceHeight = 0;
    // The size after resampling.
    std::int32_t bitmapWidth = 0;
    std::int32_t bitmapHeight = 0;
};

// Defines the bitmap that the image attributes of the reader's current tag describe (`src`,
// `fx`, `encoding`, `encodingQuality`, `resample`, `id`), or finds an equal one defined before.
// 1, or 0 after reporting an error.
int DefineImageBitmap(MmlMediaInput& input, const MarkupReader& reader, double scale,
                      ImageBitmap& out);

// The resample target of `resample` in pixels: at least 1, never above the source size.
void ReadResampleAttribute(const MarkupReader& reader, std::uint32_t pixelWidth,
                           std::uint32_t pixelHeight, std::uint32_t& outWidth,
                           std::uint32_t& outHeight);

// The display size of `size` (relative to the reference size in units, one side alone keeping
// the aspect ratio; the reference size without it) in twips; a side not above 0 becomes one
// markup unit.
void ReadImageSizeAttribute(const MarkupReader& reader, double referenceWidth,
                            double referenceHeight, double scale, std::int32_t& outWidth,
                            std::int32_t& outHeight);

// The shape that shows a bitmap stretched over the display size (twips), clipped to the
// `maskrectex` rectangles of the input's current tag when it has them. Registered with sharing;
// its id, or -1 when it would be empty or cannot be registered.
std::int32_t MakeImageShape(MmlMediaInput& input, std::int32_t bitmapId, std::int32_t displayWidth,
                            std::int32_t displayHeight, std::int32_t bitmapWidth,
                            std::int32_t bitmapHeight, DictionaryEntry** entry);

// A setting read as a number and floored; `fallback` when it is missing or not a number.
std::int64_t FlooredSetting(MmlMediaInput& input, const char16_t* name, std::int64_t fallback);

// A character holding a whole SWF tag (header included), written into SWF movies only,
// registered without sharing under `id` (kDrawInternalId: the next internal id; -1: the next
// public one). Its entry, or null when it cannot be made or registered.
DictionaryEntry* AddSwfTagCharacter(MovieDictionary& dictionary, std::span<const std::uint8_t> tag,
                                    std::uint32_t tagCode, std::int32_t id);

// A FreeCharacter tag for the character referenced at the clip's cursor; 1, or 0 when the tag
// character cannot be made or registered.
int AddFreeCharacter(MmlMediaInput& input, MovieClipBin& clip, std::int32_t characterId);

// <Image> and <Img>: 1, or 0 when the display shape cannot be made.
int ParseImage(MmlMediaInput& input);

// <Free>: a FreeCharacter tag for the character named by `id` at the target clip's cursor. 1,
// or 0 when the tag character cannot be made or registered.
int ParseFree(MmlMediaInput& input);

// Registers the tags with the tag table.
void RegisterImageTags();

}  // namespace quenvar
