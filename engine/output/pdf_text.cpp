/*
 * Appends bytes, strings and numbers to a growable buffer and notes where each numbered object
 * starts. A write that fails sets a lasting flag, so callers can write freely and test once at the
 * end. Clear empties the bytes and offsets but leaves that flag as it is.
 */
#include "engine/output/pdf_text.h"

#include <array>
#include <charconv>

#include "engine/core/fixed_number.h"

namespace quenvar {
namespace {

constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
constexpr char kLowerHexDigits[] = "0123456789abcdef";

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
    // Taken before the bytes are added: an object at offset 40 of the other text lands at 140 when
    // this one holds 100.
    const std::uint32_t base = Size();
    for (const auto& [number, offset] : other.objects_)
        objects_.emplace_back(number, base + offset);
    Put(other.Bytes());
    if (other.lost_) lost_ = true;
}

void PdfText::BeginObject(std::uint32_t number) {
    // Recorded before the header is printed, so the offset points at the first digit of the object
    // number.
    objects_.emplace_back(number, Size());
    Printf("%u 0 obj\n", number);
}

void PdfText::PutByte(std::uint8_t byte) {
    if (buffer_.WriteU8(byte) != 1) lost_ = true;
}

void PdfText::Printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    // An empty format rightly writes nothing; a zero count from another format means loss.
    if (buffer_.VPrintf(format, args) == 0 && format[0] != '\0') lost_ = true;
    va_end(args);
}

void PdfText::PutHex(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        const char pair[2] = {kUpperHexDigits[byte >> 4], kUpperHexDigits[byte & 15]};
        Put(std::string_view(pair, 2));
    }
}

void PdfText::PutFixed(double value, int decimals) {
    std::array<char, kFixedCharsRoom> text;
    Put(std::string_view(text.data(), FixedToChars(text.data(), value, decimals)));
}

void PdfText::PutFixed(std::initializer_list<double> values, int decimals) {
    // One write for the list, unless long numbers fill the block first.
    std::array<char, 2 * kFixedCharsRoom> text;
    std::size_t used = 0;
    bool first = true;
    for (const double value : values) {
        // The extra byte is for the separating space. After a flush, first stays false, so the
        // next number still gets its space.
        if (text.size() - used < kFixedCharsRoom + 1) {
            Put(std::string_view(text.data(), used));
            used = 0;
        }
        if (!first) text[used++] = ' ';
        first = false;
        used += FixedToChars(text.data() + used, value, decimals);
    }
    Put(std::string_view(text.data(), used));
}

void PdfText::PutInt(std::int64_t value) {
    // The longest 64-bit value takes 20 characters, so the conversion cannot run out of room.
    std::array<char, 24> text;
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    Put(std::string_view(text.data(), static_cast<std::size_t>(result.ptr - text.data())));
}

void PdfText::PutLowerHex(std::uint8_t byte) {
    const char pair[2] = {kLowerHexDigits[byte >> 4], kLowerHexDigits[byte & 15]};
    Put(std::string_view(pair, 2));
}

}  // namespace quenvar
