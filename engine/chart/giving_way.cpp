#include "engine/chart/giving_way.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "engine/chart/category_labels.h"
#include "engine/chart/chart_frame.h"
#include "engine/chart/chart_text_fit.h"
#include "engine/chart/largest_label_room.h"
#include "engine/chart/legend_layout.h"
#include "engine/chart/value_axis_labels.h"
#include "engine/core/math_util.h"

namespace quenvar::chart_layout {

using namespace chart_text;

namespace {

// What a chart was before it gave way, restored before each way is tried; the angle is the
// category names' as chosen.
struct Undone {
    double borderX = 0.0, borderY = 0.0;
    std::int32_t legend = 0;
    double legendFactor = 0.0;
    double angle = 0.0;
};

void Restore(ChartState& s, const Undone& undone) {
    s.borderX = undone.borderX, s.borderY = undone.borderY;
    s.legend = undone.legend;
    s.legendFontSizeFactor = undone.legendFactor;
    s.indepAngle = undone.angle;
}

// Whether the plot keeps its half of the chart, also once its far end has moved in for each
// series' largest bar too thin to hold its label.
bool KeepsItsRoom(const ChartState& s, ChartTextMeasure& measure, double scale) {
    return KeepsItsShare(s) && !(LargestLabelShortfall(s, measure, scale) > 0.0);
}

// How many rows and legend entries are named.
std::size_t NamesShown(const ChartState& s, const ChartLabels& labels) {
    bool every = false;
    return NamedRows(s, labels, every) +
           static_cast<std::size_t>(std::ranges::count(s.legendSpots, true, &LegendSpot::shown));
}

// Whether the chart laid out `way` keeps its legend whole and the plot its room, and names
// every row.
bool NamesEveryRow(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                   double scale, const Undone& undone, const GiveWay& way) {
    Restore(s, undone);
    double across = 0.0, valueRoom = 0.0;
    const bool kept = LayoutFrame(s, labels, measure, scale, way, across, valueRoom);
    bool every = false;
    NamedRows(s, labels, every);
    return kept && every && KeepsItsRoom(s, measure, scale);
}

// Whether the chart laid out `beside` with its legend moved beside it names every row with the
// plot keeping its room; where the plot is short of width, the legend keeps to less of it (wraps
// narrower), as one at the side does. `beside` takes the legend's width.
bool NamesEveryRowBeside(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                         double scale, const Undone& undone, GiveWay& beside) {
    beside.legendBeside = true;
    beside.legendMost = std::numeric_limits<double>::infinity();
    if (NamesEveryRow(s, labels, measure, scale, undone, beside)) return true;
    const double shortX = 0.5 * s.width - (s.frame.right - s.frame.left);
    const double width = s.legendBox.right - s.legendBox.left;
    if (!(shortX > 0.0) || !(width - shortX > 0.0)) return false;
    beside.legendMost = width - shortX;
    return NamesEveryRow(s, labels, measure, scale, undone, beside);
}

// Lays the frame out from the common share the search chose, and gives way in steps while the
// plot keeps less than its share or a category goes unnamed: a legend that
// keeps to less room (narrower, smaller and wrapped, at the side), a side legend moved under
// the chart when it cannot keep to its room or that gives the plot more, smaller borders and
// value-axis labels, a legend under or over the chart that keeps to less height, category
// labels shortened to the room left, a legend under or over the chart moved beside it where
// that names every row; only when even that leaves the plot short are legend entries left out,
// to the last one, then the value-axis labels and the category labels. A plot short only of the
// room for its largest bars' labels takes the same steps while they name as much as before.
// Returns the way it laid the chart out.
GiveWay GiveWayInSteps(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                       double scale, const Undone& undone, GiveWay way) {
    Restore(s, undone);
    double across = 0.0, valueRoom = 0.0;
    bool kept = LayoutFrame(s, labels, measure, scale, way, across, valueRoom);
    // Each round takes one more step; a step that changes nothing ends them.
    // Category names left unnamed while the value-axis labels could be smaller: those give way
    // first.
    const auto numbersGive = [&] {
        bool every = false;
        NamedRows(s, labels, every);
        return !s.IsPie() && !every && (s.show & kShowIndepAxis) != 0 &&
               (s.show & kShowValueAxis) != 0 && !way.noValueLabels &&
               s.valueFontSize >
                   SmallestLabelSize(s.frameFontSize * s.unitSize, s.textScale) + 1e-9;
    };
    for (int round = 0; round < 16 && (!KeepsItsRoom(s, measure, scale) || !kept || numbersGive());
         ++round) {
        // A plot that keeps its half may still be short of the room its far end gives the
        // largest bars' labels: the texts then give way as far as no name is lost.
        const double labelsShort =
            kept && KeepsItsShare(s) ? LargestLabelShortfall(s, measure, scale) : 0.0;
        const bool forLabels = labelsShort > 0.0;
        const double shortX = forLabels && s.Vertical()
                                  ? labelsShort
                                  : 0.5 * s.width - (s.frame.right - s.frame.left);
        const double shortY = 0.5 * s.height - (s.frame.bottom - s.frame.top);
        const bool sideways = (s.legend & (kLegendLeft | kLegendRight)) != 0;
        // Value-axis labels take width beside a vertical axis, height under a horizontal one.
        const double valueShort = s.Vertical() ? shortY : shortX;
        const double smallestValue = SmallestLabelSize(s.frameFontSize * s.unitSize, s.textScale);
        const double legendWidth = s.legendBox.right - s.legendBox.left;
        const double legendHeight = s.legendBox.bottom - s.legendBox.top;
        // A legend that is to keep to less room must make some.
        const auto less = [&](double room) { return room < way.legendMost - 0.5; };
        // Category labels under the axis take height; turned ones reach left of the frame by
        // their turned length too. They keep at least half their room each round.
        const bool turnedUnder = !s.IsPie() && !s.Vertical() && s.indepAngle != 0.0;
        // An area's first and last labels, centred on the frame's edges, keep it in.
        const bool edges = !s.IsPie() && !s.Vertical() && s.area;
        const double labelShort = turnedUnder || edges ? std::max(shortX, shortY)
                                  : s.Vertical()       ? shortX
                                                       : shortY;
        const double labelRoom = std::max(0.5 * across, across - labelShort);
        const bool labelsGive =
            !s.IsPie() && across > 0.0 && labelShort > 0.0 && labelRoom < way.indepMost - 0.5;
        // The category labels can make room as long as they can be shortened or thinned.
        const bool labelsMayGive = !s.IsPie() && across > 0.0 && (way.firstWords || labelsGive);
        const GiveWay before = way;
        const std::size_t named = forLabels ? NamesShown(s, labels) : 0;
        if (KeepsItsShare(s) && kept && !forLabels) {
            way.valueFont = smallestValue;
        } else if (s.LegendLaidOut() && sideways && !kept) {
            way.legendUnder = true;
            way.legendMost = std::numeric_limits<double>::infinity();
        } else if (s.LegendLaidOut() && sideways && shortX > 0.0) {
            // Under the chart a legend takes height, which a plot short of width can spare.
            if (shortY <= 0.0 || legendWidth - shortX <= 0.0 || !less(legendWidth - shortX)) {
                way.legendUnder = true;
                way.legendMost = std::numeric_limits<double>::infinity();
            } else {
                way.legendMost = legendWidth - shortX;
            }
        } else if (!way.smallBorders) {
            // The value-axis labels get smaller as far as the plot is short of their room.
            way.smallBorders = true;
            if (valueShort > 0.0 && valueRoom > 0.0) {
                way.valueFont =
                    std::max(smallestValue,
                             s.valueFontSize * std::max(0.0, valueRoom - valueShort) / valueRoom);
            }
        } else if (valueRoom > 0.0 && s.valueFontSize > smallestValue + 1e-9) {
            // Still short: they take their smallest size, also above the plot.
            way.valueFont = smallestValue;
        } else if (s.LegendLaidOut() && !sideways && shortY > 0.0 &&
                   less(std::max(labelsMayGive ? s.legendLeastHeight : 0.0,
                                 legendHeight - shortY))) {
            // It keeps a line for each entry while the category labels can still give way.
            way.legendMost =
                std::max(labelsMayGive ? s.legendLeastHeight : 0.0, legendHeight - shortY);
        } else if (labelsGive) {
            way.indepMost = labelRoom;
        } else if (forLabels) {
            break;
        } else if (!s.IsPie() && across > 0.0 && labelShort > 0.0 && way.firstWords) {
            // Labels whose first word cannot stand in the room are left out, the rest kept;
            // first, a legend under or over the chart moves beside it where that names every
            // row with the plot keeping its room: a wide, low chart has width to spare, and a
            // legend beside it wraps narrower where the plot needs the width.
            GiveWay beside = way;
            if (!sideways && !way.legendUnder && s.LegendLaidOut() &&
                NamesEveryRowBeside(s, labels, measure, scale, undone, beside)) {
                way = beside;
            } else {
                way.firstWords = false;
                way.indepMost = std::min(way.indepMost, labelRoom);
            }
        } else if (s.LegendLaidOut()) {
            way.noLegend = true;
        } else if ((s.show & kShowValueAxis) != 0 && !way.noValueLabels) {
            way.noValueLabels = true;
        } else if (!s.IsPie() && across > 0.0 && way.indepMost > 0.0) {
            way.indepMost = 0.0;
        } else {
            break;
        }
        Restore(s, undone);
        kept = LayoutFrame(s, labels, measure, scale, way, across, valueRoom);
        if (forLabels && (!kept || !KeepsItsShare(s) || NamesShown(s, labels) < named)) {
            way = before;
            Restore(s, undone);
            kept = LayoutFrame(s, labels, measure, scale, way, across, valueRoom);
            break;
        }
    }
    return way;
}

// The size (twips) of category names at their share of the chart's texts, as they are set.
std::uint32_t NamesTwips(const ChartState& s, double share, double scale) {
    const double own = s.frameFontSize * s.unitSize;
    if (!(own > 0.0)) return 0;
    return static_cast<std::uint32_t>(
        Floor(TwipsOf(own * scale) * CommonSize(s, own, share) / own));
}

// Common shares closer than this are one size to the reader.
constexpr double kShareStep = 0.02;
// Upright names are kept while their share is within this of a turned angle's.
constexpr double kUprightKept = 0.9;
// A role grows back while the plot keeps this much of its width and height: past that it takes
// the plot's room, not room it had to spare.
constexpr double kPlotKeptOnGrowing = 0.9;
// The legend grows back to no more than this times the larger of the names and the numbers,
// the numbers beside upright names to no more than this times the names.
constexpr double kLegendOverTexts = 1.5;

// Whether every role stands whole at the way's common share after LayoutFrame: each category
// named on its own at its full share and at `angle`, each legend entry whole at its share, and
// the plot keeps its half.
bool AllWhole(const ChartState& s, const ChartLabels& labels, const GiveWay& way,
              const Undone& undone, bool kept, ChartTextMeasure& measure, double scale) {
    if (!kept || !KeepsItsRoom(s, measure, scale)) return false;
    if (s.LegendLaidOut()) {
        const double factor = LegendFactorAt(s, undone.legendFactor, way);
        if (std::fabs(s.legendFontSizeFactor - factor) > 1e-9 * std::max(factor, 1.0) ||
            !std::ranges::all_of(s.legendSpots,
                                 [](const LegendSpot& spot) { return spot.shown; }) ||
            (!s.legendShown.empty() && s.legendShown != labels.legend)) {
            return false;
        }
    }
    if ((s.show & kShowIndepAxis) == 0) return true;
    if (s.indepAngle != undone.angle || s.indepLabelStep != 1 ||
        TwipsOf(s.indepFontSize * scale) < NamesTwips(s, way.common, scale)) {
        return false;
    }
    for (std::size_t i = 0; i < s.indepShown.size() && i < labels.indep.size(); ++i) {
        if (s.indepShown[i] != labels.indep[i]) return false;
    }
    return true;
}

// The largest common share, from the whole size down to the smallest a reader reads, at which
// every role stands whole with the names at `undone.angle`; 0 when none does. Each share tried
// measures each role once.
double LargestWholeShare(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                         double scale, const Undone& undone, GiveWay way) {
    way.turn = false;
    const double own = s.frameFontSize * s.unitSize;
    const auto whole = [&](double share) {
        Restore(s, undone);
        way.common = share;
        double across = 0.0, valueRoom = 0.0;
        const bool kept = LayoutFrame(s, labels, measure, scale, way, across, valueRoom);
        return AllWhole(s, labels, way, undone, kept, measure, scale);
    };
    const double least = SmallestLabelFactor(own, s.textScale);
    if (!whole(least)) return 0.0;
    if (least >= 1.0 - kShareStep || whole(1.0)) return 1.0;
    double low = least, high = 1.0;
    if ((s.show & kShowIndepAxis) != 0 && TwipsOf(own * scale) > 0) {
        // The names set themselves as large as they stand: where they are what holds the
        // share back, theirs is the share.
        const double taken =
            std::min(1.0, (TwipsOf(s.indepFontSize * scale) + 0.5) / TwipsOf(own * scale));
        if (taken > least && taken < 1.0) {
            if (whole(taken)) return taken;
            high = taken;
        }
    }
    while (high - low > kShareStep) {
        const double mid = (low + high) / 2.0;
        (whole(mid) ? low : high) = mid;
    }
    return low;
}

// Where no angle holds every role whole even at the smallest size: the gentlest of `ways` (as
// is, smaller borders, a side legend under the chart) at which the plot keeps its half with the
// names at their smallest and at the angle that thins them least; where none does, the one that
// names the most rows. Thinning is the last resort, so these outer steps come before it: the
// steps that follow would stop at the first angle that leaves the plot its half.
GiveWay LeastThinnedWay(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                        double scale, const Undone& undone, std::span<const GiveWay> ways) {
    const double least = SmallestLabelFactor(s.frameFontSize * s.unitSize, s.textScale);
    GiveWay best = ways.front();
    best.common = least;
    if ((s.show & kShowIndepAxis) == 0) return best;
    std::tuple<bool, bool, bool, std::size_t> bestScore{};
    for (std::size_t i = 0; i < ways.size(); ++i) {
        GiveWay way = ways[i];
        way.common = least;
        Restore(s, undone);
        double across = 0.0, valueRoom = 0.0;
        const bool within = LayoutFrame(s, labels, measure, scale, way, across, valueRoom) &&
                            KeepsItsRoom(s, measure, scale);
        bool every = false;
        const std::size_t named = NamedRows(s, labels, every);
        const auto score = std::tuple(within && every, every, within, named);
        if (i == 0 || score > bestScore) bestScore = score, best = way;
        // A gentler way that keeps the plot's half is not given up for more names.
        if (within) break;
    }
    return best;
}

// Chooses the common share of the category names, the value-axis numbers and the legend, and
// the names' angle: for each angle tried (upright, 45 and 90 degrees, or only the one the chart
// sets), the largest share at which every role stands whole and the plot keeps its half. The
// largest wins, upright while within kUprightKept of it. Where none holds even at the smallest
// size, the borders get smaller and a side legend moves under the chart; where still none, all
// take their smallest size and the names are shortened or thinned in the steps that follow.
GiveWay ChooseCommonShare(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                          double scale, Undone& undone) {
    GiveWay way;
    if (s.IsPie()) return way;
    const bool turns = (s.show & kShowIndepAxis) != 0 && !s.Vertical() && s.indepAngle == 0.0;
    const double least = SmallestLabelFactor(s.frameFontSize * s.unitSize, s.textScale);
    std::vector<GiveWay> ways(1);
    ways.push_back(ways.back());
    ways.back().smallBorders = true;
    if (s.LegendLaidOut() && (s.legend & (kLegendLeft | kLegendRight)) != 0) {
        ways.push_back(ways.back());
        ways.back().legendUnder = true;
    }
    if ((s.show & kShowIndepAxis) != 0) {
        // Names that even at their smallest, a line and its gap apart, outnumber the axis'
        // length cannot stand one a row at any angle or share: they thin at their smallest.
        const double line = 1.25 * CommonSize(s, s.frameFontSize * s.unitSize, least);
        const double length = s.Vertical() ? s.height - 2.0 * s.borderY : s.width - 2.0 * s.borderX;
        if (IndepCount(s) * line > length) {
            return LeastThinnedWay(s, labels, measure, scale, undone, ways);
        }
    }
    std::vector<double> angles{s.indepAngle};
    if (turns) angles = {0.0, 45.0, 90.0};
    double bestShare = 0.0, bestAngle = undone.angle;
    GiveWay best;
    for (const GiveWay& outer : ways) {
        double share = 0.0, angle = undone.angle, upright = 0.0;
        for (const double a : angles) {
            Undone at = undone;
            at.angle = a;
            const double whole = LargestWholeShare(s, labels, measure, scale, at, outer);
            if (a == 0.0) upright = whole;
            if (whole > share) share = whole, angle = a;
            if (share >= 1.0) break;
        }
        if (upright > 0.0 && upright >= kUprightKept * share) share = upright, angle = 0.0;
        // An earlier, gentler way is kept while within a tenth of a later one.
        if (share > 0.0 && (bestShare == 0.0 || bestShare < kUprightKept * share)) {
            bestShare = share, bestAngle = angle, best = outer;
        }
        if (bestShare >= 1.0) break;
    }
    if (bestShare > 0.0) {
        best.common = bestShare;
        best.turn = false;
        undone.angle = bestAngle;
    } else {
        best = LeastThinnedWay(s, labels, measure, scale, undone, ways);
    }
    return best;
}

// What a further growing must keep of the chart as it was laid out.
struct LaidOut {
    std::uint32_t names = 0;  // twips
    std::int32_t step = 1;
    double angle = 0.0;
    std::vector<std::u16string> shown;
    std::vector<bool> entries;
    double legendFactor = 0.0;
    double plotWidth = 0.0, plotHeight = 0.0;
    bool share = false;
    bool kept = false;
    bool ends = false;  // the value axis keeps its ends

