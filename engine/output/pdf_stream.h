// The data of one PDF stream object and its framing: optional zlib compression, optional
// encryption under the object's number, then "<</Length n ...>>\nstream\n" data "\nendstream\n".
// A level outside 1 to 9, or a deflate that fails, leaves the data uncompressed and the
// dictionary without /Filter, so every stream stays framed and readable.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/output/pdf_text.h"

namespace quenvar {

class PdfSecurityHandler;

// The zlib level of a stream: the setting clamped to 0 to 9 (0 = stored as is).
std::int32_t ClampPdfZlibLevel(double level);

class PdfStream {
public:
    PdfStream() = default;

    PdfText& Data() { return data_; }
    std::span<const std::uint8_t> Bytes() const { return data_.Bytes(); }
    // The data as the object holds it: compressed at `level` (1 to 9; 0 keeps it), then
    // encrypted under `objectNumber` when `security` is given. Call once, before Frame.
    void Seal(std::int32_t level, const PdfSecurityHandler* security, std::uint32_t objectNumber);
    bool Compressed() const { return compressed_; }
    // Appends the framed stream to `out`; `entries` go into the dictionary after /Length.
    void Frame(PdfText& out, std::string_view entries = {}) const;
    bool Lost() const { return data_.Lost(); }

    // Deflates the bytes at `level` into `out` (replacing its content); false when the level is
    // 0 or zlib fails (then `out` is untouched).
    static bool Deflate(std::span<const std::uint8_t> bytes, std::int32_t level, PdfText& out);

private:
    PdfText data_;
    bool compressed_ = false;
};

}  // namespace quenvar
