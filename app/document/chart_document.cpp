/*
 * Keeps the settings of a chart project in memory and mirrors what drawing needs into the
 * variables of one engine session. Cell texts live in the engine's data set; a series record holds
 * just the names of its value, link and tooltip columns, and the getters look cells up by those
 * names. StoreColumns writes cells, header and row count, and it runs before AppendSeriesRecord,
 * because the row count decides how many colours that method adds. Series and rows draw on one
 * colour list, with the palette behind it. Resetting the engine drops its variables, so whatever
 * must survive is copied before or written again after.
 */
#include "app/document/chart_document.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>

#include "app/document/chart_palettes.h"
#include "app/document/chart_registry.h"
#include "app/document/document_text.h"
#include "engine/core/char_case.h"
#include "engine/core/data_set.h"
#include "engine/core/data_set_fields.h"
#include "engine/core/session/engine_session.h"
#include "engine/core/tokenizer.h"

namespace plotvane {

namespace {

// Used when a series is built without an element file, as happens for the first new series of an
// empty document.
constexpr char16_t kDefaultElement[] = u"bar.cml";

}  // namespace

ChartSeries::ChartSeries(std::u16string_view elementFile)
    : elementSrc(elementFile.empty() ? std::u16string(kDefaultElement)
                                     : CutText(elementFile, kPathUnits)) {}

// The title, element file and show flags stay, so a record that ClearSeries puts on the spare list
// still has them when AppendSeriesRecord takes it back.
void ChartSeries::ClearColumns() {
    valueColumn.clear();
    linkColumn.clear();
    tooltipColumn.clear();
    colorColumn.clear();
    detach = 0;
}

// Null removes the title, while an empty text is kept as a title that is set. GetSeriesTitle
// returns null for the first and an empty string for the second.
void ChartSeries::SetValueTitle(const char16_t* title) {
    valueTitle = title != nullptr ? std::optional<std::u16string>(title) : std::nullopt;
}

// Each word ends in a comma, the last one too: flags 5 give "element,link,". ParseShowFlags
// searches for the words and so reads this text back to the same bits.
std::u16string ChartSeries::ShowFlagsText() const {
    std::u16string text;
    if (showFlags & kShowElement) text += u"element,";
    if (showFlags & kShowValueLabel) text += u"valuelabel,";
    if (showFlags & kShowLink) text += u"link,";
    if (showFlags & kShowTooltip) text += u"tooltip,";
    return text;
}

// The text is searched, not split, so separators and order do not matter: "tooltip valueLabel"
// gives 8 | 2 = 10, and a text with none of the words gives 0.
std::uint8_t ChartSeries::ParseShowFlags(std::u16string_view text) {
    std::uint8_t flags = 0;
    if (ContainsNoCase(text, u"element")) flags |= kShowElement;
    if (ContainsNoCase(text, u"valueLabel")) flags |= kShowValueLabel;
    if (ContainsNoCase(text, u"link")) flags |= kShowLink;
    if (ContainsNoCase(text, u"tooltip")) flags |= kShowTooltip;
    return flags;
}

// The engine must not be null: ApplyDefaults already resets it and writes the chart size to it.
// The catalogue pointer is fetched last, after LoadRegistry has run.
ChartDocument::ChartDocument(quenvar::EngineSession* engine) : engine_(engine) {
    ApplyDefaults();
    LoadRegistry(*engine_);
    registry_ = ChartRegistry::Process();
}

ChartDocument::~ChartDocument() = default;

// Touches members alone, not the engine's variables. The default font and the column counter are
// left as they are, and so are the chart size, media size and animation speed, which ApplyDefaults
// sets itself. Both series lists are emptied, so pointers from GetSeries are invalid afterwards.
void ChartDocument::ClearSettings() {
    legend_ = u"right";
    metatype_ = u"cluster";
    linkTarget_.reset();
    series_.clear();
    spareSeries_.clear();
    frameSrc_.clear();
    pluginSrc_.clear();
    layoutSrc_.clear();
    unreadLayoutSrc_.clear();
    audioSrc_.clear();
    frameBaseColor_.clear();
    font_.clear();
    indepColumn_.clear();
    prefix_.clear();
    suffix_.clear();
    // Base, background, grid and axis: 1 + 2 + 4 + 8.
    frameFlags_ = 15;
    layoutWidth_ = layoutHeight_ = layoutStartInvisible_ = 0;
    // The numbers behind these flags may stay old. GetPrecision and the axis getters test the flag
    // first, so an old number is not handed out.
    precisionSet_ = axisMinSet_ = axisMaxSet_ = intervalSet_ = marksSet_ = threeDSet_ = false;
    threeDAngle_ = threeDDepth_ = 0;
    horizontalAngle_ = verticalAngle_ = 0;
    fontSize_ = 20;
    fontStyle_ = 0;
    orientation_ = u'h';
    audioAutostart_ = 0;
    decimalSeparator_ = u'.';
    thousandsSeparator_ = u',';
    layoutVariables_.clear();
    baseColors_.clear();
    elementColors_.clear();
}

// The engine is reset before the sizes are set, because the size setters write engine variables
// that the reset would drop again. Data cells and layout variables go with the reset, and nothing
// is kept here as ClearSeries does.
bool ChartDocument::ApplyDefaults() {
    ClearSettings();
    readWarnings_.clear();
    markup_.clear();
    engine_->ResetAll();
    generation_ = 0;
    bounds_ = u"800,600";
    SetChartWidth(800);
    SetChartHeight(600);
    mediaWidth_ = mediaHeight_ = 0;
    pos_ = u"0, 0";
    animationSpeed_ = 50;
    dataSetName_ = u"__ds";
    std::ranges::fill(cursors_, 0);
    featureFlags_ = kFeatureAll;
    return true;
}

void ChartDocument::PrepareMovie() {
    generation_ = 0;
    markup_.clear();
    engine_->Restart(0);
    SetChartWidth(chartWidth_);
    SetChartHeight(chartHeight_);
    // A media size still at 0 becomes fixed here: the getter falls back to the layout's or the
    // chart's size, and the setter stores that number. With no layout and an 800 pixel chart,
    // mediaWidth_ goes from 0 to 800.
    SetMediaWidth(GetMediaWidth());
    SetMediaHeight(GetMediaHeight());
}

void ChartDocument::ClearSeries() {
    PrepareMovie();
    // The grid restructure drops every variable; the layout's own values must survive it.
    std::vector<std::pair<std::u16string, std::u16string>> kept;
    for (const std::u16string& name : layoutVariables_) {
        // Name and value are copied into strings, since the reset below drops what the pointer
        // refers to. A recorded name without a value is skipped.
        if (const char16_t* value = engine_->GetVariable(name.c_str()))
            kept.emplace_back(name, value);
    }
    engine_->ResetAll();
    for (const auto& [name, value] : kept) engine_->SetVariable(name.c_str(), value.c_str());
    generation_ = 0;
    // Records move from the back, and AppendSeriesRecord also takes from the back, so the order is
    // restored: series A, B, C are put aside as C, B, A, and the next series added gets A with its
    // element, title and show flags.
    while (!series_.empty()) {
        series_.back()->ClearColumns();
        spareSeries_.push_back(std::move(series_.back()));
        series_.pop_back();
    }
}

// One counter serves all stems, so names can run series_0, tooltip_1, link_2. ClearSeries and
// ClearSettings do not set it back, which keeps a new column from meeting an earlier one of the
// same name.
std::u16string ChartDocument::NextColumnName(const char16_t* stem) {
    return stem + Decimal(columnCounter_++);
}

// Callers take an index modulo the size, so an empty result would divide by zero. The fallback is
// built once, on first use. The reference may point at baseColors_ and should not be held across a
// palette change.
const std::vector<std::uint32_t>& ChartDocument::Palette() const {
    static const std::vector<std::uint32_t> fallback = [] {
        const auto colors = BuiltInPalette(0);
        return std::vector<std::uint32_t>(colors.begin(), colors.end());
    }();
    return baseColors_.empty() ? fallback : baseColors_;
}

namespace {

// A header item as the data set matches it: without case.
std::u16string HeaderKey(std::u16string_view column) {
    std::u16string key(column);
    for (char16_t& unit : key) unit = quenvar::CharToLowerW(unit);
    return key;
}

}  // namespace

// Names already in the header go into a set, cells are written column by column, and new names are
// added to a copy of the header that is stored at the end. With header "series_0", storing "a,b,c"
// under tooltip_1 gives "series_0,tooltip_1" and at least 3 rows.
bool ChartDocument::StoreColumns(std::span<const ColumnText> columns) {
    quenvar::VariableStore& store = engine_->GetCompileState().Variables();
    std::unordered_set<std::u16string> named;
    for (const std::u16string& item : store.GetListItems(dataSetName_))
        named.insert(HeaderKey(item));
    const char16_t* old = store.GetText(dataSetName_);
    std::optional<std::u16string> header;
    if (old != nullptr) header = old;
    bool renamed = false, stored = true;
    std::int32_t rows = 0;
    std::u16string cell, value;
    for (const ColumnText& column : columns) {
        // A column whose cells cannot be named is left out of the header too.
        if (!quenvar::AssignDataSetCellName(cell, dataSetName_, column.column, 0)) {
            // The remaining columns are still stored; the return value is what tells the caller
            // that one was left out.
            stored = false;
            continue;
        }
        // The insert also catches a name given twice in the same call, even in different case, so
        // it enters the header once.
        if (named.insert(HeaderKey(column.column)).second) {
            // A data set without a header starts with the bare name; later names are joined with a
            // comma.
            if (header) {
                header->push_back(u',');
            } else {
                header.emplace();
            }
            header->append(column.column);
            renamed = true;
        }
        quenvar::DataSetFieldReader fields(column.fields, false, false);
        std::int32_t row = 0;
        while (fields.Next(value)) {
            if (!quenvar::AssignDataSetCellName(cell, dataSetName_, column.column, row) ||
                !store.SetText(cell, value)) {
                break;
            }
            ++row;
        }
        // The longest column decides the number of rows.
        rows = std::max(rows, row);
    }
    // Written once, after the cells, and just when a name was added. If it fails, the row count is
    // not raised either.
    if (renamed && !store.SetText(dataSetName_, *header)) return false;
    // The count is raised but not lowered: storing 3 cells in a data set of 5 rows leaves 5, as
    // other columns may still use the rest.
    if (rows > quenvar::GetDataSetRowCount(store, dataSetName_))
        quenvar::SetDataSetRowCount(store, dataSetName_, rows);
    return stored;
}

// Expects the column to be stored already. A spare record returns with its old element and show
// flags, while a new one copies the element file of the last series.
int ChartDocument::AppendSeriesRecord(std::u16string_view column) {
    std::unique_ptr<ChartSeries> record;
    bool fresh = false;
    if (!spareSeries_.empty()) {
        record = std::move(spareSeries_.back());
        spareSeries_.pop_back();
    } else {
        record = std::make_unique<ChartSeries>(
            series_.empty() ? std::u16string_view()
                            : std::u16string_view(series_.back()->elementSrc));
        fresh = true;
    }
    const std::vector<std::uint32_t>& palette = Palette();
    // A new series beyond the end of the list takes the next palette colour, wrapped: with 8
    // palette colours, series index 9 gets entry 1. A spare record skips this step.
    if (fresh && series_.size() >= elementColors_.size()) {
        elementColors_.push_back(palette[series_.size() % palette.size()]);
    }
    record->valueColumn = CutText(column, kColumnUnits);
    const std::size_t rows = static_cast<std::size_t>(GetRowCount());
    // Runs until there is one colour more than there are rows. With 4 rows and 2 colours it adds
    // three, taken from palette positions 4, 5 and 6, wrapped at the palette's size.
    for (std::size_t k = 0; rows >= elementColors_.size(); ++k) {
        elementColors_.push_back(palette[(rows + k) % palette.size()]);
    }
    series_.push_back(std::move(record));
    return static_cast<int>(series_.size() - 1);
}

// The cells are stored first, so a failure returns -1 and adds no series, though the column number
// is used up. Null is taken as an empty text.
int ChartDocument::AddSeries(const char16_t* values) {
    const std::u16string column = NextColumnName(u"series_");
    const ColumnText text{column, values != nullptr ? values : u""};
    if (!StoreColumns({&text, 1})) return -1;
    return AppendSeriesRecord(column);
}

// The old series are gone before the new columns are stored, so a false result leaves the document
// without series.
bool ChartDocument::ReplaceSeries(std::span<const std::u16string> values) {
    ClearSeries();
    std::vector<std::u16string> names;
    // The reserve is required, not just faster: texts holds views into these strings, and a short
    // string may keep its characters inside the object, so growing the vector would leave the
    // views dangling.
    names.reserve(values.size());
    std::vector<ColumnText> texts;
    texts.reserve(values.size());
    for (const std::u16string& fields : values) {
        names.push_back(NextColumnName(u"series_"));
        texts.push_back({names.back(), fields});
    }
    if (!StoreColumns(texts)) return false;
    for (const std::u16string& name : names) AppendSeriesRecord(name);
    return true;
}

// Null is refused here, whereas SetLabels takes it as an empty text.
bool ChartDocument::SetCell(std::uint16_t series, std::int32_t row, const char16_t* text) {
    if (series >= series_.size() || text == nullptr) return false;
    return quenvar::SetDataSetItem(engine_->GetCompileState().Variables(), dataSetName_,
                                   series_[series]->valueColumn, row, text) != 0;
}

// The column name is made on first use and kept, so later calls write to the same column. A column
// already named is used as it is.
bool ChartDocument::SetLabels(const char16_t* labels) {
    if (indepColumn_.empty()) indepColumn_ = u"_labels";
    return engine_->SetDataSetColumn(dataSetName_.c_str(), indepColumn_.c_str(), 0,
                                     labels != nullptr ? labels : u"") != 0;
}

// Null just forgets the column's name; the cells stay in the data set, and the next text goes to a
// newly named column. Without a null in between, the same column is written again.
bool ChartDocument::SetSeriesTooltips(std::uint16_t series, const char16_t* text) {
    if (series >= series_.size()) return false;
    std::u16string& column = series_[series]->tooltipColumn;
    if (text == nullptr) {
        column.clear();
        return true;
    }
    if (column.empty()) column = NextColumnName(u"tooltip_");
    const ColumnText cells{column, text};
    return StoreColumns({&cells, 1});
}

bool ChartDocument::SetSeriesLinks(std::uint16_t series, const char16_t* text) {
    if (series >= series_.size()) return false;
    std::u16string& column = series_[series]->linkColumn;
    if (text == nullptr) {
        column.clear();
        return true;
    }
    if (column.empty()) column = NextColumnName(u"link_");
    const ColumnText cells{column, text};
    return StoreColumns({&cells, 1});
}

// The member pointer chooses between the tooltip and link columns. Series do not share a column:
// three series give three columns with the same cells. With null no texts are gathered, so
// StoreColumns gets an empty list and writes nothing. The views stay valid because they refer to
// strings inside the series records.
bool ChartDocument::SetEverySeriesColumn(std::u16string ChartSeries::*member, const char16_t* stem,
                                         const char16_t* text) {
    std::vector<ColumnText> texts;
    texts.reserve(series_.size());
    for (const auto& series : series_) {
        std::u16string& column = (*series).*member;
        if (text == nullptr) {
            column.clear();
            continue;
        }
        if (column.empty()) column = NextColumnName(stem);
        texts.push_back({column, text});
    }
    return StoreColumns(texts);
}

bool ChartDocument::SetAllSeriesTooltips(const char16_t* text) {
    return SetEverySeriesColumn(&ChartSeries::tooltipColumn, u"tooltip_", text);
}

bool ChartDocument::SetAllSeriesLinks(const char16_t* text) {
    return SetEverySeriesColumn(&ChartSeries::linkColumn, u"link_", text);
}

bool ChartDocument::SetSeriesTitle(std::uint16_t series, const char16_t* text) {
    if (series >= series_.size()) return false;
    series_[series]->SetValueTitle(text);
    return true;
}

bool ChartDocument::SetSeriesDetach(std::uint16_t series, std::int32_t value) {
    if (series >= series_.size()) return false;
    series_[series]->detach = value;
    return true;
}

// SetSeriesDetach does not limit its value, so -1 can also be a stored number and not just a
// missing series.
std::int32_t ChartDocument::GetSeriesDetach(std::uint16_t series) const {
    return series < series_.size() ? series_[series]->detach : -1;
}

bool ChartDocument::SetSeriesShowFlags(std::uint16_t series, std::uint8_t flags) {
    if (series >= series_.size()) return false;
    series_[series]->showFlags = flags;
    return true;
}

// 0 stands both for a missing series and for one with all its flags cleared.
std::uint8_t ChartDocument::GetSeriesShowFlags(std::uint16_t series) const {
    return series < series_.size() ? series_[series]->showFlags : 0;
}

const char16_t* ChartDocument::GetValue(std::uint16_t series, std::int32_t row) {
    if (series >= series_.size()) return nullptr;
    return engine_->GetDataSetItem(dataSetName_.c_str(), series_[series]->valueColumn.c_str(), row);
}

// A series without links is answered here, so the engine is not asked about a column with an empty
// name.
const char16_t* ChartDocument::GetLink(std::uint16_t series, std::int32_t row) {
    if (series >= series_.size() || series_[series]->linkColumn.empty()) return nullptr;
    return engine_->GetDataSetItem(dataSetName_.c_str(), series_[series]->linkColumn.c_str(), row);
}

const char16_t* ChartDocument::GetTooltip(std::uint16_t series, std::int32_t row) {
    if (series >= series_.size() || series_[series]->tooltipColumn.empty()) return nullptr;
    return engine_->GetDataSetItem(dataSetName_.c_str(), series_[series]->tooltipColumn.c_str(),
                                   row);
}

const char16_t* ChartDocument::GetLabel(std::int32_t row) {
    if (indepColumn_.empty()) return nullptr;
    return engine_->GetDataSetItem(dataSetName_.c_str(), indepColumn_.c_str(), row);
}

// The pointer refers to the record's own string, so setting the title again may invalidate it.
const char16_t* ChartDocument::GetSeriesTitle(std::uint16_t series) const {
    if (series >= series_.size() || !series_[series]->valueTitle) return nullptr;
    return series_[series]->valueTitle->c_str();
}

// A negative answer becomes 0. AppendSeriesRecord converts the count to an unsigned type, where -1
// would turn into a huge number of rows and its colour loop would run until memory ended.
std::int32_t ChartDocument::GetRowCount() {
    return std::max(engine_->DataSetRowCount(dataSetName_.c_str()), 0);
}

// The document owns the record. After ClearSeries the pointer still refers to it on the spare
// list, with its columns emptied, until it is used for another series.
const ChartSeries* ChartDocument::GetSeries(std::uint16_t series) const {
    return series < series_.size() ? series_[series].get() : nullptr;
}

// Colours.

bool ChartDocument::SelectPalette(int palette) {
    const auto colors = BuiltInPalette(palette);
    // Refusing an empty palette keeps Palette() from having nothing to return.
    if (colors.empty()) return false;
    baseColors_.assign(colors.begin(), colors.end());
    // Colours set before for single series or rows are replaced as well.
    elementColors_ = baseColors_;
    return true;
}

// The index has no upper limit here; SetSeriesColor and SetRowColor check it first. Null or a text
// that does not parse changes nothing.
bool ChartDocument::StoreColor(std::size_t index, const char16_t* color) {
    std::uint32_t value = 0;
    if (color == nullptr || quenvar::ParseColorW(color, &value) != 1) return false;
    // Entries skipped over take the colour they showed before: the palette's.
    while (elementColors_.size() <= index)
        elementColors_.push_back(GetColor(elementColors_.size()));
    // Keeps the 0x00RRGGBB form: 0xFF112233 is stored as 0x112233.
    elementColors_[index] = value & 0xFFFFFF;
    return true;
}

bool ChartDocument::SetSeriesColor(std::uint16_t series, const char16_t* color) {
    return series < series_.size() && StoreColor(series, color);
}

// Uses the same list as SetSeriesColor, so row 2 and series 2 share one entry, and setting either
// changes both.
bool ChartDocument::SetRowColor(std::uint16_t row, const char16_t* color) {
    return row < GetRowCount() && StoreColor(row, color);
}

// Past the end of the list the palette repeats: with 8 palette colours, index 10 gives entry 2.
std::uint32_t ChartDocument::GetColor(std::size_t index) const {
    if (index < elementColors_.size()) return elementColors_[index];
    const std::vector<std::uint32_t>& palette = Palette();
    return palette[index % palette.size()];
}

void ChartDocument::SetFrameBaseColor(const char16_t* color) {
    frameBaseColor_ = CutText(color, kColorTextUnits);
}

// A project that sets no colour of its own has its frame drawn in the frame's default colour,
// and a frame that names none in the engine's grey.
std::uint32_t ChartDocument::FrameBaseRgb() const {
    std::uint32_t value = 0;
    if (quenvar::ParseColorW(frameBaseColor_.c_str(), &value) != 0) return value;
    if (const RegistryList* frames = CatalogueList(kFrameKind)) {
        for (const auto& frame : *frames) {
            // File names are compared with case. An entry whose colour does not parse is passed
            // over and the search goes on.
            if (frame->file == frameSrc_ &&
                quenvar::ParseColorW(frame->defaultBaseColor.c_str(), &value) != 0) {
                return value;
            }
        }
    }
    return 0x808080;
}

// The three getters each take one byte: for 0x336699 red is 0x33, green 0x66 and blue 0x99.
// Anything above the low 24 bits is dropped.
std::uint8_t ChartDocument::GetFrameBaseRed() const {
    return (FrameBaseRgb() >> 16) & 0xFF;
}
std::uint8_t ChartDocument::GetFrameBaseGreen() const {
    return (FrameBaseRgb() >> 8) & 0xFF;
}
std::uint8_t ChartDocument::GetFrameBaseBlue() const {
    return FrameBaseRgb() & 0xFF;
}

// Appearance.

std::uint8_t ChartDocument::ParseFrameFlags(std::u16string_view text) {
    struct Word {
        const char16_t* word;
        std::uint8_t bit;
    };
    static constexpr Word kWords[] = {{u"base", kFrameBase},
                                      {u"background", kFrameBackground},
                                      {u"grid", kFrameGrid},
                                      {u"indepaxis", kFrameIndepAxis},
                                      {u"valueaxis", kFrameValueAxis},
                                      {u"verticalaxis", kFrameVerticalAxis},
                                      {u"horizontalaxis", kFrameHorizontalAxis}};
    std::uint8_t flags = 0;
    for (const Word& word : kWords) {
        if (ContainsNoCase(text, word.word)) flags |= word.bit;
    }
    // The four longer axis words contain "axis" themselves.
    constexpr std::uint8_t kNamedAxes =
        kFrameIndepAxis | kFrameValueAxis | kFrameHorizontalAxis | kFrameVerticalAxis;
    // So "grid,valueaxis" gives 4 | 32 = 36 without the plain axis bit, while "base,axis" gives 1
    // | 8 = 9.
    if ((flags & kNamedAxes) == 0 && ContainsNoCase(text, u"axis")) flags |= kFrameAxis;
    return flags;
}

std::u16string ChartDocument::FrameFlagsText(std::uint8_t flags) {
    // The position in this table is the bit number, so the order must follow FrameShowFlags: entry
    // 6 belongs to 64 and entry 7 to 128. Flags 15 give "base,background,grid,axis,".
    static constexpr const char16_t* kWords[] = {u"base,",           u"background,",  u"grid,",
                                                 u"axis,",           u"indepaxis,",   u"valueaxis,",
                                                 u"horizontalaxis,", u"verticalaxis,"};
    std::u16string text;
    for (int bit = 0; bit < 8; ++bit) {
        if (flags & (1u << bit)) text += kWords[bit];
    }
    return text;
}

void ChartDocument::SetLegend(const char16_t* legend) {
    legend_ = legend != nullptr ? legend : u"";
}
void ChartDocument::SetFont(const char16_t* font) {
    font_ = CutText(font, kFontUnits);
}
// An empty font is reported as null, so callers can tell that none is set.
const char16_t* ChartDocument::GetFont() const {
    return font_.empty() ? nullptr : font_.c_str();
}
void ChartDocument::SetDefaultFont(const char16_t* font) {
    defaultFont_ = CutText(font, kFontUnits);
}
const char16_t* ChartDocument::GetDefaultFont() const {
    return defaultFont_.empty() ? nullptr : defaultFont_.c_str();
}

// The whole word must match, unlike the searches for flag words, so "stacked%" is not mistaken for
// "stacked". Any other word counts as kMetatypeOther.
int ChartDocument::MetatypeKindOf(std::u16string_view metatype) {
    if (EqualNoCase(metatype, u"cluster")) return kMetatypeCluster;
    if (EqualNoCase(metatype, u"stacked%")) return kMetatypeStackedPercent;
    if (EqualNoCase(metatype, u"stacked")) return kMetatypeStacked;
    return kMetatypeOther;
}

void ChartDocument::SetFrameSrc(const char16_t* file) {
    frameSrc_ = CutText(file, kPathUnits);
}
void ChartDocument::SetPluginSrc(const char16_t* file) {
    pluginSrc_ = CutText(file, kPathUnits);
}
void ChartDocument::SetLinkTarget(const char16_t* target) {
    linkTarget_ = target != nullptr ? std::optional<std::u16string>(target) : std::nullopt;
}

// Value axis.

void ChartDocument::SetPrecision(std::uint16_t digits) {
    // The separate flag keeps 0 digits apart from no precision, which GetPrecision reports as -1.
    precision_ = digits;
    precisionSet_ = true;
}
void ChartDocument::SetPrefix(const char16_t* text) {
    prefix_ = CutText(text, kAffixUnits);
}
void ChartDocument::SetSuffix(const char16_t* text) {
    suffix_ = CutText(text, kAffixUnits);
}
void ChartDocument::SetAxisMinimum(std::int32_t value) {
    axisMin_ = value;
    axisMinSet_ = true;
}
void ChartDocument::SetAxisMaximum(std::int32_t value) {
    axisMax_ = value;
    axisMaxSet_ = true;
}
// Without a minimum the caller's variable is left untouched, so it may hold a default beforehand.
bool ChartDocument::GetAxisMinimum(std::int32_t& value) const {
    if (axisMinSet_) value = axisMin_;
    return axisMinSet_;
}
bool ChartDocument::GetAxisMaximum(std::int32_t& value) const {
    if (axisMaxSet_) value = axisMax_;
    return axisMaxSet_;
}

// Size, layout and variables.

bool ChartDocument::SetChartWidth(std::uint32_t pixels) {
    // Just the low 16 bits are kept: 70000 becomes 4464. The member and the bounds text change
    // even when the engine refuses the variable and the result is false.
    chartWidth_ = pixels & 0xFFFF;
    bounds_ = Decimal(chartWidth_) + u"," + Decimal(chartHeight_);
    return engine_->SetVariableInt(u"chart.width", static_cast<std::int32_t>(chartWidth_)) != 0;
}

bool ChartDocument::SetChartHeight(std::uint32_t pixels) {
    chartHeight_ = pixels & 0xFFFF;
    bounds_ = Decimal(chartWidth_) + u"," + Decimal(chartHeight_);
    return engine_->SetVariableInt(u"chart.height", static_cast<std::int32_t>(chartHeight_)) != 0;
}

namespace {

// The movie size in twips for a media variable; nothing when it does not fit a variable.
std::optional<std::int32_t> Twips(std::uint32_t pixels, double unitsPerPixel) {
    const double twips = static_cast<double>(pixels) * unitsPerPixel;
    // Written as a negated comparison so that a NaN is refused along with negative numbers. The
    // upper limit is tested before the cast, which is undefined for values that do not fit.
    if (!(twips >= 0) || twips > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(twips);
}

}  // namespace

bool ChartDocument::SetMediaWidth(std::uint32_t pixels) {
    // 0 marks a media size that is not set, so the setter does not store it and takes the default
    // instead.
    if (pixels == 0) pixels = 800;
    const auto twips = Twips(pixels, engine_->GetUnitsPerPixel());
    // The member changes after the engine has taken the value, so a failure leaves the old width
    // in both GetMediaWidth and the document.
    if (!twips || !engine_->SetVariableInt(u"media.width", *twips)) return false;
    mediaWidth_ = pixels;
    return true;
}

bool ChartDocument::SetMediaHeight(std::uint32_t pixels) {
    if (pixels == 0) pixels = 600;
    const auto twips = Twips(pixels, engine_->GetUnitsPerPixel());
    if (!twips || !engine_->SetVariableInt(u"media.height", *twips)) return false;
    mediaHeight_ = pixels;
    return true;
}

// The media size comes first, then the layout's, then the chart's.
std::uint32_t ChartDocument::GetMediaWidth() const {
    return mediaWidth_ != 0 ? mediaWidth_ : GetLayoutWidth();
}

std::uint32_t ChartDocument::GetMediaHeight() const {
    return mediaHeight_ != 0 ? mediaHeight_ : GetLayoutHeight();
}

// Leaves the media size out: this is the layout's size, or the chart's where the layout gives
// none.
void ChartDocument::GetMovieSize(std::uint32_t& width, std::uint32_t& height) const {
    width = GetLayoutWidth();
    height = GetLayoutHeight();
}

void ChartDocument::SetLayout(const char16_t* file, std::uint32_t width, std::uint32_t height,
                              std::uint32_t startInvisible) {
    layoutSrc_ = CutText(file, kPathUnits);
    // Choosing a layout ends the reporting of one that could not be read.
    unreadLayoutSrc_.clear();
    layoutWidth_ = width;
    layoutHeight_ = height;
    layoutStartInvisible_ = startInvisible ? 1 : 0;
}

bool ChartDocument::SetLayoutVariable(const char16_t* name, const char16_t* value) {
    if (name == nullptr || *name == 0) return false;
    const std::u16string key = CutText(name, quenvar::kMaxVariableNameUnits);
    // The name is cut before it is compared, so two long names that differ only past the limit
    // count as one. Recording it is what lets ClearSeries carry the value over a reset.
    if (std::ranges::none_of(layoutVariables_, [&](const std::u16string& known) {
            return EqualNoCase(known, key);
        })) {
        layoutVariables_.push_back(key);
    }
    // An empty value is handed to the engine as null. The name stays recorded, and ClearSeries
    // skips it as long as it has no value.
    if (value == nullptr || *value == 0) return engine_->SetVariable(key.c_str(), nullptr) != 0;
    return engine_->SetVariable(key.c_str(), value) != 0;
}

bool ChartDocument::SetLayoutVariableInt(const char16_t* name, std::int32_t value) {
    return SetLayoutVariable(name, Decimal(value).c_str());
}

const char16_t* ChartDocument::GetVariable(const char16_t* name) {
    return engine_->GetVariable(name);
}

bool ChartDocument::ResolvePath(const char16_t* path, std::u16string& out) {
    // A path from the root is taken whole: the engine's resolution cuts paths at 259 units,
    // and a cut path names another file.
    if (path != nullptr && path[0] == u'/') {
        out = path;
        return true;
    }
    return engine_->ResolvePath(path, out) != 0;
}

// Publishing settings.

bool ChartDocument::SetProtect(int flag) {
    return engine_->SetVariableInt(u"media.protect", flag) != 0;
}

bool ChartDocument::SetCompression(int level) {
    return engine_->SetVariableInt(u"media.compress", level & 0xFF) != 0;
}

bool ChartDocument::SetPdfSecurity(const char16_t* userPassword, const char16_t* ownerPassword,
                                   bool noPrinting, bool noContentCopying, bool noChanging,
                                   bool noCommenting) {
    bool ok = engine_->SetVariable(u"media.pdf.userPassword", userPassword) != 0;
    if (ownerPassword != nullptr) {
        // The write stands before "&& ok", so it is tried even when an earlier one failed; the
        // other order would skip it.
        ok = engine_->SetVariable(u"media.pdf.ownerPassword", ownerPassword) != 0 && ok;
    }
    std::u16string permissions;
    if (noPrinting) permissions += u"noprinting,";
    if (noContentCopying) permissions += u"nocontentcopying,";
    if (noChanging) permissions += u"nochanging,";
    if (noCommenting) permissions += u"nocommenting,";
    // Written on each call, even when empty, so restrictions from an earlier call do not linger.
    // No printing and no commenting give "noprinting,nocommenting,".
    return engine_->SetVariable(u"media.pdf.permissions", permissions.c_str()) != 0 && ok;
}

// A null argument leaves the stored text alone, and an empty one is written. As with the PDF
// security settings, one failed write does not stop the others.
bool ChartDocument::SetPdfInfo(const char16_t* subject, const char16_t* author,
                               const char16_t* title) {
    bool ok = true;
    if (subject != nullptr) ok = engine_->SetVariable(u"media.pdf.subject", subject) != 0 && ok;
    if (author != nullptr) ok = engine_->SetVariable(u"media.pdf.author", author) != 0 && ok;
    if (title != nullptr) ok = engine_->SetVariable(u"media.pdf.title", title) != 0 && ok;
    return ok;
}

// Audio.

void ChartDocument::SetAudioFile(const char16_t* path) {
    // A sound path is kept whole: a cut one names another file.
    audioSrc_ = path != nullptr ? path : u"";
}

const char16_t* ChartDocument::GetAudioFile(int* autostart) const {
    // Filled in before the path is looked at, so the caller gets the flag even when null is
    // returned for a document without sound.
    if (autostart != nullptr) *autostart = audioAutostart_;
    return audioSrc_.empty() ? nullptr : audioSrc_.c_str();
}

}  // namespace plotvane
