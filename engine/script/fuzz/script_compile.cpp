// The whole script compiler over arbitrary text: a failed compile has said why, and a compiled
// script is well formed: whole records ending with End, no pseudo-operation left, and every
// jump and every function or `with` body ending on a record boundary.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/movie/action_records.h"
#include "engine/movie/script_bin.h"
#include "engine/script/script_compiler.h"

namespace {

using namespace quenvar;

// __asm writes bytes as the script gives them; only the compiler's own code is checked.
bool HasInlineBytes(const std::string& text) {
    static const std::string kAsm = "__asm";
    for (std::size_t i = 0; i + kAsm.size() <= text.size(); ++i) {
        std::size_t j = 0;
        while (j < kAsm.size() && std::tolower(static_cast<unsigned char>(text[i + j])) == kAsm[j])
            ++j;
        if (j == kAsm.size()) return true;
    }
    return false;
}

void CheckWellFormed(const std::uint8_t* code, std::uint32_t length) {
    if (length == 0 || code[length - 1] != kActionEnd) std::abort();
    std::set<std::uint32_t> boundaries;
    std::vector<std::uint32_t> targets;
    std::vector<ActionSpan> spans;
    ActionRecordWalker walker({code, length});
    ActionRecord record;
    while (walker.Next(record)) {
        boundaries.insert(record.offset);
        if (record.opcode == 0xFE || record.opcode == 0xFF) std::abort();
        if (record.opcode == kActionJump || record.opcode == kActionIf) {
            if (record.data.size() != 2) std::abort();
            const auto offset = static_cast<std::int16_t>(record.data[0] | (record.data[1] << 8));
            targets.push_back(static_cast<std::uint32_t>(std::int64_t{record.End()} + offset));
        }
        CollectActionSpans(record, length, spans);
    }
    if (walker.Malformed()) std::abort();
    boundaries.insert(length);
    for (std::uint32_t target : targets) {
        if (boundaries.count(target) == 0) std::abort();
    }
    for (const ActionSpan& span : spans) {
        if (boundaries.count(span.start + span.size) == 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The text ends at its first 0 byte, as a C string does. Includes are disabled: the
    // compiler must not read the machine's files.
    std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = text.find("#include"); at != std::string::npos;
         at = text.find("#include", at)) {
        text[at] = ' ';
    }
    CompileState state;
    ScriptBin bin;
    bin.SetCompileContext(&state, 0, nullptr);
    const std::int32_t version = size % 2 == 0 ? 6 : 4;
    const int result = CompileScriptUtf8(bin, text.c_str(), version);
    if (result != 0) {
        if (state.Messages().empty()) std::abort();
        return 0;
    }
    std::uint32_t length = 0;
    const std::uint8_t* code = bin.GetByteCode(&length);
    if (code == nullptr) std::abort();
    if (!HasInlineBytes(text)) CheckWellFormed(code, length);
    return 0;
}
