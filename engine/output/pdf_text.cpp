#include "engine/output/pdf_text.h"

namespace quenvar {
namespace {

constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

}  // namespace

PdfText::PdfText(std::uint32_t initialSize) : buffer_(initialSize, initialSize, 2.0f) {
    if (buffer_.Allocate() == nullptr) lost_ = true;
}

void PdfText::Put(std::string_view text) {
    if (!text.empty() && buffer_.WriteTextA(text) != text.size()) lost_ = true;
}

void PdfText::Put(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty() && buffer_.WriteBytes(bytes.data(), bytes.size()) != bytes.size()) {
        lost_ = true;
    }
}

void PdfText::Put(const PdfText& other) {
    const std::uint32_t base = Size();
    for (const auto& [number, offset] : other.objects_)
        objects_.emplace_back(number, base + offset);
    Put(other.Bytes());
    if (other.lost_) lost_ = true;
}

void PdfText::BeginObject(std::uint32_t number) {
    objects_.emplace_back(number, Size());
    Printf("%u 0 obj\n", number);
}

void PdfText::PutByte(std::uint8_t byte) {
    if (buffer_.WriteU8(byte) != 1) lost_ = true;
}

void PdfText::Printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    if (buffer_.VPrintf(format, args) == 0 && format[0] != '\0') lost_ = true;
    va_end(args);
}

void PdfText::PutHex(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        const char pair[2] = {kUpperHexDigits[byte >> 4], kUpperHexDigits[byte & 15]};
        Put(std::string_view(pair, 2));
    }
}

}  // namespace quenvar
