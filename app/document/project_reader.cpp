// Reading a chart project from a file or from an undo text. A text is checked whole before
// anything of the document changes: it must hold a `chart` element that is closed, of a
// version this reader knows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "app/document/chart_document.h"
#include "app/document/chart_registry.h"
#include "app/document/document_text.h"
#include "app/document/project_bytes.h"
#include "app/document/project_text.h"
#include "app/document/safe_file.h"
#include "engine/core/code_pages.h"
#include "engine/core/data_set_fields.h"
#include "engine/core/files.h"
#include "engine/core/markup_reader.h"
#include "engine/core/memory.h"
#include "engine/core/session/engine_session.h"
#include "engine/core/tokenizer.h"

namespace plotvane {

namespace {

// Layout variables a project's values must not keep across a read: the chart's own fonts
// are set by its definitions unless the project sets them after the first variable. The reset
// does not make them variables of the project: saved, they would be written, and opening and
// saving a project without them would not give the same file again.
constexpr std::array<const char16_t*, 6> kResetFontVariables = {
    u"__chart.legend.fontsize", u"__chart.legend.fontcolor", u"__chart.legend.fontstyle",
    u"__chart.frame.fontsize",  u"__chart.frame.fontcolor",  u"__chart.frame.fontstyle"};

// Why a project file was not read, in the system's words where it has some.
std::u16string UnreadableReason(const std::u16string& path) {
    constexpr std::u16string_view kUnreadable = u"the file cannot be read";
    const std::string narrow = quenvar::PathToBytes(path);
    int error = 0;
    struct stat status {};
    if (::stat(narrow.c_str(), &status) != 0) {
        error = errno;
    } else if (S_ISDIR(status.st_mode)) {
        // Opening a folder for reading succeeds, so without this test a folder would give no
        // reason at all.
        error = EISDIR;
    } else if (const int fd = ::open(narrow.c_str(), O_RDONLY | O_CLOEXEC); fd < 0) {
        error = errno;
    } else {
        ::close(fd);
    }
    // The error is still 0 when the file opens now although the read failed before; then only the
    // general sentence is left.
    return error != 0 ? SystemReason(kUnreadable, error) : std::u16string(kUnreadable);
}

std::optional<std::u16string> Value(const quenvar::MarkupReader& reader, const char16_t* name) {
    return reader.GetAttributeTrimmed(name);
}

// Calls store only when the attribute is there and parses, so a missing or malformed number leaves
// the document's value as it was. The callback lets a caller mask the number or set a flag along
// with it.
template <typename Store>
void UnsignedValue(const quenvar::MarkupReader& reader, const char16_t* name, Store store) {
    std::uint32_t value = 0;
    if (const auto text = Value(reader, name); text && quenvar::ParseUIntW(text->c_str(), &value)) {
        store(value);
    }
}

template <typename Store>
void SignedValue(const quenvar::MarkupReader& reader, const char16_t* name, Store store) {
    std::int32_t value = 0;
    if (const auto text = Value(reader, name); text && quenvar::ParseIntW(text->c_str(), &value)) {
        store(value);
    }
}

// Takes the text untrimmed and cuts it to the given units; SIZE_MAX sets no limit. An attribute
// that is present but empty still reaches store, so a project can clear a text, while a missing
// one leaves it alone.
template <typename Store>
void TextValue(const quenvar::MarkupReader& reader, const char16_t* name, std::size_t units,
               Store store) {
    if (const auto text = reader.GetAttribute(name)) store(CutText(*text, units));
}

char16_t FirstUnit(const std::u16string& text) {
    return text.empty() ? 0 : text.front();
}

// Where a project file's text is not UTF-8, and how it was read for that.
std::u16string NotUtf8Warning(const NotUtf8Bytes& bad) {
    constexpr char16_t kHex[] = u"0123456789ABCDEF";
    // The two halves of the byte index the digits: 0xE9 gives 'E' and then '9'.
    std::u16string text = u"Line " + Decimal(static_cast<std::int64_t>(bad.line)) + u", column " +
                          Decimal(static_cast<std::int64_t>(bad.column)) +
                          u" of the project file holds the byte 0x" + kHex[bad.first >> 4] +
                          kHex[bad.first & 0xF] + u", which is not UTF-8";
    if (!bad.readAsUtf8) return text + u": the file is read as Windows-1252";
    if (bad.count == 1)
        return text + u": the file is read as UTF-8 with that byte shown as '\uFFFD'";
    // The first byte is already named in the sentence, so a count of 3 reads "nor are 2 more
    // bytes".
    const std::size_t more = bad.count - 1;
    return text +
           (more == 1 ? u", nor is 1 more byte"
                      : u", nor are " + Decimal(static_cast<std::int64_t>(more)) + u" more bytes") +
           u" of the file: it is read as UTF-8 with each of them shown as '\uFFFD'";
}

}  // namespace

// Works on a reader of its own and changes nothing but failure_, so both loaders can call it while
// the old document is still whole. The tests run from the coarsest to the finest, and the first
// that fails gives the reason.
bool ChartDocument::CheckProjectText(std::u16string_view text) {
    // Zero bytes count as blanks to the trimming, but are no text.
    if (text.find(u'\0') != std::u16string_view::npos) {
        failure_ = u"the file is not a chart project (it holds binary data)";
        return false;
    }
    if (quenvar::TrimBlanks(text).empty()) {
        failure_ = u"the file is empty";
        return false;
    }
    quenvar::MarkupReader reader;
    quenvar::MarkupCursor chart;
    if (!reader.LoadText(text) || !reader.ScanTag(0, u"chart", chart)) {
        failure_ = u"the file is not a chart project (it has no chart element)";
        return false;
    }
    // Makes the chart tag the current one, so that the version is looked up among its attributes.
    reader.PushCursor(&chart);
    // A project without a version attribute passes. A number above kProjectVersion is refused, and
    // so is a version that does not parse as a number.
    if (const auto version = Value(reader, u"version")) {
        std::uint32_t number = 0;
        if (!quenvar::ParseUIntW(version->c_str(), &number) || number > kProjectVersion) {
            failure_ = u"the project was saved by a newer version of the program (version " +
                       *version + u")";
            return false;
        }
    }
    quenvar::MarkupCursor end;
    // The first scan fails when no tag at all follows the chart tag. Otherwise the lambda steps
    // from tag to tag and returns true, meaning cut short, when the tags run out before a closing
    // chart tag in any letter case.
    if (!reader.ScanTag(chart.TagEnd(), nullptr, end) || [&] {
            for (quenvar::MarkupCursor tag = end;;) {
                if (EqualNoCase(tag.Name(), u"/chart")) return false;
                if (!reader.ScanTag(tag.TagEnd(), nullptr, tag)) return true;
            }
        }()) {
        failure_ = u"the file is cut short (the chart element is not closed)";
        return false;
    }
    return true;
}

// Resolves the path, reads and decodes the bytes, checks the text and only then lets ReadProject
// change the document. Each failure before that point leaves the old project in place with a
// reason in failure_. A data set that cannot be loaded ends the reading early but still counts as
// success, with what was read so far kept.
bool ChartDocument::LoadProjectFile(const char16_t* path, const ReadProgress& progress) {
    std::u16string resolved;
    if (path == nullptr || !ResolvePath(path, resolved)) {
        failure_ = u"the file name cannot be resolved";
        return false;
    }
    // Cleared so that a value found after the read comes from this read and not from an earlier
    // call.
    errno = 0;
    ProjectFileText text;
    {
        // The block ends the life of the raw bytes once they are decoded, so they take no memory
        // while the markup is read.
        std::size_t size = 0;
        const std::unique_ptr<std::uint8_t, quenvar::MemDeleter> bytes(
            quenvar::ReadWholeFileW(resolved.c_str(), &size));
        if (bytes != nullptr) text = DecodeProjectBytes({bytes.get(), size});
    }
    quenvar::MarkupReader reader;
    // A failed read and a failed decoding both leave text.text null and end here. The reader is
    // handed a view of the buffer in text, which is declared first and therefore outlives it.
    if (text.text == nullptr || !reader.LoadTextInPlace({text.text.get(), text.length})) {
        // The reader's own reason (too large, out of memory) where it left one.
        const int error = errno;
        failure_ = error != 0 ? SystemReason(u"the file cannot be read", error)
                              : UnreadableReason(resolved);
        return false;
    }
    if (!CheckProjectText(reader.Text())) return false;
    // This must come before ReadProject: the result below takes an empty failure_ to mean that
    // nobody cancelled, so a reason left from an earlier load would turn an early stop into a
    // failure.
    failure_.clear();
    readWarnings_.clear();
    // Added after the list is cleared and after the check has passed, so a refused file leaves the
    // earlier warnings as they were.
    if (text.notUtf8) readWarnings_.push_back(NotUtf8Warning(*text.notUtf8));
    // Of the reads that stop early only a cancelled one leaves a reason.
    return ReadProject(reader, progress) || failure_.empty();
}

// Takes the same path as LoadProjectFile without the file and the decoding of bytes. The result of
// ReadProject is not looked at, so here too a data set that stops the reading counts as loaded.
bool ChartDocument::LoadProjectText(const char* text) {
    quenvar::MarkupReader reader;
    if (text == nullptr || !reader.LoadText8(text)) {
        failure_ = u"the project text cannot be taken";
        return false;
    }
    if (!CheckProjectText(reader.Text())) return false;
    failure_.clear();
    readWarnings_.clear();
    ReadProject(reader);
    return true;
}

// Walks the tags in file order and hands each known one to its Apply method; unknown names are
// passed over. Only the sound and layout fields are reset here. Other values stay unless the
// project sets them, series are overwritten from the first on, and colors are added to the lists
// as they stand. Returns false when cancelled, with failure_ set, or when a data set fails, with
// failure_ untouched.
bool ChartDocument::ReadProject(quenvar::MarkupReader& reader, const ReadProgress& progress) {
    // Asked once in this many tags: a project of many series is mostly tags.
    constexpr std::size_t kTagsPerCheck = 256;
    std::size_t tags = 0;
    audioSrc_.clear();
    audioAutostart_ = 0;
    layoutSrc_.clear();
    unreadLayoutSrc_.clear();
    layoutWidth_ = layoutHeight_ = layoutStartInvisible_ = 0;
    std::size_t nextSeries = 0;
    bool fontsReset = false;
    reader.ResetCursors();
    while (const quenvar::MarkupCursor* tag =
               reader.SeekTag(nullptr, nullptr, nullptr, nullptr, 0)) {
        // Tags are counted only when there is a callback, closing tags included, so it is asked at
        // tag 256, 512 and so on. The maximum with 0 keeps a negative position from becoming a
        // huge unsigned one.
        if (progress && ++tags % kTagsPerCheck == 0 &&
            !progress(static_cast<std::size_t>(std::max(tag->TagEnd(), 0)), reader.Text().size())) {
            failure_ = u"the reading was cancelled";
            return false;
        }
        const std::u16string_view name = tag->Name();
        // Closing tags turn up in the walk under names such as "/chart"; the work is done at the
        // opening tag.
        if (name.starts_with(u"/")) continue;
        if (EqualNoCase(name, u"chart")) {
            ApplyChartAttributes(reader);
        } else if (EqualNoCase(name, u"dataset")) {
            // Nothing after a failed data set is read, so variables, series and colors further
            // down are not applied.
            if (!ApplyDataSet(reader)) return false;
        } else if (EqualNoCase(name, u"singlevar")) {
            // Runs before the first variable is applied, so a font value in that very tag wins. A
            // second run would wipe the font values set by the tags before it.
            if (!fontsReset) {
                for (const char16_t* variable : kResetFontVariables)
                    engine_->SetVariable(variable, u"0");
                fontsReset = true;
            }
            ApplyVariable(reader);
        } else if (EqualNoCase(name, u"singleseries")) {
            // The counter gives the series their slots in file order: the first goes to slot 0,
            // the next to slot 1.
            ApplySeries(reader, nextSeries++);
        } else if (EqualNoCase(name, u"color")) {
            std::uint32_t color = 0;
            // A color that does not parse adds no entry, so the next one takes its place in the
            // list. The mask keeps the low 24 bits: 0xFF336699 is stored as 0x336699. Both lists
            // get the same value.
            if (const auto value = Value(reader, u"value");
                value && quenvar::ParseColorW(value->c_str(), &color) != 0) {
                elementColors_.push_back(color & 0xFFFFFF);
                baseColors_.push_back(color & 0xFFFFFF);
            }
        }
    }
    return true;
}

// Reads the attributes of the current chart tag through the helpers above, each of which leaves
// its field alone when the attribute is missing.
void ChartDocument::ApplyChartAttributes(quenvar::MarkupReader& reader) {
    UnsignedValue(reader, u"width", [&](std::uint32_t v) { chartWidth_ = v; });
    UnsignedValue(reader, u"height", [&](std::uint32_t v) { chartHeight_ = v; });
    TextValue(reader, u"metatype", SIZE_MAX, [&](std::u16string v) { metatype_ = std::move(v); });
    // The name is cut to length first and then matched against the files in the folder, so the
    // stored name has the spelling found on disk.
    TextValue(reader, u"frameSrc", kPathUnits,
              [&](std::u16string v) { frameSrc_ = InstalledName(u"chart/frame/", v); });
    TextValue(reader, u"pluginSrc", kPathUnits,
              [&](std::u16string v) { pluginSrc_ = InstalledName(u"chart/plugin/", v); });
    TextValue(reader, u"frameBaseColor", kColorTextUnits,
              [&](std::u16string v) { frameBaseColor_ = std::move(v); });
    // When the settings cannot be read, the name is kept in unreadLayoutSrc_, which ReadProject
    // empties at the start of each read.
    TextValue(reader, u"layoutSrc", kPathUnits, [&](const std::u16string& v) {
        if (!ReadLayoutSettings(v.c_str())) unreadLayoutSrc_ = v;
    });
    TextValue(reader, u"frame", SIZE_MAX,
              [&](const std::u16string& v) { frameFlags_ = ParseFrameFlags(v); });
    TextValue(reader, u"legend", SIZE_MAX, [&](std::u16string v) { legend_ = std::move(v); });
    // Only the low 16 bits count, here and in the other masked values: 65538 becomes 2.
    UnsignedValue(reader, u"valueAxisPrecision",
                  [&](std::uint32_t v) { SetPrecision(v & 0xFFFF); });
    TextValue(reader, u"valueAxisPrepender", kAffixUnits,
              [&](std::u16string v) { prefix_ = std::move(v); });
    TextValue(reader, u"valueAxisAppender", kAffixUnits,
              [&](std::u16string v) { suffix_ = std::move(v); });
    // One unit is all a separator can have; an empty attribute stores 0.
    TextValue(reader, u"valueAxisDecimalSeparator", 1,
              [&](const std::u16string& v) { decimalSeparator_ = FirstUnit(v); });
    TextValue(reader, u"valueAxisThousandSeparator", 1,
              [&](const std::u16string& v) { thousandsSeparator_ = FirstUnit(v); });
    SignedValue(reader, u"valueAxisMin", [&](std::int32_t v) { SetAxisMinimum(v); });
    SignedValue(reader, u"valueAxisMax", [&](std::int32_t v) { SetAxisMaximum(v); });
    // The flag tells an interval given as 0 from one that was not given, which the number alone
    // could not.
    UnsignedValue(reader, u"valueAxisInterval", [&](std::uint32_t v) {
        interval_ = v;
        intervalSet_ = true;
    });
    UnsignedValue(reader, u"valueAxisMarks", [&](std::uint32_t v) {
        marks_ = v;
        marksSet_ = true;
    });
    // Angle and depth share one flag, so either of them is enough to set it.
    SignedValue(reader, u"threeDAngle", [&](std::int32_t v) {
        threeDAngle_ = v;
        threeDSet_ = true;
    });
    SignedValue(reader, u"threeDDepth", [&](std::int32_t v) {
        threeDDepth_ = v;
        threeDSet_ = true;
    });
    TextValue(reader, u"bounds", SIZE_MAX, [&](std::u16string v) { bounds_ = std::move(v); });
    TextValue(reader, u"pos", SIZE_MAX, [&](std::u16string v) { pos_ = std::move(v); });
    UnsignedValue(reader, u"horizontalAngle",
                  [&](std::uint32_t v) { horizontalAngle_ = v & 0xFFFF; });
    UnsignedValue(reader, u"verticalAngle", [&](std::uint32_t v) { verticalAngle_ = v & 0xFFFF; });
    TextValue(reader, u"font", kFontUnits, [&](std::u16string v) { font_ = std::move(v); });
    UnsignedValue(reader, u"fontSize", [&](std::uint32_t v) { fontSize_ = v & 0xFFFF; });
    UnsignedValue(reader, u"fontStyle", [&](std::uint32_t v) { fontStyle_ = v; });
    TextValue(reader, u"indepColumn", kColumnUnits,
              [&](std::u16string v) { indepColumn_ = std::move(v); });
    TextValue(reader, u"linkTarget", SIZE_MAX,
              [&](std::u16string v) { linkTarget_ = std::move(v); });
    UnsignedValue(reader, u"animationspeed",
                  [&](std::uint32_t v) { animationSpeed_ = v & 0xFFFF; });
    // The first letter decides, so "vertical" is stored as 'v'; an empty attribute means 'h'.
    TextValue(reader, u"orientation", 1,
              [&](const std::u16string& v) { orientation_ = v.empty() ? u'h' : v.front(); });
}

// Loads the content of the current dataset tag into the engine. False, for content that cannot be
// had or that the engine does not take, makes ReadProject stop.
bool ChartDocument::ApplyDataSet(quenvar::MarkupReader& reader) {
    const std::optional<std::u16string> raw = reader.GetContentToCloseTag(0);
    if (!raw) return false;
    // The default name is given only where there is none, so a name set earlier stays in use.
    if (dataSetName_.empty()) dataSetName_ = u"__ds";
    // The content is passed on with its references undecoded, because the rows are split at the
    // raw delimiters first. If &quot; were decoded before that, a quote inside a cell could be
    // taken for the start of a quoted field.
    const std::u16string text = DataSetTextFromProject(*raw);
    return engine_->LoadDataSetText(dataSetName_.c_str(), text.c_str()) != 0;
}

// Needs both attributes, though the value may be empty. The two audio names are kept in fields of
// the document, and every other name goes to the layout variables.
void ChartDocument::ApplyVariable(quenvar::MarkupReader& reader) {
    const std::optional<std::u16string> name = reader.GetAttribute(u"name");
    const std::optional<std::u16string> value = reader.GetAttribute(u"value");
    if (!name || !value) return;
    const std::u16string key = CutText(*name, kColumnUnits);
    if (EqualNoCase(key, u"audio.src")) {
        audioSrc_ = *value;
    } else if (EqualNoCase(key, u"audio.autostart")) {
        audioAutostart_ = quenvar::ParseBoolW(value->c_str(), 0);
    } else {
        SetLayoutVariable(key.c_str(), value->c_str());
    }
}

// Fills the series at index, adding one when the list is too short. With 3 series in the document
// and 5 in the project, the first 3 are overwritten and 2 are added. Attributes the tag lacks keep
// what the series held before.
void ChartDocument::ApplySeries(quenvar::MarkupReader& reader, std::size_t index) {
    if (index >= series_.size()) {
        // A spare series is used before a new one is made. It is moved out first, and the empty
        // pointer left behind is then dropped.
        if (!spareSeries_.empty()) {
            series_.push_back(std::move(spareSeries_.back()));
            spareSeries_.pop_back();
        } else {
            series_.push_back(std::make_unique<ChartSeries>());
        }
        // Points at the series just added, so the access below stays in range even if index was
        // further past the end.
        index = series_.size() - 1;
    }
    ChartSeries& series = *series_[index];
    if (const auto title = reader.GetAttribute(u"valueTitle")) series.valueTitle = *title;
    TextValue(reader, u"elementSrc", kPathUnits, [&](const std::u16string& v) {
        series.elementSrc = InstalledName(u"chart/element/", v);
    });
    TextValue(reader, u"element", SIZE_MAX,
              [&](const std::u16string& v) { series.showFlags = ChartSeries::ParseShowFlags(v); });
    TextValue(reader, u"valueColumn", kColumnUnits,
              [&](std::u16string v) { series.valueColumn = std::move(v); });
    TextValue(reader, u"linkColumn", kColumnUnits,
              [&](std::u16string v) { series.linkColumn = std::move(v); });
    TextValue(reader, u"tooltipColumn", kColumnUnits,
              [&](std::u16string v) { series.tooltipColumn = std::move(v); });
    TextValue(reader, u"colorColumn", kColumnUnits,
              [&](std::u16string v) { series.colorColumn = std::move(v); });
    if (const auto detach = Value(reader, u"detach"))
        series.detach = quenvar::ParseBoolW(detach->c_str(), 0);
}

// Finds the spelling an installed file has on disk, for projects whose names differ in letter
// case: "Glass.png" gives "glass.png" if that is the file there. An exact match is tried first and
// spares the listing. Whenever nothing is found, the name comes back as the project gave it.
std::u16string ChartDocument::InstalledName(const char16_t* folder, const std::u16string& name) {
    const char16_t* base = engine_->BaseDirectory();
    if (name.empty() || base == nullptr) return name;
    const std::u16string directory = std::u16string(base) + folder;
    if (quenvar::FileExistsW((directory + name).c_str())) return name;
    quenvar::DirListing listing;
    if (!quenvar::DirListFirst(&listing, directory.c_str())) return name;
    char16_t entry[quenvar::kDirNameUnits];
    int isFolder = 0;
    while (quenvar::DirListNext(&listing, entry, &isFolder)) {
        // Folders are skipped, and where several files differ only in case, the first one listed
        // is taken.
        if (!isFolder && EqualNoCase(entry, name)) return entry;
    }
    return name;
}

}  // namespace plotvane
