/*
 * Writes grid values as text for the document: lists of enclosed fields, and colours as six hex
 * digits.
 */
#include "app/editing/grid_text.h"

#include "engine/core/data_set.h"

namespace plotvane {

std::u16string EnclosedFields(const std::vector<std::u16string>& fields) {
    std::u16string text;
    // An empty list gives empty text, while a single empty field still gives its two enclosing
    // marks.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text += u',';
        text += quenvar::kDataSetQuote;
        for (char16_t unit : fields[i]) {
            text += unit;
            if (unit == quenvar::kDataSetQuote) text += unit;
        }
        text += quenvar::kDataSetQuote;
    }
    return text;
}

std::u16string HexColorText(unsigned red, unsigned green, unsigned blue) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string text;
    for (unsigned value : {red, green, blue}) {
        // Only the low eight bits count: 31 gives "1f", and 256 gives "00".
        text += kDigits[(value >> 4) & 15];
        text += kDigits[value & 15];
    }
    return text;
}

}  // namespace plotvane
