// The markup of a chart clip: fixed tags, the expanded sections of the definition files with one
// origin per axis mark and per element, the legend and the plug-ins.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <new>
#include <numbers>
#include <span>

#include "engine/chart/auto_media_input.h"
#include "engine/chart/chart_expander.h"
#include "engine/chart/chart_number.h"
#include "engine/chart/chart_text_fit.h"
#include "engine/chart/largest_label_room.h"
#include "engine/chart/slice_label_fit.h"
#include "engine/chart/value_label_fit.h"
#include "engine/core/byte_buffer.h"
#include "engine/core/expression.h"
#include "engine/core/formatter.h"
#include "engine/core/math_util.h"
#include "engine/core/strings.h"
#include "engine/core/text_escape.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"
#include "engine/markup/mml_media_input.h"

namespace quenvar {
namespace {

// Formats into a fixed buffer of 512 units and appends the result; a length of zero or less leaves
// `out` as it was. Text of free length, such as cell texts, goes through variables and Expand
// instead.
void Append(std::u16string& out, const char16_t* format, auto... args) {
    std::array<char16_t, 512> buffer{};
    const int length = SPrintfW(buffer, format, args...);
    if (length > 0) out.append(buffer.data(), static_cast<std::size_t>(length));
}

// The colour a colour cell gives; nothing for a cell that is not a colour.
std::optional<std::uint32_t> CellColorValue(const char16_t* cell) {
    if (cell == nullptr || *SkipBlanksW(cell) == 0) return std::nullopt;
    std::uint32_t color = 0;
    const int read = ParseColorW(SkipBlanksW(cell), &color);
    if (read == 0) return std::nullopt;
    // A result of 1 marks a colour that gets full opacity here, so 0x00336699 becomes 0xFF336699.
    // With other results the alpha is taken as the parser gave it.
    return read == 1 ? (color | 0xFF000000u) : color;
}

// Whether white text reads better than black on the colour: the templates' blackwhite test at
// its default threshold.
bool ContrastIsWhite(std::uint32_t color) {
    return ColourLuminance(color) < 128.0;
}

// Makes room in `out` for `remaining` more pieces like the first one, `firstPiece` units long,
// with a margin for longer numbers. A large chart's text then grows once instead of doubling,
// where each step copies the whole text and briefly holds it twice; room that is never written
// costs no memory.
void ReserveForPieces(std::u16string& out, std::size_t firstPiece, std::size_t remaining) {
    if (firstPiece == 0 || remaining == 0) return;
    // A first piece of 400 units reserves 400 + 100 + 16 = 516 for each piece that follows.
    const std::size_t each = firstPiece + firstPiece / 4 + 16;
    // Dividing the free room by the piece size avoids a product that could overflow. It also keeps
    // the reserve below within max_size, so that only a lack of memory can make it throw.
    if (remaining > (out.max_size() - out.size()) / each) return;
    try {
        out.reserve(out.size() + each * remaining);
    } catch (const std::bad_alloc&) {
        // Only an estimate: the text then grows as it is written.
    }
}

}  // namespace

// Expands one section of the definition with the variables as they stand now, so callers set a
// piece's variables first. An absent section counts as success and adds nothing. On failure the
// message is reported here, and callers only pass the false on.
bool ChartExpander::Expand(const std::optional<std::u16string>& section, std::u16string& out,
                           const MarkupMessage& failure) {
    if (!section) return true;
    // One buffer for every section: a fresh one would clear its first block for each element.
    expansion_.Clear();
    if (!store_.ExpandText(*section, expansion_, 0, 0)) {
        Report(failure);
        return false;
    }
    // Position() counts bytes, and a UTF-16 unit takes two of them.
    out.append(reinterpret_cast<const char16_t*>(expansion_.Data()), expansion_.Position() / 2);
    return true;
}

// Writes the clips in a fixed order: base, background, axes, elements, legend, value labels,
// links. The element loops fill `valueLabels_` and `links_` on the side while they write the
// elements, which lets both follow the legend here. The first failure ends the writing and leaves
// `markup_` incomplete, so its text must not be used after a false.
bool ChartExpander::WriteMarkup() {
    const ChartState& s = state_;
    const ChartSections& sections = s.sections;
    std::u16string& out = markup_;
    out += u"<AutoLayout type='off'/>";
    // The texts are drawn in the style they were measured in, also in the default face.
    const char16_t* const bold = (s.fontStyle & 1) != 0 ? u"bold" : u"";
    const char16_t* const italic = (s.fontStyle & 2) != 0 ? u"italic" : u"";
    if (!s.fontName.empty()) {
        Append(out, u"<DefaultText face='%ls' style='%ls,%ls'/>", XmlEscaped(s.fontName).c_str(),
               bold, italic);
    } else if (s.fontStyle != 0) {
        Append(out, u"<DefaultText style='%ls,%ls'/>", bold, italic);
    }
    if (!Expand(sections.pre, out, kMsgExpandingPre)) return false;
    if (sections.base && (s.show & kShowBase) != 0) {
        out += u"<movieclip instance='base'>";
        if (!Expand(sections.base, out, kMsgExpandingBase)) return false;
        out += u"</movieclip>";
    } else {
        // Without a base to draw, a rect of the chart's full size with neither line nor fill style
        // takes its place.
        out += u"<movieclip instance='invisiblebase'>";
        Append(out, u"<shape><linestyle/><fillcolor/><rect size='%.9g,%.9g'/></shape>", s.width,
               s.height);
        out += u"</movieclip>";
    }
    if (sections.background && (s.show & kShowBackground) != 0) {
        Append(out, u"<movieclip pos='%.9g,%.9g' instance='background'>", s.frame.left,
               s.frame.top);
        if (!Expand(sections.background, out, kMsgExpandingBackground)) return false;
        out += u"</movieclip>";
    }
    if (!s.IsPie()) {
        if (!WriteValueAxis() || !WriteIndepAxis()) return false;
    }
    if (!WriteElements() || !WriteLegend()) return false;
    out += valueLabels_;
    // The links' clip stands at the same origin as the elements' clip, because its pieces were
    // written with the same element positions.
    if (!links_.empty()) {
        Append(out, u"<movieclip pos='%.9g,%.9g' instance='linksAndTooltips'>", s.originX,
               s.originY);
        out += links_;
        out += u"</movieclip>";
    }
    if (!Expand(sections.framePost, out, kMsgExpandingPost) || !AddPlugins()) return false;
    // Comes last so that the file gets the plug-ins too.
    WriteDebugFile();
    return true;
}

// Writes one origin for each axis mark, from the frame's lower left corner: to the right on a
// vertical chart, otherwise upwards, where y is negative. The grid lines come from the same
// section as the numbers, so it runs when either is shown.
bool ChartExpander::WriteValueAxis() {
    const ChartState& s = state_;
    if (!s.sections.value || (s.show & (kShowValueAxis | kShowGrid)) == 0) return true;
    std::u16string& out = markup_;
    Append(out, u"<movieclip pos='%.9g,%.9g' instance='valueAxis'>", s.frame.left, s.frame.bottom);
    const std::u16string suffix = s.AxisSuffix();
    double value = s.axisMinimum;
    for (std::uint32_t i = 0; i < s.axisMarks; ++i) {
        SetInteger(u"__chart.value.index", static_cast<std::int32_t>(i));
        if (s.Vertical()) {
            Append(out, u"<origin pos='%.9g,0')>", i * s.valueSize);
        } else {
            Append(out, u"<origin pos='0,%.9g')>", -(i * s.valueSize));
        }
        // Marks between the labelled ones keep their grid line and go without a label.
        std::u16string label;
        if (i < s.valueLabelShown.size() && s.valueLabelShown[i]) {
            label = XmlEscaped(FormatAxisNumber(value, s.precision, s.prefix, suffix,
                                                s.decimalSeparator, s.thousandSeparator));
            if (label.size() > kAxisLabelUnits) label.resize(kAxisLabelUnits);
        }
        // Set for unlabelled marks too, to an empty text; otherwise the section would show the
        // number of the mark before.
        Set(u"__chart.value.text", label);
        SetNumber(u"__chart.value", value);
        if (!Expand(s.sections.value, out, kMsgOutOfMemoryChartValue)) return false;
        out += u"</origin>";
        // Advances at marks without a label as well, so that each number stays with its position.
        value += s.axisInterval;
    }
    out += u"</movieclip>";
    return true;
}

bool ChartExpander::WriteIndepAxis() {
    const ChartState& s = state_;
    if (!s.sections.indep || (s.show & (kShowIndepAxis | kShowGrid)) == 0) return true;
    std::u16string& out = markup_;
    Append(out, u"<movieclip pos='%.9g,%.9g' instance='indepAxis'>", s.frame.left, s.frame.bottom);
    // Only every step-th row is labelled, so that no two labels touch; the rows between get
    // nothing of the section.
    const std::int32_t step = std::max(s.indepLabelStep, 1);
    for (std::int32_t i = 0; i < s.rowCount; i += step) {
        const auto row = static_cast<std::size_t>(i);
        // A label shortened to nothing is left out.
        if (row < s.indepShown.size() && s.indepShown[row].empty()) continue;
        // The fitted text is used where the layout made one; a row beyond the fitted texts shows
        // its full label.
        Set(u"__chart.indep.text",
            XmlEscaped(row < s.indepShown.size() ? s.indepShown[row] : labels_.indep[row]));
        SetInteger(u"__chart.indep.index", i);
        // When there are lifts at all, there must be one for each row, as they are indexed by row
        // without a check.
        if (!s.indepLift.empty()) {
            SetNumber(u"__chart.indep.lift", s.indepLift[row]);
        }
        if (s.Vertical()) {
            Append(out, u"<origin pos='0,%.9g')>", -(i * s.indepSize));
        } else {
            Append(out, u"<origin pos='%.9g,0')>", i * s.indepSize);
        }
        if (!Expand(s.sections.indep, out, kMsgExpandingIndep)) return false;
        out += u"</origin>";
    }
    out += u"</movieclip>";
    return true;
}

// Opens the clips for the elements and the value labels, runs the ring or element loop that fills
// them, and closes them. The labels' clip is opened in `valueLabels_`, apart from the markup, and
// so needs its own closing tag after the loop.
bool ChartExpander::WriteElements() {
    const ChartState& s = state_;
    const ChartSections& sections = s.sections;
    // Showing value labels alone also opens the elements clip, although WriteElementPieces then
    // puts no element in it.
    const bool elements = sections.element && (s.show & (kShowElement | kShowValueLabel)) != 0;
    const bool links = sections.linkAndTooltip && (s.show & (kShowLink | kShowTooltip)) != 0;
    if (!elements && !links) return true;
    if (!Expand(sections.init, markup_, kMsgExpandingInit)) return false;
    const bool labels = sections.valueLabel && (s.show & kShowValueLabel) != 0;
    if (labels) {
        Append(valueLabels_, u"<movieclip pos='%.9g,%.9g' instance='valuelabels'>", s.originX,
               s.originY);
    }
    if (elements) {
        Append(markup_, u"<movieclip pos='%.9g,%.9g' instance='elements'>", s.originX, s.originY);
    }
    // The elements of a bar, line or area chart are written while the compile reads them, a
    // batch at a time, so that a large chart's markup is never held whole; the debug file shows
    // the markup whole.
    readsElements_ =
        !s.IsPie() && sections.element && (s.show & kShowElement) != 0 && !NamesDebugFile();
    // Stands inside the elements clip in place of the elements, which ReadElements supplies when
    // the compile gets there.
    if (readsElements_) markup_ += kElementsTag;
    // The product is taken in size_t and narrowed only at the end. It counts every cell, also
    // those whose element is not drawn.
    SetInteger(u"__chart.element.num",
               static_cast<std::int32_t>(static_cast<std::size_t>(s.rowCount) * s.SeriesCount()));
    if (!(s.IsPie() ? WriteRingLoop() : WriteElementLoop())) return false;
    if (labels) valueLabels_ += u"</movieclip>";
    if ((s.show & kShowElement) != 0 && !Expand(sections.post, markup_, kMsgExpandingPost)) {
        return false;
    }
    if (elements) markup_ += u"</movieclip>";
    return true;
}

// Sets the link and tooltip variables of one element from its cells. It writes no markup itself,
// so it must run before the sections that read these variables are expanded.
void ChartExpander::SetLinkAndTooltip(std::size_t series, std::int32_t row) {
    const ValueSeries& vs = state_.series[series];
    if ((state_.show & kShowLink) != 0) {
        const char16_t* cell = Cell(vs.linkColumn, row);
        if (cell == nullptr) {
            // Cleared, because the variables outlive the element and would otherwise still hold
            // the link of the one before.
            Set(u"__chart.element.link", u"");
            Set(u"__chart.element.link.script", u"");
        } else {
            std::u16string link(cell);
            std::int32_t type = 0;
            if (link.size() >= 5 &&
                StrFindNoCaseW(link.substr(0, 5).c_str(), u"lm://") != nullptr) {
                type = 1;
            } else if (link.size() >= 5 &&
                       StrFindNoCaseW(link.substr(0, 5).c_str(), u"gs://") != nullptr) {
                type = 2;
            }
            if (type != 0) link.erase(0, 5);
            Set(u"__chart.element.link", XmlEscaped(link));
            // The element files' release scripts quote the link: script content is decoded
            // before it is compiled, so the quoted form is escaped for both.
            Set(u"__chart.element.link.script", XmlEscaped(ScriptStringEscaped(link)));
            SetInteger(u"__chart.element.linktype", type);
        }
    }
    if ((state_.show & kShowTooltip) != 0) {
        const char16_t* cell = Cell(vs.tooltipColumn, row);
        Set(u"__chart.element.tooltip.text", cell != nullptr ? XmlEscaped(cell) : u"");
    }
}

// Writes the pieces of one element, each to its own text: the link area to `links_`, the label to
// `valueLabels_`, the element to wherever `elementText_` points. `pieces_` chooses between the
// element, what goes around it, or both, which lets two passes share this code. A missing value
// gets neither link nor label, but its element is still written.
bool ChartExpander::WriteElementPieces(std::int32_t index, bool missing, bool withLabel,
                                       std::int32_t row, std::size_t series, double x, double y,
                                       bool withOrigin) {
    const ChartState& s = state_;
    const ChartSections& sections = s.sections;
    const auto piece = [&](std::u16string& out, const std::optional<std::u16string>& section,
                           const MarkupMessage& failure, bool named) {
        // The clip is named after the element's index, so an element and its label carry the same
        // instance name in their separate parent clips.
        if (named) Append(out, u"<movieclip instance='i%u'>", static_cast<unsigned>(index));
        if (withOrigin) Append(out, u"<origin pos='%.9g,%.9g')>", x, y);
        if (!Expand(section, out, failure)) return false;
        if (withOrigin) out += u"</origin>";
        if (named) out += u"</movieclip>";
        return true;
    };
    const bool around = pieces_ != Pieces::kElements;
    const bool element = pieces_ != Pieces::kAround;
    if (!missing && sections.linkAndTooltip && (s.show & (kShowLink | kShowTooltip)) != 0) {
        // Done in the pass for the elements alone as well, since the element section may use the
        // link in its scripts.
        SetLinkAndTooltip(series, row);
        if (around && !piece(links_, sections.linkAndTooltip, kMsgExpandingLinkAndTooltip, false)) {
            return false;
        }
    }
    if (around && !missing && withLabel && sections.valueLabel && (s.show & kShowValueLabel) != 0 &&
        !piece(valueLabels_, sections.valueLabel, kMsgExpandingValueLabel, true)) {
        return false;
    }
    if (element && sections.element && (s.show & kShowElement) != 0 &&
        !piece(*elementText_, sections.element, kMsgExpandingElement, true)) {
        return false;
    }
    return true;
}

// Asks the compile whether to go on and tells it the progress, once in 256 elements to keep the
// cost low. The share of the work done is mapped onto `from` to `to`: element 256 of 1024 between
// 0 and 800 reports 200. `total` must not be 0, which holds because callers ask from inside their
// loops.
bool ChartExpander::KeepGoing(std::size_t done, std::size_t total, int from, int to) {
    constexpr std::size_t kElementsBetweenChecks = 256;
    if (done % kElementsBetweenChecks != 0) return true;
    const auto thousandths =
        from + static_cast<int>(static_cast<double>(done) / static_cast<double>(total) *
                                static_cast<double>(to - from));
    if (input_.State()->KeepGoing(thousandths)) return true;
    Report(kMsgCompileStopped);
    return false;
}

ChartExpander::PieceSizes ChartExpander::Sizes() const {
    return {markup_.size(), valueLabels_.size(), links_.size()};
}

// Takes the first element that wrote anything as the measure for all that follow, and reserves
// just once. Elements that wrote nothing are passed over, as they would give a size of zero.
void ChartExpander::ReserveForRest(const PieceSizes& before, std::size_t remaining) {
    if (reserved_) return;
    const PieceSizes after = Sizes();
    if (after.markup == before.markup && after.valueLabels == before.valueLabels &&
        after.links == before.links) {
        return;
    }
    reserved_ = true;
    // A text that did not grow has a difference of 0 and reserves nothing, as with the markup when
    // only the pieces around the elements are written.
    ReserveForPieces(markup_, after.markup - before.markup, remaining);
    ReserveForPieces(valueLabels_, after.valueLabels - before.valueLabels, remaining);
    ReserveForPieces(links_, after.links - before.links, remaining);
}

// Works out position, size and neighbours of every cell without writing anything, in order of rows
// and, within a row, of series. Cells that are not drawn keep their entry, so entry r * count + j
// is always row r, series j. WriteElementLoop and ReadElements each call it and index the same
// label places by it, so the state must not change between the two calls.
std::vector<ElementSpot> ChartExpander::ElementSpots() {
    const ChartState& s = state_;
    const bool vertical = s.Vertical();
    const bool cluster = s.BaseKind() == kChartCluster;
    const bool percent = s.BaseKind() == kChartStackedPercent;
    const bool isolated = cluster && s.isolatedCluster;
    const std::size_t count = s.SeriesCount();
    const std::int32_t rows = s.rowCount;
    const double range = s.axisMaximum - s.axisMinimum;
    // Units per value: 200 units for a range of 100 make 2, so a value of 30 above a base of 0 is
    // 60 long. An empty range gives 0 and elements of no size.
    const double k = range != 0.0 ? s.valueLength / range : 0.0;
    // Half a gap before the first row and half after the last keep the elements centred on the
    // axis.
    double x = vertical ? 0.0 : s.gap / 2.0;
    double y = vertical ? -s.gap / 2.0 : 0.0;
    double posX = x, posY = y, negX = x, negY = y;  // dual-stack cursors
    const auto percentScale = [&](std::int32_t row) {
        const double magnitude = s.rows[static_cast<std::size_t>(row)].magnitude;
        // Scales each row by itself: with a positive size of 200 and a row magnitude of 50, one
        // value unit is 4 units long. A row of magnitude 0 gets no length instead of a division by
        // zero.
        return magnitude != 0.0 ? s.positiveSize / magnitude : 0.0;
    };
    std::vector<ElementSpot> spots;
    spots.reserve(static_cast<std::size_t>(std::max(rows, 0)) * count);
    for (std::int32_t r = 0; r < rows; ++r) {
        double stackSum = 0.0;
        double nextSum = 0.0;
        for (std::size_t j = 0; j < count; ++j) {
            ElementSpot& spot = spots.emplace_back();
            spot.row = r;
            spot.series = j;
            // Bit 1 says that the element has one before it along the axis, 2 one after it, 4 and
            // 8 an earlier and a later series in its row. For two series over two rows in a plain
            // cluster the flags are 10, 15 - 8 = 7, 11 and 5. Stacks and isolated clusters look
            // for neighbours in the next row, not in the next series.
            std::int32_t flags = 0;
            const bool laterInRow = j + 1 < count;
            if (cluster && !isolated) {
                if (j > 0 || r > 0) flags |= 1;
                if (laterInRow || r + 1 < rows) flags |= 2;
            } else {
                if (r > 0) flags |= 1;
                if (r + 1 < rows) flags |= 2;
            }
            if (j > 0) flags |= 4;
            if (laterInRow) flags |= 8;
            spot.flags = flags;
            bool missing = false;
            const double v = CellNumber(s.series[j].valueColumn, r, missing);
            spot.missing = missing;
            spot.value = v;
            // Negative and positive values stack away from zero on their own sides, each from
            // where the last value of its sign ended.
            if (s.dualStack) {
                x = v < 0.0 ? negX : posX;
                y = v < 0.0 ? negY : posY;
            }
            // Without a following element the value stands for its own neighbour, so an area or
            // line has a defined end.
            double next = v;
            if ((flags & 2) != 0) {
                bool unused = false;
                if (isolated || !cluster) {
                    next = CellNumber(s.series[j].valueColumn, r + 1, unused);
                } else if (laterInRow) {
                    next = CellNumber(s.series[j + 1].valueColumn, r, unused);
                } else {
                    next = CellNumber(s.series[0].valueColumn, r + 1, unused);
                }
            }
            // An element below the axis' start is left out; in a stack it is the running sum that
            // must reach the start.
            spot.drawn = cluster ? v >= s.axisMinimum : v + stackSum >= s.axisMinimum;
            spot.x = x;
            spot.y = y;
            if (spot.drawn) {
                if (cluster) {
                    const double top = std::max(next, s.axisMinimum);
                    spot.valueSize = (v - s.baseValue) * k;
                    spot.nextValue = (top - s.baseValue) * k;
                } else {
                    const double top = std::max(next + nextSum, s.axisMinimum);
                    const double bottom = std::max(nextSum, s.axisMinimum);
                    const double scale = percent ? percentScale(r) : k;
                    const double nextScale = percent ? percentScale(r + 1 < rows ? r + 1 : r) : k;
                    const double base = percent ? 0.0 : s.baseValue;
                    spot.valueSize = (v - base) * scale;
                    const double nt = (top - base) * nextScale;
                    const double nb = (bottom - base) * nextScale;
                    // Measured from this element's own origin, as the section is expanded there.
                    // On a chart with upright values y is negative upwards: an end at 90 with the
                    // cursor at -40 gives 50.
                    spot.nextValue = vertical ? nt - x : nt + y;
                    spot.nextBase = vertical ? nb - x : nb + y;
                }
            }
            // Bars side by side move on even when one is not drawn, which leaves its place empty
            // instead of shifting the later series into it.
            if (cluster && !isolated) {
                if (vertical) {
                    y -= s.elementWidth;
                } else {
                    x += s.elementWidth;
                }
            } else if (!cluster && spot.drawn) {
                if (vertical) {
                    x += spot.valueSize;
                } else {
                    y -= spot.valueSize;
                }
                // Only the cursor of this value's sign moves on; the other side keeps its end.
                if (s.dualStack) {
                    (v < 0.0 ? negX : posX) = x;
                    (v < 0.0 ? negY : posY) = y;
                }
            }
            stackSum += v;
            nextSum += next;
        }
        if (cluster) {
            // Bars of a plain cluster have already moved past their own widths, so only the gap is
            // left. Isolated bars share one place, and its width is still to be added.
            const double step = (isolated ? s.elementWidth : 0.0) + s.gap;
            if (vertical) {
                y -= step;
            } else {
                x += step;
            }
        } else if (vertical) {
            x = 0.0;
            y -= s.gap + s.elementWidth;
        } else {
            y = 0.0;
            x += s.gap + s.elementWidth;
        }
        // Both sides of a dual stack start the next row at zero again.
        posX = negX = x;
        posY = negY = y;
    }
    return spots;
}

namespace {

// The elements in the axes of the label fit: u along the independent axis, w along the value
// axis, both from the elements' origin.
std::vector<LabelElement> LabelElements(const ChartState& s, std::span<const ElementSpot> spots) {
    const bool across = !s.Vertical();
    const std::size_t count = s.SeriesCount();
    std::vector<LabelElement> out(spots.size());
    for (std::size_t i = 0; i < spots.size(); ++i) {
        const ElementSpot& spot = spots[i];
        LabelElement& e = out[i];
        e.drawn = spot.drawn;
        // Screen y grows downwards, so it is negated on whichever axis runs upwards; u and w then
        // both grow away from the origin.
        const double u = across ? spot.x : -spot.y;
        const double w = across ? -spot.y : spot.x;
        e.u0 = u;
        e.u1 = u + s.elementWidth;
        e.base = w;
        e.top = w + spot.valueSize;
        e.nextBase = w + spot.nextBase;
        e.nextTop = w + spot.nextValue;
        e.hasNext = (spot.flags & 2) != 0;
        // The same series one row earlier lies `count` entries back, as the spots hold every cell.
        // The row test also keeps the unsigned difference from wrapping.
        if (spot.row > 0 && spots[i - count].drawn)
            e.previous = static_cast<std::int32_t>(i - count);
        e.series = spot.series;
        e.value = spot.value;
    }
    return out;
}

LabelFitSettings LabelSettings(const ChartState& s) {
    LabelFitSettings settings;
    settings.shape = !s.area    ? LabelElementShape::kBar
                     : s.filled ? LabelElementShape::kArea
                                : LabelElementShape::kLine;
    // A stack of one series is a column: its label may stand past its end.
    settings.stacked = s.IsStacked() && s.SeriesCount() > 1;
    settings.horizontal = !s.Vertical();
    settings.font = s.elementFontSize * s.unitSize;
    settings.smallest = chart_text::SmallestLabelFactor(settings.font, s.textScale);
    // A 3D element reaches right and up by its depth.
    const double radians = s.threeDAngle * (std::numbers::pi / 180.0);
    const double depthX = std::fabs(Cos(radians) * s.threeDDepth);
    const double depthY = std::fabs(Sin(radians) * s.threeDDepth);
    // The screen's depths are swapped into the fit's axes: on a vertical chart the value axis runs
    // across, so it takes the depth to the right.
    settings.depthU = settings.horizontal ? depthX : depthY;
    settings.depthW = settings.horizontal ? depthY : depthX;
    settings.gap = s.gap;
    settings.markers = s.elementWidth >= kLineMarkerWidth;
    // The plot area from the elements' origin; the axes' labels lie outside it.
    const double left = s.frame.left - s.originX;
    const double right = s.frame.right - s.originX;
    const double top = s.originY - s.frame.top;
    const double bottom = s.originY - s.frame.bottom;
    settings.plot =
        settings.horizontal ? AxisBox{left, right, bottom, top} : AxisBox{bottom, top, left, right};
    // Beyond the largest values labels may reach on into the free room past the frame (laid out
    // by this chart or the one before).
    settings.plot.w1 += LabelRoomPastPlot(s);
    // A line's last point, or the last row's column, may stand at the plot's right side: its
    // label may reach on past it.
    if (settings.shape != LabelElementShape::kArea && settings.horizontal) {
        settings.pastSide = LabelRoomRightOfPlot(s);
    }
    return settings;
}

}  // namespace

// Measures each label that can be shown and lets the fit choose a place for it; an entry without a
// value means no label. The result has to match the spots index by index, as ElementLoop looks
// labels up by the element's index.
std::vector<std::optional<LabelPlace>> ChartExpander::PlaceValueLabels(
    std::span<const ElementSpot> spots) {
    const ChartState& s = state_;
    // Each label measured once at the element font; the fit scales it to the size it chooses.
    const double scale = input_.UnitScale() > 0.0 ? input_.UnitScale() : 20.0;
    // A font of 10 units at scale 20 is measured at 200 twips, and a text 900 twips wide then
    // counts as 45 units. A size outside 1 to 65535 skips the measuring altogether.
    const double twips = Floor(s.elementFontSize * s.unitSize * scale + 0.5);
    std::vector<LabelText> texts(spots.size());
    for (std::size_t i = 0; i < spots.size() && twips >= 1.0 && twips <= 65535.0; ++i) {
        const ElementSpot& spot = spots[i];
        if (!spot.drawn || spot.missing) continue;
        const char16_t* cell = Cell(s.series[spot.series].valueColumn, spot.row);
        Rect bounds;
        if (cell == nullptr ||
            !input_.MeasureText(s.fontName, s.fontStyle, cell, static_cast<std::uint32_t>(twips),
                                bounds) ||
            bounds.xmax <= bounds.xmin || bounds.ymax <= bounds.ymin) {
            // The text keeps its empty size, so the list stays in step with the spots.
            continue;
        }
        texts[i] = {(bounds.xmax - bounds.xmin) / scale, (bounds.ymax - bounds.ymin) / scale};
    }
    const std::vector<LabelElement> shapes = LabelElements(s, spots);
    ValueLabelFit fit(LabelSettings(s), shapes);
    // How far the fit has come is not known; a stop takes hold at the element loop after it.
    fit.SetKeepGoing([this] { return input_.State()->KeepGoing(-1); });
    return fit.PlaceAll(texts);
}

void ChartExpander::SetValueLabel(const LabelPlace& place, const ElementSpot& spot,
                                  std::uint32_t color) {
    // Back to the screen, from the element's own origin.
    const double x = state_.Vertical() ? place.w : place.u;
    const double y = state_.Vertical() ? -place.u : -place.w;
    // The label section is expanded at the element's position, so that position is taken off
    // again.
    SetNumber(u"__chart.element.valueLabel.x", x - spot.x);
    SetNumber(u"__chart.element.valueLabel.y", y - spot.y);
    SetNumber(u"__chart.element.valueLabel.size", place.size);
    SetInteger(u"__chart.element.valueLabel.angle", place.turned ? -90 : 0);
    // Inside its element a label takes black or white against the element's colour; outside,
    // black on the plot area.
    SetColor(u"__chart.element.valueLabel.color",
             place.inside && ContrastIsWhite(color) ? 0xFFFFFFFFu : 0xFF000000u);
}

// Writes the elements in one pass, or only the pieces around them when the elements are to be read
// later. Labels and links have to exist now, because WriteMarkup appends them after this returns,
// while the elements themselves can wait.
bool ChartExpander::WriteElementLoop() {
    const ChartState& s = state_;
    const std::vector<ElementSpot> spots = ElementSpots();
    const bool labels = s.sections.valueLabel && (s.show & kShowValueLabel) != 0;
    std::vector<std::optional<LabelPlace>> places =
        labels ? PlaceValueLabels(spots) : std::vector<std::optional<LabelPlace>>{};
    if (!readsElements_) return ElementLoop(spots, places, 0, kWrittenShare, {});
    pieces_ = Pieces::kAround;
    const bool written = ElementLoop(spots, places, 0, kWrittenShare, {});
    // Put back also when the loop failed, so that no later writing is limited to the surroundings.
    pieces_ = Pieces::kAll;
    // The labels' places are kept for the elements that are written as they are read.
    places_ = std::move(places);
    return written;
}

// Writes the elements that WriteElementLoop left out and hands them to `input` in batches. Returns
// -1 when there is nothing to write this way, 1 on success and 0 when the loop stopped or a batch
// failed. It must run after WriteMarkup, which decides on this way and leaves the label places.
int ChartExpander::ReadElements(MmlMediaInput& input) {
    if (!readsElements_) return -1;
    // Cleared at once: the label places are moved out below, so a second call must find nothing to
    // do.
    readsElements_ = false;
    const std::vector<ElementSpot> spots = ElementSpots();
    const std::vector<std::optional<LabelPlace>> places = std::move(places_);
    std::u16string batch;
    const auto readBatch = [&] {
        const int read = input.ReadInPlace(batch);
        batch.clear();
        return read != 0;
    };
    // Tested after each whole element, so a batch never ends inside one and may run over this size
    // by the last element.
    constexpr std::size_t kBatchUnits = 64 * 1024;
    pieces_ = Pieces::kElements;
    elementText_ = &batch;
    // The elements see the variables as they were when the markup around them was written.
    lastElementFlags_ = -1;
    const bool read = ElementLoop(spots, places, kWrittenShare, 1000,
                                  [&] { return batch.size() < kBatchUnits || readBatch(); }) &&
                      (batch.empty() || readBatch());
    // `batch` is local, so the pointer must leave it before this returns.
    elementText_ = &markup_;
    pieces_ = Pieces::kAll;
    return read ? 1 : 0;
}

// Sets the variables of each drawn element and writes its pieces. Both passes over the elements
// use it, with their own part of the progress range and, for batches, a `written` callback after
// each element. A false from the callback ends the loop as a failure.
bool ChartExpander::ElementLoop(std::span<const ElementSpot> spots,
                                std::span<const std::optional<LabelPlace>> places, int from, int to,
                                const std::function<bool()>& written) {
    const ChartState& s = state_;
    std::int32_t row = -1;
    for (std::size_t i = 0; i < spots.size(); ++i) {
        const ElementSpot& spot = spots[i];
        if (spot.row != row) {
            row = spot.row;
            SetInteger(u"__chart.indep.index", row);
        }
        // Asked before cells that are not drawn are skipped, so a long run of them can still be
        // stopped.
        if (!KeepGoing(i, spots.size(), from, to)) return false;
        if (!spot.drawn) continue;
        // The index counts cells that are not drawn too, so an element's name depends only on its
        // row and series.
        const auto e = static_cast<std::int32_t>(i);
        const std::size_t j = spot.series;
        SetInteger(u"__chart.element.index", e);
        SetNumber(u"__chart.element.valueSize", spot.valueSize);
        SetNumber(u"__chart.element.next.baseValueSize", spot.nextBase);
        SetNumber(u"__chart.element.next.valueSize", spot.nextValue);
        // Flags seldom change from one element to the next, so they are set only when they do.
        // Code that changes this variable elsewhere has to reset `lastElementFlags_`.
        if (spot.flags != lastElementFlags_) {
            SetInteger(u"__chart.element.flags", spot.flags);
            lastElementFlags_ = spot.flags;
        }
        const auto cellColor = CellColorValue(Cell(s.series[j].colorColumn, row));
        // A colour in the element's own cell wins; otherwise the series takes its colour from the
        // list, which starts over when there are more series than colours. The list must not be
        // empty.
        const std::uint32_t color = cellColor ? *cellColor : s.colors[j % s.colors.size()];
        Set(u"__chart.element.baseColor", ChartColorText(color));
        // `places` is empty when the chart shows no labels, hence the test of its size.
        const bool withLabel = i < places.size() && places[i].has_value();
        if (withLabel) {
            SetValueLabel(*places[i], spot, color);
            const char16_t* cell = Cell(s.series[j].valueColumn, row);
            Set(u"__chart.element.valueLabel.text", XmlEscaped(cell != nullptr ? cell : u""));
        }
        const PieceSizes before = Sizes();
        if (!WriteElementPieces(e, spot.missing, withLabel, row, j, spot.x, spot.y, true)) {
            return false;
        }
        ReserveForRest(before, spots.size() - i - 1);
        if (written && !written()) return false;
    }
    return true;
}

// Gives the width as a multiple of the font height, so one measurement serves every size: 5000
// wide at a height of 2000 is 2.5 ems.
double ChartExpander::LabelWidthInEms(std::u16string_view label) {
    // Measured large, so that the ratio keeps its precision; a label that cannot be measured
    // counts as wide as the longest automatic share ("14.285714%").
    constexpr std::uint32_t kHeight = 2000;
    Rect bounds;
    if (!input_.MeasureText(state_.fontName, state_.fontStyle, label, kHeight, bounds) ||
        bounds.xmax < bounds.xmin) {
        return 5.6;
    }
    return static_cast<double>(bounds.xmax - bounds.xmin) / kHeight;
}

// Writes a pie in two passes. The first works out each slice's angles and label fit, as one label
// size can only be chosen when all are known; the second sets the variables and writes the pieces.
// `slices` holds entries only for rings whose sum is not zero, and both passes must skip the same
// rings to stay in step.
bool ChartExpander::WriteRingLoop() {
    const ChartState& s = state_;
    const std::u16string suffix = u"%" + s.suffix;
    // Each slice's angles and share first: all labels of the chart take one size.
    struct Slice {
        double angle = 0.0, nextAngle = 0.0;
        bool missing = false;
        std::u16string label;
        double width = 0.0;   // the label's, in ems
        double radius = 0.0;  // of the label's middle
        SliceLabelRun run = SliceLabelRun::kLevel;
        double inner = 0.0;       // the ring's
        double x = 0.0, y = 0.0;  // the middle of a label outside the pie
    };
    const bool labels = (s.show & kShowValueLabel) != 0;
    const double font = s.elementFontSize * s.unitSize;
    std::vector<Slice> slices;
    std::vector<double> allowed;
    double inner = s.holeRadius;
    for (std::size_t j = 0; j < s.SeriesCount(); ++j) {
        const ValueSeries& series = s.series[j];
        double angle = 0.0;
        double partial = 0.0;
        for (std::int32_t r = 0; r < s.rowCount && series.sum != 0.0; ++r) {
            Slice& slice = slices.emplace_back();
            double v = CellNumber(series.valueColumn, r, slice.missing);
            // A negative value takes no angle, so the angles never run backwards.
            if (v < 0.0) v = 0.0;
            // Of a sum of 200, values of 50 and 150 take 0 to 90 and 90 to 360 degrees. Taking off
            // 90 below turns the start of the first slice from 0 to -90.
            const double next = (v + partial) / series.sum * 360.0;
            slice.angle = angle - 90.0;
            slice.nextAngle = next - 90.0;
            slice.inner = inner;
            if (labels) {
                slice.label = FormatAxisNumber(v / series.sum * 100.0, s.precision, s.prefix,
                                               suffix, s.decimalSeparator, s.thousandSeparator);
                slice.width = LabelWidthInEms(slice.label);
                const SliceLabelPlace place = FitSliceLabel(
                    {slice.angle, slice.nextAngle, inner, inner + s.ringWidth, slice.width}, font);
                allowed.push_back(place.size);
                slice.radius = place.radius;
                slice.run = place.run;
            }
            partial += v;
            angle = next;
        }
        // A ring without slices still takes its width, so the rings outside it keep their places.
        inner += s.ringWidth + s.ringGap;
    }
    const double smallest = chart_text::SmallestLabelSize(font, s.textScale);
    std::vector<double> sizes = CommonSliceLabelSizes(allowed, smallest);
    // A pie whose largest outer slice cannot hold its label inside still names it: level just
    // past its arc, at the size of the other labels or the smallest, the pie giving it room
    // within the frame where it must.
    double shrink = 1.0;
    // The last rowCount slices are the outermost ring that has any; with no slices at all the
    // range is empty and `largest` is the end.
    const auto first = slices.end() - std::min<std::ptrdiff_t>(s.rowCount, std::ssize(slices));
    const auto largest = std::ranges::max_element(
        first, slices.end(), {}, [](const Slice& slice) { return slice.nextAngle - slice.angle; });
    // Written as "not above zero", so that a size that is not a number also counts as no room.
    if (labels && largest != slices.end() &&
        !(sizes[static_cast<std::size_t>(largest - slices.begin())] > 0.0)) {
        const double size = std::max(smallest, std::ranges::max(sizes));
        const double outer = largest->inner + s.ringWidth;
        const std::optional<OutsideSliceLabel> outside = FitOutsideSliceLabel(
            {largest->angle, largest->nextAngle, largest->inner, outer, largest->width}, size,
            (s.frame.right - s.frame.left) / 2.0, (s.frame.bottom - s.frame.top) / 2.0);
        if (outside) {
            // If the label leaves the pie an outer radius of 80 instead of 100, all radii are
            // taken times 0.8 from here on.
            shrink = outside->outer / outer;
            // The labels inside keep the one size where their smaller slices still hold it.
            for (std::size_t i = 0; shrink < 1.0 && i < slices.size(); ++i) {
                if (!(sizes[i] > 0.0)) continue;
                Slice& slice = slices[i];
                const SliceLabelPlace place =
                    FitSliceLabel({slice.angle, slice.nextAngle, shrink * slice.inner,
                                   shrink * (slice.inner + s.ringWidth), slice.width},
                                  size);
                // A label is shown at the common size or not at all. The small tolerance keeps
                // rounding from dropping a label that just fits.
                sizes[i] = place.size >= size * (1.0 - 1e-9) ? size : 0.0;
                slice.radius = place.radius;
                slice.run = place.run;
            }
            // Set after the loop, which passes over slices of size zero and so leaves this one's
            // radius and run alone.
            sizes[static_cast<std::size_t>(largest - slices.begin())] = size;
            largest->x = outside->x;
            largest->y = outside->y;
            largest->run = SliceLabelRun::kOutside;
        }
    }
    std::size_t k = 0;
    inner = s.holeRadius;
    std::int32_t e = 0;
    for (std::size_t j = 0; j < s.SeriesCount(); ++j) {
        const ValueSeries& series = s.series[j];
        SetNumber(u"__chart.element.radius.inner", shrink * inner);
        SetNumber(u"__chart.element.radius.outer", shrink * (inner + s.ringWidth));
        if (series.sum == 0.0) {
            // The index still counts the rows of an empty ring, while `k` stays, as that ring has
            // no entries in `slices`.
            e += s.rowCount;
            inner += s.ringWidth + s.ringGap;
            continue;
        }
        for (std::int32_t r = 0; r < s.rowCount; ++r, ++k) {
            if (!KeepGoing(k, slices.size(), 0, kWrittenShare)) return false;
            const Slice& slice = slices[k];
            SetNumber(u"__chart.element.angle", slice.angle);
            SetNumber(u"__chart.element.next.angle", slice.nextAngle);
            SetInteger(u"__chart.element.index", e);
            const auto color = CellColorValue(Cell(series.colorColumn, r));
            // Without a colour cell the slices are coloured by row, not by series, so a row has
            // the same colour in every ring.
            Set(u"__chart.element.baseColor",
                ChartColorText(color ? *color
                                     : s.colors[static_cast<std::size_t>(r) % s.colors.size()]));
            if (labels) {
                Set(u"__chart.element.valueLabel.text", XmlEscaped(slice.label));
                SetNumber(u"__chart.element.valueLabel.width", slice.width);
                // A size of 0 is set as well, so a slice without room does not take over the size
                // of the slice before.
                SetNumber(u"__chart.element.valueLabel.size", sizes[k]);
                SetNumber(u"__chart.element.valueLabel.radius", slice.radius);
                SetInteger(u"__chart.element.valueLabel.run", static_cast<std::int32_t>(slice.run));
                SetNumber(u"__chart.element.valueLabel.x", slice.x);
                SetNumber(u"__chart.element.valueLabel.y", slice.y);
            }
            const PieceSizes before = Sizes();
            // No origin is written: all slices share the pie's centre, where their clip stands,
            // and differ by their angles and radii.
            if (!WriteElementPieces(e, slice.missing, true, r, j, 0.0, 0.0, false)) return false;
            ReserveForRest(before, slices.size() - k - 1);
            ++e;
        }
        inner += s.ringWidth + s.ringGap;
    }
    return true;
}

// Writes the legend's background and one origin for each entry that found room, at the spot the
// layout gave it. Each entry takes its colour from the same list as the elements, by its index.
bool ChartExpander::WriteLegend() {
    const ChartState& s = state_;
    // A legend whose every entry was left out, none having room, is not drawn as an empty box.
    if (!s.LegendDrawn() ||
        (!s.legendSpots.empty() && std::ranges::none_of(s.legendSpots, &LegendSpot::shown))) {
        return true;
    }
    std::u16string& out = markup_;
    Append(out, u"<movieclip pos='%.9g,%.9g' instance='legend'>", s.legendBox.left,
           s.legendBox.top);
    if (!Expand(s.sections.legendBackground, out, kMsgExpandingLegendBackground)) return false;
    if (s.sections.legendElement) {
        const bool sideways = (s.legend & (kLegendLeft | kLegendRight)) != 0;
        // Bounded by the spots as well, so labels without a spot are left out.
        for (std::size_t k = 0; k < labels_.legend.size() && k < s.legendSpots.size(); ++k) {
            const LegendSpot& spot = s.legendSpots[k];
            if (!spot.shown) continue;
            SetInteger(u"__chart.legend.element.index", static_cast<std::int32_t>(k));
            SetColor(u"__chart.legend.element.baseColor", s.colors[k % s.colors.size()]);
            // Only a legend over or under the chart sets a width for each entry; at the sides the
            // variable is left untouched.
            if (!sideways) SetNumber(u"__chart.legend.element.width", spot.width);
            // The text as the layout shortened it where there is one, else the full label.
            Set(u"__chart.legend.element.text",
                XmlEscaped(k < s.legendShown.size() ? s.legendShown[k] : labels_.legend[k]));
            Append(out, u"<origin pos='%.9g,%.9g')>", spot.x, spot.y);
            if (!Expand(s.sections.legendElement, out, kMsgExpandingLegendElement)) return false;
            out += u"</origin>";
        }
    }
    out += u"</movieclip>";
    return true;
}

}  // namespace quenvar
