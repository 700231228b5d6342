/*
 * Compiles picture tags and the tag that frees a character. For a picture, a bitmap is defined in
 * the dictionary or an equal one found, a shape filled with it is made at the display size, and
 * that shape is placed. Attributes of the tag go before the system settings held in the compile
 * state's variables. The bitmap also gets a prefixed alias from the tag's id, which is how the
 * freeing tag later finds the bitmap rather than the shape. Pixel sizes are multiplied by the unit
 * scale once, and shapes work in the scaled lengths.
 */
#include "engine/markup/image_tags.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/markup_reader.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"
#include "engine/import/image/image_file_reader.h"
#include "engine/markup/markup_messages.h"
#include "engine/markup/mml_attributes.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/mml_tag_registry.h"
#include "engine/markup/place_layout.h"
#include "engine/markup/place_tags.h"
#include "engine/movie/bitmap_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/native_bin.h"
#include "engine/movie/shape_bin.h"

namespace quenvar {
namespace {

// SWF FreeCharacter: tag code 3, two bytes of character id.
constexpr std::uint32_t kFreeCharacterTag = 3;
// A short SWF tag header is code * 64 + length, low byte first: 3 * 64 + 2 = 194, which is C2 00.
constexpr std::uint8_t kFreeCharacterHeader[2] = {0xC2, 0x00};
// Output mask of characters written only into SWF movies.
constexpr std::uint32_t kSwfOutputOnly = 1;

// Whole twips of a length, floored. Kept below 2^30 so that a pen plus a length drawn from it
// stays inside int32.
std::int32_t FlooredTwips(double value) {
    // Written as a negation so that NaN gives 0 too, as zero and negative lengths do; converting
    // NaN to an integer is undefined.
    if (!(value > 0.0)) return 0;
    return static_cast<std::int32_t>(std::min(std::floor(value), 1073741824.0));
}

// The attribute replaces the setting as a whole: text that holds none of the three words gives 0,
// not the setting. The words are looked for anywhere in the text, so "jpeg,zlib" sets two flags.
std::uint32_t ReadEncodeFlags(MmlMediaInput& input, const MarkupReader& reader) {
    const auto encoding = reader.GetAttribute8(u"encoding");
    if (!encoding) {
        return static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(FlooredSetting(input, u"system.ImageEncodeFlags", 0), 0, 7));
    }
    std::uint32_t flags = 0;
    if (StrFindNoCaseA(encoding->c_str(), "jpeg") != nullptr) flags |= kEncodeJpeg;
    if (StrFindNoCaseA(encoding->c_str(), "zlib") != nullptr) flags |= kEncodeLossless;
    if (StrFindNoCaseA(encoding->c_str(), "nat") != nullptr) flags |= kEncodeKeepSource;
    return flags;
}

// The `fx` effects over the smoothing default; a key colour turns the colour effects off.
void ReadImageEffects(MmlMediaInput& input, const MarkupReader& reader, BitmapParams& params) {
    // The setting can be as low as -2^31 or as high as 2^31 - 1; the clamp turns negative values
    // into 0.
    std::int32_t smoothing = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(FlooredSetting(input, u"system.ImageSmooth", 0), 0, 0x7fffffff));
    std::int32_t keyAlpha = -1;
    std::uint32_t keyColor = 0;
    std::uint8_t threshold = 0;
    std::int32_t gray = 0;
    if (const auto fx = reader.GetAttribute8(u"fx")) {
        ParseImageEffects(fx->c_str(), &keyAlpha, &keyColor, &threshold, &gray, &smoothing);
    }
    // -1 stands for no key colour, so a key alpha of 0 still counts as one. The early return
    // leaves grey, threshold and smoothing at the defaults of BitmapParams, which drops the
    // smoothing setting as well.
    if (keyAlpha >= 0) {
        params.fxHasAlphaColor = std::min(keyAlpha, 255);
        params.fxAlphaColor = keyColor & 0xFFFFFFu;
        return;
    }
    params.fxGrayScale = gray;
    params.fxBlackWhite = threshold;
    params.fxSmooth = static_cast<std::uint32_t>(std::max(smoothing, 0));
}

