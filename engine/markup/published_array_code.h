// The action code of a data set published into a script array, written directly: the bytes
// the script compiler makes of the generated assignments "A=new Array();",
// "A[row] = new Array();" and "A[row][column]=\"value\";" (or "A[row]['name']=..."). A data set
// of a million rows would otherwise become a script text of a hundred million units that the
// compiler scans and parses token by token.
//
// Only an array name that the compiler reads as one plain identifier compiles to these bytes
// (IsPlainScriptName); any other name goes through the script text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/script/action_assembler.h"

namespace quenvar {

// Whether the script compiler reads the name as a single identifier (no keyword, path or
// other token): "name=..." then assigns the movie variable of that name.
bool IsPlainScriptName(std::u16string_view name);

class PublishedArrayCode {
public:
    // Starts with "A=new Array();" for the array `arrayName` (a plain script name).
    explicit PublishedArrayCode(std::u16string_view arrayName);

    // "A[row] = new Array();"
    void NewRow(std::uint32_t row);
    // "A[row][column]=\"value\";" and "A[row]['key']=\"value\";"; `value` ends at its 0 unit.
    void IndexedCell(std::uint32_t row, std::uint32_t column, const char16_t* value);
    void NamedCell(std::uint32_t row, std::string_view keyUtf8, const char16_t* value);

    // The code so far; its Errors tell whether a string was too long for its Push record or
    // bytes were lost.
    const ActionAssembler& Code() const { return code_; }

private:
    void PushRow(std::uint32_t row);
    void PushText(const char16_t* value);

    ActionAssembler code_;
    std::string arrayName_;  // UTF-8
    std::string text_;       // a value's UTF-8, reused
};

// A UTF-16 text as the UTF-8 the compiler pushes for it (ends at the first 0 unit).
std::string ScriptTextUtf8(std::u16string_view text);

}  // namespace quenvar
