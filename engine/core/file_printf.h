// Formatted text into open files and the appended engine log.
//
// The conversions are those of SPrintfA/SPrintfW (formatter.h). UTF-16 text reaches files as
// 8-bit Windows-1252 text (UnicodeToCP1252Char), '?' for characters it cannot hold.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace quenvar {

// Writes the formatted 8-bit text; returns the bytes written, or -1 on failure.
int FilePrintfA(std::FILE* file, const char* format, ...);
int FileVPrintfA(std::FILE* file, const char* format, std::va_list args);
// Writes the formatted UTF-16 text as 8-bit text; returns the characters written, or -1.
int FileVPrintfW(std::FILE* file, const char16_t* format, std::va_list args);
// Appends the formatted text with each line feed as CR LF (the log's line ends on every
// platform) to the log file at `path` as one entry (AppendLogEntry). 1 when more than 0
// characters were written, 0 otherwise or when the file cannot be opened.
int AppendTextFileFormatW(const char16_t* path, const char16_t* format, ...);

}  // namespace quenvar
