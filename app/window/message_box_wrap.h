// GTK's message boxes wrap their text at spaces only: a long path, which has none, made a box
// wider than the screen with its buttons out of sight, and a path of thousands of bytes one
// taller than the screen. Their labels are made to break inside a word too where one does not
// fit on its line, without the hyphen Pango would add there (it is no part of the name), and a
// name too long for a few lines is shown with its middle left out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plotvane {

// Once the toolkit has made a window; a second call does nothing.
void WrapLongWordsInMessageBoxes();

// The most characters of one name a message box shows.
inline constexpr std::size_t kLongestShownName = 300;

// `text` (UTF-8) with every name longer than `longest` characters shortened in its middle to
// "…": a quoted name (in ' or " quotes, which may hold spaces) or a word without spaces. The
// start and the last part of the name (the file's own name, as far as it fits) are kept; a
// character is never cut.
std::string ShortenLongNames(std::string_view text, std::size_t longest = kLongestShownName);

}  // namespace plotvane
