/*
 * Assembles a small SWF movie in memory. The bodies of the field definition and of its placement
 * are written to buffers of their own first, because a tag's header states the length of its body.
 * They then follow the file header as tags, and the total length is filled in at the end, once it
 * is known.
 */
#include "engine/core/session/debug_movie.h"

#include <string_view>
#include <vector>

#include "engine/core/byte_buffer.h"

namespace quenvar {
namespace {

constexpr std::uint32_t kTagEnd = 0;
constexpr std::uint32_t kTagShowFrame = 1;
constexpr std::uint32_t kTagPlaceObject2 = 26;
constexpr std::uint32_t kTagDefineEditText = 37;

// Stage and field size in twips.
constexpr std::int32_t kWidth = 8000;
constexpr std::int32_t kHeight = 3000;
constexpr std::uint16_t kFieldId = 1;

// Low half first, as SWF stores its numbers.
void WriteU32(ByteBuffer& out, std::uint32_t value) {
    out.WriteU16(value & 0xFFFF);
    out.WriteU16(value >> 16);
}

// A rectangle from (0, 0) in 15-bit signed fields.
void WriteRect(ByteBuffer& out, std::int32_t width, std::int32_t height) {
    // Five bits give the field width, then come xmin, xmax, ymin and ymax. Signed 15-bit fields
    // reach 16383, enough for both sizes here. The 5 + 4 * 15 = 65 bits end inside a ninth byte,
    // so they are flushed before whole bytes follow.
    constexpr int kBits = 15;
    out.ResetBits();
    out.WriteBits(kBits, 5);
    out.WriteBits(0, kBits);
    out.WriteBits(static_cast<std::uint32_t>(width), kBits);
    out.WriteBits(0, kBits);
    out.WriteBits(static_cast<std::uint32_t>(height), kBits);
    out.FlushBits();
}

void WriteTag(ByteBuffer& out, std::uint32_t code, const ByteBuffer& body) {
    const std::uint32_t length = body.UsedSize();
    // The low six bits hold the length, and 0x3F there announces a 32-bit length instead, so 62 is
    // the longest short body. The 5-byte placement gets 26 << 6 | 5 = 1669.
    if (length < 0x3F) {
        out.WriteU16(code << 6 | length);
    } else {
        out.WriteU16(code << 6 | 0x3F);
        WriteU32(out, length);
    }
    out.WriteBytes(body.Data(), length);
}

std::vector<std::uint8_t> BuildDebugMovie() {
    ByteBuffer field(256);
    field.WriteU16(kFieldId);
    WriteRect(field, kWidth, kHeight);
    // Has text, word wrap, multi-line, read-only, has colour; then a border.
    field.WriteU8(0x80 | 0x40 | 0x20 | 0x08 | 0x04);
    field.WriteU8(0x08);
    field.WriteBytes("\x00\x00\x00\xFF", 4);  // opaque black
    // The variable the field is bound to comes first, then the initial text that the has-text flag
    // announces.
    field.WriteTextZA("__quenvarLogText");
    field.WriteTextZA("{__quenvarLogText}");

    ByteBuffer place(16);
    place.WriteU8(0x02);  // has character
    place.WriteU16(1);    // depth
    place.WriteU16(kFieldId);

    ByteBuffer movie(1024);
    movie.WriteTextA("FWS");
    movie.WriteU8(5);
    WriteU32(movie, 0);  // file length, set below
    WriteRect(movie, kWidth, kHeight);
    movie.WriteU16(12 << 8);  // 12 frames a second, 8.8 fixed point
    movie.WriteU16(1);        // one frame
    WriteTag(movie, kTagDefineEditText, field);
    WriteTag(movie, kTagPlaceObject2, place);
    const ByteBuffer empty;
    WriteTag(movie, kTagShowFrame, empty);
    WriteTag(movie, kTagEnd, empty);

    std::vector<std::uint8_t> bytes(movie.Data(), movie.Data() + movie.UsedSize());
    const std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
    // The length sits after the three signature bytes and the version byte, low byte first, and
    // counts the header too.
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    return bytes;
}

}  // namespace

std::span<const std::uint8_t> BuiltInDebugMovie() {
    // Built on the first call and kept until the process exits, so the returned span stays valid
    // between calls.
    static const std::vector<std::uint8_t> movie = BuildDebugMovie();
    return movie;
}

}  // namespace quenvar
