// One _Chart expansion: reads the tag, the definition files and the data set, computes the value
// axis and the layout, publishes the __chart. variables, writes the chart's markup and compiles
// it into a clip placed where the tag stands.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chart/chart_layout.h"
#include "engine/chart/chart_state.h"
#include "engine/chart/value_label_fit.h"
#include "engine/core/byte_buffer.h"
#include "engine/markup/markup_messages.h"

namespace quenvar {

class AutoMediaInput;
class MarkupReader;
class MmlMediaInput;
class VariableStore;

// One element of a bar, line or area chart: where its origin lies in the elements' clip and
// what the element templates are given.
struct ElementSpot {
    std::int32_t row = 0;
    std::size_t series = 0;
    std::int32_t flags = 0;  // ElementEdgeFlags
    bool drawn = false;
    bool missing = false;
    double value = 0.0;  // the cell's number
    double x = 0.0, y = 0.0;
    double valueSize = 0.0, nextValue = 0.0, nextBase = 0.0;
};

class ChartExpander {
public:
    // The part of a chart's progress, in thousandths, that writing its markup stands for; the
    // compile of the markup takes the rest.
    static constexpr int kWrittenShare = 300;

    explicit ChartExpander(AutoMediaInput& input);

    // Expands the input's current tag; false after a message that ended the expansion.
    bool Run();

    // The generated markup (valid after a successful Run up to the compile).
    std::u16string_view Markup() const { return markup_; }

    // For the tag that stands for the elements of the chart being compiled: writes them and
    // has `input` read them in batches. 1, 0 when the compile must stop, -1 when no chart's
    // elements are to be read there.
    static int ReadPendingElements(MmlMediaInput& input);
    const ChartState& State() const { return state_; }

private:
    // Tag attributes, data and value axis (chart_expansion.cpp).
    bool ReadTextSettings();
    bool ReadKind();
    void ReadShowFlags();
    bool ReadDataSet();
    bool ReadSeries();
    void ReadColors();
    void ReadStatistics();
    bool ComputeValueAxis();
    bool ReadAppearance();
    void CollectLabels();
    // Each series' smallest and largest number among the cells that hold one, and the cell of
    // its largest (the first where it repeats); no cell for a series without value labels.
    struct SeriesEnds {
        double smallest = std::numeric_limits<double>::infinity();
        double largest = -std::numeric_limits<double>::infinity();
        const char16_t* largestCell = nullptr;
    };
    std::vector<SeriesEnds> LabelledSeriesEnds();
    // The published movie's pixels a chart unit, from chart.textscale; 1 when unset.
    void ReadTextScale();
    void PublishFrameVariables();
    bool CompileAndPlace();
    double CellNumber(const std::u16string& column, std::int32_t row, bool& missing);
    const char16_t* Cell(const std::u16string& column, std::int32_t row);

    // Definition files (chart_definition.cpp).
    bool LoadElementFile();
    bool LoadFrameFile();
    void ReadParam(MarkupReader& file);
    bool AddPlugins();
    // The items of the tag's pluginSrc list, trimmed, without empty ones.
    std::vector<std::u16string> PluginNames() const;
    // Whether the list names the debug file, which shows the generated markup whole.
    bool NamesDebugFile() const;
    void WriteDebugFile();
    bool FindDefinition(const std::u16string& value, const char16_t* subfolder,
                        const MarkupMessage& notFound, const MarkupMessage& notLoaded,
                        MarkupReader& file);
    std::optional<std::u16string> ReadSection(MarkupReader& file, const char16_t* subfolder);
    std::optional<std::u16string> LoadSectionFile(const std::u16string& src,
                                                  const char16_t* subfolder);

    // Markup (chart_markup.cpp).
    bool WriteMarkup();
    bool Expand(const std::optional<std::u16string>& section, std::u16string& out,
                const MarkupMessage& failure);
    bool WriteValueAxis();
    bool WriteIndepAxis();
    bool WriteElements();
    bool WriteElementLoop();
    // The elements' pieces, one at a time; progress runs from `from` to `to` thousandths, and
    // `written`, when given, is asked after each element whether to go on.
    bool ElementLoop(std::span<const ElementSpot> spots,
                     std::span<const std::optional<LabelPlace>> places, int from, int to,
                     const std::function<bool()>& written);
    int ReadElements(MmlMediaInput& input);
    // Every element's place, row by row, each row's series in order.
    std::vector<ElementSpot> ElementSpots();
    // Where each element's value label goes, all at one size and angle; nothing for a label
    // that fits nowhere and is left out.
    std::vector<std::optional<LabelPlace>> PlaceValueLabels(std::span<const ElementSpot> spots);
    // Publishes a label's place for the ValueLabel section of the element drawn in `color`.
    void SetValueLabel(const LabelPlace& place, const ElementSpot& spot, std::uint32_t color);
    bool WriteRingLoop();
    // The width of a value label's text in ems of the chart font, for the templates to fit it.
    double LabelWidthInEms(std::u16string_view label);
    bool WriteElementPieces(std::int32_t index, bool missing, bool withLabel, std::int32_t row,
                            std::size_t series, double x, double y, bool withOrigin);
    void SetLinkAndTooltip(std::size_t series, std::int32_t row);
    // Whether to go on after `done` of `total` elements, asking the compile's progress check
    // now and then; reports the stop.
    bool KeepGoing(std::size_t done, std::size_t total, int from, int to);
    // The lengths of the three texts the elements write into.
    struct PieceSizes {
        std::size_t markup = 0, valueLabels = 0, links = 0;
    };
    PieceSizes Sizes() const;
    // After the first element that wrote anything (its texts were `before` it), makes room for
    // `remaining` more like it, once.
    void ReserveForRest(const PieceSizes& before, std::size_t remaining);
    bool WriteLegend();

    void Set(std::u16string_view name, std::u16string_view text);
    void SetInteger(std::u16string_view name, std::int32_t value);
    void SetNumber(std::u16string_view name, double value);
    void SetColor(std::u16string_view name, std::uint32_t color);
    std::optional<std::u16string> Attribute(const char16_t* name) const;
    void Report(const MarkupMessage& message, const char16_t* argument = nullptr);

    AutoMediaInput& input_;
    MarkupReader& reader_;
    VariableStore& store_;
    ChartState state_;
    ChartLabels labels_;
    std::u16string markup_;
    std::u16string valueLabels_;
    std::u16string links_;
    ByteBuffer expansion_;  // where Expand expands a section
    std::u16string pluginSrc_;
    std::int32_t lastElementFlags_ = -1;
    bool hasElementAttribute_ = false;
    bool hasFrameAttribute_ = false;
    bool reserved_ = false;
    // Which of an element's pieces are written: all, those around the element (links and
    // value labels), or the element alone, into `elementText_`.
    enum class Pieces { kAll, kAround, kElements };
    Pieces pieces_ = Pieces::kAll;
    std::u16string* elementText_ = &markup_;
    // Whether the elements are written as the compile reads them, at kElementsTag.
    bool readsElements_ = false;
    std::vector<std::optional<LabelPlace>> places_;
    static constexpr std::u16string_view kElementsTag = u"<_ChartElements/>";
    // The chart whose markup is being compiled on this thread.
    static thread_local ChartExpander* compiling_;
};

}  // namespace quenvar
