#include "engine/core/file_printf.h"

#include <climits>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/code_pages.h"
#include "engine/core/files.h"
#include "engine/core/format_core.h"
#include "engine/core/log_file.h"
#include "engine/core/memory.h"

namespace quenvar {
namespace {

// One call formats at most this many units (log lines and dump lines are far shorter); more is
// refused rather than built in memory.
constexpr std::size_t kMaxFileText = std::size_t{64} << 20;

// UTF-16 text as the bytes a file receives; with `lineEnds`, each line feed becomes CR LF.
std::string FileBytes(std::u16string_view text, bool lineEnds) {
    std::string bytes;
    bytes.reserve(text.size());
    for (const char16_t unit : text) {
        if (lineEnds && unit == u'\n') bytes.push_back('\r');
        bytes.push_back(UnicodeToCP1252Char(unit, u'?'));
    }
    return bytes;
}

int WriteAll(std::FILE* file, std::string_view bytes, std::size_t count) {
    if (count > INT_MAX || FileWrite(file, bytes.data(), bytes.size()) < 0) return -1;
    return static_cast<int>(count);
}

}  // namespace

int FileVPrintfA(std::FILE* file, const char* format, std::va_list args) {
    StringSink<char> sink(kMaxFileText);
    FormatText(sink, FormatFamily::kCLibrary, format, args);
    if (file == nullptr || sink.Overflowed()) return -1;
    return WriteAll(file, sink.Text(), sink.Text().size());
}

int FilePrintfA(std::FILE* file, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int result = FileVPrintfA(file, format, args);
    va_end(args);
    return result;
}

int FileVPrintfW(std::FILE* file, const char16_t* format, std::va_list args) {
    StringSink<char16_t> sink(kMaxFileText);
    FormatText(sink, FormatFamily::kCLibrary, format, args);
    if (file == nullptr || sink.Overflowed()) return -1;
    return WriteAll(file, FileBytes(sink.Text(), false), sink.Text().size());
}

int AppendTextFileFormatW(const char16_t* path, const char16_t* format, ...) {
    StringSink<char16_t> sink(kMaxFileText);
    std::va_list args;
    va_start(args, format);
    FormatText(sink, FormatFamily::kCLibrary, format, args);
    va_end(args);
    if (path == nullptr || sink.Overflowed()) return 0;
    return AppendLogEntry(PathToBytes(path).c_str(), FileBytes(sink.Text(), true));
}

}  // namespace quenvar