// An equal bitmap already registered under the key, or null.
BitmapBin* FindEqualBitmap(MovieDictionary& dictionary, const BinKey& key, const char16_t* path,
                           const BitmapParams& params) {
    // The key only finds a candidate. Its kind is checked before the cast, and its path and
    // parameters are compared in full, so two different pictures under one key are not taken for
    // each other. With sharing off, every request gets a bitmap of its own.
    if (dictionary.Sharing() == 0) return nullptr;
    Bin* bin = dictionary.FindBinByKey(key);
    if (bin == nullptr || bin->Kind() != BinKind::kBitmap) return nullptr;
    auto* bitmap = static_cast<BitmapBin*>(bin);
    if (bitmap->SourceName() == nullptr || !StrEqualNoCaseW(bitmap->SourceName(), path) ||
        !(bitmap->Params() == params)) {
        return nullptr;
    }
    return bitmap;
}

// Runs for reused bitmaps as well as new ones, so a second tag that shows the same picture under
// another id can be named by that id too. A tag without an id adds no alias.
void AliasImageBitmap(MovieDictionary& dictionary, const MarkupReader& reader,
                      std::int32_t bitmapId) {
    const auto id = reader.GetAttribute8Trimmed(u"id");
    if (!id || id->empty()) return;
    dictionary.SetAlias(dictionary.FindById(bitmapId), (kImageBitmapAliasPrefix + *id).c_str());
}

// The character a <Free> names: "#n" for a defined id, else an image's bitmap, else an alias.
DictionaryEntry* FindFreedCharacter(MovieDictionary& dictionary, const std::string& idText) {
    // A "#n" that names no defined character is not an error yet: the whole text, '#' included, is
    // then tried as an alias.
    std::int32_t number = 0;
    if (idText.size() > 1 && idText[0] == '#' && ParseIntA(idText.c_str() + 1, &number) &&
        number >= 0) {
        if (DictionaryEntry* entry = dictionary.FindById(number); entry && entry->bin) {
            return entry;
        }
    }
    // The prefixed alias goes first, so when an image and another character share the id "pic",
    // the image's bitmap is the one found. Entries without a bin are passed over.
    for (const std::string& alias : {kImageBitmapAliasPrefix + idText, idText}) {
        if (DictionaryEntry* entry = dictionary.FindByAlias(alias.c_str()); entry && entry->bin) {
            return entry;
        }
    }
    return nullptr;
}

}  // namespace

// A variable that is missing, infinite or NaN gives the fallback. Others are floored, so 2.7 gives
// 2 and -0.5 gives -1, and then held to the int32 range, so callers can narrow the result without
// loss.
std::int64_t FlooredSetting(MmlMediaInput& input, const char16_t* name, std::int64_t fallback) {
    double value = 0.0;
    if (!input.State()->Variables().GetNumber(name, value) || !std::isfinite(value)) {
        return fallback;
    }
    return static_cast<std::int64_t>(std::clamp(std::floor(value), -2147483648.0, 2147483647.0));
}

// Wraps the finished bytes of one SWF tag in a dictionary character and returns its entry, or null
// when memory, the data or the dictionary fails. The id is a local copy here, so a caller that
// needs the final one reads it from the entry's bin.
DictionaryEntry* AddSwfTagCharacter(MovieDictionary& dictionary, std::span<const std::uint8_t> tag,
                                    std::uint32_t tagCode, std::int32_t id) {
    std::unique_ptr<NativeBin> native(new (std::nothrow) NativeBin);
    if (!native || !native->SetData(tag)) return nullptr;
    native->SetFamily(kNativeFamilyCopied);
    native->SetBinType(tagCode);
    DictionaryEntry* entry = nullptr;
    // Anything but a newly added bin counts as a failure, because the output mask set below must
    // not land on an entry that was there before.
    if (dictionary.AddBin(native, 0, &id, &entry) != kAddBinAdded) return nullptr;
    entry->outputMask = kSwfOutputOnly;
    return entry;
}

int AddFreeCharacter(MmlMediaInput& input, MovieClipBin& clip, std::int32_t characterId) {
    // Ids in SWF output never pass the public range.
    const auto id = static_cast<std::uint32_t>(std::min(characterId, kMaxPublicId));
    // The id follows the header low byte first: 300 is 0x012C and is written as 2C 01.
    const std::array<std::uint8_t, 4> tag = {kFreeCharacterHeader[0], kFreeCharacterHeader[1],
                                             static_cast<std::uint8_t>(id & 0xFF),
                                             static_cast<std::uint8_t>(id >> 8)};
    const DictionaryEntry* entry =
        AddSwfTagCharacter(*input.Dictionary(), tag, kFreeCharacterTag, kDrawInternalId);
    if (entry == nullptr) return 0;
    // The tag is a character of its own, and the reference at the cursor puts it at that point of
    // the clip. The freed character keeps its dictionary entry.
    return clip.AddRef(kAtCursor, static_cast<std::uint32_t>(entry->bin->Id())) ? 1 : 0;
}

