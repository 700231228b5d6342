/*
 * Keeps a data set entirely as variables of the store: the list under its own name holds the
 * columns, "#" plus the name holds the row count, and each cell is a variable named from set,
 * column and row. Writers store the cell first and then raise the count, so readers can walk the
 * rows from 0 up to it. Text input is split by a field reader, while the header and rows are
 * written back out through the column list. The range parser turns a reference such as
 * "sales[2..4]" into row bounds clamped to the stored count.
 */
#include "engine/core/data_set.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/core/data_set_fields.h"
#include "engine/core/strings.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"

namespace quenvar {

namespace {

// Room a cell name needs beyond the set and column names: '$', '.' and the row digits.
constexpr std::size_t kCellNameRoom = 12;

std::u16string Decimal(std::int32_t value) {
    char16_t digits[kIntTextSize];
    const int length = IntToStrW(value, digits, 10);
    return std::u16string(digits, length);
}

std::u16string RowCountName(std::u16string_view ds) {
    std::u16string name = u"#";
    name.append(ds);
    return name;
}

// Makes the row count cover `rows` rows.
int RaiseRowCount(VariableStore& store, std::u16string_view ds, std::int32_t rows) {
    // The count only grows here: after row 4 is written it is 5, and a later write to row 1 leaves
    // it so. A missing count reads as -1 and is therefore created.
    return GetDataSetRowCount(store, ds) >= rows ? 1 : SetDataSetRowCount(store, ds, rows);
}

}  // namespace

bool AssignDataSetCellName(std::u16string& name, std::u16string_view ds, std::u16string_view column,
                           std::int32_t row) {
    // A row of 0 or more has at most 10 digits, which with '$' and '.' makes the 12 units of room.
    // The full room is asked for even for row 0, so names that fit once fit for every row.
    if (row < 0 || ds.size() + column.size() + kCellNameRoom > kMaxVariableNameUnits) return false;
    char16_t digits[kIntTextSize];
    const int length = IntToStrW(row, digits, 10);
    name.assign(ds);
    name.push_back(u'$');
    name.append(column);
    name.push_back(u'.');
    name.append(digits, static_cast<std::size_t>(length));
    return true;
}

std::optional<std::u16string> DataSetCellName(std::u16string_view ds, std::u16string_view column,
                                              std::int32_t row) {
    std::u16string name;
    if (!AssignDataSetCellName(name, ds, column, row)) return std::nullopt;
    return name;
}

// Splits "element#attribute=column": "item#id=key" gives item, id and key. Blanks are trimmed only
// at the two ends of the whole spec, and each part is cut to kFieldSpecPartUnits.
int ParseFieldSpec(std::u16string_view spec, std::u16string& element, std::u16string& attribute,
                   std::u16string& column) {
    spec = TrimBlanks(spec);
    const std::size_t equals = spec.find(u'=');
    // The '#' is looked for only before the '=', so one in the column name stays part of that
    // name.
    const std::u16string_view head = spec.substr(0, equals);
    const std::size_t hash = head.find(u'#');
    const auto cut = [](std::u16string_view part) {
        return std::u16string(part.substr(0, kFieldSpecPartUnits));
    };
    element = cut(head.substr(0, hash));
    attribute = hash == std::u16string_view::npos ? std::u16string() : cut(head.substr(hash + 1));
    if (equals != std::u16string_view::npos) {
        column = cut(spec.substr(equals + 1));
    } else {
        // Without '=' the column takes the whole spec as its name: "item#id" names a column
        // "item#id", and "item" one called "item".
        column = hash == std::u16string_view::npos ? element : cut(spec);
    }
    return 1;
}

int GetDataSetRowCount(VariableStore& store, std::u16string_view ds) {
    const char16_t* text = store.GetText(RowCountName(ds));
    std::int32_t count = 0;
    // -1 tells a missing or unreadable count from a set with 0 rows.
    if (text == nullptr || !ParseIntW(text, &count)) return -1;
    return count;
}

int SetDataSetRowCount(VariableStore& store, std::u16string_view ds, std::int32_t count) {
    return store.SetText(RowCountName(ds), Decimal(count));
}

const char16_t* GetDataSetItem(VariableStore& store, std::u16string_view ds,
                               std::u16string_view column, std::int32_t row) {
    const std::optional<std::u16string> name = DataSetCellName(ds, column, row);
    return name ? store.GetText(*name) : nullptr;
}

const char16_t* GetDataSetItemAt(VariableStore& store, std::u16string_view ds, int columnIndex,
                                 std::int32_t row) {
    std::u16string column;
    if (store.GetListItem(ds, columnIndex, column) != 1) return nullptr;
    return GetDataSetItem(store, ds, column, row);
}

// Leaves the column list alone: a cell in an unlisted column can be read by name, but not by index
// or in the rows text.
int SetDataSetItem(VariableStore& store, std::u16string_view ds, std::u16string_view column,
                   std::int32_t row, std::u16string_view text) {
    const std::optional<std::u16string> name = DataSetCellName(ds, column, row);
    if (!name || !store.SetText(*name, text)) return 0;
    return RaiseRowCount(store, ds, row + 1);
}

int SetDataSetItemAddColumn(VariableStore& store, std::u16string_view ds,
                            std::u16string_view column, std::int32_t row,
                            std::u16string_view text) {
    if (!store.ListContains(ds, column)) store.AppendListItem(ds, column);
    return SetDataSetItem(store, ds, column, row, text);
}

// Fills one column downwards, one field a row. A failed write ends the filling but keeps the rows
// before it, and the result is still 1; 0 means the column could not be added.
int SetDataSetColumn(VariableStore& store, std::u16string_view ds, std::u16string_view column,
                     std::int32_t firstRow, std::u16string_view fields) {
    if (!store.ListContains(ds, column) && !store.AppendListItem(ds, column)) return 0;
    DataSetFieldReader reader(fields, false, false);
    std::u16string value;
    std::int32_t row = std::max(firstRow, 0);
    std::int32_t stored = 0;
    while (reader.Next(value)) {
        const std::optional<std::u16string> name = DataSetCellName(ds, column, row);
        if (!name || !store.SetText(*name, value)) break;
        // One past the last row written, which is the count needed: three fields from row 2 fill
        // rows 2 to 4 and leave 5. The count is then raised once, after the loop.
        stored = ++row;
    }
    if (stored > 0) RaiseRowCount(store, ds, stored);
    return 1;
}

std::u16string DataSetHeaderText(VariableStore& store, std::u16string_view ds) {
    std::u16string text = u"<";
    const std::vector<std::u16string> columns = store.GetListItems(ds);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) text.push_back(u',');
        text.append(columns[i]);
    }
    text.push_back(u'>');
    return text;
}

