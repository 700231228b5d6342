// Text between the toolkit's strings and the engine's UTF-16, and file names between the
// toolkit's strings and the standard library's paths. A file name is bytes: a byte that is not
// UTF-8 travels in a toolkit string as the lone unit U+DC80 + byte (quenvar::PathFromBytes).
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

// Byte for byte both ways; a toolkit function that takes a name as text would lose the stray
// bytes, so files are reached through these paths.
std::filesystem::path PathOf(const wxString& text);
wxString TextOf(const std::filesystem::path& path);

}  // namespace plotvane
