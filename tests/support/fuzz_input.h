// A fuzzer's bytes read as a stream of values, most significant byte first; reads past the end
// give 0, so a target can always run its whole script of operations.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quenvar {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Done() const { return offset_ >= size_; }
    std::size_t Remaining() const { return Done() ? 0 : size_ - offset_; }
    std::uint8_t Byte() { return offset_ < size_ ? data_[offset_++] : 0; }
    std::uint32_t U16() {
        const std::uint32_t high = Byte();
        return high << 8 | Byte();
    }
    std::uint32_t U32() {
        const std::uint32_t high = U16();
        return high << 16 | U16();
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

}  // namespace quenvar
