// Text fields as PDF annotations in the standard font Times-Roman (object 3, never embedded):
// editable fields become form-field widgets with an appearance stream and a page-open script,
// read-only or non-selectable ones become free-text annotations. A password field never shows
// or stores its text; an HTML field shows its characters without the tags.
#include <string>
#include <vector>

#include "engine/core/byte_buffer.h"
#include "engine/core/code_pages.h"
#include "engine/movie/html_field_text.h"
#include "engine/movie/text_field_bin.h"
#include "engine/output/pdf_stream.h"
#include "engine/output/pdf_writer.h"

namespace quenvar {
namespace {

constexpr std::uint32_t kFormFontObject = 3;
constexpr std::uint32_t kMultiLineField = 4096;
constexpr std::uint32_t kPasswordField = 8192;
constexpr float kTwip = 0.05f;

double Pt(std::int64_t twips) {
    return static_cast<double>(static_cast<float>(twips) * kTwip);
}

}  // namespace

void PdfWriter::WriteTextField(TextFieldBin& field) {
    const std::uint32_t annotation = nextObject_;
    const bool freeText = (field.flags & (kEditReadOnly | kEditNoSelect)) != 0;
    const bool password = (field.flags & kEditPassword) != 0;
    const bool border = (field.flags & kEditBorder) != 0;
    pageFonts_.emplace("Times-Roman", kFormFontObject);

    const Rect& bounds = field.GetBounds();
    const std::int32_t xmax = IsRectEmpty(bounds) != 0 ? 0 : bounds.xmax;
    const std::int32_t ymax = IsRectEmpty(bounds) != 0 ? 0 : bounds.ymax;
    const double x0 = Pt(currentMatrix_.tx);
    const double y0 = Pt(static_cast<std::int64_t>(height_) - currentMatrix_.ty);
    const double fontSize = Pt(field.FontHeight());
    // An HTML field shows its characters, not its tags.
    std::u16string shown;
    if (!password && field.Text() != nullptr) {
        shown = (field.flags & kEditHTML) != 0 ? HtmlFieldCharacters(field.Text()).text
                                               : std::u16string(field.Text());
    }
    const std::u16string_view text = shown;

    PdfText look(128);
    look.Printf("/Times-Roman %.2f Tf ", fontSize);
    WriteColor(look, field.Color());
    look.Put(" rg");

    PdfText& out = annotationObjects_;
    out.BeginObject(annotation);
    out.Put(freeText ? "<<\n/Type /Annot\n/Subtype /FreeText\n/F 4\n"
                     : "<<\n/Type /Annot\n/Subtype /Widget\n/FT /Tx\n/F 4\n");
    out.Printf("/Rect [%.2f %.2f %.2f %.2f]\n", x0, y0, x0 + Pt(xmax), y0 - Pt(ymax));
    const std::string name = "annot" + std::to_string(annotation);
    out.Put("/T ");
    WriteByteString(out, name, annotation);
    out.Put("\n");
    if (!freeText) {
        out.Printf("/Ff %u\n", kMultiLineField | (password ? kPasswordField : 0));
    }
    out.Put("/DA ");
    WriteByteString(out, look.View(), annotation);
    out.Printf("\n/DR << /Font << /Times-Roman %u 0 R >> >>\n", kFormFontObject);
    const std::uint32_t align = field.Align() & 0x3F;
    out.Printf("/Q %u\n", align == 1 ? 2u : align == 2 ? 1u : 0u);
    if (freeText) {
        out.Put("/Contents ");
        WriteTextString(out, text, annotation);
        out.Put("\n>>\nendobj\n");
        nextObject_ = annotation + 1;
    } else {
        if (border) out.Put("/MK << /BC [0 0 0] /BG [1 1 1] >>\n");
        // Opening the page re-assigns the value, so the viewer rebuilds the look from /V.
        out.Put("/AA << /PO << /Type /Action /S /JavaScript /JS ");
        WriteByteString(out, "var f = this.getField(\"" + name + "\"); f.value = f.value;",
                        annotation);
        out.Put(" >> >>\n");
        if (!password) {
            out.Put("/V ");
            WriteTextString(out, text, annotation);
            out.Put("\n");
        }
        const std::uint32_t appearance = annotation + 1;
        out.Printf("/AP <</N %u 0 R>>\n>>\nendobj\n", appearance);
        nextObject_ = annotation + 2;

        // The static look: the first word, and below it a hint in 7-point black.
        PdfStream stream;
        PdfText& s = stream.Data();
        if (border) s.Printf("0 0 0 RG\n2 w\n0.0 0.0 %.2f %.2f re\ns\n", Pt(xmax), -Pt(ymax));
        s.Printf("BT\n/Times-Roman %.2f Tf\n", fontSize);
        WriteColor(s, field.Color());
        s.Printf(" rg\n1 0 0 1 2 %.2f Tm\n<", -fontSize);
        std::vector<std::uint8_t> word;
        for (const char16_t c : text) {
            if (c == u' ' || c == u'\n' || c == u'\r') break;
            // Times-Roman is set in WinAnsi: the characters it lacks are left out.
            if (const char byte = UnicodeToCP1252Char(c, 0); byte != 0) {
                word.push_back(static_cast<std::uint8_t>(byte));
            }
        }
        s.PutHex(word);
        s.Printf("> Tj\n0 0 0 rg\n1 0 0 1 2 %.2f Tm\n/Times-Roman 7 Tf\n", -2 * fontSize);
        s.Put("([Click to see full text]) Tj\nET\n");
        stream.Seal(level_, security_.get(), appearance);
        PdfText entries(256);
        entries.Printf(
            "/Subtype /Form /BBox [0.0 0.0 %.2f %.2f] /Resources << /ProcSet [ /PDF /Text ] "
            "/Font << /Times-Roman %u 0 R >> >>",
            Pt(xmax), -Pt(ymax), kFormFontObject);
        out.BeginObject(appearance);
        stream.Frame(out, entries.View());
        out.Put("endobj\n");
    }
    pageAnnotations_.push_back(annotation);
    fieldList_.push_back(annotation);
}

}  // namespace quenvar
