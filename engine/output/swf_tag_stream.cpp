/*
 * Assembles an SWF tag sequence in one growing byte buffer. A tag starts with a long header and a
 * placeholder length; closing it measures the body and either patches the length or cuts the
 * header down to the short form. A sprite keeps its own header offset and frame count, so ordinary
 * tags can be opened and closed inside it. Begin must run before anything is written, and failed
 * writes set a lasting flag instead of stopping the caller. Compression comes last, replacing
 * everything after the file header.
 */
#include "engine/output/swf_tag_stream.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "engine/core/code_pages.h"
#include "engine/core/math_util.h"
#include "engine/core/zlib_helpers.h"
#include "engine/movie/control_record.h"
#include "engine/movie/script_bin.h"
#include "engine/output/swf_packed_ranges.h"

namespace quenvar {

namespace {

// A 2-byte code word and a 4-byte length.
constexpr std::uint32_t kLongHeaderBytes = 6;
constexpr std::uint32_t kLengthPlaceholder = 0x99999999u;
// These bytes stay uncompressed at the start of the file, so CompressBody leaves them in place.
constexpr std::uint32_t kFileHeaderBytes = 8;

// The low six bits normally hold the length; all ones announce that a 32-bit length follows. Code
// 12 gives 12 << 6 | 63, which is 0x033F.
std::uint16_t LongHeaderWord(std::uint16_t code) {
    return static_cast<std::uint16_t>(code << 6 | 0x3F);
}

// Image and sound-block tags keep the long header whatever their size: players expect it.
bool NeedsLongHeader(std::uint16_t code) {
    switch (code) {
        case kSwfTagDefineBits:
        case kSwfTagSoundStreamBlock:
        case kSwfTagDefineBitsLossless:
        case kSwfTagDefineBitsJpeg2:
        case kSwfTagDefineBitsJpeg3:
        case kSwfTagDefineBitsLossless2:
            return true;
        default:
            return false;
    }
}

// Symmetric, since field widths are sized from magnitudes.
std::int32_t Clamp(std::int32_t value, std::int32_t limit) {
    return std::clamp(value, -limit, limit);
}

std::uint32_t ClampId(std::uint32_t value) {
    return std::min(value, kSwfMaxId);
}

}  // namespace

// One bit more than the magnitude needs, for the sign: 5 takes three bits, so the field is 4 wide.
int SwfSignedBits(std::uint32_t maxMagnitude) {
    return BitWidth(maxMagnitude) + 1;
}

SwfTagStream::SwfTagStream() = default;
SwfTagStream::~SwfTagStream() = default;

// Drops any earlier output and clears the tag, sprite, JPEG table and error state. When the
// allocation fails there is no buffer, so later non-empty writes only set failed_.
int SwfTagStream::Begin(std::uint32_t initialSize, std::uint32_t growStep, float growthFactor) {
    tagOpen_ = false;
    tagHeader_ = 0;
    tagCode_ = 0;
    rootFrameCount_ = 0;
    spriteOpen_ = false;
    spriteHeader_ = 0;
    spriteFrameCount_ = 0;
    jpegTablesWritten_ = false;
    jpegTablesQuality_ = kSwfNoJpegQuality;
    failed_ = false;
    // With an initial size of 0 the buffer uses its own defaults, and growStep and growthFactor
    // are ignored.
    output_ = initialSize == 0 ? std::make_unique<ByteBuffer>()
                               : std::make_unique<ByteBuffer>(initialSize, growStep, growthFactor);
    if (output_->Allocate() == nullptr) {
        output_.reset();
        failed_ = true;
        return 0;
    }
    return 1;
}

const std::uint8_t* SwfTagStream::Data() const {
    return output_ != nullptr ? output_->Data() : nullptr;
}

std::uint32_t SwfTagStream::Position() const {
    return output_ != nullptr ? output_->Position() : 0;
}

// Hands the bytes to the caller and leaves the stream without a buffer until the next Begin. The
// length is read first because Position() gives 0 once output_ is gone.
std::unique_ptr<std::uint8_t, MemDeleter> SwfTagStream::TakeOutput(std::uint32_t* length) {
    if (length != nullptr) *length = Position();
    std::unique_ptr<std::uint8_t, MemDeleter> bytes(output_ != nullptr ? output_->Detach()
                                                                       : nullptr);
    output_.reset();
    return bytes;
}

// Failure is sticky: a later successful write does not clear it, so callers can write a whole tag
// and check afterwards.
void SwfTagStream::Store(std::uint32_t written, std::uint32_t expected) {
    if (written != expected) failed_ = true;
}

bool SwfTagStream::HasBytes(std::uint32_t offset, std::uint32_t count) const {
    // The sum is taken in 64 bits, so an offset near the 32-bit limit cannot wrap round and pass
    // the test.
    return output_ != nullptr && std::uint64_t{offset} + count <= output_->UsedSize();
}

void SwfTagStream::BeginBits() {
    if (output_ != nullptr) output_->ResetBits();
}

void SwfTagStream::FlushBits() {
    if (output_ == nullptr || output_->FlushBits() == 0) failed_ = true;
    // Resets the bit state even after a failure, so the next bit group does not inherit leftover
    // bits.
    BeginBits();
}

void SwfTagStream::WriteByte(std::uint32_t value) {
    Store(output_ != nullptr ? output_->WriteU8(value) : 0, 1);
}

void SwfTagStream::WriteU16(std::uint32_t value) {
    Store(output_ != nullptr ? output_->WriteU16(value) : 0, 2);
}

void SwfTagStream::WriteU32(std::uint32_t value) {
    // Low byte first, as SWF stores integers: 0x11223344 becomes 44 33 22 11.
    const std::array<std::uint8_t, 4> bytes = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    WriteBytes(bytes);
}

void SwfTagStream::WriteBytes(std::span<const std::uint8_t> bytes) {
    // An empty write succeeds even without a buffer, since this test comes before the one for
    // output_.
    if (bytes.empty()) return;
    // The size is checked before it is narrowed to 32 bits below.
    if (output_ == nullptr || bytes.size() > ByteBuffer::kMaxSize) {
        failed_ = true;
        return;
    }
    Store(output_->WriteBytes(bytes.data(), bytes.size()),
          static_cast<std::uint32_t>(bytes.size()));
}

void SwfTagStream::WriteTextZ(std::string_view text) {
    WriteBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    WriteByte(0);
}

void SwfTagStream::WriteTextUtf8(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A pair stands for one character: encoding its halves one by one would give two
        // replacement characters instead.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
            // U+1F600. The extra increment skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        std::array<char, 4> bytes{};
        const int count = UnicodeToUTF8Char(c, bytes.data());
        WriteBytes(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::size_t>(count)});
    }
    WriteByte(0);
}

