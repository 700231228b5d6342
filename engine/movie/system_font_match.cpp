#include "engine/movie/system_font_match.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string_view>
#include <utility>

#include "engine/core/code_pages.h"
#include "engine/core/files.h"
#include "engine/core/memory.h"
#include "engine/core/strings.h"
#include "engine/movie/font_tables.h"

namespace quenvar {

namespace {

struct FcPatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;

const FcChar8* const kTrueTypeFormat = reinterpret_cast<const FcChar8*>("TrueType");

std::u16string FromUtf8(const std::string& text) {
    std::unique_ptr<char16_t, MemDeleter> wide(UTF8ToWideDup(text.c_str()));
    return wide ? std::u16string(wide.get()) : std::u16string();
}

std::string String(const FcChar8* text) {
    return reinterpret_cast<const char*>(text);
}

// The language fontconfig needs to cover for a Windows character set, or null for any.
const char* CharsetLanguage(std::int32_t charset) {
    switch (charset) {
        case 128:
            return "ja";
        case 129:
        case 130:
            return "ko";
        case 134:
            return "zh-cn";
        case 136:
            return "zh-tw";
        case 161:
            return "el";
        case 162:
            return "tr";
        case 163:
            return "vi";
        case 177:
            return "he";
        case 178:
            return "ar";
        case 186:
            return "lt";
        case 204:
            return "ru";
        case 222:
            return "th";
        case 238:
            return "pl";
        default:
            return nullptr;
    }
}

// The families that the configuration binds to the request itself (the request's own strong
// binding and aliases bound "same" or "strong"), as opposed to weak generic fallbacks.
std::vector<std::u16string> BoundFamilies(const FcPattern* pattern) {
    std::vector<std::u16string> families;
    FcPatternIter iter;
    if (!FcPatternFindIter(pattern, &iter, FC_FAMILY)) return families;
    const int count = FcPatternIterValueCount(pattern, &iter);
    for (int i = 0; i < count; ++i) {
        FcValue value;
        FcValueBinding binding = FcValueBindingWeak;
        if (FcPatternIterGetValue(pattern, &iter, i, &value, &binding) != FcResultMatch) continue;
        if (value.type == FcTypeString && binding != FcValueBindingWeak) {
            families.push_back(FromUtf8(String(value.u.s)));
        }
    }
    return families;
}

// The generic families of fontconfig's configuration. A request for one, or for a name the
// configuration renames to one ("sans", "mono"), is served by the font fontconfig chooses for it.
bool IsGenericFamily(const std::u16string& family) {
    for (const char16_t* generic : {u"serif", u"sans-serif", u"monospace", u"cursive", u"fantasy",
                                    u"system-ui", u"emoji", u"math"}) {
        if (StrEqualNoCaseW(family.c_str(), generic)) return true;
    }
    return false;
}

void AddPaths(FcStrList* list, std::vector<std::string>& paths) {
    if (list == nullptr) return;
    while (const FcChar8* path = FcStrListNext(list)) paths.push_back(String(path));
    FcStrListDone(list);
}

// Matches through fontconfig's current configuration.
class FontconfigSource : public FontMatchSource {
public:
    Outcome Match(const FontMatchRequest& request, FontMatchResult& result) override {
        result = FontMatchResult{};
        FcPatternPtr pattern(FcPatternCreate());
        if (!pattern || FcConfigGetCurrent() == nullptr) return Outcome::kFailed;
        const auto* family = reinterpret_cast<const FcChar8*>(request.family.c_str());
        FcPatternAddString(pattern.get(), FC_FAMILY, family);
        FcPatternAddInteger(
            pattern.get(), FC_WEIGHT,
            (request.style & kFontStyleBold) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(
            pattern.get(), FC_SLANT,
            (request.style & kFontStyleItalic) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
        if (const char* language = CharsetLanguage(request.charset)) {
            FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
        }
        FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        // Only TrueType outlines are read. The format weighs more than the family in a match,
        // so the best match is the best TrueType font: one match instead of sorting every font.
        FcPatternAddString(pattern.get(), FC_FONTFORMAT, kTrueTypeFormat);

        FcResult matched = FcResultNoMatch;
        const FcPatternPtr chosen(FcFontMatch(nullptr, pattern.get(), &matched));
        FcChar8* format = nullptr;
        FcChar8* file = nullptr;
        if (!chosen ||
            FcPatternGetString(chosen.get(), FC_FONTFORMAT, 0, &format) != FcResultMatch ||
            FcStrCmp(format, kTrueTypeFormat) != 0 ||
            FcPatternGetString(chosen.get(), FC_FILE, 0, &file) != FcResultMatch) {
            return Outcome::kAnswered;
        }
        result.found = true;
        result.file = String(file);
        int faceIndex = 0;
        if (FcPatternGetInteger(chosen.get(), FC_INDEX, 0, &faceIndex) == FcResultMatch) {
            result.faceIndex = faceIndex & 0xffff;  // the upper bits name variation instances
        }
        FcChar8* fontFamily = nullptr;
        if (FcPatternGetString(chosen.get(), FC_FAMILY, 0, &fontFamily) == FcResultMatch) {
            result.family = String(fontFamily);
        }

        const std::u16string name = FromUtf8(request.family);
        const std::vector<std::u16string> bound = BoundFamilies(pattern.get());
        result.served = std::ranges::any_of(bound, IsGenericFamily);
        for (int i = 0; !result.served; ++i) {
            if (FcPatternGetString(chosen.get(), FC_FAMILY, i, &fontFamily) != FcResultMatch) {
                break;
            }
            const std::u16string wide = FromUtf8(String(fontFamily));
            if (StrEqualNoCaseW(wide.c_str(), name.c_str())) {
                result.served = true;
                result.family = String(fontFamily);
            }
            for (const std::u16string& alias : bound) {
                if (StrEqualNoCaseW(wide.c_str(), alias.c_str())) result.served = true;
            }
        }
        return Outcome::kAnswered;
    }

    // The configuration files and folders fontconfig loaded and the folders beside them (where
    // an optional include may appear), the user's configuration places that the standard
    // configuration includes when present, and the font and cache folders, whose times change
    // when fonts are installed or removed.
    std::vector<std::string> WatchedPaths() override {
        std::vector<std::string> paths;
        FcConfig* config = FcConfigGetCurrent();
        if (config == nullptr) return paths;
        AddPaths(FcConfigGetConfigFiles(config), paths);
        const std::size_t files = paths.size();
        for (std::size_t i = 0; i < files; ++i) {
            const std::size_t slash = paths[i].rfind('/');
            if (slash != std::string::npos && slash > 0) paths.push_back(paths[i].substr(0, slash));
        }
        AddPaths(FcConfigGetConfigDirs(config), paths);
        AddPaths(FcConfigGetFontDirs(config), paths);
        AddPaths(FcConfigGetCacheDirs(config), paths);
        const std::string configHome = UserBaseFolder("XDG_CONFIG_HOME", ".config");
        if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
            paths.push_back(std::string(home) + "/.fonts.conf");
            paths.push_back(std::string(home) + "/.fonts.conf.d");
        }
        if (!configHome.empty()) {
            paths.push_back(configHome + "/fontconfig");
            paths.push_back(configHome + "/fontconfig/fonts.conf");
            paths.push_back(configHome + "/fontconfig/conf.d");
        }
        if (const char* file = std::getenv("FONTCONFIG_FILE"); file != nullptr && file[0] == '/') {
            paths.push_back(file);
        }
        return paths;
    }
};

// Taken when the program starts, before fontconfig can have read anything: a watched file
// changed since (or within the granularity of file times before) may have changed after
// fontconfig read it, so answers are not written out under its state.
const std::int64_t kTrustChangesBeforeNs = [] {
    constexpr std::int64_t kFileTimeSlackNs = 3'000'000'000;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec - kFileTimeSlackNs;
}();

}  // namespace

std::unique_ptr<FontMatchSource> MakeFontconfigSource() {
    return std::make_unique<FontconfigSource>();
}

std::vector<std::string> FontconfigEnvironment() {
    std::vector<std::string> environment;
    // fontconfig names the program after its executable file.
    static const std::string program = [] {
        char exe[4096];
        const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe);
        const std::string_view path(exe, length > 0 ? static_cast<std::size_t>(length) : 0);
        return std::string(path.substr(path.rfind('/') + 1));
    }();
    environment.push_back("fontconfig " + std::to_string(FcGetVersion()));
    // How answers are made here: raised whenever that changes, so that older answers are not
    // taken (2: generic families are served).
    environment.push_back("matching 2");
    environment.push_back("program " + program);
    for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
                             "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CACHE_HOME",
                             "XDG_CURRENT_DESKTOP", "FC_LANG", "LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        environment.push_back(value != nullptr ? std::string(name) + "=" + value : name);
    }
    return environment;
}

bool MatchSystemFont(const char16_t* name, std::uint32_t style, std::int32_t charset,
                     SystemFontMatch& match) {
    if (name == nullptr || name[0] == 0) return false;
    std::unique_ptr<char, MemDeleter> utf8(WideToUTF8Dup(name));
    if (!utf8) return false;
    static std::mutex lock;
    static std::vector<std::string> environment;
    static std::unique_ptr<FontMatchCache> cache;
    static FontconfigSource source;  // stateless
    FontMatchResult result;
    {
        const std::lock_guard guard(lock);
        std::vector<std::string> current = FontconfigEnvironment();
        if (!cache || current != environment) {
            environment = current;
            cache = std::make_unique<FontMatchCache>(EngineCacheFolder(), std::move(current),
                                                     kTrustChangesBeforeNs);
        }
        if (!cache->Find({utf8.get(), style, charset}, source, result) || !result.found) {
            return false;
        }
    }
    match.file = std::move(result.file);
    match.faceIndex = result.faceIndex;
    match.family = FromUtf8(result.family);
    match.served = result.served;
    return true;
}

}  // namespace quenvar
