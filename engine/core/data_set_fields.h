// Reading and writing the fields of data-set text (see data_set.h for the format).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quenvar {

// Reads the ','-separated fields of one row.
class DataSetFieldReader {
public:
    // With `lineBreakEndsRow` an LF outside a U+001F field ends the row (data-set text lines);
    // without it the whole text is one row. With `trim` fields that are not U+001F-quoted lose
    // units 0..32 at both ends.
    DataSetFieldReader(std::u16string_view text, bool lineBreakEndsRow, bool trim)
        : text_(text), lineBreakEndsRow_(lineBreakEndsRow), trim_(trim) {}

    // The next field of the row; false when the row has ended. A row of nothing but blanks has
    // no fields; an empty field after a ',' reads as an empty text.
    bool Next(std::u16string& value);
    // Units read so far: after the row's LF once the row has ended.
    std::size_t Position() const { return pos_; }

private:
    bool IsRowEnd(char16_t c) const { return lineBreakEndsRow_ && c == u'\n'; }
    void ReadSpecialQuoted(std::u16string& value);
    void ReadQuoted(std::u16string& value);
    // Moves past the separator after a field; drops text between a closing quote and it.
    void FinishField();

    std::u16string_view text_;
    bool lineBreakEndsRow_;
    bool trim_;
    std::size_t pos_ = 0;
    bool started_ = false;
    bool ended_ = false;
};

// The text without units 0..32 at both ends.
std::u16string_view TrimBlanks(std::u16string_view text);

// Appends one cell for the rows export: U+001F, the text with every U+001F doubled and
// XML-escaped to 8 bits (units 0x80-0x9F as references as well), U+001F. False when memory runs
// out.
bool AppendDataSetCell(std::string& out, const char16_t* text);

}  // namespace quenvar