// Overwrites bytes already written and leaves the write position alone, so a field can be filled
// in while output continues at the end.
void SwfTagStream::PatchU16(std::uint32_t offset, std::uint32_t value) {
    if (!HasBytes(offset, 2)) {
        failed_ = true;
        return;
    }
    const std::array<std::uint8_t, 2> bytes = {static_cast<std::uint8_t>(value),
                                               static_cast<std::uint8_t>(value >> 8)};
    std::copy(bytes.begin(), bytes.end(), output_->Data() + offset);
}

void SwfTagStream::PatchU32(std::uint32_t offset, std::uint32_t value) {
    PatchU16(offset, value & 0xFFFF);
    PatchU16(offset + 2, value >> 16);
}

// Always reserves the long form, because the body length is not known yet. The header is
// remembered as an offset rather than a pointer, which stays valid when the buffer grows.
void SwfTagStream::OpenTag(std::uint16_t code) {
    assert(!tagOpen_ && "tags do not nest; sprites have their own slot");
    tagHeader_ = Position();
    tagCode_ = code;
    tagOpen_ = true;
    WriteU16(LongHeaderWord(code));
    WriteU32(kLengthPlaceholder);
}

// Rewrites the code word with the length in its low six bits, then removes the 4-byte length
// field. With code 12 and length 20 the word is 12 << 6 | 20, or 788. The body moves down four
// bytes, so offsets saved inside it become stale, while those before it, such as an enclosing
// sprite's header, still hold.
void SwfTagStream::ShortenHeader(std::uint32_t header, std::uint16_t code, std::uint32_t length) {
    PatchU16(header, static_cast<std::uint32_t>(code) << 6 | length);
    if (output_ == nullptr || output_->RemoveRange(header + 2, header + kLongHeaderBytes) == 0) {
        failed_ = true;
        return;
    }
    // Writing has to resume directly after the shortened body.
    output_->Seek(output_->UsedSize());
}

