// Import files of any content: decoded, split into a table under each option, copied back as
// clipboard text. The table is always rectangular and within its limits.
#include "app/editing/grid_table.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    const auto decoded = plotvane::DecodeImportText(std::span(data + 1, size - 1));
    if (decoded.status != plotvane::ImportText::Status::kText) return 0;
    plotvane::GridTableOptions options;
    options.separator = (flags & 1) != 0 ? u';' : u'\t';
    options.firstRowTitles = (flags & 2) != 0;
    options.firstColumnTitles = (flags & 4) != 0;
    const auto table = plotvane::ParseGridTable(decoded.text, options);
    if (!table) return 0;
    if (table->Rows() > plotvane::kMaxImportRows || table->columns > plotvane::kMaxImportColumns ||
        table->columnTitles.size() > table->columns)
        __builtin_trap();
    for (const auto& row : table->cells)
        if (row.size() != table->columns) __builtin_trap();
    if (options.firstColumnTitles && table->rowTitles.size() != table->Rows()) __builtin_trap();
    plotvane::ClipboardText(table->cells);
    return 0;
}
