// Preprocessing and scanning of arbitrary script text: both must stop at the text's end, keep
// the preprocessed text terminated and hand out only texts they own.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/movie/script_bin.h"
#include "engine/script/script_lexer.h"
#include "engine/script/script_preprocessor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenvar;
    // The text ends at its first 0 byte, as a C string does.
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Without a compile state every #include fails, so no file is ever read.
    ScriptBin bin;
    PreprocessScript(bin, text.c_str());
    const char* source = bin.Source();
    if (source == nullptr) return 0;
    const std::size_t length = std::strlen(source);

    ScriptLexer lexer(source);
    ScriptTokenValue value;
    std::size_t tokens = 0;
    for (int token = lexer.NextToken(value); token != kTokenEnd; token = lexer.NextToken(value)) {
        if (token < 0 || token > kTokenLast || ++tokens > length) std::abort();
        if (token == kTokenIdentifier || token == kTokenString) {
            if (value.text == nullptr) std::abort();
            volatile std::size_t textLength = std::strlen(value.text);
            (void)textLength;
            if (tokens % 2 == 0) lexer.ReleaseText(value.text);
        }
    }
    if (lexer.FileName() == nullptr || std::strlen(lexer.FileName()) > 259) std::abort();
    return 0;
}
