// Text between the toolkit's strings and the engine's UTF-16, and file names between the
// toolkit's strings and the standard library's paths (UTF-8 on both sides).
#pragma once

#include <wx/string.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace plotvane {

std::u16string ToU16(const wxString& text);
wxString FromU16(std::u16string_view text);

std::filesystem::path PathOf(const wxString& text);
wxString TextOf(const std::filesystem::path& path);

}  // namespace plotvane
