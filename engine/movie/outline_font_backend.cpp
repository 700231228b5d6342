// The font-folder backend of the font server: font files of the engine's "font/" folder (Type 1,
// TrueType, CFF and whatever else FreeType opens), registered by family and style at start-up
// and opened on demand.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/code_pages.h"
#include "engine/core/compile_state.h"
#include "engine/core/files.h"
#include "engine/core/memory.h"
#include "engine/core/string_hash_table.h"
#include "engine/core/strings.h"
#include "engine/movie/font_server.h"

namespace quenvar {

namespace {

// Faces of one file beyond this many are not registered.
constexpr FT_Long kMaxFacesPerFile = 256;

// The path as the file system spells it.
std::string NativePath(const char16_t* path) {
    return PathToBytes(path);
}

// Gives the family name the face declares, as wide text, or an empty string when it declares none;
// FtScanFontFile does not register such a face.
std::u16string FamilyName(FT_Face face) {
    char16_t name[kFontNameUnits] = {};
    if (face->family_name != nullptr) {
        // The size argument is in bytes, hence the factor sizeof(char16_t).
        CP1252ToWide(name, face->family_name, (kFontNameMaxUnits + 1) * sizeof(char16_t), u' ');
    }
    return name;
}

std::uint32_t FaceStyle(FT_Face face) {
    std::uint32_t style = 0;
    if ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0) style |= kFontStyleBold;
    if ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0) style |= kFontStyleItalic;
    return style;
}

// A Type 1 font learns its kerning pairs from a metrics file beside it: the ".afm" file, else
// the ".pfm" one, named as the font file with the case of each extension letter kept.
void AttachType1Metrics(FT_Face face, const std::string& path) {
    const char* format = FT_Get_Font_Format(face);
    // Faces of other formats, such as TrueType, return here unchanged.
    if (format == nullptr || !StrEqualNoCaseA(format, "Type 1")) return;
    // The last match is taken so that an earlier ".pfb" in the path, such as in a folder name, is
    // passed over.
    const char* found = StrFindLastNoCaseA(path.c_str(), ".pfb");
    if (found == nullptr) found = StrFindLastNoCaseA(path.c_str(), ".pfa");
    if (found == nullptr) return;
    std::string metrics = path;
    const std::size_t at = static_cast<std::size_t>(found - path.c_str());
    // ".pf?" -> ".afm": 'p' becomes 'a', the last letter 'm', each in the case it had.
    const auto sameCase = [](char original, char lower) {
        return original >= 'A' && original <= 'Z' ? static_cast<char>(lower - 'a' + 'A') : lower;
    };
    // "Demo.PFB" becomes "Demo.AFM" here and "Demo.PFM" for the second try; the middle letter is
    // the same in all these extensions and stays.
    metrics[at + 1] = sameCase(path[at + 1], 'a');
    metrics[at + 3] = sameCase(path[at + 3], 'm');
    if (FT_Attach_File(face, metrics.c_str()) == 0) return;
    metrics[at + 1] = sameCase(path[at + 1], 'p');
    // The result is ignored: a font without a metrics file is still usable, it just gains no
    // kerning pairs from one.
    FT_Attach_File(face, metrics.c_str());
}

}  // namespace

// Sets the folder and scans it before returning. A null path counts as an empty one, and an
// overlong path is cut to kMaxPathUnits.
void FontServer::SetFontDirectory(const char16_t* path) {
    fontDirectory_ = path != nullptr ? path : u"";
    if (fontDirectory_.size() > kMaxPathUnits) fontDirectory_.resize(kMaxPathUnits);
    ScanFontDirectory();
}

// Notes the folder but leaves the scan to ScanLaterFontDirectory. The flag is set after the path,
// so a thread that sees the flag also sees the path.
void FontServer::SetFontDirectoryLater(const char16_t* path) {
    fontDirectory_ = path != nullptr ? path : u"";
    if (fontDirectory_.size() > kMaxPathUnits) fontDirectory_.resize(kMaxPathUnits);
    folderLater_ = true;
}

// Does the postponed scan once, on the first thread that gets here. It holds folderLaterLock_
// while ScanFontDirectory takes lock_, so code that needs both must take them in that order.
void FontServer::ScanLaterFontDirectory() {
    // The usual case costs one atomic load. Acquire pairs with the release store below, so a
    // thread that reads false here also sees the finished table.
    if (!folderLater_.load(std::memory_order_acquire)) return;
    const std::lock_guard lock(folderLaterLock_);
    // Checked again under the lock: a thread that waited here while another scanned must not scan
    // a second time.
    if (!folderLater_) return;
    ScanFontDirectory();
    // Cleared after the scan, not before, or other threads would pass the first check and search a
    // table that is still being filled.
    folderLater_.store(false, std::memory_order_release);
}