void ReadResampleAttribute(const MarkupReader& reader, std::uint32_t pixelWidth,
                           std::uint32_t pixelHeight, std::uint32_t& outWidth,
                           std::uint32_t& outHeight) {
    // The source size is set first, so an absent or unreadable attribute means no resampling, and
    // the early return below prevents a division by zero.
    outWidth = pixelWidth;
    outHeight = pixelHeight;
    if (pixelWidth == 0 || pixelHeight == 0) return;
    float width = 0.0f;
    float height = 0.0f;
    const int read =
        ReadRelativePairAttribute(reader, u"resample", width, height,
                                  static_cast<float>(pixelWidth), static_cast<float>(pixelHeight));
    if (read <= 0) return;
    double w = width;
    double h = height;
    // A result of 1 means only the width was given, 2 only the height and 3 both. The missing side
    // follows the source's proportions: a 200 by 100 picture resampled to a width of 50 gets a
    // height of 50 * 100 / 200 = 25.
    if (read == 1) h = w * pixelHeight / pixelWidth;
    if (read == 2) w = h * pixelWidth / pixelHeight;
    // Resampling never enlarges: a target is 1 to the source size (NaN becomes 1 too).
    const auto fit = [](double value, std::uint32_t limit) {
        if (!(value >= 1.0)) return std::uint32_t{1};
        // Each side is limited by itself: a width of 400 asked of a 200 by 100 picture gives a
        // height of 200, and the two are cut back to 200 and 100.
        return static_cast<std::uint32_t>(std::min(std::floor(value), static_cast<double>(limit)));
    };
    outWidth = fit(w, pixelWidth);
    outHeight = fit(h, pixelHeight);
}

// The reference size is in unscaled units and the results are scaled. At a scale of 20, a
// reference of 200 by 100 and a given width of 50 yield 50 * 20 = 1000 and 1000 * 100 / 200 = 500.
void ReadImageSizeAttribute(const MarkupReader& reader, double referenceWidth,
                            double referenceHeight, double scale, std::int32_t& outWidth,
                            std::int32_t& outHeight) {
    double w = referenceWidth * scale;
    double h = referenceHeight * scale;
    float width = 0.0f;
    float height = 0.0f;
    const int read = ReadRelativePairAttribute(reader, u"size", width, height,
                                               static_cast<float>(referenceWidth),
                                               static_cast<float>(referenceHeight));
    if (read == 3) {
        w = std::floor(width * scale);
        h = std::floor(height * scale);
    } else if (read == 1 && referenceWidth > 0.0) {
        // A single side is used only when its reference side is above zero, as it is the divisor;
        // otherwise the scaled reference size stays.
        w = std::floor(width * scale);
        h = w * referenceHeight / referenceWidth;
    } else if (read == 2 && referenceHeight > 0.0) {
        h = std::floor(height * scale);
        w = h * referenceWidth / referenceHeight;
    }
    // A side that is zero, negative or NaN becomes one unit. The lower limit of 1 further down
    // still matters when the scale itself is below 1.
    if (!(w > 0.0)) w = scale;
    if (!(h > 0.0)) h = scale;
    outWidth = std::max(FlooredTwips(w), 1);
    outHeight = std::max(FlooredTwips(h), 1);
}

