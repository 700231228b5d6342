// The characters an HTML text field shows, as the player sets them: tags dropped, entities
// decoded, <br> and paragraph ends as line breaks ('\r'), b and i as font styles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

// Characters with the font style (bold 1, italic 2) of each.
struct FieldText {
    std::u16string text;
    std::vector<std::uint8_t> styles;
};

FieldText HtmlFieldCharacters(std::u16string_view html);

}  // namespace quenvar
