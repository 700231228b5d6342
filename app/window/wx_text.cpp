/*
 * Converts by way of UTF-8 in each direction, passing lengths along with the bytes where it builds
 * strings from a buffer, so that a null character inside does not end the text.
 */
#include "app/window/wx_text.h"

#include "engine/tools/common/tool_support.h"

namespace plotvane {

std::u16string ToU16(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return quenvar::tools::Wide(std::string(utf8.data(), utf8.length()));
}

wxString FromU16(std::u16string_view text) {
    return wxString::FromUTF8(quenvar::tools::Narrow(text));
}

std::filesystem::path PathOf(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    // The char8_t string makes the path read the bytes as UTF-8, whatever the platform's narrow
    // encoding.
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.length()));
}

wxString TextOf(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return wxString::FromUTF8(reinterpret_cast<const char*>(utf8.data()), utf8.size());
}

}  // namespace plotvane
