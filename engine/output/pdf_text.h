// The growing text of a PDF document or of one of its parts: bytes, strings and numbers through
// the engine formatter. A write that cannot grow the buffer is remembered, so that the writer
// reports lost output instead of handing out a broken document. Objects begun here record their
// offsets, and carry them along when the text is appended to another (the cross-reference
// table is made from these records, never by searching the bytes).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/byte_buffer.h"

namespace quenvar {

class PdfText {
public:
    explicit PdfText(std::uint32_t initialSize = 4096);

    void Put(std::string_view text);
    void Put(std::span<const std::uint8_t> bytes);
    // Appends the other text and its object offsets.
    void Put(const PdfText& other);
    void PutByte(std::uint8_t byte);
    // The engine formatter ("%.2f" prints two decimals, rounded half up, never an exponent).
    void Printf(const char* format, ...);
    // Each byte as "%02X".
    void PutHex(std::span<const std::uint8_t> bytes);
    // The numbers of page content, without a format string: a real as "%.Nf" prints it
    // (N = decimals, see FixedToChars); reals so, each after a space but the first; an integer
    // as "%i" or "%u"; a byte as "%02x".
    void PutFixed(double value, int decimals);
    void PutFixed(std::initializer_list<double> values, int decimals);
    void PutInt(std::int64_t value);
    void PutLowerHex(std::uint8_t byte);

    // "n 0 obj\n", recording where object n starts.
    void BeginObject(std::uint32_t number);
    // (object number, offset) of every object begun in this text or appended to it.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& Objects() const { return objects_; }

    void Clear() {
        buffer_.Clear();
        objects_.clear();
    }
    bool Empty() const { return buffer_.UsedSize() == 0; }
    std::uint32_t Size() const { return buffer_.UsedSize(); }
    std::span<const std::uint8_t> Bytes() const { return {buffer_.Data(), buffer_.UsedSize()}; }
    std::span<std::uint8_t> MutableBytes() { return {buffer_.Data(), buffer_.UsedSize()}; }
    std::string_view View() const {
        return {reinterpret_cast<const char*>(buffer_.Data()), buffer_.UsedSize()};
    }
    ByteBuffer& Buffer() { return buffer_; }
    bool Lost() const { return lost_; }
    void MarkLost() { lost_ = true; }

private:
    ByteBuffer buffer_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> objects_;
    bool lost_ = false;
};

}  // namespace quenvar
