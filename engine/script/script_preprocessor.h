// The script preprocessor: turns a script's UTF-8 text into one text the scanner reads without
// further files. String literals are copied unchanged, comments dropped, each
// `#include "name"` line replaced by the named file's text, and "#line N \"name\"" lines
// written wherever the line count would otherwise drift, so that messages keep naming the
// file and line a construct came from.
#pragma once

#include <string_view>

#include "engine/core/byte_buffer.h"
#include "engine/movie/script_bin.h"

namespace quenvar {

// Includes nest at most this deep (the script itself is depth 0).
inline constexpr int kMaxScriptIncludeDepth = 16;

// The first double quote, single quote, "#include", "/*" or "//" in `text`; text.size()
// when there is none.
std::size_t FindPreprocessorMark(std::string_view text);

// Preprocesses the script (name "/", depth 0) and makes the output, ended by LF and three 0
// bytes, the bin's source, also when the pass failed part-way. 1, or 0 after an error was
// reported through the bin's compile state (error 1000 when memory runs out).
int PreprocessScript(ScriptBin& bin, std::string_view text);

// One pass over one text (the script or an included file) into `out`; calls itself for the
// files the text includes. 1, or 0 after reporting the first error.
int PreprocessScriptText(ScriptBin& bin, std::string_view text, ByteBuffer& out,
                         std::u16string_view name, int depth);

}  // namespace quenvar
