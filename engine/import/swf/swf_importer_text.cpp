// The SWF importer's fonts, static texts and text fields. A movie font becomes a FontBin bound
// to the system font of its name (or defined from the movie's own glyphs) holding the movie's
// outlines; static texts turn glyph indexes back into character codes; text fields keep their
// properties. Every read is bounded by the tag body: a tag that does not hold together is
// skipped with a warning.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/byte_buffer.h"
#include "engine/core/code_pages.h"
#include "engine/core/compile_state.h"
#include "engine/core/debug_window_names.h"
#include "engine/core/formatter.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/core/variable_store.h"
#include "engine/import/swf/swf_import_messages.h"
#include "engine/import/swf/swf_importer.h"
#include "engine/import/swf/swf_text_codes.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/html_fonts.h"
#include "engine/movie/shape_bin.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"

namespace quenvar {
namespace {

// Font flags of DefineFontInfo.
constexpr std::uint8_t kInfoSmallText = 0x20;
constexpr std::uint8_t kInfoShiftJis = 0x10;
constexpr std::uint8_t kInfoAnsi = 0x08;
constexpr std::uint8_t kInfoItalic = 0x04;
constexpr std::uint8_t kInfoBold = 0x02;
constexpr std::uint8_t kInfoWideCodes = 0x01;
// Font flags of DefineFont2.
constexpr std::uint8_t kFont2HasLayout = 0x80;
constexpr std::uint8_t kFont2ShiftJis = 0x40;
constexpr std::uint8_t kFont2SmallText = 0x20;
constexpr std::uint8_t kFont2Ansi = 0x10;
constexpr std::uint8_t kFont2WideOffsets = 0x08;
constexpr std::uint8_t kFont2WideCodes = 0x04;
constexpr std::uint8_t kFont2Italic = 0x02;
constexpr std::uint8_t kFont2Bold = 0x01;

// Metrics of a device font that no system font serves.
constexpr std::int32_t kDeviceAscent = 927;
constexpr std::int32_t kDeviceDescent = 217;
constexpr std::int32_t kDeviceLeading = 120;
// The first private code of a glyph whose code an earlier glyph of its font already has.
constexpr std::uint32_t kFirstPrivateCode = 0x1200;
// Edit-text flags the importer takes over as they are.
constexpr std::uint32_t kEditCopiedFlags = kEditReadOnly | kEditPassword | kEditMultiLine |
                                           kEditWordWrap | kEditUseOutlines | kEditHTML |
                                           kEditBorder | kEditNoSelect;
constexpr std::int32_t kMsgCouldNotLoadFont = 12;

// An empty rectangle stays; any other loses the twip of room the writer adds on every side.
Rect WithoutWriterRoom(Rect rect) {
    if (rect.xmin == 0 && rect.ymin == 0 && rect.xmax == 0 && rect.ymax == 0) return rect;
    rect.xmin += 1;
    rect.ymin += 1;
    rect.xmax -= 1;
    rect.ymax -= 1;
    return rect;
}

// The glyph outline shape: moves kept, one solid fill selected, the pen at the origin before
// each glyph. False when the glyph's records fail.
bool StartGlyphShape(ShapeBin& shape) {
    shape.SetKeepMoves(1);
    if (shape.AddSolidFill(0, 0) < 0) return false;
    return shape.SelectFillStyle(0, 1) >= 0;
}

// The codes a font's table has given so far. A code page names every glyph it lacks with
// one replacement code ('?', or the default glyph code, a space), so an 8-bit table may give
// one code to many glyphs: each later one gets a private code of its own, so that none
// replaces another and a static text shows the glyph of each of its indexes, as players do.
// A space draws nothing: a glyph with an outline listed as one is such a letter too, so that
// a character a text lacks, shown as the space, never shows as another letter.
class GlyphCodeNames {
public:
    GlyphCodeNames(int version, bool shiftJis, bool ansi)
        : version_(version), shiftJis_(shiftJis), eightBit_(shiftJis || ansi) {}

