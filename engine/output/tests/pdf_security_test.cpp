/*
 * Checks the hash and cipher against published vectors, then the PDF security handler built on
 * them. The handler has no vectors here, so apart from the password padding its tests compare
 * results with each other: which inputs must give equal keys, which must differ, and that
 * encrypting twice restores the data.
 */
#include "engine/output/pdf_security.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/output/pdf_crypto.h"

namespace quenvar {
namespace {

std::string Hex(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A view without a copy: the string must outlive the span.
std::span<const std::uint8_t> Span(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Md5, Rfc1321TestSuite) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"}};
    for (const auto& [text, digest] : cases) {
        EXPECT_EQ(Hex(Md5::Of(Span(text))), digest) << text;
        // Fed in uneven pieces, across block boundaries.
        Md5 md5;
        // The piece starting at 63 in the 80-character text covers bytes 63 to 69 and so straddles
        // the end of the first 64-byte block. The empty text skips the loop, which tests Final
        // without an Update.
        for (std::size_t at = 0; at < text.size(); at += 7) {
            md5.Update(Span(text).subspan(at, std::min<std::size_t>(7, text.size() - at)));
        }
        EXPECT_EQ(Hex(md5.Final()), digest) << text;
    }
}

TEST(Rc4, Rfc6229FortyBitKey) {
    const std::vector<std::uint8_t> key = {1, 2, 3, 4, 5};
    // RC4 XORs its keystream into the data, so encrypting zeros leaves the bare keystream to
    // compare.
    std::vector<std::uint8_t> stream(32, 0);
    Rc4 rc4(key);
    rc4.Crypt(std::span(stream).first(5));  // the state carries on between calls
    rc4.Crypt(std::span(stream).subspan(5));
    EXPECT_EQ(Hex(std::span(stream).first(16)), "b2396305f03dc027ccc3524a0a1118a8");
    EXPECT_EQ(Hex(std::span(stream).subspan(16)), "6982944f18fc82d589c403a47a0d0919");
}

TEST(PdfSecurityHandler, PasswordsArePaddedToThirtyTwoBytes) {
    const PdfPasswordBlock empty = PdfSecurityHandler::PadPassword("");
    EXPECT_EQ(Hex(empty), "28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a");
    const PdfPasswordBlock ab = PdfSecurityHandler::PadPassword("ab");
    EXPECT_EQ(ab[0], 'a');
    EXPECT_EQ(ab[1], 'b');
    // The padding starts from its first byte right after the password, wherever that ends.
    EXPECT_EQ(ab[2], 0x28);
    const std::string exact(32, 'x');
    // Only the first 32 characters count: the 34-character password is cut to the same block.
    EXPECT_EQ(PdfSecurityHandler::PadPassword(exact),
              PdfSecurityHandler::PadPassword(exact + "yz"));
}

TEST(PdfSecurityHandler, EntriesAndObjectKeys) {
    PdfIdentifier id{};
    for (std::size_t k = 0; k < id.size(); ++k) id[k] = static_cast<std::uint8_t>(k * 7);
    // The arguments are owner password, user password, permissions and identifier.
    const PdfSecurityHandler onlyUser("", "user", -4, id);
    const PdfSecurityHandler bothSame("user", "user", -4, id);
    // Without an owner password the owner entry comes from the user password.
    EXPECT_EQ(onlyUser.OwnerEntry(), bothSame.OwnerEntry());
    EXPECT_EQ(onlyUser.Key(), bothSame.Key());
    // Another permission value or identifier gives another key.
    EXPECT_NE(PdfSecurityHandler("", "user", -8, id).Key(), onlyUser.Key());
    PdfIdentifier other = id;
    // A single flipped bit in the last identifier byte is enough to change the key.
    other[15] ^= 1;
    EXPECT_NE(PdfSecurityHandler("", "user", -4, other).Key(), onlyUser.Key());

    std::vector<std::uint8_t> data = {'s', 'e', 'c', 'r', 'e', 't'};
    const std::vector<std::uint8_t> plain = data;
    onlyUser.EncryptData(7, 0, data);
    EXPECT_NE(data, plain);
    // The same object and generation give the same keystream from its start, so the second pass
    // undoes the first.
    onlyUser.EncryptData(7, 0, data);
    EXPECT_EQ(data, plain);
    // Object numbers above 65535 keep their third byte.
    std::vector<std::uint8_t> low = plain, high = plain;
    onlyUser.EncryptData(5, 0, low);
    // 65541 is 0x10005 and shares its low 16 bits with 5, so the results differ only if the third
    // byte enters the key.
    onlyUser.EncryptData(5 + 65536, 0, high);
    EXPECT_NE(low, high);
}

}  // namespace
}  // namespace quenvar