    LaidOut(const ChartState& s, double scale, bool keepsRoom, bool legendKept, bool keepsEnds)
        : names(TwipsOf(s.indepFontSize * scale)),
          step(s.indepLabelStep),
          angle(s.indepAngle),
          shown(s.indepShown),
          legendFactor(s.legendFontSizeFactor),
          plotWidth(s.frame.right - s.frame.left),
          plotHeight(s.frame.bottom - s.frame.top),
          share(keepsRoom),
          kept(legendKept),
          ends(keepsEnds) {
        for (const LegendSpot& spot : s.legendSpots) entries.push_back(spot.shown);
    }
    // Whether `now` keeps every name, entry, the plot's room and the value axis' ends of this
    // layout, the names at
    // `grownNames` twips or more, where they grew, else at their size.
    bool KeptBy(const LaidOut& now, std::uint32_t grownNames = 0) const {
        return (grownNames > 0 ? now.names >= grownNames : now.names == names) &&
               now.step == step && now.angle == angle && now.shown == shown &&
               now.entries == entries && now.legendFactor >= legendFactor - 1e-9 &&
               (now.share || !share) && (now.kept || !kept) && (now.ends || !ends) &&
               now.plotWidth >= kPlotKeptOnGrowing * plotWidth &&
               now.plotHeight >= kPlotKeptOnGrowing * plotHeight;
    }
};

// The category names, the value-axis numbers, then the legend grow back toward their own size
// where they have room to spare: the names, entries, the plot and the value axis' ends keep what
// they have. The numbers grow to no more than kLegendOverTexts times the names (under
// horizontal bars, the names' size), the legend to kLegendOverTexts times the larger of the
// names and the numbers. Leaves the chart laid out.
void GrowBack(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure, double scale,
              const Undone& undone, GiveWay way) {
    double across = 0.0, valueRoom = 0.0;
    Restore(s, undone);
    const bool baseKept = LayoutFrame(s, labels, measure, scale, way, across, valueRoom);
    LaidOut base(s, scale, KeepsItsRoom(s, measure, scale), baseKept,
                 KeepsItsEnds(s, measure, scale));
    const bool whole =
        s.indepLabelStep == 1 && (s.indepShown.empty() || s.indepShown == labels.indep);
    const double own = s.frameFontSize * s.unitSize;
    const auto grows = [&](const GiveWay& trial) {
        Restore(s, undone);
        const bool kept = LayoutFrame(s, labels, measure, scale, trial, across, valueRoom);
        const std::uint32_t names =
            trial.namesShare > 0.0 ? NamesTwips(s, trial.namesShare, scale) : 0;
        return base.KeptBy(LaidOut(s, scale, KeepsItsRoom(s, measure, scale), kept,
                                   KeepsItsEnds(s, measure, scale)),
                           names);
    };
    // The largest size from `from` to `to` at which `set` keeps the chart, by halves.
    const auto largest = [&](double from, double to, const auto& set) {
        if (!(to > from * (1.0 + kShareStep))) return from;
        GiveWay trial = way;
        set(trial, to);
        if (grows(trial)) return to;
        for (int i = 0; i < 3; ++i) {
            const double mid = (from + to) / 2.0;
            trial = way;
            set(trial, mid);
            (grows(trial) ? from : to) = mid;
        }
        return from;
    };
    const double common = CommonSize(s, own, way.common);
    const bool numbers = (s.show & kShowValueAxis) != 0 && !way.noValueLabels;
    if ((s.show & kShowIndepAxis) != 0 && whole && base.names == NamesTwips(s, way.common, scale)) {
        // Names that stand whole may grow, every one still whole; the others then keep them
        // at that size, and the plot the room it had. Numbers that gave way more hold them to
        // kLegendOverTexts times their size, as the numbers may grow back only so far beside them.
        const double numbersNow =
            way.valueFont > 0.0 ? way.valueFont : CommonSize(s, own, way.common);
        const double most = numbers ? std::min(own, kLegendOverTexts * numbersNow) : own;
        const double names = largest(common, std::max(common, most),
                                     [&](GiveWay& w, double size) { w.namesShare = size / own; });
        if (names > common) {
            way.namesShare = names / own;
            Restore(s, undone);
            const bool kept = LayoutFrame(s, labels, measure, scale, way, across, valueRoom);
            LaidOut grown(s, scale, KeepsItsRoom(s, measure, scale), kept,
                          KeepsItsEnds(s, measure, scale));
            grown.plotWidth = base.plotWidth, grown.plotHeight = base.plotHeight;
            base = std::move(grown);
        }
    }
    // Numbers that would crowd the axis into a longer step, further from the data, stay as
    // they are.
    if (numbers && base.ends) {
        const double now = way.valueFont > 0.0 ? way.valueFont : CommonSize(s, own, way.common);
        // In proportion to the names beside them: no more than the legend is. Under horizontal
        // bars the numbers end the names' column, which wrapping holds small: there numbers
        // larger than the names read out of proportion, and grow back no larger than them.
        const double over = s.Vertical() && !s.area ? 1.0 : kLegendOverTexts;
        const double most =
            (s.show & kShowIndepAxis) != 0 ? std::min(own, over * base.names / scale) : own;
        way.valueFont =
            largest(now, std::max(now, most), [](GiveWay& w, double size) { w.valueFont = size; });
    }
    const double legendOwn = undone.legendFactor * own;
    if (s.LegendLaidOut() && !way.noLegend && legendOwn > 0.0) {
        const double texts =
            std::max(numbers ? way.valueFont : 0.0,
                     (s.show & kShowIndepAxis) != 0 && !s.IsPie() ? base.names / scale : 0.0);
        const double most = texts > 0.0 ? std::min(legendOwn, kLegendOverTexts * texts) : legendOwn;
        const double now = base.legendFactor * own;
        const double size = largest(
            now, most, [&](GiveWay& w, double grown) { w.legendShare = grown / legendOwn; });
        if (size > now) way.legendShare = size / legendOwn;
    }
    Restore(s, undone);
    LayoutFrame(s, labels, measure, scale, way, across, valueRoom);
}

}  // namespace

void LayoutGivingWay(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                     double scale) {
    Undone undone{s.borderX, s.borderY, s.legend, s.legendFontSizeFactor, s.indepAngle};
    GiveWay way = ChooseCommonShare(s, labels, measure, scale, undone);
    way = GiveWayInSteps(s, labels, measure, scale, undone, way);
    // A chart that turned its names in the steps keeps that angle.
    undone.angle = s.indepAngle;
    GrowBack(s, labels, measure, scale, undone, way);
}

}  // namespace quenvar::chart_layout
