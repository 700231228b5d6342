// Bitmaps in a PDF: image objects (JPEG as DCT, anything else as zlib-packed RGB; alpha is
// dropped), tiling patterns for bitmap-filled paths, and shapes that are just one bitmap drawn
// as an image. Images are shared by every use; each filled path gets its own pattern.
#include "engine/core/byte_buffer.h"
#include "engine/movie/bitmap_bin.h"
#include "engine/output/pdf_stream.h"
#include "engine/output/pdf_writer.h"

namespace quenvar {

std::uint32_t PdfWriter::WriteImage(BitmapBin& bitmap) {
    // The cache first: the same bitmap is never encoded twice.
    if (const auto cached = imageCache_.find(bitmap.Id()); cached != imageCache_.end()) {
        return cached->second;
    }
    ByteBuffer data(65536, 65536, 2.0f);
    if (data.Allocate() == nullptr) return 0;
    const bool jpeg = (bitmap.Params().encodeFlags & kEncodeJpeg) != 0;
    const int encoded = jpeg ? bitmap.EncodeJpeg(data, bitmap.Params().encodeQuality)
                             : bitmap.EncodeRgbZlib(data, level_);
    // A failed encoding fails the frame rather than leaving an empty image behind.
    if (encoded == 0 || data.UsedSize() == 0) return 0;

    const std::uint32_t n = nextObject_++;
    imageCache_.emplace(bitmap.Id(), n);
    const std::span<std::uint8_t> bytes(data.Data(), data.UsedSize());
    if (security_) security_->EncryptData(n, 0, bytes);
    lateObjects_.BeginObject(n);
    lateObjects_.Printf(
        "<</Type /XObject\n/Subtype /Image\n/Name /Im%u\n/Width %u\n/Height %u\n"
        "/BitsPerComponent 8\n/ColorSpace /DeviceRGB\n/Filter /%s\n/Length %u >>\nstream\n",
        n, bitmap.Width(), bitmap.Height(), jpeg ? "DCTDecode" : "FlateDecode", data.UsedSize());
    lateObjects_.Put(std::span<const std::uint8_t>(bytes));
    lateObjects_.Put("\nendstream\nendobj\n");
    return n;
}

std::uint32_t PdfWriter::WriteBitmapPattern(BitmapBin& bitmap, const Matrix& fillMatrix) {
    const std::uint32_t image = WriteImage(bitmap);
    if (image == 0) return 0;
    const std::uint32_t pattern = nextObject_++;
    // Pattern space (the unit square, as the item matrix writes points) onto bitmap pixels,
    // then the fill's matrix onto the shape and the item's onto the page.
    Matrix toPixels;
    toPixels.a = static_cast<std::int32_t>(static_cast<float>(bitmap.Width()) * 0.05f * 65536.0f);
    toPixels.d = static_cast<std::int32_t>(static_cast<float>(bitmap.Height()) * 0.05f * 65536.0f);
    toPixels.ty = static_cast<std::int32_t>(bitmap.Height());
    Matrix onShape;
    Matrix::Concat(toPixels, fillMatrix, onShape);
    Matrix onPage;
    Matrix::Concat(onShape, currentMatrix_, onPage);

    PdfText entries(256);
    entries.Printf(
        "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 3 /BBox [0 0 1 1] /XStep 1 "
        "/YStep 1 /Resources <</XObject <</Im%u %u 0 R>> >> /Matrix [",
        image, image);
    WriteItemMatrix(entries, onPage);
    entries.Put("]");
    PdfStream stream;
    stream.Data().Printf("/Im%u Do\n", image);
    stream.Seal(0, security_.get(), pattern);
    lateObjects_.BeginObject(pattern);
    stream.Frame(lateObjects_, entries.View());
    lateObjects_.Put("endobj\n");
    return pattern;
}

bool PdfWriter::DrawBitmapRectangle(PdfText& out, BitmapBin& bitmap, const Matrix& placement) {
    const std::uint32_t image = WriteImage(bitmap);
    if (image == 0) return false;
    AddPageResource(pageImages_, "Im", image);
    SetFillOpacity(out, 0xFF000000u);  // the item's faded alpha; the image's own is dropped
    // The unit square onto the rectangle at the shape's origin, first row at the top.
    Matrix m = placement;
    m.ty = -m.d;
    WritePlainMatrix(out, m);
    out.Printf(" cm\n/Im%u Do\n", image);
    return true;
}

}  // namespace quenvar
