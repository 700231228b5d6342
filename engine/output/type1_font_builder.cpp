/*
 * Turns movie font outlines into a Type 1 font program held in memory. AddGlyph writes one
 * charstring, encrypts it into a growing list and adds a matching encoding line; Build then joins
 * the clear header, the encoding and an encrypted private part holding that list. The charstring
 * buffer is shared scratch space, cleared before each use. Call Build once, after the last
 * AddGlyph, because it appends .notdef to the same list.
 */
#include "engine/output/type1_font_builder.h"

#include <cmath>

#include "engine/movie/font_bin.h"

namespace quenvar {
namespace {

// Outlines use 1024 units to the em and Type 1 uses 1000, so an advance of 512 becomes 500.
constexpr double kUnitScale = 1000.0 / 1024.0;
// Thirds are worked out in float and then widened to double. A change of precision could move a
// point near a rounding boundary by one unit.
constexpr float kThird = 0.33333334f;

// A point of the outline in font units, kept exact (quadratic control points are thirds).
struct PointF {
    double x = 0.0;
    double y = 0.0;
};

// Rounded charstring points and the pen between them: each delta is the difference of two
// rounded points, so rounding never accumulates along a contour.
class CharstringPen {
public:
    explicit CharstringPen(ByteBuffer& out) : out_(out) {}

    // Operands go out before the command, as charstrings are stack based. After a move to (0,
    // -800), a line to (800, -800) writes 781 0 and then the command.
    void Segment(std::uint32_t command, std::span<const PointF> points) {
        for (const PointF& p : points) {
            const std::int32_t x = ScaleToType1(p.x);
            const std::int32_t y = ScaleToType1(p.y);
            Type1FontBuilder::WriteNumber(x - x_, out_);
            Type1FontBuilder::WriteNumber(y - y_, out_);
            x_ = x;
            y_ = y;
        }
        Type1FontBuilder::WriteCommand(command, out_);
    }

private:
    ByteBuffer& out_;
    // The pen starts at the origin, which matches the zero side bearing AddGlyph passes to hsbw.
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
};

}  // namespace

// Encrypts in place. A second pass over the same bytes would encrypt them again, not restore them.
void EncryptType1(std::span<std::uint8_t> bytes, std::uint16_t key) {
    std::uint32_t r = key;
    for (std::uint8_t& byte : bytes) {
        const std::uint8_t cipher = static_cast<std::uint8_t>(byte ^ (r >> 8));
        // The key advances from the cipher byte, not the plain one, since a reader has only the
        // cipher to follow. The largest product, 65790 * 52845, still fits in 32 bits, and the
        // mask keeps the key at 16.
        r = ((cipher + r) * 52845u + 22719u) & 0xFFFFu;
        byte = cipher;
    }
}

std::int32_t ScaleToType1(double value) {
    return static_cast<std::int32_t>(std::floor(value * kUnitScale + 0.5));
}

Type1FontBuilder::Type1FontBuilder()
    : program_(16384, 16384, 2.0f),
      privatePart_(16384, 16384, 2.0f),
      charstrings_(16384, 16384, 2.0f),
      encoding_(4096, 4096, 2.0f),
      charstring_(1024, 1024, 2.0f) {
    for (ByteBuffer* buffer : {&program_, &privatePart_, &charstrings_, &encoding_, &charstring_}) {
        // The failure is only remembered here; Build reports it through its result.
        if (buffer->Allocate() == nullptr) failed_ = true;
    }
}

// Picks the shortest of the charstring number forms: one byte up to 107 either way, two bytes up
// to 1131, otherwise five. For example, 500 leaves 392 = 1 * 256 + 136 and is written as 248, 136.
void Type1FontBuilder::WriteNumber(std::int32_t v, ByteBuffer& buffer) {
    if (v >= -107 && v <= 107) {
        buffer.WriteU8(static_cast<std::uint32_t>(v + 139));
    } else if (v >= 108 && v <= 1131) {
        buffer.WriteU8(static_cast<std::uint32_t>((v - 108) / 256 + 247));
        buffer.WriteU8(static_cast<std::uint32_t>((v - 108) % 256));
    } else if (v >= -1131 && v <= -108) {
        // Negating first keeps the division and remainder non-negative: -781 leaves 673 = 2 * 256
        // + 161, written as 253, 161.
        buffer.WriteU8(static_cast<std::uint32_t>((-v - 108) / 256 + 251));
        buffer.WriteU8(static_cast<std::uint32_t>((-v - 108) % 256));
    } else {
        // The value follows the marker 255 as two's complement, high byte first; shifting the
        // unsigned copy gives those bytes for negative numbers too.
        const auto u = static_cast<std::uint32_t>(v);
        const std::uint8_t bytes[5] = {
            255, static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
            static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)};
        buffer.WriteBytes(bytes, sizeof bytes);
    }
}

