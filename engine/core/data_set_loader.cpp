/*
 * Turns data-set text and XML into cell variables of the store. For text, a header line goes to
 * BeginDataSet, which ends the set before it, and each row passes through ReadRow into rowFields_
 * and on to StoreRow, which writes the cells at currentRow_. The row count is stored only when the
 * set ends, so EndDataSet has to follow the last row. The XML path leaves that state alone and
 * writes each cell through SetDataSetItemAddColumn, which raises the count as it goes.
 */
#include <algorithm>
#include <optional>

#include "engine/core/char_case.h"
#include "engine/core/data_set.h"
#include "engine/core/data_set_fields.h"
#include "engine/core/markup_reader.h"
#include "engine/core/strings.h"
#include "engine/core/variable_store.h"

namespace quenvar {

namespace {

// LF counts as a blank here, so empty lines vanish with the indentation. U+001F lies in the same
// range but opens a field, so it has to stay.
bool IsLineBlank(char16_t c) {
    return c >= 1 && c <= 32 && c != kDataSetQuote;
}

std::size_t LineEnd(std::u16string_view text, std::size_t pos) {
    const std::size_t end = text.find(u'\n', pos);
    return end == std::u16string_view::npos ? text.size() : end;
}

void LowerCase(std::u16string& text) {
    std::transform(text.begin(), text.end(), text.begin(), CharToLowerW);
}

}  // namespace

void DataSetLoader::Warn(std::u16string_view message) const {
    if (warn_) warn_(message);
}

int DataSetLoader::LoadDataSetText(const char16_t* name, std::u16string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsLineBlank(text[pos])) ++pos;
        if (pos >= text.size()) break;
        const char16_t first = text[pos];
        if (first == u'#' || first == u'<') {
            const std::size_t end = LineEnd(text, pos);
            if (first == u'<') {
                // Without a '>' the find gives npos and the rest of the line is the header, which
                // is why a trailing CR is cut first.
                std::u16string_view line = text.substr(pos + 1, end - pos - 1);
                if (line.ends_with(u'\r')) line.remove_suffix(1);
                BeginDataSet(name, line.substr(0, line.find(u'>')));
            }
            pos = end + 1;
            continue;
        }
        // The reader gets all the remaining text, not just one line, because a U+001F field may
        // contain line breaks; Position() then tells where the next line starts.
        DataSetFieldReader fields(text.substr(pos), true, true);
        const std::size_t fieldCount = ReadRow(fields);
        pos += fields.Position();
        // The row is read even when no columns are known, so that line breaks inside its quoted
        // fields are not taken for new lines.
        if (!columns_.empty()) StoreRow(fieldCount);
    }
    EndDataSet();
    return 1;
}

int DataSetLoader::BeginDataSet(const char16_t* name, std::u16string_view header) {
    // This has to come first: name_ and currentRow_ still describe the previous set, whose count
    // is stored from them.
    EndDataSet();
    std::u16string setName = name != nullptr ? std::u16string(name) : std::u16string();
    const std::size_t colon = header.find(u':');
    if (colon != std::u16string_view::npos) {
        const std::u16string_view named = TrimBlanks(header.substr(0, colon));
        // A name that is too long is ignored in favour of the caller's, but its text is removed
        // from the header all the same. An empty name before the colon replaces the caller's and
        // makes the call return 0.
        if (named.size() <= kMaxDataSetNameUnits) setName = named;
        header.remove_prefix(colon + 1);
    }
    if (setName.empty() || setName.size() > kMaxDataSetNameUnits) return 0;
    LowerCase(setName);
    std::u16string columnText(header);
    LowerCase(columnText);
    if (!store_.SetText(setName, columnText)) return 0;

    name_ = setName;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = columnText.find(u',', start);
        // After the last comma the length is npos minus start, which substr cuts to the end of the
        // text.
        const std::u16string_view item =
            std::u16string_view(columnText).substr(start, comma - start);
        // A column is known by its name without ' ', as the header's readers see it.
        std::u16string column(TrimBlanks(item));
        std::erase(column, u' ');
        // Row 0 can stand for all rows, since a name is given only when every row number would
        // fit.
        if (DataSetCellName(name_, column, 0)) {
            columns_.push_back(column);
        } else {
            columns_.emplace_back();  // left out; later columns keep their own fields
            Warn(u"Column '" + column + u"' of data set '" + name_ +
                 u"' has too long a name and is left out");
        }
        if (comma == std::u16string_view::npos) break;
        start = comma + 1;
    }
    currentRow_ = 0;
    return 1;
}

