// The definition files of a _Chart tag: the element file, the frame file and the plug-ins, with
// their settings and their sections (markup templates), and the debug copy of the chart text.
#include <algorithm>
#include <cmath>

#include "engine/chart/auto_media_input.h"
#include "engine/chart/chart_expander.h"
#include "engine/chart/chart_number.h"
#include "engine/core/char_case.h"
#include "engine/core/code_pages.h"
#include "engine/core/compile_state.h"
#include "engine/core/files.h"
#include "engine/core/markup_reader.h"
#include "engine/core/math_util.h"
#include "engine/core/path_text.h"
#include "engine/core/strings.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"
#include "engine/markup/mml_attributes.h"

namespace quenvar {
namespace {

// Longest full path, in UTF-16 units, that the loaders here will try. The tests use a
// greater-than, so a path of exactly 259 units still passes and one of 260 is refused.
constexpr std::size_t kMaxDefinitionPathUnits = 259;

// Both slash styles count, but "../x" does not, because its second character is a dot; such a
// value is treated as a name below the standard subfolder.
bool IsLocalReference(const std::u16string& value) {
    return value.size() >= 2 && value[0] == u'.' && (value[1] == u'/' || value[1] == u'\\');
}

// The view is copied first because a view need not end in a null, which the comparison of C
// strings relies on.
bool NameIs(std::u16string_view name, const char16_t* wanted) {
    return StrEqualNoCaseW(std::u16string(name).c_str(), wanted) != 0;
}

// The closing slash stays on, so a file name can be appended directly: "a/b.mml" gives "a/". A
// path without any slash gives an empty string.
std::u16string FolderOf(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// The file of that name in the folder, found without case; empty when there is none.
std::u16string FindNoCase(const std::u16string& folder, const std::u16string& name) {
    // A name with a separator in it can't equal a single directory entry, so the folder is not
    // listed at all.
    if (name.find_first_of(u"/\\") != std::u16string::npos) return {};
    DirListing listing;
    if (!DirListFirst(&listing, folder.c_str())) return {};
    char16_t entry[kDirNameUnits];
    int isFolder = 0;
    while (DirListNext(&listing, entry, &isFolder)) {
        // The path is built from the entry's own spelling, not the requested one. Folders of that
        // name are passed over and the first matching file wins.
        if (!isFolder && StrEqualNoCaseW(entry, name.c_str())) return folder + entry;
    }
    return {};
}

// Reads a colour attribute; six digits get an opaque alpha.
bool ReadColor(const MarkupReader& reader, const char16_t* name, std::uint32_t& out) {
    // On a missing or unusable attribute `out` keeps its value, so callers can put a default there
    // first and ignore the result. With a read result of 1, 0x336699 becomes 0xFF336699; other
    // positive results keep the alpha they came with.
    std::uint32_t color = 0;
    const int read = ReadColorAttribute(reader, name, color);
    if (read <= 0) return false;
    out = read == 1 ? (color | 0xFF000000u) : color;
    return true;
}

}  // namespace

// Loads a definition into `file`, reporting exactly one message on failure: `notFound` when no
// usable path can be formed, `notLoaded` when the path was formed but the load failed. A plain
// name that matches nothing in its folder keeps its path and so ends in `notLoaded`.
bool ChartExpander::FindDefinition(const std::u16string& value, const char16_t* subfolder,
                                   const MarkupMessage& notFound, const MarkupMessage& notLoaded,
                                   MarkupReader& file) {
    CompileState& state = *input_.State();
    std::u16string path;
    if (IsLocalReference(value)) {
        if (!state.ResolvePath(value.c_str(), path, nullptr)) {
            Report(notFound);
            return false;
        }
        // Only a local reference sets this folder, and it does so before the load is tried. The
        // last local definition therefore decides where WriteDebugFile puts its copy.
        state_.sectionFolder = FolderOf(path);
    } else {
        const std::u16string folder = state.BaseDirectory() + subfolder;
        path = folder + value;
        // A path that would have to be cut names another file: it is not there.
        if (path.size() > kMaxDefinitionPathUnits) {
            Report(notFound);
            return false;
        }
        // The folder is searched without case only when the exact spelling is missing, so an exact
        // match takes precedence over one that differs in case.
        if (!FileExistsW(path.c_str())) {
            const std::u16string other = FindNoCase(folder, value);
            if (!other.empty()) path = other;
        }
    }
    if (!file.LoadFile(path.c_str())) {
        Report(notLoaded, path.c_str());
        return false;
    }
    return true;
}

// Returns the whole text of a section's external file, or no value after a message. Unlike
// FindDefinition it makes no search without case and leaves the section folder alone.
std::optional<std::u16string> ChartExpander::LoadSectionFile(const std::u16string& src,
                                                             const char16_t* subfolder) {
    CompileState& state = *input_.State();
    std::u16string path;
    if (IsLocalReference(src)) {
        if (!state.ResolvePath(src.c_str(), path, nullptr)) {
            input_.ReportMessage(kMsgCouldNotAccess, src.c_str());
            return std::nullopt;
        }
    } else {
        path = state.BaseDirectory() + subfolder + src;
    }
    MarkupReader file;
    // The length is tested first, so an overlong path never reaches the load; both failures give
    // the same message.
    if (path.size() > kMaxDefinitionPathUnits || !file.LoadFile(path.c_str())) {
        input_.ReportMessage(kMsgCouldNotOpen, path.c_str());
        return std::nullopt;
    }
    // The text is copied out because the reader that holds it ends with this function.
    return std::u16string(file.Text());
}

// A filled `src` wins over inline content, and an empty `src` counts as none. No value means that
// the text could not be had, which differs from an empty text: a section tag without content
// yields the latter.
std::optional<std::u16string> ChartExpander::ReadSection(MarkupReader& file,
                                                         const char16_t* subfolder) {
    std::optional<std::u16string> text;
    if (const auto src = file.GetAttributeTrimmed(u"src"); src && !src->empty()) {
        text = LoadSectionFile(*src, subfolder);
    } else if (file.CurrentHasContent()) {
        text = file.GetContentToCloseTag(0);
    } else {
        text = std::u16string();  // an empty section tag is present and empty
    }
    // Reading goes on after the section's end tag.
    if (file.CurrentHasContent()) {
        // Inline content has to be stepped over even when `src` supplied the text. Otherwise the
        // loaders' tag loop would walk into the template, and a param tag inside an element
        // section, for instance, would set a variable during loading.
        const std::u16string end = u"</" + std::u16string(file.CurrentName());
        const std::u16string_view all = file.Text();
        const std::size_t from = static_cast<std::size_t>(file.TopCursor()->TagEnd());
        // The search starts behind the opening tag and ignores case, so a section opened as
        // "Element" may be closed as "ELEMENT".
        const auto at = std::search(
            all.begin() + static_cast<std::ptrdiff_t>(from), all.end(), end.begin(), end.end(),
            [](char16_t a, char16_t b) { return CharToLowerW(a) == CharToLowerW(b); });
        MarkupCursor cursor;
        if (at != all.end() &&
            file.ScanTag(static_cast<std::int32_t>(at - all.begin()), nullptr, cursor)) {
            // The end tag's cursor replaces the section's own instead of being stacked on it. If
            // no end tag was found or it could not be scanned, the cursor stays on the opening
            // tag.
            file.DropCursor();
            file.PushCursor(&cursor);
        }
    }
    return text;
}

// Without the attribute there is nothing to load and that counts as success. Otherwise every
// opening tag is visited in file order, and a repeated section replaces the earlier one. A section
// whose external file fails is reported, but loading goes on; only a definition that can't be
// loaded or an unsuitable metatype stops it.
bool ChartExpander::LoadElementFile() {
    const auto src = reader_.GetAttributeTrimmed(u"elementsrc");
    if (!src) return true;
    MarkupReader file;
    if (!FindDefinition(*src, u"chart/element/", kMsgElementSrcNotFound, kMsgElementSrcNotLoaded,
                        file)) {
        return false;
    }
    // A kind of 0 is handled as a pie throughout this function.
    const std::int32_t kind = state_.BaseKind();
    const bool pie = kind == kChartPie || kind == 0;
    ChartSections& sections = state_.sections;
    std::u16string name;
    while (file.SeekTag(&name, nullptr, nullptr, nullptr, 0) != nullptr) {
        if (name.empty() || name[0] == u'/') continue;
        if (NameIs(name, u"elementdef")) {
            if (const auto metatype = file.GetAttribute(u"metatype")) {
                // Any kind that is neither cluster nor pie has to find "stacked". The word is
                // looked for anywhere in the attribute, so one file can name several kinds; a file
                // without the attribute is accepted for all.
                const char16_t* word = kind == kChartCluster ? u"cluster"
                                       : pie                 ? u"pie"
                                                             : u"stacked";
                if (StrFindNoCaseW(metatype->c_str(), word) == nullptr) {
                    Report(kMsgMetatypeNotSupported, word);
                    return false;
                }
            }
            ReadColor(file, u"defaultbasecolor", state_.elementDefaultColor);
            ReadDoubleAttribute(file, u"extraelementfactor", state_.extraElementFactor);
            if (pie) {
                ReadDoubleAttribute(file, u"innerelementfactor", state_.innerElementFactor);
                ReadDoubleAttribute(file, u"outerelementfactor", state_.outerElementFactor);
            }
            ReadDoubleAttribute(file, u"defaultfontsize", state_.elementFontSize);
            ReadDoublePairAttribute(file, u"threed", state_.threeDAngle, state_.threeDDepth);
            // When the attribute is present, each flag that applies to this kind is set or cleared
            // by it. For a cluster, "filled" alone turns filling on and switches the isolated
            // cluster and the area off. Without the attribute the flags keep their state.
            if (const auto flags = file.GetAttribute(u"flags")) {
                const char16_t* text = flags->c_str();
                if (state_.IsStacked()) {
                    state_.dualStack = StrFindNoCaseW(text, u"dualstack") != nullptr;
                }
                if (kind == kChartCluster) {
                    state_.isolatedCluster = StrFindNoCaseW(text, u"isolatedcluster") != nullptr;
                }
                if (!pie) state_.area = StrFindNoCaseW(text, u"indeparea") != nullptr;
                state_.filled = StrFindNoCaseW(text, u"filled") != nullptr;
            }
        } else if (NameIs(name, u"param")) {
            ReadParam(file);
        } else if (NameIs(name, u"init")) {
            sections.init = ReadSection(file, u"chart/element/");
        } else if (NameIs(name, u"post")) {
            sections.post = ReadSection(file, u"chart/element/");
        } else if (NameIs(name, u"element")) {
            sections.element = ReadSection(file, u"chart/element/");
        } else if (NameIs(name, u"valuelabel")) {
            sections.valueLabel = ReadSection(file, u"chart/element/");
        } else if (NameIs(name, u"linkandtooltip")) {
            sections.linkAndTooltip = ReadSection(file, u"chart/element/");
        }
    }
    return true;
}

// A <Param name=... value=...> of a definition file sets that variable (its name cut to a
// variable name's length).
void ChartExpander::ReadParam(MarkupReader& file) {
    const auto name = file.GetAttributeTrimmed(u"name");
    const auto value = file.GetAttribute(u"value");
    // Both attributes are needed, or the tag does nothing. The name is trimmed, while the value is
    // stored with its blanks.
    if (name && value) store_.SetText(name->substr(0, kMaxVariableNameUnits), *value);
}

// Works like LoadElementFile, with the frame's own sections. Within the framedef tag the order of
// reading matters: the unit size comes first because the borders are multiples of it, and the
// legend border may fall back on those borders.
bool ChartExpander::LoadFrameFile() {
    const auto src = reader_.GetAttributeTrimmed(u"framesrc");
    if (!src) return true;
    MarkupReader file;
    if (!FindDefinition(*src, u"chart/frame/", kMsgFrameSrcNotFound, kMsgFrameSrcNotLoaded, file)) {
        return false;
    }
    ChartSections& sections = state_.sections;
    std::u16string name;
    while (file.SeekTag(&name, nullptr, nullptr, nullptr, 0) != nullptr) {
        if (name.empty() || name[0] == u'/') continue;
        if (NameIs(name, u"framedef")) {
            // Set before the attribute is read, so a framedef without a colour gets this opaque
            // grey whatever the state held before.
            state_.frameBaseColor = 0xFF808080u;
            ReadColor(file, u"defaultbasecolor", state_.frameBaseColor);
            if (const auto unit = file.GetAttributeTrimmed(u"unitsize")) {
                double value = 0.0;
                const char16_t* cursor = unit->c_str();
                value = CursorReadDoubleW(cursor);
                // A percentage is taken of the chart's diagonal: at 400 by 300 the diagonal is
                // 500, so "2%" gives a unit of 10.
                if (*SkipBlanksW(cursor) == u'%') {
                    value = value / 100.0 *
                            Sqrt(state_.width * state_.width + state_.height * state_.height);
                }
                // Zero or a negative size leaves the unit as it was; a tiny positive one is raised
                // to 0.05.
                if (value > 0.0) state_.unitSize = std::max(value, 0.05);
            }
            ReadDoublePairAttribute(file, u"defaultaxistextangle", state_.indepAngle,
                                    state_.valueAngle);
            const double u = state_.unitSize;
            double bx = 0.0;
            double by = 0.0;
            const int borders = ReadDoublePairAttribute(file, u"bordersize", bx, by);
            if (borders > 0) {
                // One number serves both; a missing first keeps the default.
                if ((borders & 1) != 0) state_.borderX = bx * u;
                // Bit 1 of the result marks the first number as given, bit 2 the second. With a
                // unit of 3, a lone 2 makes both borders 6, while a lone second number changes
                // only this one.
                state_.borderY = ((borders & 2) != 0 ? by : bx) * u;
            }
            double legendBorder = 0.0;
            if (ReadDoubleAttribute(file, u"legendbordersize", legendBorder) == 1) {
                state_.legendBorder = legendBorder * u;
            } else {
                // Without its own size the legend border follows the smaller chart border, as just
                // updated above, and replaces any earlier value.
                state_.legendBorder = std::min(state_.borderX, state_.borderY);
            }
            double margin = 0.0;
            double gap = 0.0;
            const int factors = ReadDoublePairAttribute(file, u"legendborderfactor", margin, gap);
            if (factors > 0) {
                // The same bits apply as for the borders, but these are plain factors and are not
                // multiplied by the unit size.
                if ((factors & 1) != 0) state_.legendMarginFactor = margin;
                state_.legendGapFactor = (factors & 2) != 0 ? gap : margin;
            }
            ReadDoubleAttribute(file, u"legendelementextrafactor", state_.legendElementExtraFactor);
            ReadDoubleAttribute(file, u"legendfontsizefactor", state_.legendFontSizeFactor);
            // The element file's threed attribute writes the same two fields, so where both give
            // it, the file loaded later wins.
            ReadDoublePairAttribute(file, u"threed", state_.threeDAngle, state_.threeDDepth);
            ReadDoubleAttribute(file, u"defaultfontsize", state_.frameFontSize);
        } else if (NameIs(name, u"param")) {
            ReadParam(file);
        } else if (NameIs(name, u"pre")) {
            sections.pre = ReadSection(file, u"chart/frame/");
        } else if (NameIs(name, u"base")) {
            sections.base = ReadSection(file, u"chart/frame/");
        } else if (NameIs(name, u"background")) {
            sections.background = ReadSection(file, u"chart/frame/");
        } else if (NameIs(name, u"indep")) {
            sections.indep = ReadSection(file, u"chart/frame/");
        } else if (NameIs(name, u"value")) {
            sections.value = ReadSection(file, u"chart/frame/");
        } else if (NameIs(name, u"legendbackground")) {
            sections.legendBackground = ReadSection(file, u"chart/frame/");
        } else if (NameIs(name, u"legendelement")) {
            sections.legendElement = ReadSection(file, u"chart/frame/");
        } else if (NameIs(name, u"post")) {
            sections.framePost = ReadSection(file, u"chart/frame/");
        }
    }
    return true;
}

// Splits the list at commas, trims each item and drops empty ones: "debug, glow,," gives "debug"
// and "glow". Each item is cut to 259 units before trimming.
std::vector<std::u16string> ChartExpander::PluginNames() const {
    std::vector<std::u16string> names;
    const auto list = reader_.GetAttribute(u"pluginsrc");
    if (!list) return names;
    std::size_t start = 0;
    // A start equal to the size is still valid for substr and yields an empty item, as after a
    // trailing comma. The last item moves the start to size + 1, which ends the loop.
    while (start <= list->size()) {
        std::size_t comma = list->find(u',', start);
        if (comma == std::u16string::npos) comma = list->size();
        std::u16string item = list->substr(start, std::min<std::size_t>(comma - start, 259));
        start = comma + 1;
        // The trim works in place and returns the new length, which the string must then be cut
        // to.
        item.resize(StrTrimW(item.data()));
        if (!item.empty()) names.push_back(std::move(item));
    }
    return names;
}

// Only reads the attribute, so it can be asked before AddPlugins has set the debug flag and
// without loading a plug-in.
bool ChartExpander::NamesDebugFile() const {
    const std::vector<std::u16string> names = PluginNames();
    return std::any_of(names.begin(), names.end(), [](const std::u16string& name) {
        return StrEqualNoCaseW(name.c_str(), u"debug");
    });
}

// Plug-ins are handled in list order and their expanded text is appended to the markup. The first
// failure ends the run, but what earlier plug-ins added stays. The word "debug" only sets a flag
// and is never looked up as a file.
bool ChartExpander::AddPlugins() {
    for (const std::u16string& item : PluginNames()) {
        if (StrEqualNoCaseW(item.c_str(), u"debug")) {
            state_.debugFile = true;
            continue;
        }
        MarkupReader file;
        if (!FindDefinition(item, u"chart/plugin/", kMsgPluginSrcNotFound, kMsgPluginSrcNotLoaded,
                            file)) {
            return false;
        }
        // Only the first plugindef tag of a file counts, and a file without one is passed over
        // silently.
        if (file.SeekTag(nullptr, u"plugindef", nullptr, nullptr, 0) == nullptr) continue;
        if (const auto flags = file.GetAttribute(u"flags")) {
            // Read before the test for content, so a plug-in with an empty tag can still make the
            // chart start invisible. One plug-in with the flag is enough, as none clears it.
            if (StrFindNoCaseW(flags->c_str(), u"startinvisible") != nullptr) {
                state_.startInvisible = true;
            }
        }
        if (!file.CurrentHasContent()) continue;
        const auto content = file.GetContentToCloseTag(0);
        if (!content) continue;
        ByteBuffer buffer;
        if (!store_.ExpandText(*content, buffer, 0, 0)) {
            Report(kMsgExpandingPluginDef);
            return false;
        }
        // The buffer holds UTF-16 text but counts in bytes, hence the halving: 10 bytes are 5
        // units.
        markup_.append(reinterpret_cast<const char16_t*>(buffer.Data()), buffer.Position() / 2);
    }
    return true;
}

void ChartExpander::WriteDebugFile() {
    if (!state_.debugFile) return;
    // One byte per UTF-16 unit and a closing zero, which is written to the file as well: three
    // units make a file of four bytes.
    std::string bytes(markup_.size() + 1, '\0');
    for (std::size_t i = 0; i < markup_.size(); ++i) {
        bytes[i] = UnicodeToCP1252Char(markup_[i], u' ');
    }
    const std::u16string path = state_.sectionFolder + u"_chartdebug.mml";
    WriteWholeFileW(path.c_str(), bytes.data(), bytes.size());
}

}  // namespace quenvar
