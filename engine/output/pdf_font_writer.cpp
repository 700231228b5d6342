/*
 * Turns a font into numbered PDF objects and later maps character codes to the subfont and byte
 * code that draw them. AddFont splits the glyph table into subfonts, reserves a run of numbers for
 * their Font objects and lets WriteSubfont write each one with its four supporting objects. The
 * lookups then need just the first Font number and the subfont count kept in fonts_. A font has to
 * be added before its text can be placed.
 */
#include "engine/output/pdf_font_writer.h"

#include <algorithm>
#include <string>

#include "engine/movie/font_bin.h"
#include "engine/output/pdf_stream.h"
#include "engine/output/type1_font_builder.h"

namespace quenvar {
namespace {

// 1000 / 1024, so an advance of 512 units is written as 500.00.
constexpr float kUnitScale = 0.9765625f;  // 1024 font units per em to 1000
// A bfchar section may hold at most 100 entries, so a full subfont of 255 glyphs takes sections of
// 100, 100 and 55.
constexpr std::uint32_t kBfcharBlock = 100;
// Symbolic (4) and force-bold (262144).
constexpr int kDescriptorFlags = 262148;

}  // namespace

void PdfFontWriter::AddFont(std::int32_t fontId, const FontBin& font, PdfText& out,
                            std::uint32_t& nextObject, std::int32_t level,
                            const PdfSecurityHandler* security) {
    if (fonts_.contains(fontId)) return;
    const std::uint32_t glyphs = font.Glyphs().Count();
    Entry entry;
    // The entry keeps a pointer, not a copy: SlotOfCode searches this font later, so it must
    // outlive the writer's use.
    entry.font = &font;
    entry.first = nextObject;
    // Rounds up: 255 glyphs give one subfont and 256 give two. A font without glyphs still gets
    // one, so its Font object exists.
    entry.count =
        std::max<std::uint32_t>(1, (glyphs + kPdfGlyphsPerSubfont - 1) / kPdfGlyphsPerSubfont);
    // If nextObject is 10 and there are two subfonts, the Font objects are 10 and 11, the first
    // one's parts 12 to 15 and the second's 16 to 19. Lookups rely on the Font numbers being
    // consecutive.
    nextObject += entry.count;  // the Font objects of all subfonts are numbered first
    for (std::uint32_t a = 0; a < entry.count; ++a) {
        const std::uint32_t firstGlyph = a * kPdfGlyphsPerSubfont;
        // The inner minimum keeps the unsigned subtraction from wrapping. For 300 glyphs the
        // counts are 255 and 45.
        const std::uint32_t count =
            std::min(kPdfGlyphsPerSubfont, glyphs - std::min(glyphs, firstGlyph));
        WriteSubfont(font, entry.first + a, firstGlyph, count, out, nextObject, level, security);
    }
    fonts_.emplace(fontId, entry);
}

void PdfFontWriter::WriteSubfont(const FontBin& font, std::uint32_t fontObject,
                                 std::uint32_t firstGlyph, std::uint32_t glyphCount, PdfText& out,
                                 std::uint32_t& nextObject, std::int32_t level,
                                 const PdfSecurityHandler* security) {
    // The object number makes the name unique, and the program, descriptor and Font object all
    // have to use the same one.
    const std::string name = "F" + std::to_string(fontObject);
    Type1FontBuilder builder;
    PdfText widths(1024);
    for (std::uint32_t k = 0; k < glyphCount; ++k) {
        builder.AddGlyph(firstGlyph + k, font);
        const GlyphRecord* glyph = font.Glyphs().At(firstGlyph + k);
        widths.Printf("%.2f ",
                      static_cast<double>(static_cast<float>(glyph->advance) * kUnitScale));
    }
    if (glyphCount == 0) widths.Put("0 ");  // the .notdef at code 0
    // A failed build is recorded on the output, and the remaining objects are still written under
    // their numbers.
    if (!builder.Build(name)) out.MarkLost();

    // The font program.
    const std::uint32_t fontFile = nextObject++;
    PdfStream program;
    program.Data().Put(builder.Program());
    // Sealing takes the number of the object that will hold the stream, so the number is drawn
    // beforehand.
    program.Seal(level, security, fontFile);
    out.BeginObject(fontFile);
    PdfText entries(128);
    entries.Printf("/Length1 %u /Length2 %u /Length3 0", builder.ClearLength(),
                   builder.EncryptedLength());
    program.Frame(out, entries.View());
    out.Put("endobj\n");

    // The descriptor, in the font's metrics (1024 units per em).
    const FontDescriptor& metrics = font.Descriptor();
    const double ascent = static_cast<float>(metrics.ascent) * kUnitScale;
    const double descent = static_cast<float>(metrics.descent) * kUnitScale;
    const double leading = static_cast<float>(metrics.leading) * kUnitScale;
    const std::uint32_t descriptor = nextObject++;
    out.BeginObject(descriptor);
    out.Printf("<</Type /FontDescriptor\n/FontName /%s\n/Flags %i\n", name.c_str(),
               kDescriptorFlags);
    // The font stores descent as a positive distance, while PDF wants it below the baseline: 256
    // units become -250.00.
    out.Printf("/FontBBox [0 %.2f %.2f %.2f]\n/ItalicAngle %i\n", -descent, 1000.0, ascent, 0);
    out.Printf("/Ascent %.2f\n/Descent %.2f\n/Leading %.2f\n", ascent, -descent, leading);
    out.Printf("/CapHeight %.2f\n/StemV %.2f\n/FontFile %u 0 R\n>>\nendobj\n", 1000.0, 1000.0,
               fontFile);

    // The encoding: byte code b draws /glyph<b>.
    const std::uint32_t encoding = nextObject++;
    out.BeginObject(encoding);
    out.Put("<</Type /Encoding /Differences [0 ");
    if (glyphCount == 0) out.Put("/.notdef ");
    // Names restart at /glyph0 in each subfont, because k counts within the subfont and not within
    // the font.
    for (std::uint32_t k = 0; k < glyphCount; ++k) out.Printf("/glyph%u ", k);
    out.Put("] >>\nendobj\n");

    // The ToUnicode map: byte code to character code.
    const std::uint32_t toUnicode = nextObject++;
    PdfStream cmap;
    PdfText& map = cmap.Data();
    map.Put(
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n"
        "<</Registry (Adobe)\n/Ordering (UCS)\n/Supplement 0\n>>def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n");
    for (std::uint32_t start = 0; start < glyphCount; start += kBfcharBlock) {
        const std::uint32_t end = std::min(glyphCount, start + kBfcharBlock);
        map.Printf("%u beginbfchar\n", end - start);
        for (std::uint32_t k = start; k < end; ++k) {
            // The left side is the byte code, the right side the character of the font-wide glyph.
            // In the second subfont, code 05 stands for glyph 260.
            map.Printf("<%02x> <%04x>\n", k, font.Glyphs().At(firstGlyph + k)->code);
        }
        map.Put("endbfchar\n");
    }
    map.Put("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    cmap.Seal(level, security, toUnicode);
    out.BeginObject(toUnicode);
    cmap.Frame(out);
    out.Put("endobj\n");

    // The Font object, numbered before its parts.
    out.BeginObject(fontObject);
    out.Printf("<</Type /Font /Subtype /Type1\n/BaseFont /%s\n/Encoding %u 0 R\n", name.c_str(),
               encoding);
    // LastChar has to agree with the widths collected above: one entry per glyph, or the single 0
    // of an empty font.
    out.Printf("/FirstChar 0\n/LastChar %u\n/ToUnicode %u 0 R\n/FontDescriptor %u 0 R\n",
               glyphCount == 0 ? 0u : glyphCount - 1, toUnicode, descriptor);
    out.Put("/Widths [");
    out.Put(widths);
    out.Put("]\n>>\nendobj\n");
}

std::uint32_t PdfFontWriter::FirstSubfont(std::int32_t fontId) const {
    const auto found = fonts_.find(fontId);
    return found == fonts_.end() ? 0 : found->second.first;
}

bool PdfFontWriter::SlotOfCode(std::int32_t fontId, std::uint16_t code, PdfGlyphSlot& slot) const {
    const auto found = fonts_.find(fontId);
    if (found == fonts_.end()) return false;
    // A negative search result becomes glyph 0.
    const std::int32_t position = std::max(0, found->second.font->FindGlyph(code, 1));
    const auto p = static_cast<std::uint32_t>(position);
    slot.subfont =
        found->second.first + std::min(p / kPdfGlyphsPerSubfont, found->second.count - 1);
    // Position 300 gives the second subfont and code 45.
    slot.code = static_cast<std::uint8_t>(p % kPdfGlyphsPerSubfont);
    return true;
}

std::int32_t PdfFontWriter::SubfontCount(std::int32_t fontId) const {
    const auto found = fonts_.find(fontId);
    // An added font has at least one subfont, so -1 cannot be confused with a real count.
    return found == fonts_.end() ? -1 : static_cast<std::int32_t>(found->second.count);
}

}  // namespace quenvar
