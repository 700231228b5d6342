// The PDF standard security handler, revision 2: 40-bit RC4 keys derived from the user and owner
// passwords, the permission value and the document identifier. Every string and stream of a
// protected document passes through EncryptData with the number of the object holding it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quenvar {

inline constexpr std::size_t kPdfPasswordBytes = 32;
inline constexpr std::size_t kPdfKeyBytes = 5;
inline constexpr std::size_t kPdfIdentifierBytes = 16;

using PdfPasswordBlock = std::array<std::uint8_t, kPdfPasswordBytes>;
using PdfIdentifier = std::array<std::uint8_t, kPdfIdentifierBytes>;

// The permission value with every permission granted (bits 1 and 2 clear, as the format asks).
inline constexpr std::int32_t kPdfAllPermissions = -4;

class PdfSecurityHandler {
public:
    // Passwords in Windows-1252; an empty one stands for "none". Computes the owner entry, the
    // document key and the user entry.
    PdfSecurityHandler(std::string_view ownerPassword, std::string_view userPassword,
                       std::int32_t permissions, const PdfIdentifier& identifier);

    // Encrypts (or decrypts: RC4 is its own inverse) the bytes of object (number, generation).
    void EncryptData(std::uint32_t number, std::uint32_t generation,
                     std::span<std::uint8_t> bytes) const;

    // The password's first 32 bytes completed by the format's pad string.
    static PdfPasswordBlock PadPassword(std::string_view password);

    const PdfPasswordBlock& OwnerEntry() const { return ownerEntry_; }
    const PdfPasswordBlock& UserEntry() const { return userEntry_; }
    const std::array<std::uint8_t, kPdfKeyBytes>& Key() const { return key_; }
    const PdfIdentifier& Identifier() const { return identifier_; }
    std::int32_t Permissions() const { return permissions_; }

private:
    std::int32_t permissions_;
    PdfIdentifier identifier_;
    PdfPasswordBlock ownerEntry_{};
    PdfPasswordBlock userEntry_{};
    std::array<std::uint8_t, kPdfKeyBytes> key_{};
};

}  // namespace quenvar
