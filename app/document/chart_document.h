// The chart project the user edits: series and rows, colours, chart type, frame and legend,
// fonts, value axis, size, layout, animation, sound and publishing settings.
//
// The document keeps what the engine must see in the variables of one EngineSession (the data
// set, sizes, publishing options, layout variables), so the session must outlive it. The
// document writes the movie markup of every preview and publication, writes and reads project
// files (the same text is the undo snapshot) and answers the queries of the chart-type
// catalogue. Every refused open and failed save leaves a reason in FailureReason().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {
class EngineSession;
class MarkupReader;
}  // namespace quenvar

namespace plotvane {

class ChartRegistry;
struct ChartRegistryEntry;

// Parts of the frame to draw.
enum FrameShowFlags : std::uint8_t {
    kFrameBase = 1,
    kFrameBackground = 2,
    kFrameGrid = 4,
    kFrameAxis = 8,
    kFrameIndepAxis = 16,
    kFrameValueAxis = 32,
    kFrameHorizontalAxis = 64,
    kFrameVerticalAxis = 128,
};

// What an element definition draws for a series.
enum SeriesShowFlags : std::uint8_t {
    kShowElement = 1,
    kShowValueLabel = 2,
    kShowLink = 4,
    kShowTooltip = 8,
};

// Chart kind words; with kMetatypeOther the element colours belong to rows.
enum MetatypeKind : int {
    kMetatypeCluster = 0,
    kMetatypeStacked = 1,
    kMetatypeStackedPercent = 2,
    kMetatypeOther = 3,
};

// What the next markup generation may include.
enum MovieFeatureFlags : int {
    kFeaturePlugin = 1,
    kFeatureStartAnimation = 2,
    kFeatureSound = 4,
    kFeatureAutostart = 8,
    kFeatureAll = 15,
};

// Field lengths in UTF-16 units.
inline constexpr std::size_t kPathUnits = 259;
inline constexpr std::size_t kFontUnits = 63;
inline constexpr std::size_t kColumnUnits = 51;
inline constexpr std::size_t kAffixUnits = 64;
inline constexpr std::size_t kColorTextUnits = 9;

// Version written on the project's root element; newer files are refused.
inline constexpr std::uint32_t kProjectVersion = 1;

class ChartSeries {
public:
    explicit ChartSeries(std::u16string_view elementFile = {});

    // Empties the four column names and clears detach.
    void ClearColumns();
    void SetValueTitle(const char16_t* title);
    std::uint8_t GetShowFlags() const { return showFlags; }
    void SetShowFlags(std::uint8_t flags) { showFlags = flags; }
    // "element,", "valuelabel,", "link,", "tooltip," for the set bits, joined.
    std::u16string ShowFlagsText() const;
    // Each word counts when it occurs anywhere in the text, without case.
    static std::uint8_t ParseShowFlags(std::u16string_view text);

    std::optional<std::u16string> valueTitle;
    std::u16string elementSrc;
    std::uint8_t showFlags = kShowElement | kShowValueLabel | kShowLink | kShowTooltip;
    std::u16string valueColumn, linkColumn, tooltipColumn, colorColumn;
    std::int32_t detach = 0;
};

class ChartDocument {
public:
    // Applies the defaults and loads the process-wide catalogue from the session's base
    // directory (once per process).
    explicit ChartDocument(quenvar::EngineSession* engine);
    ~ChartDocument();
    ChartDocument(const ChartDocument&) = delete;
    ChartDocument& operator=(const ChartDocument&) = delete;

    // Why the last open or save failed (empty after a success).
    const std::u16string& FailureReason() const { return failure_; }
    // What the last project file read found in its bytes that the user should know (bytes that
    // are not UTF-8), reported as a warning with every movie until another project is read.
    const std::vector<std::u16string>& ReadWarnings() const { return readWarnings_; }

    // Lifetime and resets.
    void ClearSettings();
    bool ApplyDefaults();
    bool Reset() { return ApplyDefaults(); }
    void PrepareMovie();
    // Moves every series to the spare list and drops the data set; the recorded layout
    // variables keep their values.
    void ClearSeries();

