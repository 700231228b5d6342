// Where a chart's value labels go. All of a chart's labels share one size and one angle: the
// largest size, from the element font down to the smallest readable one, and upright before
// turned, at which as many labels stand as at any size and angle (each series' largest and
// smallest value's first, and of those the chart's largest and smallest value's), and no more
// of those beside their bars' ends rather than past them than at the smallest size. The labels
// of each series' largest and smallest value are placed first (those crowded out by the
// others then once more ahead of them; a line's, when still crowded out, in order of nearness
// to the plot's ends), so that they keep a place whenever one fits, at any point of that value
// where a series reaches it more than once; a line's first and last points' next. Each label is
// tried at a few places inside or beside its element (a clustered bar's label beyond its end, else
// inside that end; a stacked segment's inside it, an extreme's also toward either end of it where
// the next segment's label crowds its middle, at the smallest size across its stack's category,
// else up to its segment's ends, or past the stack's end when too long for its segment; a stacked
// area's level in its band where the band's slanting sides leave room and the bands drawn over it
// leave it showing, an extreme's else up to those sides or just past the band's edge with no
// other band between) and taken at the first one that lies in the plot area (a line's label, or a
// column's, may reach on past the plot's far side while it still reaches over its point or column),
// keeps clear of the labels placed before it (by half its size along the line it reads on, so that
// two never read as one number) and, outside its element, of every element; a line's extreme value
// with no such place may lie over the lines, clear of their markers, or where its points carry
// none, of the other series' lines, where no other order of placing the extremes spares it that. A
// label beside a point stands within 2.5 times its size of its value; one with no place is left
// out, never drawn smaller, turned on its own or moved away from its value.
// Work is in the chart's own axes: u along the independent axis, w along the value axis. Elements
// and placed labels are kept in uniform grids over the plot area, so that a try looks only at its
// neighbours and a whole chart costs about linear time for each size tried.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace quenvar {

// A box in chart axes.
struct AxisBox {
    double u0 = 0.0, u1 = 0.0, w0 = 0.0, w1 = 0.0;
};

// A region with sides across the independent axis: between u0 and u1 it spans the value axis
// from lo to hi, each running straight from its value at u0 to its value at u1. A bar is one
// with level ends, an area's band between two rows is one, so is a line's stroke.
struct Band {
    double u0 = 0.0, u1 = 0.0;
    double lo0 = 0.0, lo1 = 0.0, hi0 = 0.0, hi1 = 0.0;

    static Band Of(const AxisBox& box) { return {box.u0, box.u1, box.w0, box.w0, box.w1, box.w1}; }
    AxisBox Bounds() const;
    // The bounds of its part between `from` and `to` along the independent axis.
    AxisBox Between(double from, double to) const;
    // Whether the box and the band share more than an edge.
    bool Overlaps(const AxisBox& box) const;
    // Whether the box lies whole inside the band.
    bool Holds(const AxisBox& box) const;
};

// Bands kept in a uniform grid of cells over an area. A cell that would hold more than a few
// dozen bands counts as full, so that a chart of very many thin elements keeps a bounded grid:
// it keeps only the bounds of the bands' parts within its column, and any box that reaches
// into those overlaps (below the peak of many thin areas there is still room).
class BandGrid {
public:
    BandGrid(const AxisBox& area, double cell);
    void Add(const Band& band);
    bool AnyOverlaps(const AxisBox& box) const;

private:
    // The cells a box covers, clamped to the grid.
    void CellRange(const AxisBox& box, std::size_t& c0, std::size_t& c1, std::size_t& r0,
                   std::size_t& r1) const;
    // Grows `reach` to cover `box`.
    static void Cover(AxisBox& reach, const AxisBox& box);

    AxisBox area_;
    double cell_ = 1.0;
    std::size_t columns_ = 1;
    std::size_t rows_ = 1;
    std::vector<Band> bands_;
    std::vector<std::vector<std::uint32_t>> cells_;
    std::vector<bool> full_;
    std::vector<AxisBox> crowds_;  // a full cell's bounds of its bands
};

// Each size the labels try is this share of the one before, down to the smallest readable one.
inline constexpr double kValueLabelSizeStep = 0.9;
// Two labels keep this share of their size between them across the line they read on.
inline constexpr double kValueLabelGap = 0.15;
// A line's marker is 6 units wide. A line draws its markers only where its points stand at
// least that far apart: closer ones would merge into one band that hides the line's shape.
inline constexpr double kLineMarkerWidth = 6.0;
// Half a line's marker: 6 units and its outline.
inline constexpr double kLineMarkerHalf = 3.25;

enum class LabelElementShape { kBar, kLine, kArea };