    // The engine's character code of a glyph code as the movie wrote it.
    std::uint16_t Name(std::uint16_t raw, bool drawsSomething) {
        std::uint16_t code = Decode(raw);
        if (eightBit_ && (given_[code] || (code == u' ' && drawsSomething))) code = NextPrivate();
        given_[code] = true;
        return code;
    }

private:
    std::uint16_t Decode(std::uint16_t raw) const {
        if (version_ >= 6 || raw == u'?') return raw;
        if (shiftJis_) {
            const char bytes[3] = {static_cast<char>(raw < 256 ? raw : raw >> 8),
                                   static_cast<char>(raw < 256 ? 0 : raw & 0xFF), 0};
            char16_t unit = u' ';
            ShiftJISToUnicodeChar(bytes, &unit, u' ');
            return unit;
        }
        if (raw < 256) return CP1252ToUnicodeChar(static_cast<char>(raw), u' ');
        return raw;
    }

    // The first code from the private range on that no glyph has (a font has fewer glyphs
    // than there are codes).
    std::uint16_t NextPrivate() {
        for (std::uint32_t tried = 0; tried < kCodes; ++tried, ++nextPrivate_) {
            const auto code = static_cast<std::uint16_t>(nextPrivate_ % kCodes);
            if (!given_[code]) return code;
        }
        return 0;
    }