    // Series and data.
    int AddSeries(const char16_t* values);
    // Every series replaced by one per text (each as AddSeries takes it), the data set written
    // in one pass: series added one by one cost the square of their number. False when a
    // column could not be stored.
    bool ReplaceSeries(std::span<const std::u16string> values);
    bool SetCell(std::uint16_t series, std::int32_t row, const char16_t* text);
    bool SetLabels(const char16_t* labels);
    bool SetSeriesTooltips(std::uint16_t series, const char16_t* text);
    bool SetSeriesLinks(std::uint16_t series, const char16_t* text);
    // The same tooltips (links) for every series in one pass; null takes them away.
    bool SetAllSeriesTooltips(const char16_t* text);
    bool SetAllSeriesLinks(const char16_t* text);
    bool SetSeriesTitle(std::uint16_t series, const char16_t* text);
    bool SetSeriesDetach(std::uint16_t series, std::int32_t value);
    std::int32_t GetSeriesDetach(std::uint16_t series) const;
    bool SetSeriesShowFlags(std::uint16_t series, std::uint8_t flags);
    std::uint8_t GetSeriesShowFlags(std::uint16_t series) const;
    const char16_t* GetValue(std::uint16_t series, std::int32_t row);
    const char16_t* GetLink(std::uint16_t series, std::int32_t row);
    const char16_t* GetTooltip(std::uint16_t series, std::int32_t row);
    const char16_t* GetLabel(std::int32_t row);
    const char16_t* GetSeriesTitle(std::uint16_t series) const;
    std::size_t GetSeriesCount() const { return series_.size(); }
    std::int32_t GetRowCount();
    const ChartSeries* GetSeries(std::uint16_t series) const;

    // Colours (0x00RRGGBB). Without a palette the built-in palette 0 stands in.
    bool SelectPalette(int palette);
    bool SetSeriesColor(std::uint16_t series, const char16_t* color);
    bool SetRowColor(std::uint16_t row, const char16_t* color);
    std::uint32_t GetColor(std::size_t index) const;
    std::uint8_t GetColorRed(std::size_t index) const { return (GetColor(index) >> 16) & 0xFF; }
    std::uint8_t GetColorGreen(std::size_t index) const { return (GetColor(index) >> 8) & 0xFF; }
    std::uint8_t GetColorBlue(std::size_t index) const { return GetColor(index) & 0xFF; }
    const std::vector<std::uint32_t>& ElementColors() const { return elementColors_; }
    const std::vector<std::uint32_t>& BaseColors() const { return baseColors_; }
    void SetFrameBaseColor(const char16_t* color);
    const std::u16string& GetFrameBaseColor() const { return frameBaseColor_; }
    // The colour the frame's base is drawn with.
    std::uint8_t GetFrameBaseRed() const;
    std::uint8_t GetFrameBaseGreen() const;
    std::uint8_t GetFrameBaseBlue() const;

    // Appearance.
    void SetFrameFlags(std::uint8_t flags) { frameFlags_ = flags; }
    std::uint8_t GetFrameFlags() const { return frameFlags_; }
    static std::uint8_t ParseFrameFlags(std::u16string_view text);
    static std::u16string FrameFlagsText(std::uint8_t flags);
    void SetLegend(const char16_t* legend);
    const std::u16string& GetLegend() const { return legend_; }
    void SetFont(const char16_t* font);
    const char16_t* GetFont() const;
    void SetDefaultFont(const char16_t* font);
    const char16_t* GetDefaultFont() const;
    void SetFontSize(std::uint16_t size) { fontSize_ = size; }
    std::uint16_t GetFontSize() const { return fontSize_; }
    void SetFontStyle(std::uint32_t style) { fontStyle_ = style; }
    std::uint32_t GetFontStyle() const { return fontStyle_; }
    static int MetatypeKindOf(std::u16string_view metatype);
    int GetMetatypeKind() const { return MetatypeKindOf(metatype_); }
    const std::u16string& GetMetatype() const { return metatype_; }
    char16_t GetOrientation() const { return orientation_; }
    void SetHorizontalAngle(std::uint16_t angle) { horizontalAngle_ = angle; }
    std::uint16_t GetHorizontalAngle() const { return horizontalAngle_; }
    void SetVerticalAngle(std::uint16_t angle) { verticalAngle_ = angle; }
    std::uint16_t GetVerticalAngle() const { return verticalAngle_; }
    void SetAnimationSpeed(std::uint16_t speed) { animationSpeed_ = speed; }
    std::uint16_t GetAnimationSpeed() const { return animationSpeed_; }
    void SetFrameSrc(const char16_t* file);
    const std::u16string& GetFrameSrc() const { return frameSrc_; }
    void SetPluginSrc(const char16_t* file);
    const std::u16string& GetPluginSrc() const { return pluginSrc_; }
    void SetLinkTarget(const char16_t* target);

