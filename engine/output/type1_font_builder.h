// Builds the font program of one embedded PDF subfont in the Type 1 format from the glyph
// outlines of a font character: a clear-text part, an eexec-encrypted private part with one
// charstring per glyph (no hints), and no trailing zeros part. Outlines are in 1024 units per em
// with y downwards; the program has 1000 units per em and a FontMatrix that turns y over.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/byte_buffer.h"

namespace quenvar {

class FontBin;

// Charstring commands used by the builder.
inline constexpr std::uint32_t kT1ClosePath = 9;
inline constexpr std::uint32_t kT1Hsbw = 13;
inline constexpr std::uint32_t kT1EndChar = 14;
inline constexpr std::uint32_t kT1RLineTo = 5;
inline constexpr std::uint32_t kT1RRCurveTo = 8;
inline constexpr std::uint32_t kT1RMoveTo = 21;

// The format's encryption keys.
inline constexpr std::uint16_t kT1CharstringKey = 4330;
inline constexpr std::uint16_t kT1EexecKey = 55665;

// Type 1 encryption of the bytes in place, starting from the key.
void EncryptType1(std::span<std::uint8_t> bytes, std::uint16_t key);

// A font unit value scaled to 1000 per em and rounded half up.
std::int32_t ScaleToType1(double value);

class Type1FontBuilder {
public:
    Type1FontBuilder();

    // Adds the charstring and encoding entry of glyph `index` of the font's glyph table; returns
    // its byte code (the count of glyphs added before).
    std::uint32_t AddGlyph(std::uint32_t index, const FontBin& font);
    // Writes the whole program (uncompressed) under the font name; false when memory ran out.
    bool Build(std::string_view name);

    // Appends a charstring number / command to the buffer.
    static void WriteNumber(std::int32_t value, ByteBuffer& buffer);
    static void WriteCommand(std::uint32_t command, ByteBuffer& buffer);

    std::span<const std::uint8_t> Program() const { return {program_.Data(), program_.UsedSize()}; }
    std::uint32_t ClearLength() const { return clearLength_; }
    std::uint32_t EncryptedLength() const { return encryptedLength_; }
    std::uint32_t GlyphCount() const { return glyphCount_; }

private:
    // Encrypts the charstring and appends its entry "/name n RD bytes ND".
    void AppendCharstring(std::string_view name);

    ByteBuffer program_;
    std::uint32_t clearLength_ = 0;
    std::uint32_t encryptedLength_ = 0;
    ByteBuffer privatePart_;
    ByteBuffer charstrings_;
    ByteBuffer encoding_;
    std::uint32_t glyphCount_ = 0;
    ByteBuffer charstring_;
    bool failed_ = false;
};

}  // namespace quenvar
