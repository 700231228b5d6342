// Text between the toolkit's strings and the engine's UTF-16, and file names between the
// toolkit's strings and the standard library's paths (UTF-8 on both sides).
#pragma once

#include <wx/string.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace plotvane {

// Code unit by code unit, so that a file name's stray bytes (lone U+DC80..U+DCFF) survive both
// ways; the toolkit's strings hold UTF-32.
std::u16string ToU16(const wxString& text);
wxString FromU16(std::u16string_view text);
// A file name as the window shows it: stray bytes as "\xFF", which any label can show.
wxString ShownName(const wxString& path);

std::filesystem::path PathOf(const wxString& text);
wxString TextOf(const std::filesystem::path& path);

}  // namespace plotvane