    // Value axis.
    void SetPrecision(std::uint16_t digits);
    void ClearPrecision() { precisionSet_ = false; }
    int GetPrecision() const { return precisionSet_ ? precision_ : -1; }
    void SetPrefix(const char16_t* text);
    const std::u16string& GetPrefix() const { return prefix_; }
    void SetSuffix(const char16_t* text);
    const std::u16string& GetSuffix() const { return suffix_; }
    void SetDecimalSeparator(char16_t unit) { decimalSeparator_ = unit; }
    char16_t GetDecimalSeparator() const { return decimalSeparator_; }
    void SetThousandsSeparator(char16_t unit) { thousandsSeparator_ = unit; }
    char16_t GetThousandsSeparator() const { return thousandsSeparator_; }
    void SetAxisMinimum(std::int32_t value);
    void SetAxisMaximum(std::int32_t value);
    void ClearAxisMinimum() { axisMinSet_ = false; }
    void ClearAxisMaximum() { axisMaxSet_ = false; }
    bool GetAxisMinimum(std::int32_t& value) const;
    bool GetAxisMaximum(std::int32_t& value) const;

    // Size, layout and variables.
    bool SetChartWidth(std::uint32_t pixels);
    bool SetChartHeight(std::uint32_t pixels);
    std::uint32_t GetChartWidth() const { return chartWidth_; }
    std::uint32_t GetChartHeight() const { return chartHeight_; }
    bool SetMediaWidth(std::uint32_t pixels);
    bool SetMediaHeight(std::uint32_t pixels);
    std::uint32_t GetMediaWidth() const;
    std::uint32_t GetMediaHeight() const;
    std::uint32_t GetLayoutWidth() const { return layoutWidth_ ? layoutWidth_ : chartWidth_; }
    std::uint32_t GetLayoutHeight() const { return layoutHeight_ ? layoutHeight_ : chartHeight_; }
    void GetMovieSize(std::uint32_t& width, std::uint32_t& height) const;
    void SetLayout(const char16_t* file, std::uint32_t width, std::uint32_t height,
                   std::uint32_t startInvisible);
    const std::u16string& GetLayout() const { return layoutSrc_; }
    bool GetLayoutStartInvisible() const { return layoutStartInvisible_ != 0; }
    // Reads "chart/layout/<name>.settings": the layout, its size and the defaults of the
    // properties whose variables are not set yet.
    bool ReadLayoutSettings(const char16_t* name);
    // The same from a settings text already read.
    void ApplyLayoutSettings(quenvar::MarkupReader& reader);
    bool SetLayoutVariable(const char16_t* name, const char16_t* value);
    bool SetLayoutVariableInt(const char16_t* name, std::int32_t value);
    const std::vector<std::u16string>& LayoutVariableNames() const { return layoutVariables_; }
    const char16_t* GetVariable(const char16_t* name);
    // A file named in the project, against the project's folder; a path from the root whole.
    bool ResolvePath(const char16_t* path, std::u16string& out);

    // Publishing settings.
    bool SetProtect(int flag);
    bool SetCompression(int level);
    bool SetPdfSecurity(const char16_t* userPassword, const char16_t* ownerPassword,
                        bool noPrinting, bool noContentCopying, bool noChanging, bool noCommenting);
    bool SetPdfInfo(const char16_t* subject, const char16_t* author, const char16_t* title);

    // Audio.
    void SetAudioFile(const char16_t* path);
    void SetAudioAutostart(int flag) { audioAutostart_ = flag ? 1 : 0; }
    const char16_t* GetAudioFile(int* autostart = nullptr) const;

    // Movie markup (UTF-16, valid until the next generation); null when the sound file cannot
    // be resolved.
    void SetFeatureFlags(int flags) { featureFlags_ = flags; }
    int GetFeatureFlags() const { return featureFlags_; }
    const char16_t* BuildMovieMarkup(int reset);
    void WriteChartTag(std::size_t first, std::size_t last);
    void WriteColumnAttribute(std::u16string& out, std::u16string_view name, std::size_t first,
                              std::ptrdiff_t last) const;