// Rebuilds the face table from nothing, using a FreeType library that lives just for the scan; the
// entries hold paths and face indices, not open faces. If FreeType does not start, the old table
// stays. The result is 1 when the folder held at least one file, even if no face was registered.
int FontServer::ScanFontDirectory() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return 0;
    // Held until the function returns, so that a reader under the lock does not meet a half-filled
    // table.
    const WriteLock lock(lock_);
    fontFileTable_ = MakeNameTable();

    // Sorted, so that which of two files declaring the same face serves does not depend on the
    // order the file system lists them in.
    std::vector<std::u16string> names;
    DirListing listing;
    char16_t name[kDirNameUnits];
    int isFolder = 0;
    if (DirListFirst(&listing, fontDirectory_.c_str())) {
        while (DirListNext(&listing, name, &isFolder)) {
            if (!isFolder) names.emplace_back(name);
        }
    }
    DirListClose(&listing);
    std::sort(names.begin(), names.end());
    for (const std::u16string& file : names) {
        // No separator is added here, so fontDirectory_ has to end with one.
        std::u16string path = fontDirectory_ + file;
        if (path.size() > kMaxPathUnits) path.resize(kMaxPathUnits);
        FtScanFontFile(path.c_str(), library);
    }
    FT_Done_FreeType(library);
    return names.empty() ? 0 : 1;
}

// Opens face 0 to learn how many faces the file has, then handles them one at a time. It returns 0
// as soon as a face does not open; faces registered before that stay registered.
int FontServer::FtScanFontFile(const char16_t* path, FT_LibraryRec_* library) {
    const std::string nativePath = NativePath(path);
    FT_Face face = nullptr;
    if (nativePath.empty() || FT_New_Face(library, nativePath.c_str(), 0, &face) != 0) return 0;
    const FT_Long faceCount = std::min(face->num_faces, kMaxFacesPerFile);
    for (FT_Long i = 0;;) {
        // Bitmap-only faces are skipped, as are those without an em size to scale their outlines
        // by.
        if (FT_IS_SCALABLE(face) && face->units_per_EM != 0) {
            AttachType1Metrics(face, nativePath);
            if (FtPrepareFace(face)) {
                const std::u16string family = FamilyName(face);
                if (!family.empty()) {
                    // Registered for any charset, so a request that names a charset finds the face
                    // through the second lookup of FindFaceEntry.
                    FtRegisterFace(family.c_str(), FaceStyle(face), kAnyCharset, path,
                                   static_cast<std::uint32_t>(i));
                }
            }
        }
        FT_Done_Face(face);
        // For a file with three faces, i runs through 0, 1 and 2, and the function returns when it
        // reaches 3.
        if (++i >= faceCount) return 1;
        if (FT_New_Face(library, nativePath.c_str(), i, &face) != 0) return 0;
    }
}

// Maps family, style and charset to a heap string that packs the path and the face index;
// FtOpenFont unpacks it with ParseFontFileKey.
int FontServer::FtRegisterFace(const char16_t* family, std::uint32_t style, std::int32_t charset,
                               const char16_t* path, std::uint32_t faceIndex) {
    const std::u16string key = FormatFontKey(family, style, charset);
    char16_t* value = StrDupW(FormatFontFileKey(path, faceIndex).c_str());
    if (value == nullptr) return 0;
    // The table stores the pointer as an integer. If the insert is refused nothing else holds the
    // string, so it is freed here.
    if (!fontFileTable_->Insert(key.c_str(), reinterpret_cast<std::uintptr_t>(value))) {
        MemFree(value);
        return 0;
    }
    return 1;
}

namespace {

// The face entry of a request: as asked, then in any charset, then in the regular style.
const char16_t* FindFaceEntry(const StringHashTable& table, const char16_t* name,
                              std::uint32_t style, std::int32_t charset) {
    std::uintptr_t value = 0;
    // A bold request in a given charset tries bold in that charset, bold in any, then regular in
    // any. The two conditions skip a lookup that would repeat an earlier one.
    if (table.Lookup(FormatFontKey(name, style, charset).c_str(), &value) ||
        (charset != kAnyCharset &&
         table.Lookup(FormatFontKey(name, style, kAnyCharset).c_str(), &value)) ||
        (style != 0 && table.Lookup(FormatFontKey(name, 0, kAnyCharset).c_str(), &value))) {
        return reinterpret_cast<const char16_t*>(value);
    }
    return nullptr;
}

}  // namespace

