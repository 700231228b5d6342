/*
 * Turns collected bytes into the body of a PDF stream object. Seal compresses and then encrypts
 * the data in place, and Frame appends the dictionary and those bytes to a larger text. The flag
 * Seal sets on successful compression makes Frame name /FlateDecode.
 */
#include "engine/output/pdf_stream.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/zlib_helpers.h"
#include "engine/output/pdf_security.h"

namespace quenvar {

std::int32_t ClampPdfZlibLevel(double level) {
    // NaN is caught first because clamp would pass it on to an undefined integer conversion; 6.9
    // gives 6.
    if (std::isnan(level)) return 0;
    return static_cast<std::int32_t>(std::clamp(std::floor(level), 0.0, 9.0));
}

bool PdfStream::Deflate(std::span<const std::uint8_t> bytes, std::int32_t level, PdfText& out) {
    if (level <= 0 || level > 9) return false;
    std::size_t size = 0;
    auto packed = DeflateBuffer(bytes, size, level);
    if (packed == nullptr) return false;
    out.Clear();
    out.Put(std::span<const std::uint8_t>(packed.get(), size));
    return true;
}

void PdfStream::Seal(std::int32_t level, const PdfSecurityHandler* security,
                     std::uint32_t objectNumber) {
    // Compression precedes encryption because RC4 output hardly deflates, and readers decrypt
    // before they inflate.
    if (level > 0 && !data_.Lost()) {
        PdfText packed(data_.Size() / 2 + 64);
        if (Deflate(Bytes(), level, packed) && !packed.Lost()) {
            data_ = std::move(packed);
            compressed_ = true;
        }
    }
    if (security != nullptr) security->EncryptData(objectNumber, 0, data_.MutableBytes());
}

void PdfStream::Frame(PdfText& out, std::string_view entries) const {
    out.Printf("<</Length %u", data_.Size());
    if (!entries.empty()) {
        out.PutByte(' ');
        out.Put(entries);
    }
    out.Put(compressed_ ? " /Filter /FlateDecode>>\nstream\n" : ">>\nstream\n");
    out.Put(data_);
    out.Put("\nendstream\n");
    if (data_.Lost()) out.MarkLost();
}

}  // namespace quenvar