    // Project files. WriteProject with a path saves it atomically; null only makes the text.
    const char* WriteProject(const char16_t* path);
    std::size_t ProjectTextSize() const { return projectText_.size(); }
    // How far a read has come (text units of all); false stops it.
    using ReadProgress = std::function<bool(std::size_t done, std::size_t total)>;
    // A read stopped by `progress` fails with the reason "the reading was cancelled".
    bool LoadProjectFile(const char16_t* path, const ReadProgress& progress = {});
    bool LoadProjectText(const char* text);
    // false when `progress` stopped it, or a data set could not be taken (then the rest of the
    // project is left unread).
    bool ReadProject(quenvar::MarkupReader& reader, const ReadProgress& progress = {});

    // Chart-type catalogue (ids stable for the process).
    static void LoadRegistry(quenvar::EngineSession& engine);
    // Replaces the catalogue this document reads (tests use fixture folders).
    void UseRegistry(const ChartRegistry* registry);
    const ChartRegistry* Registry() const { return registry_; }
    const ChartRegistryEntry* QueryElementMetatypes(bool sort);
    const ChartRegistryEntry* QueryElementCategories(bool sort);
    const ChartRegistryEntry* QueryFrameCategories(bool sort);
    const ChartRegistryEntry* QueryPlugins(bool sort);
    // kind 0 elements, 1 frames, 2 plug-ins.
    const ChartRegistryEntry* QueryByMetatypeCategory(int kind, const char16_t* metatype,
                                                      const char16_t* category, bool sort);
    const ChartRegistryEntry* QueryMatchingId(int kind, std::int32_t id, bool sort);
    const ChartRegistryEntry* QueryMatchingIds(int kind, std::int32_t categoryId,
                                               std::int32_t metatypeId, bool sort);
    const ChartRegistryEntry* QueryElementsLike(std::int32_t categoryId, std::int32_t metatypeId,
                                                bool sort);
    const ChartRegistryEntry* QueryElementsMatching(std::int32_t id, bool sort);
    const ChartRegistryEntry* QueryFramesMatching(std::int32_t id, bool sort);
    const ChartRegistryEntry* FirstElement();
    const ChartRegistryEntry* NextElement();
    const ChartRegistryEntry* NextFrame();
    const ChartRegistryEntry* NextPlugin();
    const ChartRegistryEntry* FindElement(std::int32_t id) const;
    const ChartRegistryEntry* FindEntry(int kind, std::int32_t id) const;
    bool IsPluginSelected(std::int32_t id) const;
    bool IsFrameSelected(std::int32_t id) const;
    bool IsFrameCategorySelected(std::int32_t id) const;
    bool IsSeriesElement(std::uint16_t series, std::int32_t id) const;
    bool IsSeriesElementCategory(std::uint16_t series, std::int32_t id) const;
    bool SelectPluginAt(std::size_t position);
    bool SelectPlugin(std::int32_t id);
    bool SelectFrameAt(std::size_t position, bool takeColor);
    bool SelectFrame(std::int32_t id, bool takeColor);
    bool SetSeriesElementAt(std::uint16_t series, std::size_t position, bool takeColor);
    bool SetSeriesElement(std::uint16_t series, std::int32_t id, bool takeColor);

private:
    using Query = std::vector<const ChartRegistryEntry*>;

