// Data sets: tables of text cells kept as ordinary variables of a VariableStore.
//
// A data set ds is held in three kinds of variables:
//   ds                  the header: the column names as one ','-separated text; the column at
//                       index i is the i-th item with every ' ' removed;
//   "#" + ds            the row count as decimal text;
//   ds "$" column "." row   one cell (rows count from 0).
// The project file, the markup's data-set tags and the chart expansion share this convention.
//
// Data-set text, as read by DataSetLoader::LoadDataSetText: lines end at LF (a CR counts as a
// blank); blanks other than U+001F at the start of a line are skipped; an empty line or one
// starting with '#' is a comment; a line starting with '<' is a header "[name:] column, ...";
// any other line is one row of ','-separated fields. A field that starts (after blanks) with
// U+001F runs to the next U+001F (a doubled U+001F stands for one, and line breaks belong to the
// field) and is taken as written; a field that starts with '"' runs to the next '"' on its line
// that does not follow a backslash. Text after a closing quote up to the next ',' is dropped.
// Other fields are trimmed of units 0..32.
//
// Texts handed out stay valid as the VariableStore promises for its values; header and row
// exports are copies the caller owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

class DataSetFieldReader;
class VariableStore;

// Longest data-set name, in units.
inline constexpr std::size_t kMaxDataSetNameUnits = 51;
// Longest element, attribute and column name of an XML field spec, in units.
inline constexpr std::size_t kFieldSpecPartUnits = 47;
// Quote of fields that may hold any text (commas, quotes, backslashes, line breaks).
inline constexpr char16_t kDataSetQuote = u'\x1f';

// Receives warnings about input that was left out (for the compile messages).
using DataSetWarningSink = std::function<void(std::u16string_view message)>;

// Loads data sets into a store from data-set text (line by line, one header and its rows at a
// time) and from XML. Holds the state of the data set being loaded: its name, its column
// variables and the current row.
class DataSetLoader {
public:
    explicit DataSetLoader(VariableStore& store) : store_(store) {}

    void SetWarningSink(DataSetWarningSink sink) { warn_ = std::move(sink); }

    // Reads every line of the text; `name` names the data sets whose header names none. Rows
    // before the first header are ignored. Ends any data set being loaded; always 1.
    int LoadDataSetText(const char16_t* name, std::u16string_view text);
    // Ends any data set being loaded, then starts one from a header "[name:] column, ...";
    // 0 when no name results or the header cannot be stored.
    int BeginDataSet(const char16_t* name, std::u16string_view header);
    // Stores one row of fields as the cells of the current row; 0 when no columns are known.
    int AddDataSetRow(std::u16string_view row);
    // Stores the row count of the data set being loaded, then clears the loader state.
    void EndDataSet();
    // The first half of EndDataSet.
    void StoreDataSetRowCount();
    // Forgets the columns; the current row becomes -1 (nothing loading).
    void ClearDataSetColumns();
    // EndDataSet; called before every compile.
    void ResetDataSetLoader() { EndDataSet(); }

    // Fills the data set `name` from XML: every element named `rowElement` (without case) is
    // one row. Without `columnSpecs` (null or empty) the row element's text is the cell of a
    // column named like it; otherwise each ','-separated spec (see ParseFieldSpec) names an
    // element inside the row whose text, or attribute, is the cell. A field a row lacks leaves
    // its cell unset. 1, 0 when the text cannot be taken or the row element name is empty.
    int LoadXmlDataSet(std::u16string_view name, std::u16string_view rowElement,
                       const char16_t* columnSpecs, std::u16string_view xml);

    // The current row, -1 when no data set is being loaded.
    std::int32_t CurrentRow() const { return currentRow_; }

private:
    void Warn(std::u16string_view message) const;

    VariableStore& store_;
    DataSetWarningSink warn_;
    std::u16string name_;  // empty when nothing is loading
    // Reads the row's fields into rowFields_; their count.
    std::size_t ReadRow(DataSetFieldReader& fields);
    void StoreRow(std::size_t fieldCount);

    // Storage reused from row to row: the fields of the row and a cell name.
    std::vector<std::u16string> rowFields_;
    std::u16string cellName_;

    // The header's columns in order; nothing for a column left out, so that the later columns
    // keep their own fields.
    std::vector<std::optional<std::u16string>> columns_;
    std::int32_t currentRow_ = -1;
};

// Splits a column spec "element#attribute=column", "element#attribute" (the column is the
// whole spec), "element=column" or "element" (the column is the element name). Each part is
// cut to kFieldSpecPartUnits; 1.
int ParseFieldSpec(std::u16string_view spec, std::u16string& element, std::u16string& attribute,
                   std::u16string& column);

// The variable name of a cell, "ds$column.row"; nothing for a negative row or when the names
// together are too long for every row number to fit a variable name.
std::optional<std::u16string> DataSetCellName(std::u16string_view ds, std::u16string_view column,
                                              std::int32_t row);
// The same written into `name`, whose storage is reused (a million cells then need no
// allocation each); false, leaving `name` unspecified, when there is no such name.
bool AssignDataSetCellName(std::u16string& name, std::u16string_view ds, std::u16string_view column,
                           std::int32_t row);
// The integer value of "#" + ds, -1 when it is missing or not a number.
int GetDataSetRowCount(VariableStore& store, std::u16string_view ds);
// 1, 0 when the count cannot be stored.
int SetDataSetRowCount(VariableStore& store, std::u16string_view ds, std::int32_t count);
// The cell's text, or null when it is missing or its name would not fit.
const char16_t* GetDataSetItem(VariableStore& store, std::u16string_view ds,
                               std::u16string_view column, std::int32_t row);
// The same with the column taken from the header by index; null when there is no such column.
const char16_t* GetDataSetItemAt(VariableStore& store, std::u16string_view ds, int columnIndex,
                                 std::int32_t row);
// Sets a cell and raises the row count to row + 1 when needed; 1, 0 when the name does not fit
// or memory runs out.
int SetDataSetItem(VariableStore& store, std::u16string_view ds, std::u16string_view column,
                   std::int32_t row, std::u16string_view text);
// Appends the column to the header when it is not there, then SetDataSetItem.
int SetDataSetItemAddColumn(VariableStore& store, std::u16string_view ds,
                            std::u16string_view column, std::int32_t row, std::u16string_view text);
// Adds the column when missing (0 when that fails), stores the ','-separated fields of the text
// (field rules as for rows, values not trimmed) from `firstRow` on and raises the row count to
// cover them; 1.
int SetDataSetColumn(VariableStore& store, std::u16string_view ds, std::u16string_view column,
                     std::int32_t firstRow, std::u16string_view fields);

// The header line "<column,column,...>" (columns without their ' ').
std::u16string DataSetHeaderText(VariableStore& store, std::u16string_view ds);
// Every row as one line of 8-bit text, every column in header order: a present cell as its text
// between two U+001F, XML-escaped to 8 bits (units 0x80-0x9F as references too, so the text
// reads the same as Latin-1 and as Windows-1252), a missing cell as nothing; cells are separated
// by ',' and each row ends with LF. After its references are decoded the text reads back with
// DataSetLoader::LoadDataSetText to the same cells.
std::string DataSetRowsText(VariableStore& store, std::u16string_view ds);

// Reads "ds" or "ds[first..last]" (either bound may be left out) into the bare name and a row
// range clamped to the data set's rows, first <= last; 1, 0 for a malformed range, -1 when the
// data set has no rows.
int ParseDataSetRange(VariableStore& store, std::u16string_view text, std::int32_t& first,
                      std::int32_t& last, std::u16string* name);

}  // namespace quenvar
