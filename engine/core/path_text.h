// Text operations on UTF-16 paths. The engine writes paths with '/' and accepts '\' on input.
#pragma once

#include <string>
#include <string_view>

namespace quenvar {

// Every '\' becomes '/'.
void PathToForwardSlashes(std::u16string& path);

// Every '\' becomes '/' and any run of separators becomes one '/' (also at the start).
void PathCollapseSlashes(std::u16string& path);

// Removes "./" segments and a final ".", and each "../" together with the segment before it. A
// ".." at the start, after another "..", or after an empty segment stays; names such as "..x" or
// ".x" stay. Only '/' separates segments here.
void PathResolveDots(std::u16string& path);

// 1 when the path starts with '/' or '\', or when it is at least 4 units long with ':' second and
// '/' or '\' third (a drive path such as "C:/x"); else 0.
int PathIsAbsolute(std::u16string_view path);

// The path up to and including its last '/' or '\': 1, or 0 with an empty folder when it has
// no separator.
int PathGetDirectory(std::u16string_view path, std::u16string& folder);

// The part after the last '/' or '\' (the whole path when there is none); a view into `path`.
std::u16string_view PathGetFileName(std::u16string_view path);

// Appends the separator unless the path already ends with it; an empty path gets it only when
// `evenWhenEmpty` is set.
void PathAppendSeparator(std::u16string& path, char16_t separator, bool evenWhenEmpty);

}  // namespace quenvar