void SwfTagStream::CloseTag() {
    if (!tagOpen_) return;
    tagOpen_ = false;
    const std::uint32_t bodyStart = tagHeader_ + kLongHeaderBytes;
    if (!HasBytes(tagHeader_, kLongHeaderBytes)) {
        failed_ = true;
        return;
    }
    // The length counts the body alone, so the write position must be at the end of the tag when
    // it is closed.
    const std::uint32_t length = Position() - bodyStart;
    if (length < kSwfShortTagLimit && !NeedsLongHeader(tagCode_)) {
        ShortenHeader(tagHeader_, tagCode_, length);
    } else {
        PatchU32(tagHeader_ + 2, length);
    }
}

// For bodies whose size is known beforehand, so nothing needs patching. The length must be below
// 63, as 63 would announce a long header; the caller then has to write exactly that many bytes.
void SwfTagStream::WriteShortHeader(std::uint16_t code, std::uint32_t length) {
    WriteU16(static_cast<std::uint32_t>(code) << 6 | (length & 0x3F));
}

void SwfTagStream::WriteRect(const Rect& rect) {
    const std::array<std::int32_t, 4> values = {
        Clamp(rect.xmin, kSwfMax31BitValue), Clamp(rect.xmax, kSwfMax31BitValue),
        Clamp(rect.ymin, kSwfMax31BitValue), Clamp(rect.ymax, kSwfMax31BitValue)};
    std::uint32_t magnitude = 0;
    for (const std::int32_t value : values) magnitude = MaxMagnitude(value, magnitude);
    // The four fields share the width of the largest magnitude. For 0, 200, 0 and 100 the value
    // 200 needs eight bits, so each field takes 9 and the group 5 + 36 = 41 bits, padded to 6
    // bytes.
    const int bits = SwfSignedBits(magnitude);
    BeginBits();
    WriteBits(static_cast<std::uint32_t>(bits), 5);
    for (const std::int32_t value : values) WriteBits(static_cast<std::uint32_t>(value), bits);
    FlushBits();
}

void SwfTagStream::WriteMatrix(const Matrix* matrix) {
    BeginBits();
    if (matrix == nullptr) {
        // No scale, no rotation and a translation width of 0: an identity matrix in one byte after
        // padding.
        WriteBits(0, 7);
        FlushBits();
        return;
    }
    // A pair of fields shares one 5-bit width, which holds at most 31-bit values.
    const auto writePair = [this](std::int32_t first, std::int32_t second, bool zeroWidthOk) {
        first = Clamp(first, kSwfMax31BitValue);
        second = Clamp(second, kSwfMax31BitValue);
        const std::uint32_t magnitude = MaxMagnitude(second, MaxMagnitude(first, 0));
        // Only the translation may use width 0, which reads back as two zeros. Scale and rotation
        // pairs keep at least the sign bit.
        const int bits = zeroWidthOk && magnitude == 0 ? 0 : SwfSignedBits(magnitude);
        WriteBits(static_cast<std::uint32_t>(bits), 5);
        WriteBits(static_cast<std::uint32_t>(first), bits);
        WriteBits(static_cast<std::uint32_t>(second), bits);
    };
    // A missing scale reads as 1 and a missing rotation as 0, so those pairs are left out when
    // they hold just that. The translation has no such flag and is written in any case.
    const bool hasScale = matrix->a != kFixedOne || matrix->d != kFixedOne;
    WriteBits(hasScale ? 1 : 0, 1);
    if (hasScale) writePair(matrix->a, matrix->d, false);
    const bool hasRotate = matrix->b != 0 || matrix->c != 0;
    WriteBits(hasRotate ? 1 : 0, 1);
    if (hasRotate) writePair(matrix->b, matrix->c, false);
    writePair(matrix->tx, matrix->ty, true);
    FlushBits();
}