// Uses the same search as FtOpenFont, so a regular face standing in for a bold one also counts.
// The font file itself is not opened.
int FontServer::FtFamilyExists(const char16_t* name, std::uint32_t style,
                               std::int32_t charset) const {
    return FindFaceEntry(*fontFileTable_, name, style, charset) != nullptr ? 1 : 0;
}

int FontServer::FtOpenFont(const char16_t* name, std::uint32_t style, std::int32_t charset,
                           FontDescriptor& descriptor, FontBackendHandle& handle) const {
    const char16_t* entry = FindFaceEntry(*fontFileTable_, name, style, charset);
    if (entry == nullptr) return 0;
    std::u16string path;
    std::uint32_t faceIndex = 0;
    ParseFontFileKey(entry, path, faceIndex);
    // The requested style is passed on, not the one the entry was found under, so that FtOpenFace
    // can choose synthetic styling when a regular face stands in.
    return FtOpenFace(path.c_str(), faceIndex, style, charset, descriptor, handle);
}

// Opens the face with a FreeType library of its own; both go into the handle, which the caller
// later closes. Each failure path closes what was opened, and the descriptor is filled only after
// the face has been accepted.
int FontServer::FtOpenFace(const char16_t* path, std::uint32_t faceIndex, std::uint32_t style,
                           std::int32_t charset, FontDescriptor& descriptor,
                           FontBackendHandle& handle) {
    // Reset first, because the failure paths close the handle and must not find values from an
    // earlier font in it.
    handle = FontBackendHandle{};
    handle.kind = FontBackendKind::kOutline;
    const std::string nativePath = NativePath(path);
    FT_Face face = nullptr;
    if (nativePath.empty() || FT_Init_FreeType(&handle.library) != 0 ||
        FT_New_Face(handle.library, nativePath.c_str(), static_cast<FT_Long>(faceIndex), &face) !=
            0) {
        FtCloseFace(handle);
        return 0;
    }
    handle.face = face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FtCloseFace(handle);
        return 0;
    }
    // A metrics file is looked for just when the face brings no kerning of its own.
    if (!FT_HAS_KERNING(face)) AttachType1Metrics(face, nativePath);
    if (FtPrepareFace(face) == 0) {
        FtCloseFace(handle);
        return 0;
    }
    handle.synthetic = FtSyntheticStyleFor(face, style);
    // The name is the one the face declares, while style and charset below are those of the
    // request.
    SetFontName(descriptor.resolvedName, FamilyName(face));
    descriptor.style = style;
    descriptor.charset = charset;
    FtFaceMetrics(face, descriptor);
    return 1;
}

void FontServer::FtCloseFace(FontBackendHandle& handle) {
    FtCloseHandle(handle);
}

int FontServer::FtLoadGlyph(std::uint16_t code, GlyphRecord& record, ShapeBin& shape,
                            const FontBackendHandle& handle) {
    return FtLoadGlyphOutline(handle, code, record, shape, true);
}

int FontServer::FtGetAdvance(std::uint16_t code, std::int32_t& advance,
                             const FontBackendHandle& handle) {
    return FtGlyphAdvance(handle, code, advance);
}

// Works on characters, not glyph indices. When it returns 0, for no kerning, a missing glyph or a
// zero amount, the adjustment is left as the caller set it.
int FontServer::FtGetKerning(const FontBackendHandle& handle, std::uint16_t first,
                             std::uint16_t second, std::int32_t& adjustment) {
    FT_Face face = handle.face;
    if (face == nullptr || !FT_HAS_KERNING(face)) return 0;
    const FT_UInt left = FT_Get_Char_Index(face, first);
    const FT_UInt right = FT_Get_Char_Index(face, second);
    // Glyph index 0 is FreeType's answer for a character the font does not map, so there is no
    // pair to look up.
    if (left == 0 || right == 0) return 0;
    const std::int32_t amount = FtGlyphPairKerning(handle, left, right);
    if (amount == 0) return 0;
    adjustment = amount;
    return 1;
}

}  // namespace quenvar
