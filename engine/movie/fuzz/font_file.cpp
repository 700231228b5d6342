// Font files as the font-folder scan, the face opener, the glyph loader, kerning and the kern
// table reader meet them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "cmake/fuzz_scratch.h"
#include "engine/movie/font_server.h"
#include "engine/movie/sfnt_kern_reader.h"
#include "engine/movie/shape_bin.h"
#include "engine/movie/system_font_backend.h"

namespace {

// Each char becomes one UTF-16 unit with no decoding, which is right only for ASCII paths.
std::u16string ToU16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenvar;
    std::vector<KernGlyphPair> pairs;
    // The kern reader takes the bytes straight from memory, so it runs even when the scratch file
    // below cannot be opened.
    ReadKernGlyphPairs(std::span(data, size), pairs);

    const std::string& folder = FuzzScratchFolder("font_fuzz");
    const std::string file = folder + "font";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(data, 1, size, out);
    // The file has to be closed before the server or the face opener reads it, since until then
    // some bytes may still sit in the stream's buffer.
    std::fclose(out);

    FontServer server(kFontServerFontFolder);
    server.SetFontDirectory(ToU16(folder).c_str());

    // The low two bits give the four bold and italic combinations; empty input has no data[0] to
    // read and uses style 0.
    const std::uint32_t style = size > 0 ? data[0] & 3 : 0;
    FontDescriptor descriptor;
    FontBackendHandle handle;
    // The handle is used only inside this branch, and FtCloseFace ends each successful open before
    // the file is removed.
    if (FontServer::FtOpenFace(ToU16(file).c_str(), 0, style, kAnyCharset, descriptor, handle)) {
        ShapeBin shape;
        shape.SetKeepMoves(1);
        for (const std::uint16_t code : {0x20, 0x41, 0x61, 0x4F, 0xE9, 0x4E00}) {
            GlyphRecord glyph;
            FontServer::FtLoadGlyph(code, glyph, shape, handle);
            GdiLoadGlyph(code, glyph, shape, handle);
            std::int32_t value = 0;
            FontServer::FtGetAdvance(code, value, handle);
            // Kerning is asked for 0x41 paired with each code of the list, itself included.
            FontServer::FtGetKerning(handle, 0x41, code, value);
        }
        KerningTable kerning;
        GdiLoadKerningPairs(handle, kerning);
        FontServer::FtCloseFace(handle);
    }
    std::remove(file.c_str());
    return 0;
}
