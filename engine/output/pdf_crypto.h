// The two published algorithms the PDF standard security handler is built from: the MD5
// message digest (RFC 1321) and the RC4 stream cipher. They serve document protection only.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace quenvar {

inline constexpr std::size_t kMd5DigestBytes = 16;
using Md5Digest = std::array<std::uint8_t, kMd5DigestBytes>;

class Md5 {
public:
    Md5();
    void Update(std::span<const std::uint8_t> bytes);
    // The digest of everything given; the context must not be updated afterwards.
    Md5Digest Final();

    // The digest of one block of bytes.
    static Md5Digest Of(std::span<const std::uint8_t> bytes);

private:
    void Transform(const std::uint8_t* block);

    std::array<std::uint32_t, 4> state_;
    std::uint64_t bitCount_ = 0;
    std::array<std::uint8_t, 64> block_{};
};

class Rc4 {
public:
    // The key schedule; a key of 1 to 256 bytes.
    explicit Rc4(std::span<const std::uint8_t> key);
    // XORs the key stream into the bytes in place, carrying the state on.
    void Crypt(std::span<std::uint8_t> bytes);

private:
    std::array<std::uint8_t, 256> state_{};
    std::uint8_t i_ = 0;
    std::uint8_t j_ = 0;
};

}  // namespace quenvar
