#include "app/editing/grid_table.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/core/code_pages.h"
#include "engine/core/files.h"
#include "engine/core/memory.h"
#include "engine/core/text_file.h"

namespace plotvane {

namespace {

bool IsLineBreak(char16_t unit) {
    return unit == u'\r' || unit == u'\n';
}

// The non-empty lines of the text.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsLineBreak(text[pos])) ++pos;
        std::size_t end = pos;
        while (end < text.size() && !IsLineBreak(text[end])) ++end;
        if (end > pos) lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

// Every field of a line, empty ones included; nothing when there are more than `limit`.
std::optional<std::vector<std::u16string_view>> SplitFields(std::u16string_view line,
                                                            char16_t separator, std::size_t limit) {
    std::vector<std::u16string_view> fields;
    for (std::size_t pos = 0;;) {
        const std::size_t end = line.find(separator, pos);
        if (fields.size() == limit) return std::nullopt;
        fields.push_back(line.substr(pos, end == std::u16string_view::npos ? end : end - pos));
        if (end == std::u16string_view::npos) return fields;
        pos = end + 1;
    }
}

// Whether the bytes are UTF-8 with at least one character beyond ASCII: every sequence of the
// shortest form, no encoded surrogate, nothing above U+10FFFF, no 0 byte. Windows-1252 text
// beyond ASCII practically never passes (a letter would have to be followed by the right
// number of bytes from 0x80 to 0xBF).
bool IsUtf8BeyondAscii(std::span<const std::uint8_t> bytes) {
    bool beyondAscii = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::uint8_t lead = bytes[i];
        if (lead == 0) return false;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The length of the sequence and the range its second byte must lie in.
        std::size_t length = 0;
        std::uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // overlong below U+10000
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        if (bytes.size() - i < length || bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return false;
        beyondAscii = true;
        i += length;
    }
    return beyondAscii;
}

}  // namespace

std::optional<GridTable> ParseGridTable(std::u16string_view text, const GridTableOptions& options) {
    std::vector<std::u16string_view> lines = SplitLines(text);
    std::vector<std::u16string_view> titleFields;
    const std::size_t fieldLimit = kMaxImportColumns + (options.firstColumnTitles ? 1 : 0);
    if (options.firstRowTitles && !lines.empty()) {
        auto fields = SplitFields(lines.front(), options.separator, fieldLimit);
        if (!fields) return std::nullopt;
        titleFields = std::move(*fields);
        lines.erase(lines.begin());
    }
    if (lines.size() > kMaxImportRows) return std::nullopt;

    std::vector<std::vector<std::u16string_view>> rows;
    rows.reserve(lines.size());
    std::size_t widest = 0;
    for (std::u16string_view line : lines) {
        auto fields = SplitFields(line, options.separator, fieldLimit);
        if (!fields) return std::nullopt;
        widest = std::max(widest, fields->size());
        rows.push_back(std::move(*fields));
    }

    GridTable table;
    const std::size_t skip = options.firstColumnTitles ? 1 : 0;
    table.columns = widest > skip ? widest - skip : 0;
    for (auto& fields : rows) {
        if (options.firstColumnTitles) table.rowTitles.emplace_back(fields.front());
        std::vector<std::u16string> row(table.columns);
        for (std::size_t i = skip; i < fields.size(); ++i) row[i - skip] = fields[i];
        table.cells.push_back(std::move(row));
    }
    // A title line as wide as the data starts with the corner above the row titles.
    const std::size_t corner = options.firstColumnTitles && titleFields.size() + 1 > widest ? 1 : 0;
    for (std::size_t i = corner; i < titleFields.size() && i - corner < table.columns; ++i)
        table.columnTitles.emplace_back(titleFields[i]);
    return table;
}

std::optional<std::u16string> DecodeImportText(std::span<const std::uint8_t> bytes) {
    const bool marked =
        (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) ||
        (bytes.size() >= 2 &&
         ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)));
    if (!marked && IsUtf8BeyondAscii(bytes)) {
        std::u16string text(quenvar::UTF8ToWideLength(bytes), u'\0');
        text.resize(quenvar::UTF8DecodeUnits(bytes, text));
        return text;
    }
    if (!marked) {
        std::u16string text(bytes.size(), u'\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            text[i] = quenvar::CP1252ToUnicodeChar(static_cast<char>(bytes[i]), u'?');
        return text;
    }
    std::size_t length = 0;
    const std::unique_ptr<char16_t, quenvar::MemDeleter> decoded(
        quenvar::DecodeTextBytes(bytes, &length));
    if (!decoded) return std::nullopt;
    return std::u16string(decoded.get(), length);
}

std::optional<std::u16string> LoadImportFile(const std::u16string& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        quenvar::FileOpenW(path.c_str(), u"rb"), &std::fclose);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[65536];
    while (std::size_t got = std::fread(block, 1, sizeof block, file.get())) {
        if (bytes.size() + got > kMaxImportFileBytes) return std::nullopt;
        bytes.insert(bytes.end(), block, block + got);
    }
    if (std::ferror(file.get())) return std::nullopt;
    return DecodeImportText(bytes);
}

std::u16string ClipboardText(const std::vector<std::vector<std::u16string>>& block) {
    std::u16string text;
    for (std::size_t r = 0; r < block.size(); ++r) {
        if (r > 0) text += u'\r';
        for (std::size_t c = 0; c < block[r].size(); ++c) {
            if (c > 0) text += u'\t';
            text += block[r][c];
        }
    }
    return text;
}

}  // namespace plotvane
