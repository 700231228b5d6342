// Tables that come into the data grid from outside: tab-separated clipboard text (what
// spreadsheets copy) and semicolon-separated ".csv" files, and the text a grid block is copied
// to the clipboard as.
//
// A table keeps its shape: every line is one row, every field one cell, an empty field an empty
// cell; the table is as wide as its widest line (title line included) and shorter lines are
// padded with empty cells. Columns at the right end with no title and no value (lines that end
// in a separator) are left out.
// A field that begins with '"' is quoted as spreadsheets write it (separators and line breaks
// inside, '""' for a quote); any other field is taken as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plotvane {

// The largest table an import takes (the document numbers rows and series in 16 bits).
inline constexpr std::size_t kMaxImportRows = 65535;
inline constexpr std::size_t kMaxImportColumns = 1024;

struct GridTable {
    // Titles of the value columns, from the title line; an empty title leaves a label alone.
    std::vector<std::u16string> columnTitles;
    // Titles of the rows, from the first field of each line (only with row titles).
    std::vector<std::u16string> rowTitles;
    // rows x columns value cells.
    std::vector<std::vector<std::u16string>> cells;
    std::size_t columns = 0;

    std::size_t Rows() const { return cells.size(); }
    bool Empty() const { return cells.empty() || columns == 0; }
};

struct GridTableOptions {
    char16_t separator = u'\t';
    bool firstRowTitles = false;     // the first line titles the value columns
    bool firstColumnTitles = false;  // the first field of each line titles its row
};

// The text split into a table. Lines end at any run of CR and LF (empty lines are dropped).
// With row titles, the first field of the title line stands over the row titles (it names no
// column), so that every column title stays over its own values.
// Nothing when the table would be larger than kMaxImportRows x kMaxImportColumns, or when
// the progress stopped the reading.
// `progress`, when given, is told how far the reading has come (text units read of all) every
// few thousand lines; false from it stops the reading.
using ReadProgress = std::function<bool(std::size_t read, std::size_t total)>;
std::optional<GridTable> ParseGridTable(std::u16string_view text, const GridTableOptions& options,
                                        const ReadProgress& progress = {});

// An import file's text, or why there is none.
struct ImportText {
    enum class Status { kText, kUnreadable, kNotText };
    Status status = Status::kUnreadable;
    std::u16string text = {};    // with kText
    std::u16string reason = {};  // with kUnreadable: why (the system's reason, or the limit)
};

// The bytes of an import file as text, as the engine reads every text file (byte-order marks,
// else UTF-8 when the bytes are well-formed UTF-8, else Windows-1252). Bytes that the engine
// does not take for text, and text that holds another control character than tab, line feed,
// form feed and carriage return, are not text (a program or a picture chosen by mistake):
// kNotText. kUnreadable when memory runs out.
ImportText DecodeImportText(std::span<const std::uint8_t> bytes);

// The largest import file read, in bytes.
inline constexpr std::size_t kMaxImportFileBytes = 64u << 20;

// Reads an import file whole and decodes it; kUnreadable, with the reason, when it cannot be
// read or is larger than the limit (then it is not read at all).
ImportText LoadImportFile(const std::u16string& path);

// A block of cells as clipboard text: TAB between the cells of a row, and each row ended by LF
// as Linux text is (so line tools count the rows); a cell that holds a TAB or a line break, or
// starts with '"', is quoted.
std::u16string ClipboardText(const std::vector<std::vector<std::u16string>>& block);

}  // namespace plotvane
