/*
 * Reads a GIF in two phases over one open file. ScanFrames loads the header, then walks the blocks
 * once and turns image descriptors into frame records that hold file offsets, not pixels.
 * DecodeFrame later seeks to a record's offset, rebuilds the palette, joins the data sub-blocks
 * and hands them to DecodeLzw. The helpers read from the current file position, so the order of
 * reads matters. Fail closes the file and empties the frame table, after which only a new Open
 * makes the decoder usable.
 */
#include "engine/import/image/gif_decoder.h"

#include <cstdio>
#include <cstring>

#include "engine/core/char_case.h"
#include "engine/import/image/gif_lzw.h"

namespace quenvar {
namespace {

constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;
constexpr std::uint8_t kApplicationLabel = 0xFF;
constexpr char kLoopApplication[] = "netscape2.0";

bool MatchesLoopApplication(const std::uint8_t* name) {
    // The sizeof counts the closing NUL, so 11 characters are compared; name must hold that many
    // bytes, which ReadExtension ensures by testing the sub-block size first.
    for (std::size_t i = 0; i + 1 < sizeof kLoopApplication; ++i)
        if (CharToLowerA(static_cast<char>(name[i])) != kLoopApplication[i]) return false;
    return true;
}

}  // namespace

int GifDecoder::Open(const char16_t* path) {
    Reset();
    file_.reset(FileOpenW(path, u"rb"));
    return status_ = file_ ? kGifOk : kGifCannotOpen;
}

int GifDecoder::Close() {
    // With no file open nothing is reset, so the status that Fail or a failed Open left can still
    // be read after Close.
    if (file_) Reset();
    return kGifOk;
}

void GifDecoder::Reset() {
    file_.reset();
    dataStart_ = -1;
    globalTableBits_ = 0;
    signature_ = {};
    screenWidth_ = 0;
    screenHeight_ = 0;
    hasTransparency_ = false;
    hasGlobalTable_ = false;
    backgroundIndex_ = 0;
    backgroundColor_ = PaletteEntry{0, 0, 0, 255};
    globalPalette_.clear();
    frames_.clear();
    scanned_ = false;
    cutShort_ = false;
    loopCount_ = -1;
    status_ = kGifOk;
    older_ = Composition{};
    latest_ = Composition{};
}

// Header, descriptor and LZW failures leave the decoder closed, keeping the failure as status.
int GifDecoder::Fail(int code) {
    // Reset sets the status to kGifOk, so the code is stored after it. Reset also clears frames_,
    // so references to frame records are invalid once this returns.
    Reset();
    return status_ = code;
}

int GifDecoder::ReadByte(std::uint8_t& byte) {
    return FileReadByte(file_.get(), &byte) == 1;
}

int GifDecoder::ReadU16(std::uint16_t& value) {
    std::uint8_t bytes[2];
    if (!ReadExact(file_.get(), bytes, 2)) return 0;
    value = LoadU16LE(bytes);
    return 1;
}

bool GifDecoder::SkipSubBlocks() {
    std::uint8_t size = 0;
    for (;;) {
        // Seeking past the end succeeds: the end shows as the next size byte missing.
        if (!ReadByte(size)) {
            cutShort_ = true;
            return false;
        }
        if (size == 0) return true;
        if (FileSeek(file_.get(), size, 1) != 1) return false;
    }
}

int GifDecoder::ReadHeader() {
    if (dataStart_ >= 0 || !file_) return kGifOk;
    if (FileSeek(file_.get(), 0, 0) != 1 || !ReadExact(file_.get(), signature_.data(), 6) ||
        signature_[0] != 'G')
        return Fail(kGifNotGif);
    std::uint8_t packed = 0;
    std::uint8_t aspect = 0;
    if (!ReadU16(screenWidth_) || !ReadU16(screenHeight_) || !ReadByte(packed))
        return Fail(kGifBadDescriptor);
    ReadByte(backgroundIndex_);
    ReadByte(aspect);
    // The low three bits give the table size: packed 0x91 has 1 there, so 2 bits, 4 entries and 12
    // bytes, and its top bit says the table is present.
    globalTableBits_ = (packed & 7u) + 1;
    hasGlobalTable_ = (packed & 0x80) != 0;
    if (hasGlobalTable_) {
        const std::uint32_t count = 1u << globalTableBits_;
        std::uint8_t rgb[3 * 256];
        const std::ptrdiff_t got = FileRead(file_.get(), rgb, 3 * count);
        // A cut table keeps the entries that arrived.
        const std::uint32_t complete = got > 0 ? static_cast<std::uint32_t>(got) / 3 : 0;
        globalPalette_.resize(complete);
        for (std::uint32_t i = 0; i < complete; ++i)
            globalPalette_[i] = PaletteEntry{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255};
        if (backgroundIndex_ < globalPalette_.size())
            backgroundColor_ = globalPalette_[backgroundIndex_];
    }
    // An offset of 0 or more also marks the header as read, so a later ReadHeader returns at once.
    dataStart_ = FileTell(file_.get());
    return kGifOk;
}

GifDecoder::Extension GifDecoder::ReadExtension(GifControlBytes& gce) {
    std::uint8_t label = 0;
    if (!ReadByte(label)) return Extension::kOther;
    if (label == kGraphicControlLabel) {
        std::uint8_t terminator = 0;
        // The five bytes start with the block size, and the terminator follows them. On a cut the
        // result is kOther, which makes ScanFrames drop the partly filled gce instead of giving it
        // to an image.
        if (!ReadExact(file_.get(), gce.data(), gce.size()) || !ReadByte(terminator)) {
            cutShort_ = true;
            return Extension::kOther;
        }
        return Extension::kGraphicControl;
    }
    if (label != kApplicationLabel) {
        SkipSubBlocks();
        return Extension::kOther;
    }
    std::uint8_t size = 0;
    for (;;) {
        std::uint8_t block[255];
        if (!ReadByte(size) || !ReadExact(file_.get(), block, size)) {
            cutShort_ = true;
            break;
        }
        if (size == 0) break;
        if (size != 11 || !MatchesLoopApplication(block)) continue;
        // The loop block: its sub-block of 3 bytes holds the count.
        if (!ReadByte(size) || !ReadExact(file_.get(), block, size)) {
            cutShort_ = true;
            break;
        }
        if (size == 0) break;
        // The first of the three bytes is skipped and the next two are the count, low byte first:
        // 1, 5, 0 gives 5.
        if (size == 3) loopCount_ = LoadU16LE(block + 1);
    }
    return Extension::kApplication;
}

int GifDecoder::ReadImageDescriptor(const GifControlBytes* gce) {
    GifFrameRecord frame;
    std::uint8_t packed = 0;
    // A descriptor the end of the file cuts short adds no frame; the frames before stay.
    const auto cutOrFail = [this] {
        // Only the end of the file is tolerated; another read error closes the decoder. After
        // kGifOk here ScanFrames finds no further introducer and ends its walk.
        if (!std::feof(file_.get())) return Fail(kGifBadDescriptor);
        cutShort_ = true;
        return kGifOk;
    };
    if (!ReadU16(frame.x) || !ReadU16(frame.y) || !ReadU16(frame.width) || !ReadU16(frame.height) ||
        !ReadByte(packed))
        return cutOrFail();
    frame.interlaced = (packed & 0x40) != 0;
    frame.hasLocalTable = (packed & 0x80) != 0;
    frame.localTableBits = (packed & 7u) + 1;
    frame.tableOrDataOffset = FileTell(file_.get());
    if (frame.hasLocalTable) {
        frame.paletteSize = 1u << frame.localTableBits;
        FileSeek(file_.get(), 3 * frame.paletteSize, 1);
    } else {
        frame.paletteSize = static_cast<std::uint32_t>(globalPalette_.size());
    }
    if (gce != nullptr) {
        frame.hasGce = true;
        frame.gce = *gce;
        // Bits 2 to 4 hold the disposal and bit 0 the transparency flag: packed 0x09 gives
        // disposal 2 with a transparent index.
        frame.disposal = static_cast<std::uint8_t>(((*gce)[1] >> 2) & 7);
        // An index outside the palette names no colour: the frame is then opaque.
        if (((*gce)[1] & 1) != 0 && (*gce)[4] < frame.paletteSize) {
            frame.transparentIndex = (*gce)[4];
            hasTransparency_ = true;
        }
        const std::uint32_t delay = LoadU16LE(gce->data() + 2);
        // The file counts hundredths of a second: 7 becomes 70 ms. The frame is not in frames_
        // yet, so back() below is the one before it.
        frame.delay = delay == 0 ? kGifZeroDelayMs : delay * 10;
        if (!frames_.empty()) frame.startTime = frames_.back().startTime + frames_.back().delay;
    }
    std::uint8_t codeSize = 0;
    if (!ReadByte(codeSize)) return cutOrFail();
    if (codeSize < 1 || codeSize > 8) return Fail(kGifBadCodeSize);
    frame.minimumCodeSize = codeSize;
    SkipSubBlocks();
    // A cut frame ends at the end of the file; its data decodes as far as it goes.
    frame.dataEndOffset = FileTell(file_.get()) - 1;
    // Added last, so that a failed or cut descriptor never leaves a half-filled record for
    // DecodeFrame to use.
    frames_.push_back(frame);
    return kGifOk;
}

int GifDecoder::ScanFrames(std::uint32_t count) {
    if (!file_ || scanned_) return status_ = kGifNotReady;
    const int header = ReadHeader();
    if (header != kGifOk) return header;
    // Set before the walk, so a scan limited by count cannot be resumed: further frames need a new
    // Open. A failing seek below gives kGifOk with no frames, so callers must check Frames() as
    // well.
    scanned_ = true;
    if (FileSeek(file_.get(), dataStart_, 0) != 1) return status_ = kGifOk;
    GifControlBytes gce{};
    bool gcePending = false;
    std::uint8_t introducer = 0;
    while (frames_.size() < count && ReadByte(introducer)) {
        if (introducer == kExtensionIntroducer) {
            // A Graphic Control extension belongs to the next image. Writers put the loop
            // block between the first frame's control and its image, so an application
            // extension leaves the control pending; any other extension ends it.
            const Extension extension = ReadExtension(gce);
            if (extension != Extension::kApplication)
                gcePending = extension == Extension::kGraphicControl;
        } else if (introducer == kImageSeparator) {
            const int result = ReadImageDescriptor(gcePending ? &gce : nullptr);
            if (result != kGifOk) return result;
            gcePending = false;
        } else {
            break;  // the trailer, or anything that cannot start a block
        }
    }
    return status_ = kGifOk;
}

// Reads from the current file position and stops just past the table, where DecodeFrame expects
// the code size byte. count may be at most 256, the room in rgb. Entries that a cut table does not
// reach keep what they held. transparentIndex is below count because ReadImageDescriptor checked
// it.
void GifDecoder::ReadPaletteInto(std::uint32_t count, PaletteEntry* entries, int transparentIndex) {
    std::uint8_t rgb[3 * 256];
    const std::ptrdiff_t got = FileRead(file_.get(), rgb, 3 * count);
    const std::uint32_t complete = got > 0 ? static_cast<std::uint32_t>(got) / 3 : 0;
    for (std::uint32_t i = 0; i < complete; ++i)
        entries[i] = PaletteEntry{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255};
    if (transparentIndex >= 0) entries[transparentIndex].alpha = 0;
}

int GifDecoder::DecodeFrame(std::uint32_t index, BitmapPixels& target) {
    if (!file_) return status_ = kGifNotReady;
    if (index >= frames_.size()) return status_ = kGifNoSuchFrame;
    const GifFrameRecord& frame = frames_[index];
    const bool transparent = frame.transparentIndex >= 0;
    const int sizeCheck = CheckBitmapSize(frame.width, frame.height);
    if (sizeCheck != kImageOk) {
        target.Clear();
        return status_ = sizeCheck == kImageOutOfMemory ? kGifOutOfMemory : kGifBadDescriptor;
    }
    if (!target.SetPalettePixels(frame.width, frame.height, nullptr, true, false, nullptr,
                                 frame.paletteSize, transparent))
        return status_ = kGifOutOfMemory;
    if (FileSeek(file_.get(), frame.tableOrDataOffset, 0) != 1) return Fail(kGifBadLzwData);
    PaletteEntry* palette = target.Palette();
    if (frame.hasLocalTable) {
        ReadPaletteInto(frame.paletteSize, palette, frame.transparentIndex);
    } else if (frame.paletteSize != 0) {
        std::memcpy(palette, globalPalette_.data(), frame.paletteSize * sizeof(PaletteEntry));
        if (transparent) palette[frame.transparentIndex].alpha = 0;
    }

    std::uint8_t codeSize = 0;
    if (!ReadByte(codeSize) || codeSize < 1 || codeSize > 8) return Fail(kGifBadLzwData);
    // The data lies between the code size byte and the recorded terminator.
    const std::int64_t span = frame.dataEndOffset - frame.tableOrDataOffset + 2;
    if (span <= 0) return Fail(kGifBadLzwData);
    // The size is an upper bound, since sub-block size bytes and a local table are counted too.
    // With the code size byte at 100, one sub-block of 5 bytes and the terminator at 107, span is
    // 9 and 5 bytes are used.
    OwnedBytes data(static_cast<std::uint8_t*>(MemAlloc(static_cast<std::size_t>(span))));
    if (!data) return status_ = kGifOutOfMemory;
    std::size_t used = 0;
    std::uint8_t size = 0;
    // A sub-block that would not fit in the buffer is not read, and a short read ends the loop;
    // the bytes gathered so far are still decoded.
    while (ReadByte(size) && size != 0 && used + size <= static_cast<std::size_t>(span)) {
        const std::ptrdiff_t got = FileRead(file_.get(), data.get() + used, size);
        if (got > 0) used += static_cast<std::size_t>(got);
        if (got != size) break;
    }
    const std::size_t stride = IndexStride(frame.width);
    // The returned bit count is ignored: image data that ends early still gives kGifOk.
    DecodeLzw({data.get(), used}, {target.IndexRows(), stride * frame.height}, codeSize, stride,
              frame.width, frame.height, frame.interlaced);
    return status_ = kGifOk;
}

}  // namespace quenvar
