/*
 * Wraps FormatText for caller-supplied buffers of char or char16_t units, with two different
 * contracts. The span functions use the C library family and report truncation as -1, while the
 * pointer-and-size functions use the engine family and return the number of units kept. The
 * variadic forms only open the argument list and forward to their va_list twins.
 */
#include "engine/core/formatter.h"

#include <climits>

#include "engine/core/format_core.h"

namespace quenvar {
namespace {

// C library family: the whole text and its terminator, or -1.
template <typename Unit>
int FormatIntoSpan(std::span<Unit> buffer, const Unit* format, std::va_list args) {
    // Holds back one unit for the terminator; the empty case is handled apart because size() - 1
    // would wrap.
    ArraySink<Unit> sink(buffer.data(), buffer.empty() ? 0 : buffer.size() - 1);
    const std::int64_t total = FormatText(sink, FormatFamily::kCLibrary, format, args);
    if (buffer.empty()) return -1;
    buffer[sink.Written()] = 0;
    // The total counts dropped units too, so a mismatch means truncation: "hello" into 4 units
    // leaves "hel", terminated, and returns -1.
    if (total > INT_MAX || static_cast<std::uint64_t>(total) != sink.Written()) return -1;
    return static_cast<int>(total);
}

// Engine family: at most `limit` units, terminated when `size` allows.
template <typename Unit>
int FormatBounded(Unit* buffer, std::size_t size, std::size_t limit, const Unit* format,
                  std::va_list args) {
    ArraySink<Unit> sink(buffer, limit);
    FormatText(sink, FormatFamily::kEngine, format, args);
    // The limit must stay below size, or this would write past the end; both callers see to that.
    if (buffer != nullptr && size >= 1) buffer[sink.Written()] = 0;
    // Truncation is not reported: "hello" with a size of 4 returns 3.
    return sink.Written() > INT_MAX ? INT_MAX : static_cast<int>(sink.Written());
}

}  // namespace

int VSPrintfA(std::span<char> buffer, const char* format, std::va_list args) {
    return FormatIntoSpan(buffer, format, args);
}

int SPrintfA(std::span<char> buffer, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int result = VSPrintfA(buffer, format, args);
    va_end(args);
    return result;
}

int VSPrintfW(std::span<char16_t> buffer, const char16_t* format, std::va_list args) {
    return FormatIntoSpan(buffer, format, args);
}

int SPrintfW(std::span<char16_t> buffer, const char16_t* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int result = VSPrintfW(buffer, format, args);
    va_end(args);
    return result;
}

int VSNPrintfA(char* buffer, std::size_t size, const char* format, std::va_list args) {
    return FormatBounded(buffer, size, size >= 1 ? size - 1 : 0, format, args);
}

int SNPrintfA(char* buffer, std::size_t size, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int result = VSNPrintfA(buffer, size, format, args);
    va_end(args);
    return result;
}

int VSNPrintfW(char16_t* buffer, std::size_t size, const char16_t* format, std::va_list args) {
    // One unit more than the terminator is held back: size 8 keeps at most 6 units of text, and
    // size 1 gets only the terminator.
    return FormatBounded(buffer, size, size >= 2 ? size - 2 : 0, format, args);
}

int SNPrintfW(char16_t* buffer, std::size_t size, const char16_t* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int result = VSNPrintfW(buffer, size, format, args);
    va_end(args);
    return result;
}

}  // namespace quenvar
