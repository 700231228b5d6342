/*
 * Computes MD5 digests and applies the RC4 stream cipher, both incrementally. Md5 counts the input
 * in bits and derives from that count how many bytes wait in block_, so Update can take pieces of
 * any size and hands each full 64 bytes to Transform. Final feeds the padding and length through
 * Update as well, which is why it changes the context. Rc4 shuffles its table once from the key,
 * then Crypt advances the table and both indices with each byte, so the order of calls matters.
 */
#include "engine/output/pdf_crypto.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quenvar {
namespace {

// Per-round shift amounts and sine-derived constants of RFC 1321.
constexpr std::array<std::uint32_t, 64> kShifts = {
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

constexpr std::array<std::uint32_t, 64> kSines = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

std::uint32_t RotateLeft(std::uint32_t v, std::uint32_t n) {
    // n must lie between 1 and 31, because a shift by 32 is undefined for a 32-bit value. The
    // amounts in kShifts run from 4 to 23.
    return (v << n) | (v >> (32 - n));
}

}  // namespace

Md5::Md5() : state_{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u} {}

void Md5::Transform(const std::uint8_t* block) {
    std::array<std::uint32_t, 16> words;
    for (std::size_t k = 0; k < 16; ++k) {
        // Bytes are assembled low byte first by shifting, so the result does not depend on the
        // host's byte order or on the alignment of block.
        words[k] = static_cast<std::uint32_t>(block[k * 4]) |
                   static_cast<std::uint32_t>(block[k * 4 + 1]) << 8 |
                   static_cast<std::uint32_t>(block[k * 4 + 2]) << 16 |
                   static_cast<std::uint32_t>(block[k * 4 + 3]) << 24;
    }
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (std::uint32_t k = 0; k < 64; ++k) {
        std::uint32_t f = 0;
        std::uint32_t g = 0;
        if (k < 16) {
            f = (b & c) | (~b & d);
            g = k;
        } else if (k < 32) {
            f = (d & b) | (~d & c);
            g = (5 * k + 1) % 16;
        } else if (k < 48) {
            f = b ^ c ^ d;
            g = (3 * k + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * k) % 16;
        }
        const std::uint32_t next = b + RotateLeft(a + f + kSines[k] + words[g], kShifts[k]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5::Update(std::span<const std::uint8_t> bytes) {
    // The fill level is read before bitCount_ grows, since afterwards it would describe the new
    // total.
    std::size_t filled = static_cast<std::size_t>((bitCount_ / 8) % 64);
    bitCount_ += static_cast<std::uint64_t>(bytes.size()) * 8;
    std::size_t offset = 0;
    if (filled > 0) {
        // With 60 bytes waiting and 10 arriving, 4 complete the block, which is hashed, and the
        // other 6 are copied to the start of block_.
        const std::size_t take = std::min(bytes.size(), 64 - filled);
        std::memcpy(block_.data() + filled, bytes.data(), take);
        offset = take;
        if (filled + take < 64) return;
        Transform(block_.data());
    }
    for (; offset + 64 <= bytes.size(); offset += 64) Transform(bytes.data() + offset);
    if (offset < bytes.size())
        std::memcpy(block_.data(), bytes.data() + offset, bytes.size() - offset);
}

Md5Digest Md5::Final() {
    // The length is saved first, because the padding passes through Update and raises bitCount_.
    const std::uint64_t bits = bitCount_;
    std::array<std::uint8_t, 72> padding{};
    padding[0] = 0x80;
    const std::size_t filled = static_cast<std::size_t>((bits / 8) % 64);
    // Padding stops 8 bytes short of a block end. After 3 bytes it is 53 long (3 + 53 + 8 = 64);
    // with 56 waiting it is 64 long, the longest case, and spills into a second block.
    const std::size_t padLength = filled < 56 ? 56 - filled : 120 - filled;
    Update(std::span(padding.data(), padLength));
    std::array<std::uint8_t, 8> length;
    for (std::size_t k = 0; k < 8; ++k) length[k] = static_cast<std::uint8_t>(bits >> (8 * k));
    Update(length);
    Md5Digest digest;
    for (std::size_t k = 0; k < 16; ++k) {
        digest[k] = static_cast<std::uint8_t>(state_[k / 4] >> (8 * (k % 4)));
    }
    return digest;
}

Md5Digest Md5::Of(std::span<const std::uint8_t> bytes) {
    Md5 md5;
    md5.Update(bytes);
    return md5.Final();
}

Rc4::Rc4(std::span<const std::uint8_t> key) {
    for (std::size_t k = 0; k < 256; ++k) state_[k] = static_cast<std::uint8_t>(k);
    // The key length is a divisor below, so an empty key leaves here with the table in plain
    // order.
    if (key.empty()) return;
    std::uint8_t j = 0;
    for (std::size_t k = 0; k < 256; ++k) {
        j = static_cast<std::uint8_t>(j + state_[k] + key[k % key.size()]);
        std::swap(state_[k], state_[j]);
    }
}

void Rc4::Crypt(std::span<std::uint8_t> bytes) {
    for (std::uint8_t& byte : bytes) {
        // Both indices wrap at 256 through the cast, which keeps them inside the table.
        i_ = static_cast<std::uint8_t>(i_ + 1);
        j_ = static_cast<std::uint8_t>(j_ + state_[i_]);
        std::swap(state_[i_], state_[j_]);
        byte ^= state_[static_cast<std::uint8_t>(state_[i_] + state_[j_])];
    }
}

}  // namespace quenvar
