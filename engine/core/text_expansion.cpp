// Expansion of "{name}", "{&name}" and "{=expression}" in text, over the store's variables.

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/byte_buffer.h"
#include "engine/core/expression.h"
#include "engine/core/formatter.h"
#include "engine/core/reference_syntax.h"
#include "engine/core/strings.h"
#include "engine/core/text_escape.h"
#include "engine/core/unit_search.h"
#include "engine/core/variable_store.h"

namespace quenvar {
namespace {

// Smallest magnitude printed as a number; smaller results print "0".
constexpr double kSmallestPrinted = 0.0001;

bool IsAmpersandForm(std::u16string_view reference) {
    return reference.starts_with(u"{&") || reference.starts_with(u"&");
}

// Appends the text and a 0 unit; without keepTerminator the position then moves back before the
// 0 unit, so the buffer's text stays terminated but the next write replaces the terminator.
int WriteExpansion(ByteBuffer& out, const std::u16string& text, int keepTerminator) {
    const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
    if (out.WriteBytes(text.c_str(), bytes) != bytes) return 0;
    if (!keepTerminator) out.SeekBy(-static_cast<std::int64_t>(sizeof(char16_t)));
    return 1;
}

// The next '{' at or after `from` that no backslash escapes (one at `from` counts whatever
// precedes it), or npos; the text ends at its first 0 unit.
std::size_t FindUnescapedOpen(std::u16string_view text, std::size_t from) {
    for (std::size_t at = FindUnits(text, from, u'{', 0, 0); at != std::u16string_view::npos;
         at = FindUnits(text, at + 1, u'{', 0, 0)) {
        if (text[at] == 0) break;
        if (at == from || text[at - 1] != u'\\') return at;
    }
    return std::u16string_view::npos;
}

void AppendNumber(std::u16string& out, double value, bool asColor) {
    std::array<char16_t, 40> text{};
    int length;
    if (asColor) {
        length = SPrintfW(text, u"#%0.8x", static_cast<unsigned>(ExpressionValueToU32(value)));
    } else if (std::fabs(value) >= kSmallestPrinted) {
        length = SPrintfW(text, u"%.16g", value);
    } else {
        length = SPrintfW(text, u"0");
    }
    if (length > 0) out.append(text.data(), static_cast<std::size_t>(length));
}

}  // namespace

int VariableStore::IsReference(std::u16string_view text, int mustExist) {
    if (!IsReferenceSyntax(text)) return 0;
    return !mustExist || Find(StripReferenceMarks(text)) ? 1 : 0;
}

int VariableStore::EvaluateExpression(const char16_t*& cursor, double& value, bool* usedColor) {
    bool color = false;
    const int result = EvaluateExpressionText(*this, cursor, value, color);
    if (usedColor) *usedColor = color;
    return result;
}

int VariableStore::AppendReference(std::u16string& out, std::u16string_view text,
                                   int dropUndefined) {
    const std::u16string_view name = StripReferenceMarks(text);
    const VariableEntry* entry = IsReferenceSyntax(text) ? Find(name) : nullptr;
    if (!entry) {
        if (!dropUndefined) {
            out.append(IsAmpersandForm(text) ? u"{&" : u"{");
            out.append(name);
            out.push_back(u'}');
        }
        return 0;
    }
    if (const char16_t* value = entry->Text()) {
        if (IsAmpersandForm(text)) {
            std::vector<char16_t> escaped(StrLenW(value) * 6 + 1);
            const std::ptrdiff_t length = XMLEscapeW(value, escaped);
            if (length > 0) out.append(escaped.data(), static_cast<std::size_t>(length));
        } else {
            out.append(value);
        }
    } else {
        // Bytes that are not text go in as they are, an odd last byte padded with 0.
        const std::uint8_t* bytes = entry->Value();
        for (std::uint32_t at = 0; at < entry->Length(); at += 2) {
            const std::uint32_t high = at + 1 < entry->Length() ? bytes[at + 1] : 0;
            out.push_back(static_cast<char16_t>(bytes[at] | (high << 8)));
        }
    }
    return 1;
}

int VariableStore::AppendExpression(std::u16string& out, std::u16string_view text,
                                    int dropUndefined) {
    if (!IsExpression(text)) return AppendReference(out, text, dropUndefined);
    std::u16string_view source = text;
    if (source.front() == u'{') source = source.substr(1, source.find(u'}') - 1);
    const std::u16string expression(source.substr(1));  // after '='

    const char16_t* cursor = expression.c_str();
    double value = 0;
    bool color = false;
    if (EvaluateExpressionText(*this, cursor, value, color) == kExpressionOk) {
        AppendNumber(out, value, color);
        return 1;
    }
    if (!dropUndefined) {
        if (text.front() == u'{') {
            const std::size_t close = text.find(u'}');
            out.append(text.substr(0, close == std::u16string_view::npos ? close : close + 1));
        } else {
            out.push_back(u'{');
            out.append(text);
            out.push_back(u'}');
        }
    }
    return 0;
}

int VariableStore::ExpandReference(std::u16string_view text, ByteBuffer& out, int dropUndefined,
                                   int keepTerminator) {
    std::u16string expanded;
    const int found = AppendReference(expanded, text, dropUndefined);
    WriteExpansion(out, expanded, keepTerminator);
    return found;
}

int VariableStore::ExpandExpression(std::u16string_view text, ByteBuffer& out, int dropUndefined,
                                    int keepTerminator) {
    std::u16string expanded;
    const int evaluated = AppendExpression(expanded, text, dropUndefined);
    WriteExpansion(out, expanded, keepTerminator);
    return evaluated;
}

int VariableStore::ExpandText(std::u16string_view text, ByteBuffer& out, int dropUndefined,
                              int keepTerminator) {
    expansionLimitReached_ = false;
    // Evaluating a reference may change the variable that `text` shows, so the text is copied
    // before the first one; most texts (a script's braces) have none and are read in place.
    std::u16string copy;
    std::u16string_view source = text;
    std::u16string expanded;
    expanded.reserve(source.size());
    std::size_t copied = 0;  // source units already handled
    std::size_t open = FindUnescapedOpen(source, 0);
    while (open != std::u16string_view::npos) {
        std::size_t end = 0;
        const int kind = FindReferenceEnd(end, source.substr(open + 1));
        if (kind == kReferenceUnclosed) break;
        const std::size_t close = open + 1 + end;
        if (kind == kReferenceInterrupted) {
            // Start again from the interrupting '{'.
            open = close;
            continue;
        }
        expanded.append(source.substr(copied, open - copied));
        std::u16string_view candidate = source.substr(open, close + 1 - open);
        const bool expression = candidate[1] == u'=';
        const bool reference = !expression && IsReferenceSyntax(candidate);
        if ((expression || reference) && source.data() != copy.data()) {
            copy.assign(source);
            source = copy;
            candidate = source.substr(open, close + 1 - open);
        }
        if (expression) {
            AppendExpression(expanded, candidate, dropUndefined);
        } else if (reference) {
            AppendReference(expanded, candidate, dropUndefined);
        } else {
            expanded.append(candidate);
        }
        copied = close + 1;
        if (expanded.size() > expansionLimit_) break;
        open = FindUnescapedOpen(source, copied);
    }
    if (expanded.size() + (source.size() - copied) > expansionLimit_) {
        expansionLimitReached_ = true;
        return 0;
    }
    expanded.append(source.substr(copied));
    // Only what this call wrote is unescaped: text written earlier was unescaped by its own call.
    RemoveEscapes(expanded, u'{');
    return WriteExpansion(out, expanded, keepTerminator);
}

}  // namespace quenvar
