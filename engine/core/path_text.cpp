/*
 * Rewrites and takes apart UTF-16 paths purely as text, without asking the file system. The
 * rewriting functions change the caller's string in place; the others only read a view. Both
 * separators count, except in dot resolution, which splits at '/' alone and so needs backslashes
 * converted first.
 */
#include "engine/core/path_text.h"

#include <algorithm>
#include <vector>

namespace quenvar {
namespace {

constexpr bool IsSeparator(char16_t unit) {
    return unit == u'/' || unit == u'\\';
}

}  // namespace

void PathToForwardSlashes(std::u16string& path) {
    std::replace(path.begin(), path.end(), u'\\', u'/');
}

void PathCollapseSlashes(std::u16string& path) {
    std::size_t out = 0;
    for (std::size_t in = 0; in < path.size(); ++in) {
        const char16_t unit = IsSeparator(path[in]) ? u'/' : path[in];
        // Looks at the last unit written, not the last one read: "a//b" skips the second '/', puts
        // 'b' at index 2 and ends with size 3.
        if (unit == u'/' && out != 0 && path[out - 1] == u'/') continue;
        path[out++] = unit;
    }
    path.resize(out);
}

void PathResolveDots(std::u16string& path) {
    // Split into segments; joining them again with '/' restores the path.
    std::vector<std::u16string_view> kept;
    // The kept segments are views into this copy, so it must outlive the rebuilding of `path`
    // below.
    const std::u16string original = path;
    const std::u16string_view text = original;
    bool endsInDirectory = false;  // the last segment was "." or a consumed ".."
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find(u'/', start);
        const bool last = slash == std::u16string_view::npos;
        const std::u16string_view segment =
            text.substr(start, last ? std::u16string_view::npos : slash - start);
        endsInDirectory = false;
        if (segment == u".") {
            // The empty segment before a leading '/' is never popped, so "/../x" stays as it is,
            // while "a/b/../c" drops "b" and gives "a/c".
            endsInDirectory = true;
        } else if (segment == u".." && !kept.empty() && kept.back() != u".." &&
                   !kept.back().empty()) {
            kept.pop_back();
            endsInDirectory = true;
        } else {
            kept.push_back(segment);
        }
        if (last) break;
        start = slash + 1;
    }
    // "a/." and "a/b/.." name the folder "a/": keep its separator.
    if (endsInDirectory && !kept.empty()) kept.push_back(std::u16string_view());

    path.clear();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i != 0) path += u'/';
        path += kept[i];
    }
}

int PathIsAbsolute(std::u16string_view path) {
    if (!path.empty() && IsSeparator(path[0])) return 1;
    return path.size() >= 4 && path[1] == u':' && IsSeparator(path[2]) ? 1 : 0;
}

int PathGetDirectory(std::u16string_view path, std::u16string& folder) {
    const std::size_t last = path.find_last_of(u"/\\");
    if (last == std::u16string_view::npos) {
        folder.clear();
        return 0;
    }
    folder.assign(path.substr(0, last + 1));
    return 1;
}

std::u16string_view PathGetFileName(std::u16string_view path) {
    const std::size_t last = path.find_last_of(u"/\\");
    // Cuts where PathGetDirectory does, so folder plus name restores the path; "a/b/" has an empty
    // name.
    return last == std::u16string_view::npos ? path : path.substr(last + 1);
}

void PathAppendSeparator(std::u16string& path, char16_t separator, bool evenWhenEmpty) {
    // Emptiness is tested first because back() needs at least one unit.
    if (path.empty() ? evenWhenEmpty : path.back() != separator) path += separator;
}

}  // namespace quenvar
