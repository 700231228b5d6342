// The PDF writer: one page per frame of the root clip, drawn from the frame player's flattened
// items. Shapes become paths, static text becomes text in embedded Type 1 fonts, bitmaps become
// images, text fields become form-field annotations; optional standard security (40-bit RC4).
//
// File order: header, font objects, the form font (object 3), the encryption dictionary, per
// frame the content stream and the page, then the form, the catalog (1), the annotations, the
// page tree (2), images and patterns, the information dictionary, the cross-reference table
// (from the offsets recorded as objects were written) and the trailer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/color_transform.h"
#include "engine/core/matrix.h"
#include "engine/movie/frame_player.h"
#include "engine/output/media_output.h"
#include "engine/output/pdf_font_writer.h"
#include "engine/output/pdf_security.h"
#include "engine/output/pdf_text.h"

namespace quenvar {

class BitmapBin;
class MovieClipBin;
class NativeBin;
class ShapeBin;
class TextBin;
class TextFieldBin;
class VariableStore;
struct FillStyle;

// Message code of a password setting that Windows-1252 cannot hold.
inline constexpr std::int32_t kPdfPasswordErrorCode = 1200;

// The creator and producer the information dictionary names.
inline constexpr char16_t kPdfProducer[] = u"Kelvrane Software Quenvar 7";

// Permission words of media.pdf.permissions and the /P bit each clears.
inline constexpr std::int32_t kPdfNoPrinting = 4;
inline constexpr std::int32_t kPdfNoChanging = 8;
inline constexpr std::int32_t kPdfNoContentCopying = 16;
inline constexpr std::int32_t kPdfNoCommenting = 32;

// The /P value of a permissions text (words found anywhere, ignoring case).
std::int32_t PdfPermissionsFromText(std::string_view text);

// 16 bytes from the system's random source.
PdfIdentifier RandomPdfIdentifier();

class PdfWriter : public MediaOutput {
public:
    // Sources the tests can replace: the document identifier, and the time of making as
    // FormatDocumentTimeStampA writes it (empty when unavailable).
    using IdentifierSource = std::function<PdfIdentifier()>;
    using TimeSource = std::function<std::string()>;

    PdfWriter();
    ~PdfWriter() override;

    int AttachRoot(DictionaryEntry* rootEntry) override;
    int Configure(CompileState& state) override;
    int Reset() override;
    int WriteFrame() override;
    int WriteAll() override;
    // 1, or 0 when bytes were lost (the output is then refused).
    int Finish() override;
    bool LostOutput() const override;
    const std::uint8_t* GetOutput(std::uint32_t* length) override;
    OutputBytes TakeOutput(std::uint32_t* length) override;

    void SetIdentifierSource(IdentifierSource source) { identifierSource_ = std::move(source); }
    void SetTimeSource(TimeSource source) { timeSource_ = std::move(source); }

    std::int32_t Version() const { return version_; }
    std::int32_t CompressLevel() const { return level_; }
    const PdfSecurityHandler* Security() const { return security_.get(); }

private:
    // Settings; false (with a message) when a password cannot be written.
    bool ReadSettings(CompileState& state);
    void PrepareAll();
    void WriteFonts();
    void WriteEncryptDictionary();
    void WritePageObject(std::uint32_t contentObject);
    void WriteInfo(std::uint32_t infoObject);
    void WriteCrossReferenceAndTrailer(std::uint32_t infoObject);

    // Strings of object `object` (encrypted under it with security) as hexadecimal strings.
    void WriteTextString(PdfText& out, std::u16string_view text, std::uint32_t object) const;
    void WriteByteString(PdfText& out, std::string_view text, std::uint32_t object) const;