// A set without a row count gives an empty text, since -1 rows skip the loop.
std::string DataSetRowsText(VariableStore& store, std::u16string_view ds) {
    std::string text;
    const std::vector<std::u16string> columns = store.GetListItems(ds);
    const std::int32_t rows = GetDataSetRowCount(store, ds);
    for (std::int32_t row = 0; row < rows; ++row) {
        for (std::size_t column = 0; column < columns.size(); ++column) {
            const char16_t* cell = GetDataSetItem(store, ds, columns[column], row);
            // A missing cell still gets its separator below, so later columns keep their place.
            // When a cell cannot be appended, the text built so far is returned.
            if (cell != nullptr && !AppendDataSetCell(text, cell)) return text;
            text.push_back(column + 1 < columns.size() ? ',' : '\n');
        }
    }
    return text;
}

// Returns 1 with inclusive bounds, 0 when a closing ']' has no '[' after a name, and -1 when the
// set has no rows. `name` is written only on 1, but `first` is changed in every case.
int ParseDataSetRange(VariableStore& store, std::u16string_view text, std::int32_t& first,
                      std::int32_t& last, std::u16string* name) {
    std::u16string copy(text.substr(0, kMaxDataSetNameUnits));
    copy = std::u16string(TrimBlanks(copy));
    std::u16string bare = copy;
    first = 0;
    bool openEnd = true;
    // The shortest form with a range is four units, such as "a[1]"; anything shorter is taken
    // whole as a name.
    if (copy.size() > 3 && copy.back() == u']') {
        const std::size_t open = copy.rfind(u'[');
        if (open == std::u16string::npos || open == 0) return 0;
        bare = std::u16string(TrimBlanks(std::u16string_view(copy).substr(0, open)));
        const char16_t* cursor = copy.c_str() + open + 1;
        const auto startsNumber = [](char16_t c) {
            return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        };
        CursorSkipBlanksW(cursor);
        if (startsNumber(*cursor)) first = CursorReadIntW(cursor);
        CursorSkipBlanksW(cursor);
        // A single number selects one row: "[3]" gives 3 to 3 unless dots follow.
        std::int32_t second = first;
        openEnd = false;
        if (*cursor == u'.') {
            while (*cursor == u'.') ++cursor;
            CursorSkipBlanksW(cursor);
            // Dots with no number after them leave the end open, so "[2..]" runs to the last row.
            openEnd = !startsNumber(*cursor);
            if (!openEnd) second = CursorReadIntW(cursor);
        }
        last = second;
    }
    const std::int32_t count = GetDataSetRowCount(store, bare);
    if (count <= 0) return -1;
    // Rows count from 0: a negative bound means the first row.
    first = std::clamp(first, 0, count - 1);
    // With 5 rows, "[2..9]" becomes 2 to 4. Bounds given backwards are swapped afterwards, so
    // "[4..2]" also gives 2 to 4.
    last = openEnd ? count - 1 : std::clamp(last, 0, count - 1);
    if (first > last) std::swap(first, last);
    if (name != nullptr) *name = bare;
    return 1;
}

}  // namespace quenvar