void SwfTagStream::WriteColorTransform(const ColorTransform& transform, bool withAlpha) {
    const bool hasMultiply = (transform.flags & kColorTransformMultiply) != 0;
    const bool hasAdd = (transform.flags & kColorTransformAdd) != 0;
    const bool ownAlpha = (transform.flags & kColorTransformAlpha) != 0;
    const int channels = withAlpha ? 4 : 3;
    std::array<std::int32_t, 4> multiply{};
    std::array<std::int32_t, 4> add{};
    std::uint32_t magnitude = 0;
    for (int i = 0; i < channels; ++i) {
        // Without an alpha term of its own, the transform gets a default term in that channel, so
        // whatever terms[i] holds there is ignored.
        const ColorTerm term = i == kAlphaChannel && !ownAlpha ? ColorTerm{} : transform.terms[i];
        // The 4-bit width field limits the terms to 15 bits.
        multiply[i] = Clamp(term.multiply, kSwfMax15BitValue);
        add[i] = Clamp(term.add, kSwfMax15BitValue);
        // Terms that are not written must not widen the fields. A multiply term of 256 needs nine
        // bits and so makes the width 10.
        if (hasMultiply) magnitude = MaxMagnitude(multiply[i], magnitude);
        if (hasAdd) magnitude = MaxMagnitude(add[i], magnitude);
    }
    const int bits = SwfSignedBits(magnitude);
    BeginBits();
    // The add flag comes before the multiply flag, although the multiply terms come before the add
    // terms.
    WriteBits(hasAdd ? 1 : 0, 1);
    WriteBits(hasMultiply ? 1 : 0, 1);
    WriteBits(static_cast<std::uint32_t>(bits), 4);
    if (hasMultiply)
        for (int i = 0; i < channels; ++i) WriteBits(static_cast<std::uint32_t>(multiply[i]), bits);
    if (hasAdd)
        for (int i = 0; i < channels; ++i) WriteBits(static_cast<std::uint32_t>(add[i]), bits);
    FlushBits();
}

void SwfTagStream::WriteRgb(std::uint32_t colour) {
    WriteByte(colour >> 16);
    WriteByte(colour >> 8);
    WriteByte(colour);
}

// The colour holds alpha in its top byte, but the record wants it last: 0x80FF4020 is written as
// FF 40 20 80.
void SwfTagStream::WriteRgba(std::uint32_t colour) {
    WriteRgb(colour);
    WriteByte(colour >> 24);
}

void SwfTagStream::WriteEnd() {
    WriteShortHeader(kSwfTagEnd, 0);
}

void SwfTagStream::WriteShowFrame() {
    WriteShortHeader(kSwfTagShowFrame, 0);
    // The frame belongs to the open sprite if there is one; EndSprite later stores that count in
    // the sprite's header.
    if (spriteOpen_) {
        ++spriteFrameCount_;
    } else {
        ++rootFrameCount_;
    }
}

void SwfTagStream::WriteSetBackgroundColor(std::uint32_t colour) {
    WriteShortHeader(kSwfTagSetBackgroundColor, 3);
    WriteRgb(colour);
}

void SwfTagStream::WriteProtect() {
    WriteShortHeader(kSwfTagProtect, 0);
}