    // --- page content (pdf_page_content.cpp) ------------------------------------------------
    // Draws one item; false fails the frame.
    bool DrawItem(PdfText& content, const Bin& character, const Matrix& matrix,
                  const ColorTransform& transform, std::uint32_t ratio);
    void WriteItemMatrix(PdfText& out, const Matrix& m) const;
    void WritePlainMatrix(PdfText& out, const Matrix& m) const;
    std::uint32_t TransformColor(std::uint32_t rgb) const;
    // The alpha byte of a 0xAARRGGBB colour through the current item's colour transform.
    std::uint8_t TransformAlpha(std::uint32_t argb) const;
    void WriteColor(PdfText& out, std::uint32_t rgb) const;
    // The opacity of the fills or the lines that follow in the current item, from a colour's
    // alpha: a "gs" of the page's graphics state for the pair, written only on a change, so
    // opaque items are drawn as before.
    void SetFillOpacity(PdfText& out, std::uint32_t argb);
    void SetLineOpacity(PdfText& out, std::uint32_t argb);
    void SetOpacity(PdfText& out, std::uint8_t fill, std::uint8_t line);
    // The shape's fills, painted in the item's coordinates; with a clip placement only their
    // paths, placed on the page by it. False when no edge borders a fill.
    bool FillShape(PdfText& out, ShapeBin& shape, const Matrix* clipPlacement);
    // Clips to the fills of a mask's leaves as placed (nothing when none is a shape); false
    // fails the frame.
    bool ClipToMask(PdfText& out, std::span<const FrameItem> leaves);
    bool PaintFill(PdfText& out, const FillStyle& fill);
    // The colour a fill is painted in: its own, a gradient's average, opaque for bitmaps.
    std::uint32_t FillColor(const FillStyle& fill) const;
    void StrokeShape(PdfText& out, ShapeBin& shape);
    void DrawText(PdfText& out, const TextBin& text);
    void DrawNativeOutline(PdfText& out, NativeBin& native);

    // --- images and patterns (pdf_images.cpp); 0 when the image cannot be encoded ----------
    std::uint32_t WriteImage(BitmapBin& bitmap);
    std::uint32_t WriteBitmapPattern(BitmapBin& bitmap, const Matrix& fillMatrix);
    bool DrawBitmapRectangle(PdfText& out, BitmapBin& bitmap, const Matrix& placement);

    // --- text fields (pdf_text_fields.cpp) --------------------------------------------------
    void WriteTextField(TextFieldBin& field);

    // Page resources, one entry per name.
    void AddPageResource(std::map<std::string, std::uint32_t>& list, const char* prefix,
                         std::uint32_t object);

    VariableStore* settings_ = nullptr;
    FramePlayer player_;
    PdfText output_{16384};
    std::map<std::string, std::uint32_t> pageFonts_;
    std::map<std::string, std::uint32_t> pagePatterns_;
    std::map<std::string, std::uint32_t> pageImages_;
    std::vector<std::uint32_t> pageAnnotations_;
    // The (fill, line) alpha pairs of the page's graphics states /GS1, /GS2, ... in that order.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> pageOpacities_;
    // The opacity in force inside the item being drawn (its q ... Q starts it opaque).
    std::uint8_t fillAlpha_ = 0xFF;
    std::uint8_t lineAlpha_ = 0xFF;
    PdfText lateObjects_;
    std::vector<std::uint32_t> fieldList_;
    PdfText annotationObjects_;
    std::unique_ptr<PdfFontWriter> fontWriter_;
    std::uint32_t pagesWritten_ = 0;
    Matrix currentMatrix_;
    const ColorTransform* currentTransform_ = nullptr;  // null outside the item loop
    std::uint32_t nextObject_ = 4;
    std::uint32_t encryptObject_ = 0;
    std::vector<std::uint32_t> pageList_;
    std::int32_t version_ = 2;
    std::int32_t level_ = 0;
    std::u16string subject_;
    std::u16string author_;
    std::u16string title_;
    std::unique_ptr<PdfSecurityHandler> security_;
    std::unordered_map<std::int32_t, std::uint32_t> imageCache_;  // bitmap id -> image object
    IdentifierSource identifierSource_;
    TimeSource timeSource_;
    bool finished_ = false;
};

}  // namespace quenvar
