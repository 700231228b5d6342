// Markup compiled whatever it holds, then played frame by frame into a text listing and into
// PDF documents, plain and password-protected.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/markup/media_compile.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/output/listing_writer.h"
#include "engine/output/pdf_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quenvar::CompileState state;
    state.SetDirectories(u"/nonexistent/fuzz/", nullptr);
    quenvar::MovieDictionary dictionary;
    if (quenvar::CreateRootClip(dictionary) != 1) return 0;
    quenvar::IncludeMediaData(std::span<const std::uint8_t>(data, size), u"*/fuzz",
                              quenvar::kHostIncludeFlags, nullptr, 20.0, 0, nullptr, dictionary,
                              state);
    quenvar::ListingWriter writer;
    writer.SetDictionary(&dictionary);
    if (!writer.AttachRoot(dictionary.RootEntry()) || !writer.Configure(state)) return 0;
    const int written = writer.WriteAll();
    const int finished = writer.Finish();
    std::uint32_t length = 0;
    const std::uint8_t* text = writer.GetOutput(&length);
    // A listing that reports success is whole: it ends with its 0 byte.
    if (written && finished && (text == nullptr || text[length] != 0)) __builtin_trap();

    for (const bool protect : {false, true}) {
        if (protect) state.Variables().SetText(u"media.pdf.userpassword", u"fuzz");
        quenvar::PdfWriter pdf;
        pdf.SetDictionary(&dictionary);
        if (!pdf.AttachRoot(dictionary.RootEntry()) || !pdf.Configure(state)) continue;
        if (!pdf.WriteAll() || !pdf.Finish()) continue;
        // A document that reports success ends with its end marker.
        const std::uint8_t* document = pdf.GetOutput(&length);
        const std::string_view bytes(reinterpret_cast<const char*>(document), length);
        if (!bytes.ends_with("%%EOF")) __builtin_trap();
    }
    return 0;
}