// One drawn element in chart axes. A bar spans u0 to u1 and base to top; a point stands at u0
// and top over its base, and when it has a next point, the line or band runs on to u1, to
// nextTop over nextBase. Elements are drawn in their order: a stacked area's band drawn later
// over the same stretch hides what it covers of the bands before it.
struct LabelElement {
    double u0 = 0.0, u1 = 0.0;
    double base = 0.0, top = 0.0;
    double nextBase = 0.0, nextTop = 0.0;
    bool hasNext = false;
    bool drawn = true;  // an element under the value axis is not drawn
    // The same series' element of the row before (its band ends where this one starts), or -1.
    std::int32_t previous = -1;
    // Its series and the value it shows: each series' largest and smallest value are labelled
    // first.
    std::size_t series = 0;
    double value = 0.0;
};

struct LabelFitSettings {
    LabelElementShape shape = LabelElementShape::kBar;
    bool stacked = false;
    bool horizontal = true;  // the independent axis runs across the screen (upright columns)
    double font = 10.0;      // the element font size in units
    double smallest = 0.6;   // the least share of the font a label may shrink to (readable size)
    double depthU = 0.0;     // how far a 3D element reaches beyond its front, along each axis
    double depthW = 0.0;
    // The room along the independent axis between two stacks: a stack's category reaches half
    // of it past each of its sides.
    double gap = 0.0;
    AxisBox plot;
    // How far past the plot's far side along the independent axis a label may reach over its
    // own point or bar.
    double pastSide = 0.0;
    bool markers = true;  // a line's points carry markers
};

// A label's text as measured at the element font size, in screen units; a text of no width
// has no label.
struct LabelText {
    double width = 0.0, height = 0.0;
};

// A label's place: its centre in chart axes, its size in units, whether it is turned a quarter
// (read upward), whether it lies inside its element, whether it stands beside its bar's end
// rather than past it and whether it lies over the lines.
struct LabelPlace {
    double u = 0.0, w = 0.0;
    double size = 0.0;
    bool turned = false;
    bool inside = false;
    bool besideEnd = false;
    bool overLines = false;
};

class ValueLabelFit {
public:
    ValueLabelFit(const LabelFitSettings& settings, std::span<const LabelElement> elements);

    // The place of each element's label (`texts` runs along the elements), or nothing for a
    // label that fits nowhere at the chart's one size and angle.
    std::vector<std::optional<LabelPlace>> PlaceAll(std::span<const LabelText> texts);
    // Asked before each label is placed, as a try of a label beside thousands of thin bars
    // looks at every one of them: once it says stop, PlaceAll ends with no label placed.
    void SetKeepGoing(std::function<bool()> keepGoing) { keepGoing_ = std::move(keepGoing); }

private:
    // The one size (a share of the element font) and angle of all labels.
    struct Style {
        double scale = 1.0;
        bool turned = false;
    };
    // How well a style does: how many of the extreme values' labels stand, how many of the
    // chart's largest and smallest value's among them, how few of them only beside their bars'
    // ends, and how many labels stand in all.
    struct Score {
        std::size_t extremes = 0, chartEnds = 0, besideEnds = 0, count = 0;
        bool operator<(const Score& o) const {
            if (extremes != o.extremes) return extremes < o.extremes;
            if (chartEnds != o.chartEnds) return chartEnds < o.chartEnds;
            if (besideEnds != o.besideEnds) return besideEnds > o.besideEnds;
            return count < o.count;
        }
    };
    struct Trial {
        std::vector<std::optional<LabelPlace>> places;
        Score score;
    };