    // A data-set column and its ','-separated cells from the first row on.
    struct ColumnText {
        std::u16string_view column, fields;
    };
    // Stores the columns' cells, names the new ones in the data set's header in one write and
    // raises the row count. The header is read once: asking it about each column in turn costs
    // the square of a wide data set's width. False when a column name does not fit.
    bool StoreColumns(std::span<const ColumnText> columns);
    // A series record (a spare one first) on the stored column, appended; its index.
    int AppendSeriesRecord(std::u16string_view column);
    // Points every series' `member` column (made when missing) at the same cells; null clears it.
    bool SetEverySeriesColumn(std::u16string ChartSeries::*member, const char16_t* stem,
                              const char16_t* text);
    // Generated data-set column names ("series_%i" ...) from the shared counter.
    std::u16string NextColumnName(const char16_t* stem);
    // The palette colours stand in for, never empty.
    const std::vector<std::uint32_t>& Palette() const;
    bool StoreColor(std::size_t index, const char16_t* color);
    // The markup generator's parts.
    void WriteFrameTag();
    // The element file the frame tag is written with.
    const std::u16string& FrameElementSrc() const;
    void WriteSeriesTags();
    void WriteLabelledColumns();
    void WriteCommonAxisAttributes();
    void WriteFontAttributes();
    void WriteLayoutPart();
    // A "number" property of the layout whose value is no number, which would leave the
    // layout's sizes and places unreadable: the movie takes the property's default instead.
    struct BadLayoutNumber {
        std::u16string variable, label, value, fallback;
    };
    std::vector<BadLayoutNumber> BadLayoutNumbers();
    // The layout's settings file, resolved in the installation; nothing when there is none.
    std::optional<std::u16string> LayoutSettingsPath(const char16_t* name);
    void WriteChartPlacement();
    bool WriteSoundPart();
    // Warns of value cells holding a comma that does not separate thousands, which the chart
    // leaves out of the number ("62,5" is drawn as 625): the first few named, the rest counted.
    void ReportDecimalCommas();
    // The project text's parts.
    bool WriteChartAttributes(std::string& out);
    // The sound is named as ProjectSoundPath gives it for the project file (empty: the undo
    // text, which names it as the document does).
    void WriteVariables(std::string& out, std::u16string_view projectPath);
    void WriteDataSet(std::string& out);
    void ApplyChartAttributes(quenvar::MarkupReader& reader);
    bool ApplyDataSet(quenvar::MarkupReader& reader);
    void ApplyVariable(quenvar::MarkupReader& reader);
    void ApplySeries(quenvar::MarkupReader& reader, std::size_t index);
    // A project text checked before anything is applied: refused with a reason.
    bool CheckProjectText(std::u16string_view text);
    // A definition file name as stored in the folder ("chart/element/" ...), matched without
    // case when the exact name is missing.
    std::u16string InstalledName(const char16_t* folder, const std::u16string& name);
    const ChartRegistryEntry* SetQuery(int kind, Query result, bool sort);
    const ChartRegistryEntry* NextInQuery(int kind);
    const std::vector<std::unique_ptr<ChartRegistryEntry>>* CatalogueList(int kind) const;
    std::uint32_t FrameBaseRgb() const;

    std::string projectText_;
    std::u16string frameSrc_, pluginSrc_, audioSrc_;
    std::int32_t audioAutostart_ = 0;
    std::uint8_t frameFlags_ = 15;
    std::u16string legend_ = u"right";
    std::u16string metatype_ = u"cluster";
    std::u16string layoutSrc_;
    // A layout the project names whose settings cannot be read: not drawn, but reported with
    // every movie and saved again until the user chooses a layout.
    std::u16string unreadLayoutSrc_;
    std::uint32_t layoutWidth_ = 0, layoutHeight_ = 0, layoutStartInvisible_ = 0;
    bool precisionSet_ = false;
    std::uint16_t precision_ = 0;
    bool axisMinSet_ = false, axisMaxSet_ = false;
    std::int32_t axisMin_ = 0, axisMax_ = 0;
    bool threeDSet_ = false;
    std::int32_t threeDAngle_ = 0, threeDDepth_ = 0;
    bool intervalSet_ = false, marksSet_ = false;
    std::uint32_t interval_ = 0, marks_ = 0;
    std::u16string bounds_ = u"800,600";
    std::u16string pos_ = u"0, 0";
    std::uint32_t chartWidth_ = 800, chartHeight_ = 600;
    std::uint32_t mediaWidth_ = 0, mediaHeight_ = 0;
    std::uint16_t animationSpeed_ = 50;
    std::uint16_t horizontalAngle_ = 0, verticalAngle_ = 0;
    std::u16string font_, defaultFont_;
    std::uint16_t fontSize_ = 20;
    std::uint32_t fontStyle_ = 0;
    std::u16string indepColumn_;
    std::u16string dataSetName_ = u"__ds";
    std::optional<std::u16string> linkTarget_;
    std::vector<std::unique_ptr<ChartSeries>> series_;
    std::vector<std::unique_ptr<ChartSeries>> spareSeries_;
    std::u16string markup_;
    quenvar::EngineSession* engine_;
    std::int32_t generation_ = 0;
    std::u16string frameBaseColor_;
    char16_t orientation_ = u'h';
    std::size_t cursors_[3] = {0, 0, 0};
    Query queries_[3];
    std::vector<std::u16string> layoutVariables_;
    std::vector<std::uint32_t> baseColors_;
    std::vector<std::uint32_t> elementColors_;
    std::int32_t columnCounter_ = 0;
    std::u16string prefix_, suffix_;
    char16_t decimalSeparator_ = u'.', thousandsSeparator_ = u',';
    int featureFlags_ = kFeatureAll;
    const ChartRegistry* registry_ = nullptr;
    std::u16string failure_;
    std::vector<std::u16string> readWarnings_;
};

}  // namespace plotvane
