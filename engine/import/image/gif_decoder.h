// The engine's own GIF reader (GIF87a and GIF89a): the logical screen, a table of frames built
// by one scan of the file, frames decoded into colour-mapped bitmaps, and full-screen frames
// composed by applying each frame's disposal method before drawing the next.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/import/image/bitmap_pixels.h"
#include "engine/import/image/image_file.h"

namespace quenvar {

// Result codes of the decoder (also kept as its status).
inline constexpr int kGifOk = 1;
inline constexpr int kGifBadDescriptor = -2;  // a packed byte or the code size byte is missing
inline constexpr int kGifNotGif = -3;         // no 'G' or fewer than 6 bytes
inline constexpr int kGifOutOfMemory = -4;
inline constexpr int kGifBadCodeSize = -5;  // LZW minimum code size outside 1-8
inline constexpr int kGifNotReady = -6;     // no file open, or the frames were already scanned
inline constexpr int kGifCannotOpen = -7;
inline constexpr int kGifNoSuchFrame = -9;
inline constexpr int kGifBadLzwData = -11;

// ScanFrames count that asks for every frame.
inline constexpr std::uint32_t kGifAllFrames = 0xFFFFFFFFu;
// Delay reported for a Graphic Control extension whose delay is 0.
inline constexpr std::uint32_t kGifZeroDelayMs = 20000;

// A Graphic Control extension: block size, packed byte, delay (u16 LE), transparent index.
using GifControlBytes = std::array<std::uint8_t, 5>;

struct GifFrameRecord {
    std::uint32_t paletteSize = 0;  // 2^(local bits) with a local table, else the global count
    bool hasLocalTable = false;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t startTime = 0;  // ms
    std::uint32_t delay = 0;      // ms
    bool interlaced = false;
    std::uint8_t disposal = 0;
    std::uint32_t localTableBits = 0;
    std::int64_t tableOrDataOffset = 0;  // local colour table, else the code size byte
    int transparentIndex = -1;           // -1 without one, also when beyond the palette
    std::int64_t dataEndOffset = 0;      // the terminator of the data sub-blocks
    std::uint32_t minimumCodeSize = 0;
    bool hasGce = false;
    GifControlBytes gce{};
};

class GifDecoder {
public:
    GifDecoder() = default;
    GifDecoder(const GifDecoder&) = delete;
    GifDecoder& operator=(const GifDecoder&) = delete;

    // Resets, then opens the UTF-16 path: kGifOk or kGifCannotOpen.
    int Open(const char16_t* path);
    // Resets when a file is open; kGifOk.
    int Close();
    // Closes the file and returns to the initial state (no header, no frames, loop count -1).
    void Reset();

    // Reads the header when needed and records frames until `count` are known or the file ends.
    // kGifNotReady when no file is open or the frames were scanned before.
    int ScanFrames(std::uint32_t count);

    // Makes `target` a colour-mapped bitmap of frame `index`'s size (palette alpha when the frame
    // has a transparent index, alpha 0 there) and decodes the frame's indexes into it. Indexes
    // the data does not reach stay 0.
    int DecodeFrame(std::uint32_t index, BitmapPixels& target);

    // The full-screen picture of frame `index`, composed iteratively from the earlier frames.
    // The decoder owns it; it stays valid until the next ComposeFrame, Reset or Close, so a
    // caller that keeps it copies it (CopyTo). Null on failure.
    BitmapPixels* ComposeFrame(std::uint32_t index);

    std::uint16_t ScreenWidth() const { return screenWidth_; }
    std::uint16_t ScreenHeight() const { return screenHeight_; }
    bool HasGlobalTable() const { return hasGlobalTable_; }
    std::uint32_t GlobalTableBits() const { return globalTableBits_; }
    std::span<const PaletteEntry> GlobalPalette() const { return globalPalette_; }
    std::uint8_t BackgroundIndex() const { return backgroundIndex_; }
    // {R, G, B, 255} of the background entry; black without one.
    const PaletteEntry& BackgroundColor() const { return backgroundColor_; }
    bool HasTransparency() const { return hasTransparency_; }
    int LoopCount() const { return loopCount_; }
    int Status() const { return status_; }
    // The scan met the end of the file inside a block (a frame's data, an extension).
    bool CutShort() const { return cutShort_; }
    std::span<const GifFrameRecord> Frames() const { return frames_; }

private:
    struct Composition {
        std::uint32_t index = 0;
        std::unique_ptr<BitmapPixels> bitmap;
    };

    int Fail(int code);
    int ReadHeader();
    int ReadByte(std::uint8_t& byte);
    int ReadU16(std::uint16_t& value);
    bool SkipSubBlocks();
    // What ReadExtension read.
    enum class Extension { kGraphicControl, kApplication, kOther };
    // Reads one extension after its introducer; a Graphic Control extension fills `gce`.
    Extension ReadExtension(GifControlBytes& gce);
    int ReadImageDescriptor(const GifControlBytes* gce);
    void ReadPaletteInto(std::uint32_t count, PaletteEntry* entries, int transparentIndex);
    std::unique_ptr<BitmapPixels> ComposeNext(std::uint32_t index);

    FileHandle file_;
    std::int64_t dataStart_ = -1;
    std::uint32_t globalTableBits_ = 0;
    std::array<std::uint8_t, 6> signature_{};
    std::uint16_t screenWidth_ = 0;
    std::uint16_t screenHeight_ = 0;
    bool hasTransparency_ = false;
    bool hasGlobalTable_ = false;
    std::uint8_t backgroundIndex_ = 0;
    PaletteEntry backgroundColor_{0, 0, 0, 255};
    std::vector<PaletteEntry> globalPalette_;
    std::vector<GifFrameRecord> frames_;
    bool scanned_ = false;
    bool cutShort_ = false;
    int loopCount_ = -1;
    int status_ = kGifOk;
    // The last two compositions: what composing the next frame needs.
    Composition older_;
    Composition latest_;
};

}  // namespace quenvar