// Returns 1 with `out` filled, or 0 after reporting a message. The sizes in `out` are written
// before the last steps that can fail, so it may be used only after a 1.
int DefineImageBitmap(MmlMediaInput& input, const MarkupReader& reader, double scale,
                      ImageBitmap& out) {
    MovieDictionary& dictionary = *input.Dictionary();
    // 1. The file.
    const auto src = reader.GetAttributeTrimmed(u"src");
    if (!src || src->empty()) {
        input.ReportMessage(kMsgSrcRequired);
        return 0;
    }
    std::u16string path;
    if (!input.State()->ResolvePath(src->c_str(), path, nullptr)) {
        input.ReportMessage(kMsgCouldNotAccess, src->c_str());
        return 0;
    }

    // 2-4. Effects and the requested encoding.
    BitmapParams params;
    ReadImageEffects(input, reader, params);
    std::uint32_t flags = ReadEncodeFlags(input, reader);

    // 5. The file's size and kind, without decoding it. Sizes are checked here once, so that
    // nothing below divides by zero or works on a picture above the pixel cap.
    ImageProbeInfo info;
    if (ProbeImageFile(path.c_str(), info) != kImageOk ||
        CheckBitmapSize(info.width, info.height) != 1) {
        input.ReportMessage(kMsgErrorReadingImage, path.c_str());
        return 0;
    }

    // 6-8. Quality, resize method, and the encoding the request ends up with.
    std::uint32_t quality = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(FlooredSetting(input, u"system.ImageEncodeQuality", 0), 0, 100));
    if (const auto text = reader.GetAttribute8Trimmed(u"encodingQuality")) {
        std::uint32_t given = 0;
        if (ParseUIntA(text->c_str(), &given)) {
            quality = std::min<std::uint32_t>(given, 100);
            // Kept source data would carry the file's own quality, so asking for another one drops
            // that flag: with a file of quality 80, "60" clears it and "80" does not. Only the
            // attribute does this; the quality setting leaves the flag alone.
            if (static_cast<int>(quality) != info.quality) flags &= ~kEncodeKeepSource;
        }
    }
    params.fxResizeMethod =
        static_cast<std::int32_t>(FlooredSetting(input, u"system.ImageResampleMethod", 0));
    // A kept JPEG goes out with its own quality.
    params.encodeQuality = info.nativeKind == kNativeKindJpeg
                               ? static_cast<std::uint32_t>(std::max(info.quality, 0))
                               : quality;
    // Has to follow the quality attribute, which may have cleared a flag, and come before the key
    // is computed from the parameters.
    ResolveImageEncodeFlags(flags, quality, info.nativeKind, params.encodeFlags,
                            params.encodeQuality);

    // 9. The resample target; 0 keeps a side at its source size.
    std::uint32_t pixelWidth = 0;
    std::uint32_t pixelHeight = 0;
    ReadResampleAttribute(reader, info.width, info.height, pixelWidth, pixelHeight);
    // A target equal to the source is stored as 0, so a resample to the picture's own size gives
    // the same parameters as no resample at all, and both requests can share one bitmap.
    params.fxResizeWidth = pixelWidth == info.width ? 0 : pixelWidth;
    params.fxResizeHeight = pixelHeight == info.height ? 0 : pixelHeight;

    // Two sizes are kept: the source size is the base for the display size, the resampled one for
    // the fill matrix. At a scale of 20, a picture 200 pixels wide resampled to 50 gives 4000 and
    // 1000.
    out.sourceWidth = FlooredTwips(info.width * scale);
    out.sourceHeight = FlooredTwips(info.height * scale);
    out.bitmapWidth = FlooredTwips(pixelWidth * scale);
    out.bitmapHeight = FlooredTwips(pixelHeight * scale);

    // 10. An equal bitmap defined before is shown again.
    BinKey key;
    // Every parameter must be final here; a change after this line would leave the bitmap
    // registered under a key that does not match it.
    ComputeBitmapKey(key, path.c_str(), params, info.width, info.height, info.alpha ? 1 : 0,
                     info.colorSpace);
    if (BitmapBin* found = FindEqualBitmap(dictionary, key, path.c_str(), params)) {
        out.id = found->Id();
        AliasImageBitmap(dictionary, reader, out.id);
        return 1;
    }

    // 11. A new bitmap that keeps the path and decodes when the movie is written.
    std::unique_ptr<BitmapBin> bitmap(new (std::nothrow) BitmapBin);
    if (!bitmap) {
        input.ReportMessage(kMsgOutOfMemoryBitmap1);
        return 0;
    }
    if (bitmap->Pixels().LoadImageFile(path.c_str(), 0) != kImageOk) {
        input.ReportMessage(kMsgErrorReadingImage, path.c_str());
        return 0;
    }
    std::int32_t id = -1;
    // Sharing makes the key findable by later requests; an equal bitmap was ruled out above.
    if (!bitmap->SetParams(path.c_str(), params) ||
        dictionary.AddBin(bitmap, 1, &id) != kAddBinAdded) {
        input.ReportMessage(kMsgOutOfMemoryBitmap2);
        return 0;
    }
    out.id = id;
    // 12. The alias that <fillbitmap> and <Free> use.
    AliasImageBitmap(dictionary, reader, id);
    return 1;
}

