// Composition of full-screen GIF frames. Frames are composed in order from the last cached
// composition, one loop iteration per frame, keeping only the two compositions that the next
// frame's disposal can need.
#include <new>

#include "engine/import/image/gif_decoder.h"

namespace quenvar {
namespace {

constexpr std::uint8_t kDisposeToBackground = 2;
constexpr std::uint8_t kDisposeToPrevious = 3;

}  // namespace

BitmapPixels* GifDecoder::ComposeFrame(std::uint32_t index) {
    if (!file_ || index >= frames_.size()) return nullptr;
    if (latest_.bitmap && latest_.index == index) return latest_.bitmap.get();
    if (older_.bitmap && older_.index == index) return older_.bitmap.get();
    // Going on from the latest composition needs the one before it too (for disposal 3).
    const bool canContinue =
        latest_.bitmap && latest_.index < index &&
        (latest_.index == 0 || (older_.bitmap && older_.index + 1 == latest_.index));
    std::uint32_t next = 0;
    if (canContinue) {
        next = latest_.index + 1;
    } else {
        older_ = Composition{};
        latest_ = Composition{};
    }
    for (; next <= index; ++next) {
        std::unique_ptr<BitmapPixels> composed = ComposeNext(next);
        if (!composed) return nullptr;
        older_ = std::move(latest_);
        latest_ = Composition{next, std::move(composed)};
    }
    return latest_.bitmap.get();
}

std::unique_ptr<BitmapPixels> GifDecoder::ComposeNext(std::uint32_t index) {
    const GifFrameRecord frame = frames_[index];
    std::unique_ptr<BitmapPixels> canvas(new (std::nothrow) BitmapPixels);
    if (!canvas) return nullptr;
    const bool transparent = frame.transparentIndex >= 0;
    const bool coversScreen = frame.x == 0 && frame.y == 0 && frame.width == screenWidth_ &&
                              frame.height == screenHeight_;
    if (coversScreen && !transparent) {
        // An opaque full-screen frame needs nothing of the earlier ones.
        if (DecodeFrame(index, *canvas) != kGifOk) return nullptr;
        return canvas;
    }

    const std::uint8_t background[3] = {backgroundColor_.red, backgroundColor_.green,
                                        backgroundColor_.blue};
    std::uint8_t disposal = 0;
    if (index == 0) {
        if (!canvas->CreateFilledWithAlpha(screenWidth_, screenHeight_, background, 0))
            return nullptr;
    } else {
        if (!latest_.bitmap->CopyTo(*canvas)) return nullptr;
        disposal = frames_[index - 1].disposal;
        if (disposal == kDisposeToPrevious && index == 1) disposal = kDisposeToBackground;
    }
    // Restoring to the background shows through: the canvas needs an alpha plane for that, as
    // for a frame with transparent pixels and for restoring a picture that had them.
    const bool restoresAlpha =
        disposal == kDisposeToPrevious && older_.bitmap && older_.bitmap->AlphaFlag() != 0;
    if (canvas->AlphaPlane() == nullptr &&
        (transparent || disposal == kDisposeToBackground || restoresAlpha) &&
        !canvas->SetAlphaPlane(255, nullptr))
        return nullptr;

    if (index > 0) {
        const GifFrameRecord& previous = frames_[index - 1];
        if (disposal == kDisposeToBackground) {
            const std::uint8_t clear[4] = {background[0], background[1], background[2], 0};
            canvas->FillRect(previous.x, previous.y, previous.width, previous.height, clear);
        } else if (disposal == kDisposeToPrevious && older_.bitmap) {
            canvas->CopyRect(previous.x, previous.y, previous.width, previous.height,
                             *older_.bitmap, previous.x, previous.y);
        }
    }

    // A frame that lies wholly off the screen draws nothing: it is not decoded at all, since its
    // size alone can ask for far more work than the screen is worth.
    const bool onScreen =
        frame.width != 0 && frame.height != 0 && frame.x < screenWidth_ && frame.y < screenHeight_;
    if (onScreen) {
        BitmapPixels picture;
        if (DecodeFrame(index, picture) != kGifOk || picture.EnsurePixels() != 1) return nullptr;
        canvas->BlendRect(frame.x, frame.y, frame.width, frame.height, picture, 0, 0);
    }
    return canvas;
}

}  // namespace quenvar
