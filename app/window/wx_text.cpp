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

}  // namespace plotvane