void Type1FontBuilder::WriteCommand(std::uint32_t command, ByteBuffer& buffer) {
    // Commands above 100 stand for the two-byte escaped ones: 107 would be written as 12, 7.
    if (command > 100) {
        buffer.WriteU8(12);
        buffer.WriteU8(command - 100);
    } else {
        buffer.WriteU8(command);
    }
}

// Encrypts the scratch charstring in place, so it must be complete by now and cleared before the
// next one is written.
void Type1FontBuilder::AppendCharstring(std::string_view name) {
    EncryptType1(std::span(charstring_.Data(), charstring_.UsedSize()), kT1CharstringKey);
    // RD skips the single space after it and reads exactly this many bytes, so the length must
    // include the four leading ones.
    charstrings_.Printf("/%s %i RD ", std::string(name).c_str(),
                        static_cast<int>(charstring_.UsedSize()));
    charstrings_.WriteBytes(charstring_.Data(), charstring_.UsedSize());
    charstrings_.WriteTextA(" ND\n");
}

// Returns the character code given to the glyph. If the font has no record at the index, an empty
// glyph of zero width still takes a code.
std::uint32_t Type1FontBuilder::AddGlyph(std::uint32_t index, const FontBin& font) {
    charstring_.Clear();
    // A reader drops these after decryption; their number must agree with the /lenIV that Build
    // writes.
    charstring_.WriteBytes("\0\0\0\0", 4);  // lenIV bytes
    const GlyphRecord* glyph = font.Glyphs().At(index);
    WriteNumber(0, charstring_);
    WriteNumber(glyph != nullptr ? ScaleToType1(glyph->advance) : 0, charstring_);
    WriteCommand(kT1Hsbw, charstring_);

    if (glyph != nullptr) {
        const std::span<const EdgeRecord> edges = font.GlyphShape().Edges();
        // Both limits are clamped, so a position past the end gives an empty range and a size that
        // is too large stops at the last edge.
        const std::size_t first = std::min<std::size_t>(glyph->shapePos, edges.size());
        const std::size_t count = std::min<std::size_t>(glyph->shapeSize, edges.size() - first);
        CharstringPen pen(charstring_);
        // The current point before rounding, needed to convert quadratics; the pen keeps its own
        // rounded copy.
        PointF at;
        for (const EdgeRecord& edge : edges.subspan(first, count)) {
            const auto& v = edge.values;
            switch (edge.type) {
                case EdgeType::kMove:
                case EdgeType::kLine: {
                    const PointF end{static_cast<double>(v[0]), static_cast<double>(v[1])};
                    pen.Segment(edge.type == EdgeType::kMove ? kT1RMoveTo : kT1RLineTo,
                                std::span(&end, 1));
                    at = end;
                    break;
                }
                case EdgeType::kCurve2: {
                    // The quadratic as the cubic with control points at thirds.
                    const float cx = static_cast<float>(v[0]), cy = static_cast<float>(v[1]);
                    const float ex = static_cast<float>(v[2]), ey = static_cast<float>(v[3]);
                    const float px = static_cast<float>(at.x), py = static_cast<float>(at.y);
                    // From (0, 0) through (301, -700) to (603, 0), the points round to (196,
                    // -456), (392, -456) and (589, 0), so the deltas are 196 -456 196 0 197 456.
                    const PointF points[3] = {{(px + 2 * cx) * kThird, (py + 2 * cy) * kThird},
                                              {(2 * cx + ex) * kThird, (2 * cy + ey) * kThird},
                                              {ex, ey}};
                    pen.Segment(kT1RRCurveTo, points);
                    at = points[2];
                    break;
                }
                case EdgeType::kCurve3: {
                    const PointF points[3] = {
                        {static_cast<double>(v[0]), static_cast<double>(v[1])},
                        {static_cast<double>(v[2]), static_cast<double>(v[3])},
                        {static_cast<double>(v[4]), static_cast<double>(v[5])}};
                    pen.Segment(kT1RRCurveTo, points);
                    at = points[2];
                    break;
                }
                default:
                    break;  // style and palette records carry no outline
            }
        }
    }
    // Written for glyphs without edges as well, so a space holds hsbw, closepath and endchar.
    WriteCommand(kT1ClosePath, charstring_);
    WriteCommand(kT1EndChar, charstring_);

    const std::uint32_t code = glyphCount_;
    const std::string name = "glyph" + std::to_string(code);
    AppendCharstring(name);
    // Kept in a separate buffer because the encoding belongs in the clear header, while the
    // charstring goes in the encrypted part.
    encoding_.Printf("dup %i /%s put\n", static_cast<int>(code), name.c_str());
    ++glyphCount_;
    return code;
}

