/*
 * Plays the root clip and prints each frame's display list into one growing text buffer.
 * AttachRoot comes first, then Configure, which resets the player and the text, then WriteAll or
 * repeated WriteFrame calls, Finish and TakeOutput. All visible text goes through Print, which
 * sets `lost_` when the buffer fails or grows too large; WriteFrame and Finish then report
 * failure. `finished_` records that the text has its closing 0 byte, which the reported length
 * leaves out.
 */
#include "engine/output/listing_writer.h"

#include <cstdarg>

#include "engine/core/bin.h"
#include "engine/core/geometry_text.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

constexpr std::uint32_t kTextInitialSize = 16384;
constexpr float kTextGrowthFactor = 2.0f;
// A listing beyond this is refused as lost: a few records that nest clips in clips over many
// frames would otherwise print for minutes.
constexpr std::uint32_t kMaxTextSize = 256u << 20;

}  // namespace

// The filter keeps `this`. That holds because the player is a member of the writer and the base
// class forbids copying.
ListingWriter::ListingWriter()
    : MediaOutput(OutputKind::kListing),
      text_(kTextInitialSize, kTextInitialSize, kTextGrowthFactor) {
    // Characters meant only for other output kinds (their debug windows) are not shown.
    player_.SetPlaceFilter([this](const Bin& bin) { return IncludesCharacter(bin.Id()) != 0; });
}

ListingWriter::~ListingWriter() = default;

int ListingWriter::AttachRoot(DictionaryEntry* rootEntry) {
    return AttachRootBin(rootEntry);
}

int ListingWriter::Reset() {
    MovieClipBin* root = RootClip();
    if (root == nullptr) return 0;
    if (player_.SetRoot(root, nullptr, nullptr) == nullptr) return 0;
    framesWritten_ = 0;
    lost_ = false;
    finished_ = false;
    return text_.Allocate(kTextInitialSize, kTextInitialSize, kTextGrowthFactor) != nullptr ? 1 : 0;
}

int ListingWriter::Configure(CompileState& state) {
    if (!Reset()) return 0;
    ReadCommonSettings(state, true);
    return 1;
}

void ListingWriter::Print(const char* format, ...) {
    // After a loss nothing more is appended, so callers need not test each call. The return stands
    // before va_start, which must be matched by va_end.
    if (lost_) return;
    std::va_list args;
    va_start(args, format);
    // Every format printed here writes at least one byte, so 0 means the text could not grow.
    if (text_.VPrintf(format, args) == 0 || text_.UsedSize() > kMaxTextSize) lost_ = true;
    va_end(args);
}

int ListingWriter::WriteAll() {
    MovieClipBin* root = RootClip();
    if (root == nullptr) return 0;
    // The frame counter and the player must go back together, as WriteFrame numbers frames by the
    // one and draws them from the other. Text already printed stays; only Reset empties it.
    framesWritten_ = 0;
    player_.Rewind();
    const std::uint32_t frames = root->FrameCount();
    for (std::uint32_t i = 0; i < frames; ++i) {
        const int result = WriteFrame();
        if (result == -1) return 0;
        // A result of 0 means no frame is left, which ends the listing without failing it.
        if (result != 1) break;
    }
    return 1;
}

int ListingWriter::WriteFrame() {
    MovieClipBin* root = RootClip();
    if (root == nullptr || text_.Data() == nullptr) return -1;
    if (framesWritten_ >= root->FrameCount()) return 0;
    // The player must step to the frame before its items can be built.
    if (!player_.Advance() || !player_.BuildFrameItems()) return -1;
    Print("= Frame %u ======================\n", framesWritten_);
    const auto items = player_.Items();
    for (std::uint32_t i = 0; i < items.size() && !lost_; ++i) PrintItem(i, items[i]);
    Print("\n");
    ++framesWritten_;
    // A listing with lost lines would look whole but is not.
    return lost_ ? -1 : 1;
}

void ListingWriter::PrintItem(std::uint32_t index, const FrameItem& item) {
    const Bin& character = *item.character;
    Print("[%u] id=%i (%s), inner: %u/%u\n    Matrix=%s", index, character.Id(),
          BinKindName(character.Kind()), item.nestingLevel, item.depth,
          MatrixText(item.matrix).Get());
    if (!item.colorTransform.IsIdentity()) {
        Print("\n    CXForm=%s", ColorTransformText(item.colorTransform).Get());
    }
    Print("\n");
    // A ratio of 0 and a negative index mean that there is nothing to show; index 0 is a real
    // item, hence `>= 0`. A ratio of 5 without a mask prints "ratio=5, ".
    if (item.ratio != 0 || item.lastClippedItem >= 0) {
        Print("    ");
        if (item.ratio != 0) Print("ratio=%u, ", item.ratio);
        if (item.lastClippedItem >= 0) Print("clipDepthIndex=%i, ", item.lastClippedItem);
        Print("\n");
    }
    Print("\n");
}

int ListingWriter::Finish() {
    // The flag lets Finish be called again without adding a second 0 byte.
    if (!finished_ && text_.Data() != nullptr) {
        if (text_.WriteU8(0) == 0) lost_ = true;
        finished_ = true;
    }
    // The player lets go of the root even after a loss; Reset gives it a root again.
    player_.ClearRoot();
    return lost_ || text_.Data() == nullptr ? 0 : 1;
}

const std::uint8_t* ListingWriter::GetOutput(std::uint32_t* length) {
    if (length != nullptr) {
        // 100 characters and the closing 0 make 101 used bytes, reported as 100.
        const std::uint32_t used = text_.UsedSize();
        *length = finished_ && used > 0 ? used - 1 : used;
    }
    return text_.Data();
}

OutputBytes ListingWriter::TakeOutput(std::uint32_t* length) {
    // The length must be read before the buffer is detached and while `finished_` still tells
    // whether a 0 byte was added.
    GetOutput(length);
    finished_ = false;
    return OutputBytes(text_.Detach());
}

}  // namespace quenvar
