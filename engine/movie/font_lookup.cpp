#include "engine/movie/font_lookup.h"

#include <algorithm>
#include <memory>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/movie/font_bin.h"

namespace quenvar {

namespace {

// Keys are checksums: a hit counts only when the font really is the one asked for.
FontBin* MatchingFont(DictionaryEntry* entry, const char16_t* name, std::uint32_t style,
                      std::int32_t charset) {
    if (entry == nullptr || entry->bin == nullptr || entry->bin->Kind() != BinKind::kFont)
        return nullptr;
    auto* font = static_cast<FontBin*>(entry->bin);
    const FontDescriptor& descriptor = font->Descriptor();
    if (StrEqualNoCaseW(descriptor.requestedName, name) == 0 || descriptor.style != style ||
        descriptor.charset != charset) {
        return nullptr;
    }
    return font;
}

bool IsBlank(char16_t unit) {
    return unit <= 32;
}

}  // namespace

std::u16string_view FirstFamily(std::u16string_view list) {
    list = list.substr(0, std::min(list.find(u','), list.size()));
    while (!list.empty() && IsBlank(list.front())) list.remove_prefix(1);
    while (!list.empty() && IsBlank(list.back())) list.remove_suffix(1);
    return list;
}

FontBin* FindOrCreateFontBin(std::u16string_view name, std::uint32_t style, std::int32_t charset,
                             MovieDictionary& dictionary, CompileState& state) {
    // Fonts keep at most 63 units of their name; the key and the comparison must see the same.
    char16_t requested[kFontNameUnits];
    SetFontName(requested, name);
    BinKey key;
    ComputeFontKey(key, requested, style, charset);
    if (FontBin* known = MatchingFont(dictionary.FindByKey(key), requested, style, charset))
        return known;

    auto font = std::make_unique<FontBin>(state.GetFontServer());
    if (font->BindFont(requested, style, charset, 1, &state) == 0) return nullptr;
    DictionaryEntry* entry = nullptr;
    const int added = dictionary.AddBin(font, 1, nullptr, &entry);
    if (added < 0 || entry == nullptr) return nullptr;
    // A shared result leaves our copy in `font`, deleted here; the registered one wins.
    return static_cast<FontBin*>(entry->bin);
}

}  // namespace quenvar