void SwfTagStream::WritePlaceObject(std::uint32_t id, std::uint32_t depth, const Matrix* matrix,
                                    const ColorTransform* transform) {
    OpenTag(kSwfTagPlaceObject);
    WriteU16(ClampId(id));
    WriteU16(ClampId(depth));
    WriteMatrix(matrix);
    if (transform != nullptr) WriteColorTransform(*transform, false);
    CloseTag();
}

void SwfTagStream::WriteRemoveObject(std::uint32_t id, std::uint32_t depth) {
    WriteShortHeader(kSwfTagRemoveObject, 4);
    WriteU16(ClampId(id));
    WriteU16(ClampId(depth));
}

void SwfTagStream::WriteRemoveObject2(std::uint32_t depth) {
    WriteShortHeader(kSwfTagRemoveObject2, 2);
    WriteU16(ClampId(depth));
}

// Picks the older place tag when it can express the record, else PlaceObject2. Returns 0 only when
// the clip actions cannot be written.
int SwfTagStream::WritePlace(const ControlRecord& record) {
    const std::uint32_t flags = record.placeFlags;
    const bool move = (flags & kPlaceMove) != 0;
    const Matrix* matrix = nullptr;
    // An identity matrix is left out for a new object, where it is the default. In a move it has
    // to be written, because a missing matrix means that the object keeps its present one; the
    // colour transform follows the same rule.
    if ((flags & kPlaceHasMatrix) != 0 && (move || record.matrix.IsIdentity() == 0))
        matrix = &record.matrix;
    const ColorTransform* transform = nullptr;
    if ((flags & kPlaceHasColorTransform) != 0 && (move || record.colorTransform.IsIdentity() == 0))
        transform = &record.colorTransform;
    const bool countActions = (flags & kPlaceHasClipActions) != 0 && record.clipActions != nullptr;
    // PlaceObject has no room for a name, move, ratio, clip depth, alpha terms or actions. A
    // present but empty action list also selects PlaceObject2, though its action flag then stays
    // clear.
    const bool needsPlace2 =
        (flags & (kPlaceHasName | kPlaceMove | kPlaceHasRatio | kPlaceHasClipDepth)) != 0 ||
        (transform != nullptr && (transform->flags & kColorTransformAlpha) != 0) || countActions;
    if (!needsPlace2) {
        WritePlaceObject(record.characterId, record.depth, matrix, transform);
        return 1;
    }
    return WritePlaceObject2(record, matrix, transform, countActions);
}

int SwfTagStream::WritePlaceObject2(const ControlRecord& record, const Matrix* matrix,
                                    const ColorTransform* transform, bool countActions) {
    const std::uint32_t flags = record.placeFlags;
    const bool hasActions = countActions && !record.clipActions->entries.empty();
    const bool hasName = (flags & kPlaceHasName) != 0;
    std::uint32_t tagFlags = 0;
    if (hasActions) tagFlags |= 0x80;
    if ((flags & kPlaceHasClipDepth) != 0) tagFlags |= 0x40;
    if (hasName) tagFlags |= 0x20;
    if ((flags & kPlaceHasRatio) != 0) tagFlags |= 0x10;
    if (transform != nullptr) tagFlags |= 0x08;
    if (matrix != nullptr) tagFlags |= 0x04;
    if ((flags & kPlaceHasCharacter) != 0) tagFlags |= 0x02;
    if ((flags & kPlaceMove) != 0) tagFlags |= 0x01;

    OpenTag(kSwfTagPlaceObject2);
    const std::uint32_t header = tagHeader_;
    // The flags are the reader's only guide to the fields after the depth, so each write below
    // must follow its flag and keep this order.
    WriteByte(tagFlags);
    WriteU16(ClampId(record.depth));
    if ((tagFlags & 0x02) != 0) WriteU16(ClampId(record.characterId));
    if (matrix != nullptr) WriteMatrix(matrix);
    if (transform != nullptr) WriteColorTransform(*transform, true);
    if ((tagFlags & 0x10) != 0) WriteU16(record.ratio);
    if (hasName) {
        const char* name = record.instanceName.get();
        WriteTextZ(name != nullptr ? std::string_view(name) : std::string_view());
    }
    if ((tagFlags & 0x40) != 0) WriteU16(record.clipDepth);
    if (hasActions && WriteClipActions(record) == 0) {
        // A clip whose event code is missing is not placed at all.
        tagOpen_ = false;
        if (output_ != nullptr) output_->Truncate(header);
        return 0;
    }
    CloseTag();
    return 1;
}