// Assembles the program and records the lengths of its clear and encrypted parts, which add up to
// the whole.
bool Type1FontBuilder::Build(std::string_view nameView) {
    const std::string name(nameView);
    const char* n = name.c_str();
    program_.Clear();
    program_.Printf("%%!FontType1-1.0: %s 001.000\n", n);
    program_.WriteTextA(
        "11 dict begin\n/FontInfo 9 dict dup begin\n/version (001.000) readonly def\n");
    program_.WriteTextA("/Notice (Outlines converted from the movie font) readonly def\n");
    program_.Printf("/FullName (%s) readonly def\n/FamilyName (F%s) readonly def\n", n, n);
    program_.Printf("/Weight (Medium) readonly def\n/ItalicAngle %i def\n", 0);
    program_.WriteTextA(
        "/isFixedPitch false def\n/UnderlinePosition -98 def\n/UnderlineThickness 54 def\n"
        "end readonly def\n");
    program_.Printf("/FontName /%s def\n", n);
    // Fills all 256 codes with .notdef first; the collected lines then replace those that have a
    // glyph.
    program_.WriteTextA("/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n");
    program_.WriteBytes(encoding_.Data(), encoding_.UsedSize());
    // The negative y scale flips the glyphs upright, since movie outlines have y growing
    // downwards.
    program_.WriteTextA(
        "readonly def\n/PaintType 0 def\n/FontType 1 def\n"
        "/FontMatrix [0.001 0 0 -0.001 0 0] readonly def\n");
    // A fixed box, not measured from the glyphs.
    program_.Printf("/FontBBox {%.2f %.2f %.2f %.2f} readonly def\n", -1000.0, -1000.0, 1000.0,
                    1000.0);
    program_.WriteTextA("currentdict end\ncurrentfile eexec\n");
    // Taken before anything encrypted is added, so the clear part ends just after the eexec line.
    clearLength_ = program_.UsedSize();

    // The four leading bytes are the ones a reader discards after decryption.
    privatePart_.Clear();
    privatePart_.WriteTextA("QVQV");
    // RD and ND are the names AppendCharstring writes around each charstring, so they must be
    // defined ahead of the dictionary.
    privatePart_.WriteTextA(
        "dup /Private 8 dict dup begin\n/lenIV 4 def\n"
        "/RD{string currentfile exch readstring pop} executeonly def\n"
        "/ND{noaccess def} executeonly def\n/NP{noaccess put} executeonly def\n"
        "/BlueValues [-15 0 700 715 547 559] def\n/ForceBold true def\n"
        "/MinFeature {16 16} def\n/password 5839 def\n");
    // One more than the glyphs added, to make room for .notdef.
    privatePart_.Printf("2 index /CharStrings %i dict dup begin\n",
                        static_cast<int>(glyphCount_ + 1));
    // .notdef: an empty glyph of no width.
    charstring_.Clear();
    charstring_.WriteBytes("\0\0\0\0", 4);
    WriteNumber(0, charstring_);
    WriteNumber(0, charstring_);
    WriteCommand(kT1Hsbw, charstring_);
    WriteCommand(kT1EndChar, charstring_);
    // Must come before the list is copied into the private part below.
    AppendCharstring(".notdef");
    privatePart_.WriteBytes(charstrings_.Data(), charstrings_.UsedSize());
    privatePart_.WriteTextA(
        "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
        "mark currentfile closefile\n");
    // Encrypts the part as one run once it is complete, because each byte depends on those before
    // it. The charstrings inside are thus encrypted twice, under different keys.
    EncryptType1(std::span(privatePart_.Data(), privatePart_.UsedSize()), kT1EexecKey);
    encryptedLength_ = privatePart_.UsedSize();
    program_.WriteBytes(privatePart_.Data(), privatePart_.UsedSize());
    // The size check catches bytes that did not reach the program buffer, in addition to a failed
    // allocation in the constructor.
    return !failed_ && program_.UsedSize() == clearLength_ + encryptedLength_;
}

}  // namespace quenvar
