// The SWF media input: header adoption and the importer's markup-side call-backs.
#include "engine/markup/swf_media_input.h"

#include <cmath>
#include <string>

#include "engine/core/code_pages.h"
#include "engine/core/compile_state.h"
#include "engine/core/formatter.h"
#include "engine/core/math_util.h"
#include "engine/core/memory.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/core/variable_store.h"
#include "engine/import/swf/swf_text_codes.h"
#include "engine/markup/action_string_reencoder.h"
#include "engine/markup/media_compile.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

// A numeric setting's floor, or `fallback` when it is unset or not a number.
double FlooredSetting(VariableStore& variables, const char16_t* name, double fallback) {
    double value = 0.0;
    return variables.GetNumber(name, value) ? std::floor(value) : fallback;
}

// The test is whether the variable exists, so a value set earlier stays, whatever it holds.
void SetIfUnset(VariableStore& variables, const char16_t* name, const char16_t* value) {
    if (variables.Find(name) == nullptr) variables.SetText(name, value);
}

}  // namespace

SwfMediaInput::SwfMediaInput() = default;
SwfMediaInput::~SwfMediaInput() = default;

// Needs the state, dictionary, target entry and target clip set beforehand. Until it has succeeded
// once there is no importer, and the open methods return 0.
int SwfMediaInput::Reset() {
    if (state_ == nullptr || dictionary_ == nullptr || targetEntry_ == nullptr ||
        targetClip_ == nullptr) {
        return 0;
    }
    // The hooks keep a pointer to this object, which owns the importer that holds them. They read
    // codePageMode_ when called, so the mode that AdoptHeader picks later still reaches them.
    SwfImportHooks hooks;
    hooks.reencodeActions = [this](std::span<const std::uint8_t> code,
                                   std::vector<std::uint8_t>& out) {
        return ReencodeActionStrings(code, codePageMode_, *state_, out);
    };
    hooks.compileMarkupField = [this](const SwfMarkupField& field) {
        return CompileMarkupField(field);
    };
    importer_ = std::make_unique<SwfImporter>(*dictionary_, *state_, std::move(hooks));
    importer_->SetSourceName(sourceName_);
    importer_->SetTarget(*targetClip_);
    return 1;
}

int SwfMediaInput::OpenMemory(const char16_t* text, std::size_t length) {
    return OpenMemoryA(reinterpret_cast<const char*>(text), length);
}

int SwfMediaInput::OpenMemoryA(const char* text, std::size_t length) {
    if (!importer_) return 0;
    if (!importer_->Reader().OpenMemory({reinterpret_cast<const std::uint8_t*>(text), length})) {
        state_->ReportError(kMessageError, -1, 13, u"Unable to open Flash source");
        return 0;
    }
    return AdoptHeader();
}

int SwfMediaInput::OpenFile(const char16_t* path) {
    if (!importer_) return 0;
    if (!importer_->Reader().OpenFile(path)) {
        state_->ReportError(kMessageError, -1, 14, u"Unable to open Flash file '%ls'", path);
        return 0;
    }
    return AdoptHeader();
}

// The converted path is a temporary that lives until OpenFile returns.
int SwfMediaInput::OpenFileA(const char* path) {
    return OpenFile(PathFromBytes(path).c_str());
}

// Both ways of opening end here, before frames are read. An unreadable header returns 0 with the
// variables, frameRect_ and the text mode unchanged.
int SwfMediaInput::AdoptHeader() {
    SwfHeader header;
    if (!importer_->Begin(header)) {
        state_->ReportError(kMessageError, -1, 15, u"Unable to read Flash file header");
        return 0;
    }
    frameRect_ = header.frame;
    VariableStore& variables = state_->Variables();
    char16_t text[64];
    // The version is only raised. A setting of 6.5 is floored to 6, so a version 7 movie writes 7
    // and a version 6 movie leaves 6.5. An unset version counts as 4.
    if (header.version > FlooredSetting(variables, u"media.flash.version", 4.0)) {
        SPrintfW(text, u"%u", static_cast<unsigned>(header.version));
        variables.SetText(u"media.flash.version", text);
    }
    const bool top = (includeFlags_ & kIncludeTopLevel) != 0;
    const bool library = (includeFlags_ & kIncludeDefinitionsOnly) != 0;
    if (top && !library) {
        // Sizes are written in twips, as the header gives them: an xmin of 0 and an xmax of 11000
        // set the width to 11000.
        SPrintfW(text, u"%d", header.frame.xmax - header.frame.xmin);
        SetIfUnset(variables, u"media.width", text);
        SPrintfW(text, u"%d", header.frame.ymax - header.frame.ymin);
        SetIfUnset(variables, u"media.height", text);
        const double rate = header.frameRate;
        if (rate < 0.0001) {
            SetIfUnset(variables, u"media.framerate", u"0");
        } else {
            SPrintfW(text, u"%.16g", rate);
            SetIfUnset(variables, u"media.framerate", text);
        }
        SetIfUnset(variables, u"media.compress", header.compressed ? u"6" : u"0");
    }
    // SWF text is UTF-8 from version 6 on. Older movies don't name their code page, so the setting
    // decides: a name containing "jis" in any case, such as Shift_JIS, picks Shift-JIS, and an
    // unset or other name picks Windows-1252.
    if (header.version >= 6) {
        codePageMode_ = kSwfTextUtf8;
    } else {
        const char16_t* codePage = variables.GetText(u"media.flash.codepage");
        codePageMode_ = codePage != nullptr && StrFindNoCaseW(codePage, u"jis") != nullptr
                            ? kSwfTextShiftJis
                            : kSwfTextWindows1252;
    }
    // The options are handed over last because they carry the text mode chosen just above.
    SwfImportOptions options;
    options.adoptSettings = top;
    options.library = library;
    options.codePageMode = codePageMode_;
    importer_->SetOptions(options);
    return 1;
}