// Event flags are 32 bits wide from version 6 on and 16 bits before, and the same width must be
// used for the summary, each entry and the end mark. Returns 0 without writing anything when an
// entry lacks its script or byte code.
int SwfTagStream::WriteClipActions(const ControlRecord& record) {
    const bool wideFlags = version_ >= 6;
    const auto writeEvents = [this, wideFlags](std::uint32_t events) {
        if (wideFlags) {
            WriteU32(events);
        } else {
            WriteU16(events & 0xFFFF);
        }
    };
    const auto& entries = record.clipActions->entries;
    const std::uint32_t eventMask = wideFlags ? 0xFFFFFFFFu : 0xFFFFu;
    std::uint32_t allEvents = 0;
    // The scripts are checked in a pass of their own, because the union of the events has to
    // precede the first entry.
    for (const ClipActionEntry& entry : entries) {
        if (entry.script == nullptr || entry.script->GetByteCode(nullptr) == nullptr) return 0;
        allEvents |= entry.events;
    }
    WriteU16(0);
    writeEvents(allEvents);
    for (const ClipActionEntry& entry : entries) {
        // Flags that read as 0 in this width would end the list early; such an entry can
        // never run anyway.
        if ((entry.events & eventMask) == 0) continue;
        std::uint32_t length = 0;
        const std::uint8_t* code = entry.script->GetByteCode(&length);
        writeEvents(entry.events);
        // The key code exists only where the flags are 32 bits wide; in 16-bit flags the key
        // press bit is gone and a key byte would be read as the first action.
        const bool keyCode = wideFlags && (entry.events & kClipEventKeyPress) != 0;
        // The length covers the key byte as well: 10 bytes of code with a key are announced as 11.
        WriteU32(length + (keyCode ? 1 : 0));
        if (keyCode) WriteByte(entry.keyCode);
        WriteBytes({code, length});
    }
    // Zero flags end the list.
    writeEvents(0);
    return 1;
}

void SwfTagStream::WriteRemove(const ControlRecord& record) {
    // Without an id the depth alone identifies the object, which takes the shorter RemoveObject2.
    if (record.hasId != 0) {
        WriteRemoveObject(record.characterId, record.depth);
    } else {
        WriteRemoveObject2(record.depth);
    }
}

// A negative sprite id writes a plain frame action, any other an init action for that sprite.
// Returns 0 when there is no script or code; empty code counts as success but writes no tag.
int SwfTagStream::WriteDoAction(const ScriptBin* script, std::int32_t spriteId) {
    if (script == nullptr) return 0;
    std::uint32_t length = 0;
    const std::uint8_t* code = script->GetByteCode(&length);
    if (code == nullptr) return 0;
    if (length == 0) return 1;
    if (spriteId < 0) {
        OpenTag(kSwfTagDoAction);
    } else {
        OpenTag(kSwfTagDoInitAction);
        WriteU16(static_cast<std::uint32_t>(spriteId));
    }
    WriteBytes({code, length});
    CloseTag();
    return 1;
}

void SwfTagStream::WriteFrameLabel(const char* label, std::int32_t anchor) {
    OpenTag(kSwfTagFrameLabel);
    WriteTextZ(label != nullptr ? std::string_view(label) : std::string_view());
    // Absent for a negative value, while 0 is still written as a byte.
    if (anchor >= 0) WriteByte(static_cast<std::uint32_t>(anchor));
    CloseTag();
}

void SwfTagStream::WriteExportAssets(std::uint32_t id, const char* name) {
    OpenTag(kSwfTagExportAssets);
    WriteU16(1);
    WriteU16(ClampId(id));
    WriteTextZ(name != nullptr ? std::string_view(name) : std::string_view());
    CloseTag();
}

