// What every media input shares: attaching to the compile, the source name and the text
// defaults.
#include "engine/markup/media_input.h"

#include "engine/core/bin.h"
#include "engine/core/checksum.h"
#include "engine/core/compile_state.h"
#include "engine/core/math_util.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/core/tokenizer.h"
#include "engine/movie/font_server.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

constexpr std::size_t kMaxSourceNameUnits = 259;

// Null for a missing entry, an entry without a bin, or a bin of another kind; the kind test is
// what makes the static_cast below valid.
MovieClipBin* ClipOf(DictionaryEntry* entry) {
    if (entry == nullptr || entry->bin == nullptr || entry->bin->Kind() != BinKind::kMovieClip)
        return nullptr;
    return static_cast<MovieClipBin*>(entry->bin);
}

// Returns 1 only when the variable exists and its text parses as a number, so callers keep their
// preset value otherwise.
int ReadNumber(VariableStore& variables, std::u16string_view name, double& value) {
    const char16_t* text = variables.GetText(name);
    return text != nullptr && ParseDoubleW(text, &value) ? 1 : 0;
}

}  // namespace

// Must come before SetTextDefaults(nullptr) and before a late font name can be worked out, as both
// read the state's variables.
int MediaInput::AttachCompileState(CompileState& state) {
    state_ = &state;
    return 1;
}

// The dictionary is stored even when 0 is returned. A result of 1 promises a root entry but not a
// root clip, which stays null when the root's bin is not a movie clip.
int MediaInput::SetDictionary(MovieDictionary& dictionary) {
    dictionary_ = &dictionary;
    rootEntry_ = dictionary.RootEntry();
    rootClip_ = ClipOf(rootEntry_);
    return rootEntry_ != nullptr ? 1 : 0;
}

// The hash is taken from the shortened name, so it always matches what SourceName returns. Names
// that differ only in case, or only after unit 259, hash alike.
void MediaInput::SetSourceName(std::u16string_view name) {
    sourceName_ = name.substr(0, kMaxSourceNameUnits);
    sourceHash_ = CRC32NoCaseW(sourceName_);
}

// Entry and clip are set together so they can't disagree; a null entry clears both.
void MediaInput::SetTarget(DictionaryEntry* entry) {
    targetEntry_ = entry;
    targetClip_ = ClipOf(entry);
}

namespace {

// The "system.fontname" setting, else the font server's default family, else "Arial".
std::u16string FontNameSetting(CompileState& state) {
    std::u16string fontName;
    if (const char16_t* name = state.Variables().GetText(u"system.fontname"); name != nullptr) {
        fontName = name;
    } else if (const FontServer* server = state.GetFontServer();
               server != nullptr && server->GetDefaultFamily(0) != nullptr) {
        fontName = server->GetDefaultFamily(0);
    } else {
        fontName = u"Arial";
    }
    if (fontName.size() > kMaxDefaultFontUnits) fontName.resize(kMaxDefaultFontUnits);
    return fontName;
}

}  // namespace

// Without a compile state the late mark stays set, so a call after attaching can still work the
// name out. Once resolved, the name is kept and later changes of the setting are not seen.
const std::u16string& MediaInput::DefaultFontName() {
    if (textDefaults_.fontNameLate && state_ != nullptr) {
        textDefaults_.fontName = FontNameSetting(*state_);
        textDefaults_.fontNameLate = false;
    }
    return textDefaults_.fontName;
}

void MediaInput::SetTextDefaults(const TextDefaults* parent) {
    // The copy includes fontNameLate, so a child of an unresolved parent works the name out for
    // itself.
    if (parent != nullptr) {
        textDefaults_ = *parent;
        textDefaults_.inherited = 1;
        return;
    }
    TextDefaults defaults;
    if (state_ == nullptr) {
        textDefaults_ = defaults;
        return;
    }
    VariableStore& variables = state_->Variables();
    if (const char16_t* text = variables.GetText(u"system.fontcolor"); text != nullptr) {
        std::uint32_t color = 0;
        const int result = ParseColorW(text, &color);
        // Result 1 is a colour without alpha and is made opaque; result 2 brings its own alpha and
        // is kept as it is.
        if (result == 1) defaults.color = color | 0xFF000000u;
        if (result == 2) defaults.color = color;
    }
    double width = unitScale_ * 440;
    double height = unitScale_ * 320;
    // Newer levels start from 440 by 320 units, and media.width or media.height each replace one
    // side when readable. With a unit scale of 20 the unreplaced box is 8800 by 6400.
    if (state_->CompatibilityLevel() > kTextBoxCompatibilityLevel) {
        double value = 0;
        if (ReadNumber(variables, u"media.width", value)) width = Floor(value);
        if (ReadNumber(variables, u"media.height", value)) height = Floor(value);
    } else {
        width = unitScale_ * 200;
        height = unitScale_ * 150;
    }
    defaults.box = Rect{0, TruncateToInt32(width), 0, TruncateToInt32(height)};
    // A late setting is not read here; DefaultFontName reads it on first use.
    if (variables.IsLateText(u"system.fontname")) {
        defaults.fontNameLate = true;
    } else {
        defaults.fontName = FontNameSetting(*state_);
    }
    double value = 0;
    if (ReadNumber(variables, u"system.fontsize", value))
        defaults.size = TruncateToInt32(Floor(value));
    if (const char16_t* style = variables.GetText(u"system.fontstyle"); style != nullptr) {
        // The words are looked for anywhere in the text, so "bolditalic" sets both bits and gives
        // 3.
        if (StrFindNoCaseW(style, u"bold") != nullptr) defaults.style |= 1;
        if (StrFindNoCaseW(style, u"italic") != nullptr) defaults.style |= 2;
    }
    if (ReadNumber(variables, u"system.fontcharset", value))
        defaults.charset = TruncateToInt32(Floor(value));
    textDefaults_ = defaults;
}

}  // namespace quenvar
