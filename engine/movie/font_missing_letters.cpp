#include "engine/movie/font_missing_letters.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/movie/font_bin.h"

namespace quenvar {
namespace {

struct FontLetters {
    std::u16string font;
    std::u16string letters;
};

// Adds the letters not yet named, within the limit; a pair of halves stays whole and a half
// cut off at the limit is left out.
void Merge(std::u16string& letters, const std::u16string& more) {
    for (std::size_t i = 0; i < more.size(); ++i) {
        const bool high = more[i] >= 0xD800 && more[i] <= 0xDBFF;
        if (high && i + 1 == more.size()) break;
        const std::u16string letter = more.substr(i, high ? 2 : 1);
        if (high) ++i;
        if (letters.size() + letter.size() <= kMaxMissingLetters &&
            letters.find(letter) == std::u16string::npos) {
            letters += letter;
        }
    }
}

}  // namespace

void ReportMissingLetters(MovieDictionary& dictionary, CompileState& state) {
    // One warning per font face: the bins of one face (several styles or requested names served
    // by it) are named together.
    std::vector<FontLetters> reports;
    std::unordered_map<std::u16string, std::size_t> byFont;
    for (std::size_t i = 0; i < dictionary.EntryCount(); ++i) {
        const DictionaryEntry* entry = dictionary.EntryAt(i);
        if (entry == nullptr || entry->bin == nullptr || entry->bin->Kind() != BinKind::kFont)
            continue;
        auto& font = static_cast<FontBin&>(*entry->bin);
        if (font.missingLettersReported || font.MissingLetters().empty()) continue;
        font.missingLettersReported = true;
        const std::u16string name = font.Descriptor().resolvedName;
        const auto [found, added] = byFont.try_emplace(name, reports.size());
        if (added) reports.push_back({name, {}});
        Merge(reports[found->second].letters, font.MissingLetters());
    }
    for (const FontLetters& report : reports) {
        state.ReportError(kMessageWarning, -1, kFontMissingLettersWarningCode,
                          u"The font '%ls' has no letters for '%ls'; pick another font",
                          report.font.c_str(), report.letters.c_str());
    }
}

}  // namespace quenvar