// Builds the rectangle that shows the bitmap and returns its id, or -1 when the bitmap has no
// size, nothing would be visible or the dictionary refuses the shape. `entry` may be null, as
// ParseImage passes it.
std::int32_t MakeImageShape(MmlMediaInput& input, std::int32_t bitmapId, std::int32_t displayWidth,
                            std::int32_t displayHeight, std::int32_t bitmapWidth,
                            std::int32_t bitmapHeight, DictionaryEntry** entry) {
    if (bitmapWidth <= 0 || bitmapHeight <= 0) return -1;
    const double scale = input.UnitScale();
    auto shape = std::make_unique<ShapeBin>();
    // The bitmap's pixels stretched over the display size.
    Matrix matrix;
    // The factor maps one bitmap pixel to display length. A bitmap of 50 pixels has a scaled width
    // of 1000; shown at 4000 with a scale of 20, it gets 4000 * 20 / 1000 = 80 per pixel, and 50 *
    // 80 is 4000 again.
    matrix.a = RealToFixed(displayWidth * scale / bitmapWidth);
    matrix.d = RealToFixed(displayHeight * scale / bitmapHeight);
    shape->SetFillStyle(FillType::kBitmapClipped, static_cast<std::uint32_t>(bitmapId), &matrix,
                        kFillSideRight);
    const auto mask = input.Reader().GetAttributeTrimmed(u"maskrectex");
    if (mask && !mask->empty()) {
        // Only the listed rectangles show the picture; a list of none leaves the shape empty.
        std::vector<Rect> rects;
        ReadRectListAttribute(input.Reader(), u"maskrectex", rects, scale);
        for (const Rect& rect : rects) {
            shape->Rectangle(rect.xmin, rect.ymin, rect.xmax, rect.ymax, 1);
        }
    } else {
        shape->MoveTo(0, 0);
        shape->RectRelative(displayWidth, displayHeight, 1);
    }
    // Also catches a mask that lists no rectangles or only flat ones, so no invisible shape enters
    // the dictionary.
    if (shape->IsBoundsEmpty() || shape->IsBoundsDegenerate()) return -1;
    std::int32_t id = -1;
    const int added = input.Dictionary()->AddBin(shape, 1, &id, entry);
    // Unlike for the bitmap, a shared result is a success here: the same picture shown twice at
    // one size uses one shape.
    return added == kAddBinAdded || added == kAddBinShared ? id : -1;
}

int ParseImage(MmlMediaInput& input) {
    const double scale = input.UnitScale();
    ImageBitmap bitmap;
    // A picture that cannot be read is left out; the compile goes on.
    if (!DefineImageBitmap(input, input.Reader(), scale, bitmap)) return 1;
    std::int32_t displayWidth = 0;
    std::int32_t displayHeight = 0;
    // The scaled sizes are divided back into units because the callee multiplies by the scale
    // itself. They are source sizes, so resampling changes the picture's detail but not its size
    // on the stage.
    ReadImageSizeAttribute(input.Reader(), bitmap.sourceWidth / scale, bitmap.sourceHeight / scale,
                           scale, displayWidth, displayHeight);
    const std::int32_t shapeId = MakeImageShape(input, bitmap.id, displayWidth, displayHeight,
                                                bitmap.bitmapWidth, bitmap.bitmapHeight, nullptr);
    // A shape that cannot be made returns 0, whereas an unreadable picture above returns 1.
    if (shapeId < 0) return 0;
    // The `size` attribute is already part of the shape's rectangle; applying it again while
    // placing would scale the picture twice.
    return ParsePlace(input, shapeId, -1, -1, kPlaceNoSizeFit);
}

// A missing or unknown id is reported and returns 1, and a missing target clip returns 1 without a
// message. Only a failure to add the tag itself returns 0.
int ParseFree(MmlMediaInput& input) {
    MovieDictionary& dictionary = *input.Dictionary();
    const auto idText = input.Reader().GetAttribute8Trimmed(u"id");
    if (!idText || idText->empty()) {
        input.ReportMessage(kMsgMustSpecifyId);
        return 1;
    }
    const DictionaryEntry* freed = FindFreedCharacter(dictionary, *idText);
    if (freed == nullptr) {
        input.ReportMessage(kMsgUnknownId, idText->c_str());
        return 1;
    }
    MovieClipBin* clip = input.TargetClip();
    if (clip == nullptr) return 1;
    // For an image's id this is the bitmap's id, not that of the shape placed on the stage.
    return AddFreeCharacter(input, *clip, freed->bin->Id());
}

// Has to run before markup with these tags is compiled. Both picture names share one handler, so
// they behave alike.
void RegisterImageTags() {
    RegisterMmlTag(u"image", ParseImage);
    RegisterMmlTag(u"img", ParseImage);
    RegisterMmlTag(u"free", ParseFree);
}

}  // namespace quenvar
