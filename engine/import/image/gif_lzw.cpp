/*
 * Turns a stream of variable-width codes into pixel indexes. DecodeLzw takes codes from
 * CodeReader, expands them through StringTable and passes the pixels to PixelWriter, which finds
 * their place in the rows. The table grows as codes arrive, and its size decides how many bits the
 * next code has, so one misread code would spoil those after it. All state lives within one
 * DecodeLzw call.
 */
#include "engine/import/image/gif_lzw.h"

#include <array>

namespace quenvar {
namespace {

constexpr unsigned kMaxCodeBits = 12;
constexpr int kNoCode = -1;

// Reads codes least significant bit first.
class CodeReader {
public:
    explicit CodeReader(std::span<const std::uint8_t> data) : data_(data) {}

    // The next code of `bits` bits, or -1 when the data runs out.
    int Next(unsigned bits) {
        // With codes of at most 12 bits, no more than 11 bits are held when a byte is added, so 32
        // bits suffice. Example with 3-bit codes: byte 0x8C gives 4, then 1, and leaves 2 bits for
        // the next code. Leftover bits too few for a code are dropped and not counted as consumed.
        while (held_ < bits) {
            if (next_ >= data_.size()) return kNoCode;
            accumulator_ |= static_cast<std::uint32_t>(data_[next_++]) << held_;
            held_ += 8;
        }
        const int code = static_cast<int>(accumulator_ & ((1u << bits) - 1));
        accumulator_ >>= bits;
        held_ -= bits;
        consumed_ += bits;
        return code;
    }

    std::size_t Consumed() const { return consumed_; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t next_ = 0;
    std::uint32_t accumulator_ = 0;
    unsigned held_ = 0;
    std::size_t consumed_ = 0;
};

// Places pixels in output order and refuses any beyond the image.
class PixelWriter {
public:
    PixelWriter(std::span<std::uint8_t> rows, std::size_t stride, unsigned width, unsigned height,
                bool interlaced)
        : rows_(rows),
          stride_(stride),
          width_(width),
          height_(height),
          interlaced_(interlaced),
          left_(static_cast<std::uint64_t>(width) * height) {}

    bool Full() const { return left_ == 0; }

    // A pixel that falls outside the span is not stored but still counts, so the position stays
    // right and the decoding loop still ends.
    void Put(std::uint8_t index) {
        if (left_ == 0) return;
        const std::size_t at = static_cast<std::size_t>(row_) * stride_ + column_;
        if (column_ < stride_ && at < rows_.size()) rows_[at] = index;
        --left_;
        if (++column_ == width_) {
            column_ = 0;
            row_ = NextInterlacedRow(row_, height_, interlaced_);
        }
    }

private:
    std::span<std::uint8_t> rows_;
    std::size_t stride_;
    unsigned width_;
    unsigned height_;
    bool interlaced_;
    std::uint64_t left_;
    unsigned row_ = 0;
    unsigned column_ = 0;
};

// The string of a code is the string of its prefix followed by its suffix. A literal is its own
// prefix, which marks the end of the chain; DecodeLzw sets the literals up before the first Emit.
struct StringTable {
    std::array<std::uint16_t, kGifLzwMaxCodes> prefix{};
    std::array<std::uint8_t, kGifLzwMaxCodes> suffix{};
    std::array<std::uint8_t, kGifLzwMaxCodes> first{};
    std::array<std::uint8_t, kGifLzwMaxCodes> stack{};

