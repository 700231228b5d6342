#include "engine/markup/published_array_code.h"

#include <algorithm>

#include "engine/core/code_pages.h"
#include "engine/script/script_lexer.h"
#include "engine/script/script_opcodes.h"

namespace quenvar {

namespace {

// Units of a value encoded at most: a longer one cannot fit a Push record (65,535 bytes) in
// any case, and the code then reports itself too large.
constexpr std::size_t kMaxEncodedUnits = 0x10000;

// Encodes the 0-terminated text of `units` units into `out` (reused storage).
void EncodeText(const char16_t* text, std::size_t units, std::string& out) {
    // Three bytes a unit at most: a surrogate pair takes four for its two units. The encoder
    // stops at the capacity, which bounds the work for an overlong value.
    out.resize(std::min(units, kMaxEncodedUnits) * 3 + 1);
    const int written = WideToUTF8(out.data(), text, out.size());
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
}

}  // namespace

std::string ScriptTextUtf8(std::u16string_view text) {
    const std::u16string terminated(text.substr(0, text.find(u'\0')));
    std::string utf8;
    EncodeText(terminated.c_str(), terminated.size(), utf8);
    return utf8;
}

bool IsPlainScriptName(std::u16string_view name) {
    if (name.empty() || name.find(u'\0') != std::u16string_view::npos) return false;
    const std::string utf8 = ScriptTextUtf8(name);
    ScriptLexer lexer(utf8.c_str());
    ScriptTokenValue token;
    if (lexer.NextToken(token) != kTokenIdentifier || token.text == nullptr || utf8 != token.text) {
        return false;
    }
    return lexer.NextToken(token) == kTokenEnd;
}

PublishedArrayCode::PublishedArrayCode(std::u16string_view arrayName)
    : code_(64 * 1024), arrayName_(ScriptTextUtf8(arrayName)) {
    code_.PushString(arrayName_);
    code_.PushInteger(0);
    code_.PushString("Array");
    code_.AppendOpcode(kActionNewObject);
    code_.AppendOpcode(kActionSetVariable);
}

void PublishedArrayCode::PushRow(std::uint32_t row) {
    code_.PushString(arrayName_);
    code_.AppendOpcode(kActionGetVariable);
    code_.PushInteger(static_cast<std::int32_t>(row));
}

void PublishedArrayCode::PushText(const char16_t* value) {
    EncodeText(value, std::char_traits<char16_t>::length(value), text_);
    code_.PushString(text_);
}

void PublishedArrayCode::NewRow(std::uint32_t row) {
    PushRow(row);
    code_.PushInteger(0);
    code_.PushString("Array");
    code_.AppendOpcode(kActionNewObject);
    code_.AppendOpcode(kActionSetMember);
}

void PublishedArrayCode::IndexedCell(std::uint32_t row, std::uint32_t column,
                                     const char16_t* value) {
    PushRow(row);
    code_.AppendOpcode(kActionGetMember);
    code_.PushInteger(static_cast<std::int32_t>(column));
    PushText(value);
    code_.AppendOpcode(kActionSetMember);
}

void PublishedArrayCode::NamedCell(std::uint32_t row, std::string_view keyUtf8,
                                   const char16_t* value) {
    PushRow(row);
    code_.AppendOpcode(kActionGetMember);
    code_.PushString(keyUtf8);
    PushText(value);
    code_.AppendOpcode(kActionSetMember);
}

}  // namespace quenvar
