// Text between the toolkit's strings and the engine's UTF-16.
#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>

namespace plotvane {

std::u16string ToU16(const wxString& text);
wxString FromU16(std::u16string_view text);

}  // namespace plotvane