    // Writes the string of `code` (which must be in the table); returns its first pixel.
    std::uint8_t Emit(unsigned code, PixelWriter& out) {
        // The chain yields the last pixel first, so the string is stacked and then written in
        // reverse.
        std::size_t depth = 0;
        // Every entry's prefix is an older code, so the chain ends at a literal within the table.
        while (depth < stack.size()) {
            stack[depth++] = suffix[code];
            if (code == prefix[code]) break;
            code = prefix[code];
        }
        while (depth > 0) out.Put(stack[--depth]);
        return first[code];
    }
};

}  // namespace

unsigned NextInterlacedRow(unsigned row, unsigned height, bool interlaced) {
    if (!interlaced) return row + 1 < height ? row + 1 : 0;
    // Each pass: its first row and step, in pass order.
    static constexpr unsigned kStart[] = {0, 4, 2, 1};
    static constexpr unsigned kStep[] = {8, 8, 4, 2};
    // The row alone tells its pass; odd rows belong to the last. A height of 10 gives 0, 8, 4, 2,
    // 6, 1, 3, 5, 7, 9. Passes that start below a low image are skipped: with height 2, row 0
    // leads to row 1.
    unsigned pass = 3;
    if (row % 8 == 0) {
        pass = 0;
    } else if (row % 8 == 4) {
        pass = 1;
    } else if (row % 4 == 2) {
        pass = 2;
    }
    if (row + kStep[pass] < height) return row + kStep[pass];
    for (unsigned next = pass + 1; next < 4; ++next)
        if (kStart[next] < height) return kStart[next];
    return 0;
}

std::size_t DecodeLzw(std::span<const std::uint8_t> data, std::span<std::uint8_t> rows,
                      unsigned minimumCodeSize, std::size_t stride, unsigned width, unsigned height,
                      bool interlaced) {
    if (minimumCodeSize < 1 || minimumCodeSize >= kMaxCodeBits) return 0;
    CodeReader in(data);
    PixelWriter out(rows, stride, width, height, interlaced);
    StringTable table;
    // For a minimum size of 2: literals 0 to 3, clear 4, end 5, first free entry 6, and codes of 3
    // bits until the table reaches 8.
    const unsigned clear = 1u << minimumCodeSize;
    const unsigned end = clear + 1;
    for (unsigned literal = 0; literal < clear; ++literal) {
        table.prefix[literal] = static_cast<std::uint16_t>(literal);
        table.suffix[literal] = static_cast<std::uint8_t>(literal);
        table.first[literal] = static_cast<std::uint8_t>(literal);
    }
    unsigned nextFree = clear + 2;
    unsigned codeBits = minimumCodeSize + 1;
    unsigned limit = 1u << codeBits;
    int previous = kNoCode;

    while (!out.Full()) {
        int code = in.Next(codeBits);
        if (code == kNoCode || static_cast<unsigned>(code) == end) break;
        if (static_cast<unsigned>(code) == clear) {
            nextFree = clear + 2;
            codeBits = minimumCodeSize + 1;
            limit = 1u << codeBits;
            do {
                code = in.Next(codeBits);
            } while (code != kNoCode && static_cast<unsigned>(code) == clear);
            if (code == kNoCode || static_cast<unsigned>(code) == end) break;
            // After a clear only literals are valid; anything else stands for index 0.
            if (static_cast<unsigned>(code) >= nextFree) code = 0;
            out.Put(static_cast<std::uint8_t>(code));
            previous = code;
            continue;
        }
        const unsigned current = static_cast<unsigned>(code);
        std::uint8_t firstPixel;
        if (current < nextFree) {
            firstPixel = table.Emit(current, out);
        } else if (current == nextFree && previous != kNoCode) {
            // The code names the entry about to be added, which is the previous string plus its
            // own first pixel. With size 2, codes 4, 1, 6 write 1 and then 1, 1, and entry 6 is
            // stored below.
            firstPixel = table.Emit(static_cast<unsigned>(previous), out);
            out.Put(firstPixel);
        } else {
            break;  // a code the table does not hold yet: the data is damaged
        }
        // The first code of a stream has no previous string to extend. Once 4096 entries exist the
        // table stays as it is, with 12-bit codes, until a clear.
        if (previous != kNoCode && nextFree < limit && nextFree < kGifLzwMaxCodes) {
            table.prefix[nextFree] = static_cast<std::uint16_t>(previous);
            table.suffix[nextFree] = firstPixel;
            table.first[nextFree] = table.first[previous];
            if (++nextFree == limit && codeBits < kMaxCodeBits) {
                ++codeBits;
                limit <<= 1;
            }
        }
        previous = code;
    }
    return in.Consumed();
}

}  // namespace quenvar
