#include "engine/output/pdf_security.h"

#include <algorithm>

#include "engine/output/pdf_crypto.h"

namespace quenvar {
namespace {

// The format's fixed string that completes every password to 32 bytes.
constexpr PdfPasswordBlock kPadString = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

}  // namespace

PdfPasswordBlock PdfSecurityHandler::PadPassword(std::string_view password) {
    PdfPasswordBlock out;
    const std::size_t n = std::min(password.size(), kPdfPasswordBytes);
    std::copy_n(password.begin(), n, out.begin());
    std::copy_n(kPadString.begin(), kPdfPasswordBytes - n, out.begin() + n);
    return out;
}

PdfSecurityHandler::PdfSecurityHandler(std::string_view ownerPassword,
                                       std::string_view userPassword, std::int32_t permissions,
                                       const PdfIdentifier& identifier)
    : permissions_(permissions), identifier_(identifier) {
    // Owner entry: the padded user password under a key from the owner password (the user
    // password when there is no owner password).
    const PdfPasswordBlock ownerBlock =
        PadPassword(ownerPassword.empty() ? userPassword : ownerPassword);
    const Md5Digest ownerDigest = Md5::Of(ownerBlock);
    ownerEntry_ = PadPassword(userPassword);
    Rc4(std::span(ownerDigest.data(), kPdfKeyBytes)).Crypt(ownerEntry_);

    // Document key: padded user password, owner entry, permissions (low byte first), identifier.
    Md5 md5;
    md5.Update(PadPassword(userPassword));
    md5.Update(ownerEntry_);
    const auto bits = static_cast<std::uint32_t>(permissions);
    const std::array<std::uint8_t, 4> permissionBytes = {
        static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
        static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    md5.Update(permissionBytes);
    md5.Update(identifier_);
    const Md5Digest keyDigest = md5.Final();
    std::copy_n(keyDigest.begin(), kPdfKeyBytes, key_.begin());

    // User entry: the pad string under the document key.
    userEntry_ = kPadString;
    Rc4(key_).Crypt(userEntry_);
}

void PdfSecurityHandler::EncryptData(std::uint32_t number, std::uint32_t generation,
                                     std::span<std::uint8_t> bytes) const {
    std::array<std::uint8_t, kPdfKeyBytes + 5> material{};
    std::copy(key_.begin(), key_.end(), material.begin());
    material[5] = static_cast<std::uint8_t>(number);
    material[6] = static_cast<std::uint8_t>(number >> 8);
    material[7] = static_cast<std::uint8_t>(number >> 16);
    material[8] = static_cast<std::uint8_t>(generation);
    material[9] = static_cast<std::uint8_t>(generation >> 8);
    const Md5Digest digest = Md5::Of(material);
    Rc4(std::span(digest.data(), kPdfKeyBytes + 5)).Crypt(bytes);
}

}  // namespace quenvar
