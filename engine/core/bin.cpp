/*
 * Supplies the neutral behaviour a bin has until a derived class overrides it (no shareable key,
 * nothing to prepare, no referenced ids) and the text dump, which names the kind and sends its
 * line through DumpPrintf.
 */
#include "engine/core/bin.h"

#include <cstdarg>
#include <cstdint>
#include <string>

#include "engine/core/files.h"
#include "engine/core/formatter.h"
#include "engine/core/text_strings.h"

namespace quenvar {

const char* BinKindName(std::int32_t kind) {
    switch (static_cast<BinKind>(kind)) {
        case BinKind::kNone:
            return "none";
        case BinKind::kBitmap:
            return "bitmap";
        case BinKind::kShape:
            return "shape";
        case BinKind::kMorphShape:
            return "morph shape";
        case BinKind::kFont:
            return "font";
        case BinKind::kText:
            return "text";
        case BinKind::kTextField:
            return "textfield";
        case BinKind::kMovieClip:
            return "movieclip";
        case BinKind::kScript:
            return "script";
        case BinKind::kButton:
            return "button";
        case BinKind::kAudio:
            return "audio";
        case BinKind::kNative:
            return "native";
    }
    return "unknown type";
}

void DumpPrintf(std::FILE* file, int level, const char* format, ...) {
    std::string text(level > 0 ? static_cast<std::size_t>(level) * 2 : 0, ' ');
    std::va_list args;
    va_start(args, format);
    // Measuring uses up its argument list, so it works on a copy and leaves `args` fresh for the
    // second pass.
    std::va_list counting;
    va_copy(counting, args);
    const int length = VSNPrintfA(nullptr, SIZE_MAX, format, counting);
    va_end(counting);
    // When the formatted text is empty or formatting fails, only the indent is written.
    if (length > 0) {
        const std::size_t indent = text.size();
        // Level 2 and a text of 5 characters give 4 + 5 + 1; the last one is cut off again below.
        text.resize(indent + static_cast<std::size_t>(length) + 1);
        VSNPrintfA(text.data() + indent, static_cast<std::size_t>(length) + 1, format, args);
        text.pop_back();  // the terminator
    }
    va_end(args);
    FileWrite(file, text.data(), text.size());
}

Bin::~Bin() = default;

void Bin::Clear() {
    // Kind, id and key keep their values.
    alias_.reset();
}

int Bin::ComputeKey() {
    key_.Clear();
    return 0;
}

int Bin::Prepare() {
    return 0;
}

int Bin::CollectReferencedIds(IdList& /*ids*/) {
    return 0;
}

void Bin::Dump(std::FILE* file, int level) {
    DumpPrintf(file, level, "type=%s alias=%s\n", BinKindName(kind_),
               alias_ ? alias_.get() : "(NULL)");
}

bool Bin::ContentEquals(const Bin& /*other*/) const {
    return false;
}

const char* Bin::SetAlias(const char* alias) {
    if (alias == nullptr) {
        alias_.reset();
        return nullptr;
    }
    // The copy is made before the old alias is released, so a failure keeps the old one and the
    // bin's own alias may be passed in.
    OwnedTextA copy(StrDupA(alias));
    if (!copy) return nullptr;
    alias_ = std::move(copy);
    return alias_.get();
}

}  // namespace quenvar