int DataSetLoader::AddDataSetRow(std::u16string_view row) {
    if (columns_.empty()) return 0;
    DataSetFieldReader fields(row, true, true);
    StoreRow(ReadRow(fields));
    return 1;
}

std::size_t DataSetLoader::ReadRow(DataSetFieldReader& fields) {
    std::size_t count = 0;
    for (;; ++count) {
        // One slot beyond the fields is needed, because only a failing Next reveals the end of the
        // row. Slots after the returned count may hold text of an earlier, longer row.
        if (count == rowFields_.size()) rowFields_.emplace_back();
        if (!fields.Next(rowFields_[count])) return count;
    }
}

void DataSetLoader::StoreRow(std::size_t fieldCount) {
    if (currentRow_ < 0) return;
    bool stored = false;
    // Surplus fields are dropped, and columns without a field get no cell in this row.
    const std::size_t count = std::min(fieldCount, columns_.size());
    for (std::size_t i = 0; i < count; ++i) {
        // The field is skipped along with its column: if the second of three columns was left out,
        // the third field still goes to the third column.
        if (!columns_[i]) continue;
        if (!AssignDataSetCellName(cellName_, name_, *columns_[i], currentRow_) ||
            !store_.SetText(cellName_, rowFields_[i])) {
            break;
        }
        stored = true;
    }
    // A row that stored no cell does not use up its number; the next row takes it, so a blank row
    // leaves no gap.
    if (stored) ++currentRow_;
}

void DataSetLoader::StoreDataSetRowCount() {
    // The current row doubles as the count: after rows 0 to 2 it is 3.
    if (!name_.empty() && currentRow_ >= 0) SetDataSetRowCount(store_, name_, currentRow_);
}

void DataSetLoader::ClearDataSetColumns() {
    columns_.clear();
    currentRow_ = -1;
}

// The count is stored before the name and row it needs are cleared. With name_ empty a second call
// stores nothing, so calling this repeatedly does no harm.
void DataSetLoader::EndDataSet() {
    StoreDataSetRowCount();
    ClearDataSetColumns();
    name_.clear();
}

int DataSetLoader::LoadXmlDataSet(std::u16string_view name, std::u16string_view rowElement,
                                  const char16_t* columnSpecs, std::u16string_view xml) {
    MarkupReader reader;
    if (rowElement.empty() || !reader.LoadText(xml)) return 0;
    const std::u16string rowName(rowElement.substr(0, kMarkupNameUnits - 1));
    std::vector<std::u16string> specs;
    if (columnSpecs != nullptr && *columnSpecs != 0) {
        std::u16string_view list = columnSpecs;
        for (;;) {
            const std::size_t comma = list.find(u',');
            // The min also covers the last spec, where comma is npos.
            specs.emplace_back(list.substr(0, std::min(comma, kFieldSpecPartUnits)));
            if (comma == std::u16string_view::npos) break;
            list.remove_prefix(comma + 1);
        }
    }

    std::int32_t row = 0;
    bool metRow = false;
    std::u16string element;
    std::u16string attribute;
    std::u16string column;
    const MarkupCursor* cursor = reader.NextElement(nullptr, 1, -1);
    while (cursor != nullptr) {
        if (!StrEqualNoCaseW(cursor->name_.data(), rowName.c_str())) {
            // Elements before the first row are walked into; later ones are skipped whole.
            cursor = reader.NextElement(nullptr, metRow ? 0 : 1, -1);
            continue;
        }
        metRow = true;
        if (specs.empty()) {
            if (const auto text = reader.GetAttributeTrimmed(nullptr)) {
                SetDataSetItemAddColumn(store_, name, rowElement, row, *text);
            }
        }
        // Each field is searched inside its own row only.
        const std::size_t rowDepth = reader.CursorCount() - 1;
        for (const std::u16string& spec : specs) {
            ParseFieldSpec(spec, element, attribute, column);
            const char16_t* attributeName = attribute.empty() ? nullptr : attribute.c_str();
            if (reader.FindElement(element, attributeName, nullptr, 0,
                                   static_cast<int>(rowDepth))) {
                if (const auto text = reader.GetAttributeTrimmed(attributeName)) {
                    SetDataSetItemAddColumn(store_, name, column, row, *text);
                }
            }
            while (reader.CursorCount() > rowDepth + 1) reader.DropCursor();
        }
        // The number advances even when the element gave no cell, so a row without fields between
        // two others keeps its place.
        ++row;
        cursor = reader.NextElement(nullptr, 0, -1);
    }
    ResetDataSetLoader();
    return 1;
}

}  // namespace quenvar
