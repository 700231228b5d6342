// Helpers of the script compiler tests: compiling a script text with its messages, byte
// strings in hexadecimal, and a minimal SWF movie that runs compiled code in an independent
// decoder or player.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/text_strings.h"
#include "engine/movie/script_bin.h"
#include "engine/script/script_compiler.h"
#include "tests/support/swf_tools.h"

namespace quenvar::script_test {

struct CompiledScript {
    int result = 0;
    std::vector<std::uint8_t> code;  // empty when the compile failed
    std::vector<std::string> messages;
};

// Compiles an inline script (no file name, line offset 0) for `version`.
inline CompiledScript CompileText(std::string_view source, std::int32_t version = 6) {
    CompileState state;
    ScriptBin bin;
    bin.SetCompileContext(&state, 0, nullptr);
    CompiledScript compiled;
    compiled.result = CompileScriptUtf8(bin, std::string(source).c_str(), version);
    std::uint32_t length = 0;
    if (const std::uint8_t* bytes = bin.GetByteCode(&length))
        compiled.code.assign(bytes, bytes + length);
    for (const MessageRecord& message : state.Messages()) {
        std::string text;
        for (char16_t unit : message.text) text += static_cast<char>(unit);
        compiled.messages.push_back(text);
    }
    return compiled;
}

// "96 03 00" style text of bytes.
inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t byte : bytes) {
        if (!text.empty()) text += ' ';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// Bytes from hexadecimal pairs; blanks between them are ignored.
inline std::vector<std::uint8_t> FromHex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    int high = -1;
    for (char c : text) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    return bytes;
}

inline void AppendU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    AppendU16(out, value & 0xFFFF);
    AppendU16(out, value >> 16);
}

// An uncompressed movie of one frame (550 x 400 pixels, 12 frames a second) whose content is
// one DoAction tag for each action list, in order.
inline std::vector<std::uint8_t> MakeActionMovie(
    const std::vector<std::vector<std::uint8_t>>& actionLists, std::uint8_t version = 6) {
    constexpr std::uint32_t kDoAction = 12;
    std::vector<std::uint8_t> tags;
    for (const std::vector<std::uint8_t>& actions : actionLists) {
        AppendU16(tags, (kDoAction << 6) | 0x3F);  // long tag header
        AppendU32(tags, static_cast<std::uint32_t>(actions.size()));
        tags.insert(tags.end(), actions.begin(), actions.end());
    }
    return swf_tools::WrapMovie(tags, version);
}

inline std::vector<std::uint8_t> MakeActionMovie(const std::vector<std::uint8_t>& actions,
                                                 std::uint8_t version = 6) {
    return MakeActionMovie(std::vector<std::vector<std::uint8_t>>{actions}, version);
}

inline std::filesystem::path ScratchFile(const std::string& name) {
    return swf_tools::ScratchFile("script", name);
}

using swf_tools::RunCommand;
using swf_tools::WriteFile;

}  // namespace quenvar::script_test