// Returns 0 if a sprite is already open, as sprites do not nest. The header goes into the sprite's
// own slot rather than through OpenTag, which leaves that slot free for the tags inside.
int SwfTagStream::BeginSprite(std::uint32_t id) {
    if (spriteOpen_) return 0;
    spriteOpen_ = true;
    spriteHeader_ = Position();
    spriteFrameCount_ = 0;
    WriteU16(LongHeaderWord(kSwfTagDefineSprite));
    WriteU32(kLengthPlaceholder);
    WriteU16(id);
    // A provisional frame count that EndSprite overwrites.
    WriteU16(1);
    return 1;
}

// Close the last inner tag first, since the length runs up to the current position. The result
// tells whether a sprite was open; a header that cannot be patched sets failed_ and still returns
// 1.
int SwfTagStream::EndSprite() {
    if (!spriteOpen_) return 0;
    spriteOpen_ = false;
    if (!HasBytes(spriteHeader_, kLongHeaderBytes + 4)) {
        failed_ = true;
        return 1;
    }
    const std::uint32_t length = Position() - (spriteHeader_ + kLongHeaderBytes);
    // The count sits after the 6-byte header and the 2-byte id, and is at least 1 even without a
    // ShowFrame. It must be patched before ShortenHeader moves the body.
    PatchU16(spriteHeader_ + kLongHeaderBytes + 2, std::max<std::uint32_t>(spriteFrameCount_, 1));
    if (length < kSwfShortTagLimit) {
        ShortenHeader(spriteHeader_, kSwfTagDefineSprite, length);
    } else {
        PatchU32(spriteHeader_ + 2, length);
    }
    return 1;
}

// The saved tag and sprite header offsets are not adjusted, so moving bytes across an open header
// would leave them pointing at the wrong place.
void SwfTagStream::MoveRange(std::uint32_t start, std::uint32_t end, std::uint32_t destination) {
    if (output_ == nullptr) {
        failed_ = true;
        return;
    }
    output_->MoveRange(start, end, destination);
}

// Returns the new file size, 0 when packing saves nothing, or -1 when there is no complete header
// or the packing fails. With 0 or -1 the output is unchanged: a 1000-byte body that packs to 1000
// bytes stays as it is.
std::int64_t SwfTagStream::CompressBody(int level) {
    const std::uint32_t length = Position();
    if (output_ == nullptr || length < kFileHeaderBytes) return -1;
    const std::span<const std::uint8_t> body{output_->Data() + kFileHeaderBytes,
                                             length - kFileHeaderBytes};
    std::size_t packedSize = 0;
    std::unique_ptr<std::uint8_t[], MemDeleter> packed;
    // A movie that is mostly stored bitmaps keeps their compressed data as it is instead of
    // passing over it in full; the file stays within a fraction of a percent of a full pass.
    const std::vector<PackedRange> bitmaps = PackedBitmapRanges(body);
    std::size_t bitmapBytes = 0;
    for (const PackedRange& range : bitmaps) bitmapBytes += range.length;
    if (bitmapBytes > body.size() / 2) {
        packed = DeflateAroundPacked(body, bitmaps, packedSize, level);
    }
    // Serves both movies with few stored bitmaps and those where the first method gave no result.
    if (packed == nullptr) packed = DeflateBuffer(body, packedSize, level);
    if (packed == nullptr) return -1;
    if (packedSize >= length - kFileHeaderBytes) return 0;
    // The packed bytes are in a buffer of their own, so the old body can be dropped before they
    // are written.
    output_->Truncate(kFileHeaderBytes);
    WriteBytes({packed.get(), packedSize});
    // Marks the body as zlib-compressed. The other header bytes are left alone, so the file length
    // stored there must already be the uncompressed one.
    output_->Data()[0] = 'C';
    return static_cast<std::int64_t>(kFileHeaderBytes + packedSize);
}

}  // namespace quenvar