// Compiles into a clip registered beforehand, working on a copy of the text defaults so that one
// field's font or colour does not carry over to the next.
std::int32_t SwfMediaInput::CompileMarkupField(const SwfMarkupField& field) {
    // The markup sets its texts in the field's box, colour, font and layout.
    TextDefaults defaults = textDefaults_;
    // The box keeps the field's size but starts at zero: x bounds of 200 to 1200 become 0 to 1000.
    // The offset is left to the placement step at the end.
    defaults.box =
        Rect{0, field.bounds.xmax - field.bounds.xmin, 0, field.bounds.ymax - field.bounds.ymin};
    defaults.inherited = 1;
    if (field.hasColor) defaults.color = field.color;
    // A field without a font keeps the inherited name, style, charset and size; its own height is
    // used only together with a font.
    if (field.font != nullptr) {
        const FontDescriptor& font = field.font->Descriptor();
        defaults.fontName = font.requestedName;
        defaults.fontNameLate = false;
        defaults.style = font.style;
        defaults.charset = font.charset;
        defaults.size = static_cast<std::int32_t>(field.fontHeight);
    }
    if (field.hasLayout) {
        defaults.alignment = static_cast<std::int32_t>(field.align);
        defaults.leading = field.leading;
    }
    // The plain pointer is taken first because AddBin takes the clip over; it is needed again once
    // the markup has been compiled.
    auto clip = std::make_unique<MovieClipBin>();
    MovieClipBin* compiled = clip.get();
    std::int32_t id = -1;
    DictionaryEntry* entry = nullptr;
    if (dictionary_->AddBin(clip, 0, &id, &entry) != kAddBinAdded) return -1;
    const std::u16string markup(field.markup);
    if (!ParseMMLMedia(0, markup.c_str(), field.description.c_str(), nullptr, kHostIncludeFlags,
                       &defaults, 20.0, 0, entry, *dictionary_, *state_)) {
        // The clip was registered before parsing, so a failure has to discard it, or a partly
        // filled clip would stay under its id.
        dictionary_->DiscardEntryBin(entry);
        return -1;
    }
    // At or below this level the placements stay where the markup put them, without the field's
    // offset.
    if (state_->CompatibilityLevel() > kTextBoxCompatibilityLevel) {
        // Placed where the field's box begins: each placement amended in turn as the record
        // before the cursor.
        const std::uint32_t cursor = compiled->Cursor();
        // GetLastInserted returns the record before the cursor, so positions run from 1 to
        // RecordCount inclusive; starting at 0 would have no record to return. The caller's cursor
        // is put back after the loop.
        for (std::uint32_t i = 1; i <= compiled->RecordCount(); ++i) {
            compiled->SetCursor(i);
            ControlRecord* record = compiled->GetLastInserted();
            if (record == nullptr || record->type != ControlType::kPlace) continue;
            // The offset goes into the matrix, so a placement without one first gets a default
            // matrix and the flag that marks it present.
            if ((record->placeFlags & kPlaceHasMatrix) == 0) {
                record->placeFlags |= kPlaceHasMatrix;
                record->matrix = Matrix{};
            }
            // Added rather than assigned, to keep the position inside the field: a tx of 40 with
            // an xmin of 200 becomes 240.
            record->matrix.tx += field.bounds.xmin;
            record->matrix.ty += field.bounds.ymin;
        }
        compiled->SetCursor(cursor);
    }
    return id;
}

// Without an importer the result is -1; otherwise ReadFrame's own result is passed on.
int SwfMediaInput::ParseFrame() {
    return importer_ ? importer_->ReadFrame() : -1;
}

int SwfMediaInput::ParseAll() {
    return importer_ && importer_->ReadAll() ? 1 : 0;
}

// Closing before a successful Reset does nothing and still returns 1. The importer object itself
// is kept until the next Reset replaces it or this input is destroyed.
int SwfMediaInput::Close() {
    if (importer_) importer_->Close();
    return 1;
}

}  // namespace quenvar