    // Places the labels in `order` (the `extremes` first ones are the extreme values') at one
    // style; nothing as soon as the score can no longer reach `wanted`.
    std::optional<Trial> TryStyle(const Style& style, std::span<const std::size_t> order,
                                  std::size_t extremes, const Score& wanted);
    // Adds a line's markers and strokes from its point `first` on. Points closer than a
    // marker's width make one solid stroke, and so do a line's points without markers: a
    // straight run of them is kept as one band, so that hundreds of rows do not fill the grids.
    void AddLine(std::size_t first);
    // Whether a line's points lie under the box of a label drawn over the lines: their
    // markers, or, where the points carry none, the lines of the other series over the label
    // or between it and its point, whose values it would seem to name. Its own line's thin
    // stroke by its point does not count.
    bool OverPointsOrOtherLines(const AxisBox& box, std::size_t index) const;
    // How far a label beside a line's point keeps from the point's centre, before its gap.
    double PointHalf() const;
    // The label's place, with the further places an `extreme` value's label may take.
    std::optional<LabelPlace> Place(std::size_t index, const LabelText& text, const Style& style,
                                    bool extreme);
    // The label's box in chart axes, centred at (u, w), at `scale` times the measured size.
    AxisBox BoxAt(double u, double w, const LabelText& text, const Style& style) const;
    // A label's size, its gap to its element, its half extents along and across the value
    // axis, and whether its element grows up the axis.
    struct Extent {
        double size;
        double pad;
        double halfU;
        double halfW;
        bool up;
    };
    Extent ExtentOf(std::size_t index, const LabelText& text, const Style& style) const;
    // How far across its bar a label inside it may reach: keeping clear of the bar's sides, up
    // to them (an area's up to its band's ends), or a stacked segment's on over the gaps beside
    // its stack, up to its category's edges. With kWhole it also reaches up to the ends of its
    // segment (an area's to its band's sides), keeping no gap from them.
    enum class Across { kClear, kWidth, kCategory, kWhole };
    // Whether the box of a label of `style` may take its place, and keeps it then.
    // With `overLines`, a label outside its element keeps clear of the lines' points only.
    bool Take(const AxisBox& box, const Style& style, bool inside, std::size_t index,
              Across across = Across::kClear, bool overLines = false);
    // Whether the box lies inside the element, or with `category` anywhere along a stacked
    // segment within its category.
    bool InsideOwn(const AxisBox& box, std::size_t index, bool category) const;
    // The highest low side and the lowest high side of the part of a stacked area's band that
    // shows between `from` and `to` along the independent axis, or nothing where the band does
    // not run over all of it or narrows to nothing as its value changes sign.
    std::optional<std::pair<double, double>> BandRoom(std::size_t index, double from,
                                                      double to) const;
    // Narrows `room` to what the band of the stretch from element `at` shows between `a` and
    // `b`; false where its value changes sign there.
    bool StretchRoom(std::size_t at, double a, double b, std::pair<double, double>& room) const;
    // Finds what the bands drawn after each stacked area's band over its stretch cover.
    void FindCovers();
    // Inside the element: centred in it, or with `atEnd` against a bar's end.
    std::optional<LabelPlace> PlaceInside(std::size_t index, const LabelText& text,
                                          const Style& style, bool atEnd, Across across);
    std::optional<LabelPlace> PlaceBeside(std::size_t index, const LabelText& text,
                                          const Style& style, bool extreme);
    // An extreme value's label beside its bar's end where its neighbours leave it no room
    // there: moved across toward one of them, or further out past them; else, for a bar short
    // enough and negative, beside its base across the zero line.
    std::optional<LabelPlace> PlaceBesideBar(std::size_t index, const LabelText& text,
                                             const Style& style);
    // Whether no other element lies between an area's label outside it and its own edge, but
    // within `gap` of that edge: a label past another area would seem to be that one's.
    bool NoneBetween(std::size_t index, const AxisBox& box, double gap) const;
    // Whether a label outside its element, in `box`, stands nearer its own element than any
    // other element that shows another value (a bar by its end, in 3D its front face's; a point
    // or an area's edge by its point), with no other bar, nor another series' line or edge,
    // across the way from the label to its own element: a reader takes a label for the element
    // nearest it. Two within `margin` as near from the box tell by the one the label's centre
    // stands over or beside. A label that stands by its own point is read as another marker of
    // its own line only where that one stands clearly nearer its box, a centred label's by more
    // than `size`. Only the elements next to it along the independent axis are looked at.
    bool NearestOwn(const AxisBox& box, std::size_t index, double margin, double size) const;
    // How a label's box stands by its own point: over or under it, centred there, or at its
    // line's first or last point reaching over it, or level with it past the line's end
    // (beside); else apart.
    enum class ByPoint { kApart, kBeside, kCentred };
    ByPoint StandsByPoint(const AxisBox& box, std::size_t index) const;
    // How far past the plot's far side a label over its own element may reach.
    double PastSide() const;
    // Whether the fit may go on, asking the check; once it said stop, false.
    bool KeepGoing();
    // The smallest share of the element font a label may take.
    double SmallestScale() const;
    // How far a stack's category reaches past each side of the stack along the independent
    // axis.
    double CategoryReach() const;
    // The highest (or, not `above`, the lowest) a line reaches between `from` and `to` along
    // the independent axis, its point included.
    double LineReach(std::size_t index, double from, double to, bool above) const;

    LabelFitSettings settings_;
    std::span<const LabelElement> elements_;
    std::span<const LabelText> texts_;
    BandGrid shapes_;
    BandGrid markers_;  // a line's points alone
    // Each series' line alone, where its points carry no markers.
    std::vector<BandGrid> strokes_;
    BandGrid labels_;
    // The same series' element of the next row, or -1.
    std::vector<std::int32_t> next_;
    // The elements stand in order along the independent axis (as a chart lays them out), so that
    // a label's neighbours are found next to its own element; else every element is looked at.
    bool ordered_ = true;
    // Each run of kSpanRun elements' lowest and highest reach along the value axis, so that a
    // label's check passes over the runs far from it.
    static constexpr std::size_t kSpanRun = 8;
    std::vector<std::pair<double, double>> spans_;
    // The largest and the smallest value labelled.
    std::array<double, 2> chartEnds_{};
    // The bands drawn after a stacked area's band over its stretch run on from its top, each
    // from the one before: together they span from its top to the lowest and the highest of
    // theirs. Those tops at its point (0) and at the next (1); its own where none is drawn after.
    struct Cover {
        double low0 = 0.0, high0 = 0.0, low1 = 0.0, high1 = 0.0;
    };
    std::vector<Cover> covers_;
    // No element.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // The next element of the same series and the same extreme value, or kNone.
    std::vector<std::size_t> tie_;
    std::function<bool()> keepGoing_;
    bool stopped_ = false;
};

}  // namespace quenvar
