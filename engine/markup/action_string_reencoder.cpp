// The action-string re-encoder of imported movies.
#include "engine/markup/action_string_reencoder.h"

#include <string>

#include "engine/core/byte_buffer.h"
#include "engine/core/compile_state.h"
#include "engine/import/swf/swf_text_codes.h"
#include "engine/movie/action_records.h"

namespace quenvar {
namespace {

// Turns the strings inside action code into UTF-8 and fills in their brace references. Cheap
// checks on size and raw bytes first turn away code that needs no work. The rest goes to
// RewriteActionStrings, whose callback decodes a string, expands it through the compile state and
// appends the encoded result.
bool IsLetter(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsReferenceUnit(std::uint8_t c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '$' || c == '_' || c == '#' ||
           c == '[' || c == ']' || c == '}';
}

// "{" then a letter, "_" or "&", then a letter, a digit or one of . $ _ # [ ] }.
bool MayHoldReference(std::span<const std::uint8_t> code) {
    // Adding to i rather than subtracting from size() keeps the unsigned bound from wrapping on
    // short spans.
    for (std::size_t i = 1; i + 2 < code.size(); ++i) {
        if (code[i] == '{' && (IsLetter(code[i + 1]) || code[i + 1] == '_' || code[i + 1] == '&') &&
            IsReferenceUnit(code[i + 2])) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool ReencodeActionStrings(std::span<const std::uint8_t> code, int codePageMode,
                           CompileState& state, std::vector<std::uint8_t>& out) {
    if (code.size() <= 5) return false;
    // Only UTF-8 code can skip the rewrite; other modes need decoding even without a reference.
    if (codePageMode == kSwfTextUtf8 && (code.size() < 8 || !MayHoldReference(code))) {
        return false;
    }
    ByteBuffer expanded;
    const auto convert = [&](std::string_view text, std::vector<std::uint8_t>& to) {
        const std::u16string decoded = DecodeSwfText(text, codePageMode);
        // The view points into decoded or expanded, so it must be encoded before the next call
        // clears the shared buffer.
        std::u16string_view result = decoded;
        expanded.Clear();
        // Unknown references stay as they are written.
        if (decoded.find(u'{') != std::u16string::npos && state.ExpandText(decoded, expanded, 0)) {
            // Position() counts bytes: 10 bytes make 5 UTF-16 units.
            result = std::u16string_view(reinterpret_cast<const char16_t*>(expanded.Data()),
                                         expanded.Position() / 2);
        }
        const std::string utf8 = EncodeUtf8(result);
        to.insert(to.end(), utf8.begin(), utf8.end());
        return true;
    };
    return RewriteActionStrings(code, kRewriteTargetStrings, convert, out) == 1;
}

}  // namespace quenvar