    static constexpr std::uint32_t kCodes = 0x10000;
    int version_;
    bool shiftJis_;
    bool eightBit_;
    std::vector<bool> given_ = std::vector<bool>(kCodes);
    std::uint32_t nextPrivate_ = kFirstPrivateCode;
};

}  // namespace

SwfImporter::PendingFont* SwfImporter::FindPendingFont(std::uint32_t movieId) {
    const auto key = static_cast<std::uint16_t>(movieId);
    for (auto it = pendingFonts_.rbegin(); it != pendingFonts_.rend(); ++it) {
        if (it->movieId == key) return &*it;
    }
    return nullptr;
}

std::u16string SwfImporter::DecodeMovieText(std::string_view bytes, bool shiftJis) const {
    int mode = kSwfTextUtf8;
    if (header_.version < 6) mode = shiftJis ? kSwfTextShiftJis : kSwfTextWindows1252;
    return DecodeSwfText(bytes, mode);
}

std::u16string SwfImporter::FontName(std::span<const std::uint8_t> bytes, bool shiftJis) const {
    std::u16string name =
        DecodeMovieText({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, shiftJis);
    // A name ends at its first 0 unit, and fits the engine's name buffers.
    if (const auto end = name.find(u'\0'); end != std::u16string::npos) name.resize(end);
    if (name.size() > kFontNameMaxUnits) name.resize(kFontNameMaxUnits);
    return name;
}

std::u16string SwfImporter::ExpandMovieText(std::u16string text) {
    if (!options_.expandTexts || text.find(u'{') == std::u16string::npos) return text;
    ByteBuffer expanded;
    if (!state_.ExpandText(text, expanded, 0)) return text;
    return std::u16string(reinterpret_cast<const char16_t*>(expanded.Data()),
                          expanded.Position() / 2);
}

bool SwfImporter::IsMarkupText(std::u16string_view text) {
    double required = 0.0;
    if (state_.Variables().GetNumber(u"system.mmltagrequired", required) && required != 0.0) {
        for (std::size_t at = text.find(u'<'); at != std::u16string_view::npos;
             at = text.find(u'<', at + 1)) {
            const std::u16string_view rest = text.substr(at + 1, 3);
            if (rest.size() == 3 && (rest[0] | 0x20) == u'm' && (rest[1] | 0x20) == u'm' &&
                (rest[2] | 0x20) == u'l') {
                return true;
            }
        }
        return false;
    }
    const std::size_t at = text.find(u'<');
    if (at == std::u16string_view::npos || at + 1 >= text.size()) return false;
    const char16_t next = text[at + 1];
    return (next >= u'a' && next <= u'z') || (next >= u'A' && next <= u'Z');
}

FontBin* SwfImporter::BindImportedFont(std::uint32_t movieId, std::int32_t id,
                                       std::u16string_view name, std::uint32_t style,
                                       bool hasGlyphs, bool reportFailure,
                                       std::uint32_t languageCode) {
    const std::u16string requested(name);
    if (!options_.movieFonts) {
        BinKey key{};
        ComputeFontKey(key, requested, style, kAnyCharset);
        if (Bin* held = dictionary_.FindBinByKey(key);
            held != nullptr && held->Kind() == BinKind::kFont) {
            RemapId(movieId, held->Id());
            return static_cast<FontBin*>(held);
        }
    }
    auto font = std::make_unique<FontBin>(state_.GetFontServer());
    const bool device = requested.starts_with(u'_');
    bool bound = font->BindFont(requested.c_str(), style, kAnyCharset, 1) != 0;
    // A movie font that no system font of its name serves draws with its own glyphs.
    const bool substituted =
        bound && StrEqualNoCaseW(font->Descriptor().resolvedName, requested.c_str()) == 0;
    if (!bound || (options_.movieFonts && hasGlyphs && substituted)) {
        if (!bound && !device && !options_.movieFonts) {
            if (reportFailure) {
                Report(kMessageError, kFontCreateErrorCode, u"Error creating font '%ls'",
                       requested.c_str());
            }
            return nullptr;
        }
        font->SetFontInfo(requested.c_str(), style, kAnyCharset, kDeviceAscent, kDeviceDescent,
                          kDeviceLeading, u' ');
    } else if (substituted && !device && !options_.movieFonts) {
        Report(kMessageWarning, kFontSubstituteWarningCode, u"Font '%ls' not found - using '%ls'",
               requested.c_str(), font->Descriptor().resolvedName);
    }
    font->languageCode = languageCode;
    FontBin* result = font.get();
    // A markup import indexes the font under its name, so later fonts and texts find it.
    std::int32_t used = id;
    if (dictionary_.AddBin(font, options_.movieFonts ? 0 : 1, &used) != kAddBinAdded ||
        !NoteDefinition(used)) {
        return nullptr;
    }
    return result;
}

int SwfImporter::ReadDefineFont(Tag& tag) {
    SwfCursor& in = tag.body;
    const std::uint16_t movieId = in.U16();
    if (FindMappedId(movieId) >= 0) return 1;
    if (NewCharacterId(movieId) < 0) return 0;
    const std::size_t tableStart = in.Position();
    const std::uint32_t glyphs = in.U16() / 2u;
    if (glyphs == 0 || in.Overrun()) return 1;
    // The glyphs are read one after the other: the rest of the offset table is skipped.
    in.Seek(tableStart + std::size_t{glyphs} * 2);
    PendingFont pending;
    pending.movieId = movieId;
    pending.outline = std::make_unique<ShapeBin>();
    if (!StartGlyphShape(*pending.outline)) return 1;
    for (std::uint32_t i = 0; i < glyphs; ++i) {
        pending.outline->SetPenPosition(0, 0);
        pending.edgeOffsets.push_back(pending.outline->EdgeCount());
        if (!ReadShapeRecords(in, *pending.outline, false)) {
            Report(kMessageWarning, kSwfMsgBadTag, u"SWF tag %u is cut short and was skipped",
                   static_cast<unsigned>(tag.code));
            return 1;
        }
    }
    pending.edgeOffsets.push_back(pending.outline->EdgeCount());
    pending.codes.assign(glyphs, 0);
    pendingFonts_.push_back(std::move(pending));
    return 1;
}

int SwfImporter::ReadDefineFontInfo(Tag& tag, int variant) {
    SwfCursor& in = tag.body;
    const std::uint16_t movieId = in.U16();
    const std::int32_t id = FindMappedId(movieId);
    PendingFont* pending = FindPendingFont(movieId);
    if (id < 0 || pending == nullptr || !pending->outline) return 1;
    const std::span<const std::uint8_t> nameBytes = in.Take(in.U8());
    const std::uint8_t flags = in.U8();
    const std::u16string name = FontName(nameBytes, (flags & kInfoShiftJis) != 0);
    const std::uint32_t languageCode = variant == 2 ? in.U8() : 0;
    if (in.Overrun()) return 1;
    const bool wide = variant == 2 || (flags & kInfoWideCodes) != 0;
    const std::size_t count = in.Remaining() / (wide ? 2 : 1);
    if (count != pending->codes.size()) return 1;
    std::uint32_t style = 0;
    if ((flags & kInfoBold) != 0) style |= kFontStyleBold;
    if ((flags & kInfoItalic) != 0) style |= kFontStyleItalic;
    FontBin* font = BindImportedFont(movieId, id, name, style, count > 0, true, languageCode);
    if (font == nullptr) return 1;
    const bool shiftJis = (flags & kInfoShiftJis) != 0;
    if (shiftJis) font->flags |= kFontFlagShiftJIS;
    if ((flags & kInfoSmallText) != 0 && header_.version >= 6) font->flags |= kFontFlagPixelAlign;
    GlyphCodeNames names(static_cast<int>(header_.version), shiftJis, (flags & kInfoAnsi) != 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t first = pending->edgeOffsets[i];
        const std::uint16_t code =
            names.Name(wide ? in.U16() : in.U8(), pending->edgeOffsets[i + 1] > first);
        if (font->AddGlyph(code, kNoAdvance, nullptr, pending->outline.get(), first,
                           pending->edgeOffsets[i + 1] - first) < 0) {
            return 1;
        }
        font->UseGlyph(code, 0);
        pending->codes[i] = code;
    }
    return 1;
}

int SwfImporter::ReadDefineFont2(Tag& tag) {
    SwfCursor& in = tag.body;
    const std::uint16_t movieId = in.U16();
    const std::uint8_t flags = in.U8();
    const std::uint32_t languageCode = in.U8();
    const bool shiftJis = (flags & kFont2ShiftJis) != 0;
    const std::u16string name = FontName(in.Take(in.U8()), shiftJis);
    const std::uint32_t count = in.U16();
    const bool wideOffsets = (flags & kFont2WideOffsets) != 0;
    const std::size_t tableStart = in.Position();
    const std::size_t tableBytes = std::size_t{count} * (wideOffsets ? 4 : 2);
    in.Skip(tableBytes);
    const std::size_t codeOffset = wideOffsets ? in.U32() : in.U16();
    const auto skip = [&] {
        Report(kMessageWarning, kSwfMsgBadTag, u"SWF tag %u is cut short and was skipped",
               static_cast<unsigned>(tag.code));
        return 1;
    };
    if (in.Overrun()) return skip();

    // The glyphs first, into a scratch outline: a tag that does not hold together defines no
    // font.
    ShapeBin outline;
    if (!StartGlyphShape(outline)) return 1;
    std::vector<std::uint32_t> edgeOffsets;
    edgeOffsets.reserve(std::size_t{count} + 1);
    for (std::uint32_t i = 0; i < count; ++i) {
        outline.SetPenPosition(0, 0);
        edgeOffsets.push_back(outline.EdgeCount());
        if (!ReadShapeRecords(in, outline, false)) return skip();
    }
    edgeOffsets.push_back(outline.EdgeCount());
    if (codeOffset > in.Size() - tableStart) return skip();
    in.Seek(tableStart + codeOffset);
    const bool wideCodes = (flags & kFont2WideCodes) != 0;
    std::vector<std::uint16_t> rawCodes(count);
    for (std::uint16_t& code : rawCodes) code = wideCodes ? in.U16() : in.U8();
    const bool hasLayout = (flags & kFont2HasLayout) != 0;
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::int32_t leading = 0;
    std::vector<std::int32_t> advances(count, kNoAdvance);
    if (hasLayout) {
        ascent = in.U16();
        descent = in.U16();
        leading = in.S16();
        for (std::int32_t& advance : advances) advance = in.S16();
    }
    if (in.Overrun()) return skip();

    const std::int32_t id = ResolveId(movieId);
    if (id < 0) return 0;
    std::uint32_t style = 0;
    if ((flags & kFont2Bold) != 0) style |= kFontStyleBold;
    if ((flags & kFont2Italic) != 0) style |= kFontStyleItalic;
    FontBin* font = BindImportedFont(movieId, id, name, style, count > 0, false, languageCode);
    if (font == nullptr) return 1;
    if (shiftJis) font->flags |= kFontFlagShiftJIS;
    if ((flags & kFont2SmallText) != 0 && header_.version >= 6) font->flags |= kFontFlagPixelAlign;
    PendingFont pending;
    pending.movieId = movieId;
    pending.codes.assign(count, 0);
    GlyphCodeNames names(static_cast<int>(header_.version), shiftJis, (flags & kFont2Ansi) != 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t code = names.Name(rawCodes[i], edgeOffsets[i + 1] > edgeOffsets[i]);
        if (font->AddGlyph(code, advances[i], nullptr, &outline, edgeOffsets[i],
                           edgeOffsets[i + 1] - edgeOffsets[i]) < 0) {
            break;
        }
        font->UseGlyph(code, 0);
        pending.codes[i] = code;
    }
    if (hasLayout) {
        font->SetMetrics(ascent, descent, leading);
        font->flags |= kFontFlagNeedsLayout;
    }
    pendingFonts_.push_back(std::move(pending));
    return 1;
}

int SwfImporter::ReadDefineText(Tag& tag, int variant) {
    SwfCursor& in = tag.body;
    const std::uint16_t movieId = in.U16();
    const Rect bounds = WithoutWriterRoom(in.ReadRect());
    auto text = std::make_unique<TextBin>();
    text->SetTextMatrix(in.ReadMatrix());
    const int glyphBits = in.U8();
    const int advanceBits = in.U8();
    const bool alpha = variant == 2;
    FontBin* font = nullptr;
    const PendingFont* codes = nullptr;
    std::u16string run;
    std::vector<std::int32_t> advances;
    bool failed = glyphBits > 32 || advanceBits > 32;
    while (!failed) {
        const std::uint8_t record = in.U8();
        if (record == 0 || in.Overrun()) break;
        if ((record & 0x80) != 0) {
            if ((record & 0x08) != 0) {
                const std::uint16_t fontMovieId = in.U16();
                const std::int32_t fontId = FindMappedId(fontMovieId);
                font = fontId >= 0
                           ? static_cast<FontBin*>(dictionary_.FindBin(fontId, BinKind::kFont))
                           : nullptr;
                codes = FindPendingFont(fontMovieId);
                if (font == nullptr || codes == nullptr) {
                    failed = true;
                    break;
                }
                text->SetFont(static_cast<std::uint32_t>(fontId), font);
            }
            if ((record & 0x04) != 0) text->SetColor(in.ReadColor(alpha), alpha ? 1 : 0);
            const bool hasX = (record & 0x01) != 0;
            const bool hasY = (record & 0x02) != 0;
            const std::int32_t x = hasX ? in.S16() : 0;
            const std::int32_t y = hasY ? in.S16() : 0;
            if (hasX && hasY) {
                text->MoveTo(x, y);
            } else if (hasX) {
                text->SetX(x);
            } else if (hasY) {
                text->SetY(y);
            }
            if ((record & 0x08) != 0) text->SetHeight(in.U16());
            continue;
        }
        if (font == nullptr) {
            failed = true;
            break;
        }
        run.clear();
        advances.clear();
        for (int i = 0; i < (record & 0x7F); ++i) {
            const std::uint32_t index = in.Bits(glyphBits);
            advances.push_back(in.SignedBits(advanceBits));
            if (index < codes->codes.size()) {
                run.push_back(static_cast<char16_t>(codes->codes[index]));
                continue;
            }
            // A glyph the font does not have shows as a blank, not as a lost text.
            const std::uint16_t blankCode = font->Descriptor().defaultGlyphCode;
            if (font->GetGlyph(blankCode, 0) == nullptr) {
                Rect blank;
                blank.Clear();
                font->AddGlyph(blankCode, 0, &blank, nullptr, 0, 0);
            }
            run.push_back(static_cast<char16_t>(blankCode));
        }
        in.AlignBits();
        const std::u16string expanded = ExpandMovieText(run);
        const int added =
            expanded != run ? text->AddTextRun(expanded, 1) : text->AddText(run, advances, 1);
        failed = added == 0;
    }
    if (in.Overrun()) {
        Report(kMessageWarning, kSwfMsgBadTag, u"SWF tag %u is cut short and was skipped",
               static_cast<unsigned>(tag.code));
        return 1;
    }
    if (failed) return 1;
    // The movie's bounds hold the glyphs as the player knows them (device glyph bounds are
    // not in the movie).
    text->SetBounds(bounds);
    const std::int32_t id = ResolveId(movieId);
    if (id < 0) return 0;
    return RegisterShared(std::move(text), movieId, id) ? 1 : 0;
}

int SwfImporter::ReadDefineEditText(Tag& tag) {
    SwfCursor& in = tag.body;
    const std::uint16_t movieId = in.U16();
    auto field = std::make_unique<TextFieldBin>();
    field->SetBounds(in.ReadRect());
    const std::uint8_t low = in.U8();
    const std::uint32_t flags = (std::uint32_t{in.U8()} << 8) | low;
    FontBin* font = nullptr;
    std::uint32_t fontHeight = 0;
    if ((flags & kEditHasFont) != 0) {
        const std::int32_t fontId = FindMappedId(in.U16());
        fontHeight = in.U16();
        font = fontId >= 0 ? static_cast<FontBin*>(dictionary_.FindBin(fontId, BinKind::kFont))
                           : nullptr;
        if (font == nullptr) {
            if (in.Overrun()) return 1;
            state_.ReportError(kMessageError, -1, kMsgCouldNotLoadFont,
                               u"Could not load required font");
            return 1;
        }
        field->SetFont(static_cast<std::uint32_t>(fontId), fontHeight);
        if ((flags & kEditUseOutlines) != 0) font->UseAllGlyphs();
    }
    if ((flags & kEditHasTextColor) != 0) field->SetColor(in.ReadColor(true), 1);
    if ((flags & kEditHasMaxLength) != 0) field->SetMaxLength(in.U16());
    if ((flags & kEditHasLayout) != 0) {
        const std::uint32_t align = in.U8();
        const std::uint32_t left = in.U16();
        const std::uint32_t right = in.U16();
        const std::uint32_t indent = in.U16();
        const std::uint32_t leading = in.U16();
        field->SetLayout(align, left, right, indent, leading);
    }
    if (font != nullptr) font->flags |= kFontFlagNeedsLayout;
    const std::string_view name = in.String();
    const std::u16string wideName = DecodeMovieText(name, false);
    field->SetVariableName(EncodeUtf8(wideName).c_str());
    std::u16string written;
    if ((flags & kEditHasText) != 0) {
        const bool shiftJis = font != nullptr && (font->flags & kFontFlagShiftJIS) != 0;
        written = DecodeMovieText(in.String(), shiftJis);
    }
    if (in.Overrun()) {
        Report(kMessageWarning, kSwfMsgBadTag, u"SWF tag %u is cut short and was skipped",
               static_cast<unsigned>(tag.code));
        return 1;
    }
    // The debug window of an earlier compile shows that compile's log, whose lines quote
    // markup: it stays the text field it was.
    const bool debugLog = wideName == kLogTextVariable;
    if ((flags & kEditHasText) != 0 && (flags & kEditHTML) == 0 && hooks_.compileMarkupField &&
        !debugLog && IsMarkupText(written)) {
        // Markup in a field becomes the clip it compiles to, in the field's place.
        SwfMarkupField markup;
        markup.markup = written;
        char16_t description[64];
        SPrintfW(description, u"%lsText Field (frame %u)", u"*/",
                 static_cast<unsigned>(CurrentFrame()));
        markup.description = description;
        markup.bounds = field->GetBounds();
        markup.hasColor = (flags & kEditHasTextColor) != 0;
        markup.color = field->Color();
        markup.font = font;
        markup.fontHeight = fontHeight;
        markup.hasLayout = (flags & kEditHasLayout) != 0;
        markup.align = field->Align();
        markup.leading = static_cast<std::int16_t>(field->Leading());
        const std::int32_t clip = hooks_.compileMarkupField(markup);
        if (clip >= 0) {
            if (ResolveId(movieId) < 0) return 0;
            RemapId(movieId, clip);
            return NoteDefinition(clip) ? 1 : 0;
        }
    }
    const std::u16string text = ExpandMovieText(std::move(written));
    if (options_.expandTexts &&
        std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 128; })) {
        // Text beyond ASCII needs a player that reads UTF-8.
        double version = 0.0;
        VariableStore& variables = state_.Variables();
        if (!variables.GetNumber(u"media.flash.version", version) || version <= 5.0) {
            variables.SetText(u"media.flash.version", u"6");
        }
    }
    if ((flags & kEditHasText) != 0) {
        if ((flags & kEditHTML) != 0 && !options_.movieFonts) {
            if (!CollectHtmlFonts(*field, text.c_str(), font, dictionary_, state_)) return 1;
            if ((flags & kEditUseOutlines) != 0) {
                for (const std::uint32_t fontId : field->FontIds()) {
                    if (auto* used = static_cast<FontBin*>(dictionary_.FindBin(
                            static_cast<std::int32_t>(fontId), BinKind::kFont))) {
                        used->UseAllGlyphs();
                    }
                }
            }
        } else {
            field->SetText(text.c_str());
        }
    }
    std::uint32_t kept = kEditCopiedFlags;
    if (header_.version >= 6) kept |= kEditAutoSize;
    field->flags |= flags & kept;
    const std::int32_t id = ResolveId(movieId);
    if (id < 0) return 0;
    return RegisterUnshared(std::move(field), id) ? 1 : 0;
}

}  // namespace quenvar
