#include "engine/chart/value_label_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

namespace quenvar {
namespace {

// Boxes that only touch do not overlap: rounding of the placed texts stays within this.
constexpr double kTouch = 1e-6;
// Most cells along each side of a grid: a huge plot area under a small font stays cheap.
constexpr double kMaxCells = 256.0;
// Most bands a cell keeps before it counts as full.
constexpr std::size_t kMaxBandsPerCell = 64;
// Half a line's stroke (2 units).
constexpr double kStrokeHalf = 1.0;
// The outline every element is drawn with reaches this far beyond its shape.
constexpr double kOutline = 0.25;
// How far a line's points may stray from the straight chord a run of them is kept as.
constexpr double kRunSlack = 0.5;
// The farthest a label beside a point may stand from its value along the value axis, its
// nearest edge from the point, in shares of its size: a reader's 2.5, less the room the
// measured text keeps around its ink.
constexpr double kFarthestBeside = 2.4;

double At(double u0, double u1, double v0, double v1, double u) {
    if (!(u1 > u0)) return v0;
    return v0 + (v1 - v0) * (u - u0) / (u1 - u0);
}

// Where on [0, 1] a straight function from `a` to `b` stays below `limit` (or, with `above`,
// above it): false when nowhere.
bool Where(double a, double b, double limit, bool above, double& from, double& to) {
    if (above) {
        a = -a, b = -b, limit = -limit;
    }
    const bool atA = a < limit;
    const bool atB = b < limit;
    if (atA && atB) {
        from = 0.0, to = 1.0;
    } else if (!atA && !atB) {
        return false;
    } else {
        const double t = (limit - a) / (b - a);
        from = atA ? 0.0 : t;
        to = atA ? t : 1.0;
    }
    return true;
}

AxisBox Grown(const AxisBox& box, double by) {
    return {box.u0 - by, box.u1 + by, box.w0 - by, box.w1 + by};
}

// Whether two boxes share more than an edge.
bool Meet(const AxisBox& a, const AxisBox& b) {
    return std::min(a.u1, b.u1) - std::max(a.u0, b.u0) > kTouch &&
           std::min(a.w1, b.w1) - std::max(a.w0, b.w0) > kTouch;
}

// The bands that hold a line's stroke along the chord from (u0, w0) to (u1, w1), its points
// within `slack` of the chord along the value axis: a slanted stroke is thicker across the
// independent axis, but reaches no further along the value axis than its ends and half its
// width. Their count.
std::size_t StrokeBands(double u0, double w0, double u1, double w1, double slack,
                        std::array<Band, 3>& bands) {
    const double reach = kStrokeHalf + kOutline;
    const double slope = (w1 - w0) / (u1 - u0);
    const double half = reach * std::sqrt(1.0 + slope * slope) + slack;
    const double lowest = std::min(w0, w1) - reach - slack;
    const double highest = std::max(w0, w1) + reach + slack;
    const auto low = [&](double u) { return std::max(At(u0, u1, w0, w1, u) - half, lowest); };
    const auto high = [&](double u) { return std::min(At(u0, u1, w0, w1, u) + half, highest); };
    // Where each side of the slanted band meets its level limit.
    std::array<double, 4> cuts{u0, u1, u0, u1};
    if (slope != 0.0) {
        cuts[2] = std::clamp(u0 + (lowest + half - w0) / slope, u0, u1);
        cuts[3] = std::clamp(u0 + (highest - half - w0) / slope, u0, u1);
    }
    std::ranges::sort(cuts);
    std::size_t count = 0;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        const double a = cuts[k], b = cuts[k + 1];
        if (b > a) bands[count++] = {a, b, low(a), low(b), high(a), high(b)};
    }
    return count;
}

// How far a box stands from a stretch from u0 to u1 at w along the value axis (an element's end
// or point), and how far its centre lies off the stretch: across the value axis where the box
// stands past the stretch along it, along the value axis where the box stands beside it.
struct Nearness {
    double box = 0.0, across = 0.0;
};

// How far a box stands off a stretch from `from` to `to` along one axis.
double Off(double low, double high, double from, double to) {
    return std::max(0.0, std::max(from - high, low - to));
}

Nearness NearnessOf(const AxisBox& box, double u0, double u1, double w) {
    const double du = Off(box.u0, box.u1, u0, u1);
    const double dw = Off(box.w0, box.w1, w, w);
    const double cu = (box.u0 + box.u1) / 2.0;
    const double offU = std::fabs(cu - std::clamp(cu, u0, u1));
    const double offW = std::fabs((box.w0 + box.w1) / 2.0 - w);
    // Most boxes stand straight past an element's end or beside it.
    if (du == 0.0) return {dw, offU};
    if (dw == 0.0) return {du, offW};
    return {std::sqrt(du * du + dw * dw), std::sqrt(offU * offU + offW * offW)};
}

// Whether a reader takes a label for `other` rather than its own element: the one clearly
// nearer its box, else, where both stand about as near (within `margin`), the one its centre
// stands over, or beside, across the value axis.
bool ReadsAsOther(const Nearness& own, const Nearness& other, double margin) {
    if (other.box < own.box - margin) return true;
    if (other.box > own.box + margin) return false;
    if (std::fabs(other.across - own.across) > kTouch) return other.across < own.across;
    return other.box <= own.box;
}

// Twice the signed area of the triangle a, b, c: which side of a-b c lies on.
double Turn(double au, double aw, double bu, double bw, double cu, double cw) {
    return (bu - au) * (cw - aw) - (bw - aw) * (cu - au);
}

// Whether the segments p-q and a-b cross, each reaching past the other's line.
bool SegmentsCross(double pu, double pw, double qu, double qw, double au, double aw, double bu,
                   double bw) {
    const double a = Turn(pu, pw, qu, qw, au, aw);
    const double b = Turn(pu, pw, qu, qw, bu, bw);
    const double p = Turn(au, aw, bu, bw, pu, pw);
    const double q = Turn(au, aw, bu, bw, qu, qw);
    return ((a > 0.0 && b < 0.0) || (a < 0.0 && b > 0.0)) &&
           ((p > 0.0 && q < 0.0) || (p < 0.0 && q > 0.0));
}

// Whether the segment p-q runs through the inside of the box (not only along its edge).
bool SegmentThrough(double pu, double pw, double qu, double qw, const AxisBox& box) {
    const AxisBox inner = Grown(box, -kTouch);
    if (!(inner.u1 > inner.u0) || !(inner.w1 > inner.w0)) return false;
    // The part of the segment within the box's sides along each axis in turn.
    double from = 0.0, to = 1.0;
    for (const auto& [p, q, low, high] :
         {std::array{pu, qu, inner.u0, inner.u1}, std::array{pw, qw, inner.w0, inner.w1}}) {
        const double d = q - p;
        if (d == 0.0) {
            if (p <= low || p >= high) return false;
            continue;
        }
        const double t0 = (low - p) / d;
        const double t1 = (high - p) / d;
        from = std::max(from, std::min(t0, t1));
        to = std::min(to, std::max(t0, t1));
    }
    return to > from;
}

bool Finite(const AxisBox& box) {
    return std::isfinite(box.u0) && std::isfinite(box.u1) && std::isfinite(box.w0) &&
           std::isfinite(box.w1);
}

}  // namespace

AxisBox Band::Bounds() const {
    return {u0, u1, std::min(lo0, lo1), std::max(hi0, hi1)};
}

AxisBox Band::Between(double from, double to) const {
    const double a = std::clamp(from, u0, u1);
    const double b = std::clamp(to, u0, u1);
    return {a, b, std::min(At(u0, u1, lo0, lo1, a), At(u0, u1, lo0, lo1, b)),
            std::max(At(u0, u1, hi0, hi1, a), At(u0, u1, hi0, hi1, b))};
}

bool Band::Overlaps(const AxisBox& box) const {
    const double a = std::max(u0, box.u0);
    const double b = std::min(u1, box.u1);
    if (b - a <= kTouch) return false;
    // Somewhere on [a, b] the band's low side lies under the box's top while its high side lies
    // over the box's bottom; each holds on one stretch, since the sides are straight.
    double f0 = 0, f1 = 0, g0 = 0, g1 = 0;
    if (!Where(At(u0, u1, lo0, lo1, a), At(u0, u1, lo0, lo1, b), box.w1 - kTouch, false, f0, f1) ||
        !Where(At(u0, u1, hi0, hi1, a), At(u0, u1, hi0, hi1, b), box.w0 + kTouch, true, g0, g1)) {
        return false;
    }
    return std::min(f1, g1) > std::max(f0, g0);
}

bool Band::Holds(const AxisBox& box) const {
    if (box.u0 < u0 - kTouch || box.u1 > u1 + kTouch) return false;
    for (const double u : {box.u0, box.u1}) {
        if (At(u0, u1, lo0, lo1, u) > box.w0 + kTouch) return false;
        if (At(u0, u1, hi0, hi1, u) < box.w1 - kTouch) return false;
    }
    return true;
}

BandGrid::BandGrid(const AxisBox& area, double cell) : area_(Finite(area) ? area : AxisBox{}) {
    // Written so that a NaN takes the fallback.
    const double width = area_.u1 - area_.u0 >= 1.0 ? area_.u1 - area_.u0 : 1.0;
    const double height = area_.w1 - area_.w0 >= 1.0 ? area_.w1 - area_.w0 : 1.0;
    const double wanted = std::isfinite(cell) && cell > 0.0 ? cell : 1.0;
    cell_ = std::max({wanted, width / kMaxCells, height / kMaxCells});
    columns_ = static_cast<std::size_t>(std::ceil(width / cell_));
    rows_ = static_cast<std::size_t>(std::ceil(height / cell_));
    columns_ = std::clamp<std::size_t>(columns_, 1, static_cast<std::size_t>(kMaxCells));
    rows_ = std::clamp<std::size_t>(rows_, 1, static_cast<std::size_t>(kMaxCells));
    cells_.resize(columns_ * rows_);
    full_.resize(columns_ * rows_);
    constexpr double kInf = std::numeric_limits<double>::infinity();
    crowds_.assign(columns_ * rows_, AxisBox{kInf, -kInf, kInf, -kInf});
}

void BandGrid::CellRange(const AxisBox& box, std::size_t& c0, std::size_t& c1, std::size_t& r0,
                         std::size_t& r1) const {
    const auto index = [this](double at, double origin, std::size_t count) {
        const double cell = std::floor((at - origin) / cell_);
        if (!(cell > 0.0)) return std::size_t{0};
        return static_cast<std::size_t>(std::min(cell, static_cast<double>(count - 1)));
    };
    c0 = index(box.u0, area_.u0, columns_);
    c1 = index(box.u1, area_.u0, columns_);
    r0 = index(box.w0, area_.w0, rows_);
    r1 = index(box.w1, area_.w0, rows_);
}

void BandGrid::Add(const Band& band) {
    const AxisBox bounds = band.Bounds();
    if (!Finite(bounds)) return;
    const auto number = static_cast<std::uint32_t>(bands_.size());
    bands_.push_back(band);
    std::size_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    CellRange(bounds, c0, c1, r0, r1);
    for (std::size_t r = r0; r <= r1; ++r) {
        for (std::size_t c = c0; c <= c1; ++c) {
            const std::size_t cell = r * columns_ + c;
            if (!full_[cell] && cells_[cell].size() < kMaxBandsPerCell) {
                cells_[cell].push_back(number);
                continue;
            }
            // A full cell keeps only where its bands reach along its column; the first and the
            // last column run on past the area, as CellRange clamps to them.
            constexpr double kInf = std::numeric_limits<double>::infinity();
            const double from = c == 0 ? -kInf : area_.u0 + static_cast<double>(c) * cell_;
            const double to =
                c + 1 == columns_ ? kInf : area_.u0 + static_cast<double>(c + 1) * cell_;
            AxisBox& reach = crowds_[cell];
            for (const std::uint32_t held : cells_[cell]) {
                Cover(reach, bands_[held].Between(from, to));
            }
            Cover(reach, band.Between(from, to));
            full_[cell] = true;
            std::vector<std::uint32_t>().swap(cells_[cell]);
        }
    }
}

void BandGrid::Cover(AxisBox& reach, const AxisBox& box) {
    reach = {std::min(reach.u0, box.u0), std::max(reach.u1, box.u1), std::min(reach.w0, box.w0),
             std::max(reach.w1, box.w1)};
}

bool BandGrid::AnyOverlaps(const AxisBox& box) const {
    std::size_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    CellRange(box, c0, c1, r0, r1);
    for (std::size_t r = r0; r <= r1; ++r) {
        for (std::size_t c = c0; c <= c1; ++c) {
            const std::size_t cell = r * columns_ + c;
            if (full_[cell] && Meet(crowds_[cell], box)) return true;
            for (const std::uint32_t number : cells_[cell]) {
                if (bands_[number].Overlaps(box)) return true;
            }
        }
    }
    return false;
}

ValueLabelFit::ValueLabelFit(const LabelFitSettings& settings,
                             std::span<const LabelElement> elements)
    : settings_(settings),
      elements_(elements),
      shapes_(settings.plot, 2.0 * settings.font),
      markers_(settings.plot, 2.0 * settings.font),
      labels_(settings.plot, 2.0 * settings.font),
      next_(elements.size(), -1) {
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0 && (elements[i].u0 < elements[i - 1].u0 || elements[i].u1 < elements[i - 1].u1)) {
            ordered_ = false;
        }
        const std::int32_t previous = elements[i].previous;
        if (previous >= 0 && static_cast<std::size_t>(previous) < i) {
            next_[static_cast<std::size_t>(previous)] = static_cast<std::int32_t>(i);
        }
    }
    // How far each run of elements reaches along the value axis: a bar from its base to its
    // end, a point on to its next one.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    spans_.assign((elements.size() + kSpanRun - 1) / kSpanRun, {kInf, -kInf});
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const LabelElement& e = elements[i];
        if (!e.drawn) continue;
        const double from = settings.shape == LabelElementShape::kBar ? e.base
                            : e.hasNext                               ? e.nextTop
                                                                      : e.top;
        auto& [low, high] = spans_[i / kSpanRun];
        low = std::min({low, e.top, from});
        high = std::max({high, e.top, from});
    }
    if (settings.shape == LabelElementShape::kLine && !settings.markers) {
        std::size_t series = 0;
        for (const LabelElement& e : elements) {
            if (e.drawn && e.series < elements.size()) series = std::max(series, e.series + 1);
        }
        strokes_.assign(series, BandGrid(settings.plot, 2.0 * settings.font));
    }
    for (const LabelElement& e : elements) {
        if (!e.drawn) continue;
        const double low = std::min(e.base, e.top);
        const double high = std::max(e.base, e.top);
        switch (settings.shape) {
            case LabelElementShape::kBar:
                shapes_.Add(Band::Of(
                    Grown({e.u0, e.u1 + settings.depthU, low, high + settings.depthW}, kOutline)));
                break;
            case LabelElementShape::kLine:
                if (e.previous < 0) AddLine(static_cast<std::size_t>(&e - elements.data()));
                break;
            case LabelElementShape::kArea:
                if (e.hasNext) {
                    shapes_.Add({e.u0, e.u1, low - kOutline,
                                 std::min(e.nextBase, e.nextTop) - kOutline, high + kOutline,
                                 std::max(e.nextBase, e.nextTop) + kOutline});
                }
                break;
        }
    }
    if (settings.shape == LabelElementShape::kArea && settings.stacked) FindCovers();
}

void ValueLabelFit::FindCovers() {
    covers_.resize(elements_.size());
    std::vector<std::size_t> bands;
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        const LabelElement& e = elements_[i];
        if (!e.drawn || !e.hasNext) continue;
        covers_[i] = {e.top, e.top, e.nextTop, e.nextTop};
        bands.push_back(i);
    }
    // The bands of each stretch together, in the order they are drawn; each takes the top of
    // the one drawn after it and what that one has taken from those after it.
    std::ranges::sort(bands, [this](std::size_t a, std::size_t b) {
        const LabelElement& x = elements_[a];
        const LabelElement& y = elements_[b];
        return std::tie(x.u0, x.u1, a) < std::tie(y.u0, y.u1, b);
    });
    for (std::size_t k = bands.size(); k-- > 1;) {
        const LabelElement& after = elements_[bands[k]];
        const LabelElement& e = elements_[bands[k - 1]];
        if (e.u0 != after.u0 || e.u1 != after.u1) continue;
        const Cover& later = covers_[bands[k]];
        covers_[bands[k - 1]] = {std::min(later.low0, after.top), std::max(later.high0, after.top),
                                 std::min(later.low1, after.nextTop),
                                 std::max(later.high1, after.nextTop)};
    }
}

void ValueLabelFit::AddLine(std::size_t first) {
    const bool markers = settings_.markers;
    const std::size_t series = elements_[first].series;
    // What a label over the lines keeps clear of: the markers, or where there are none this
    // line, which the other series' labels keep off.
    BandGrid* const own = markers                    ? &markers_
                          : series < strokes_.size() ? &strokes_[series]
                                                     : nullptr;
    const auto add = [&](const Band& band, bool kept) {
        shapes_.Add(band);
        if (own != nullptr && kept) own->Add(band);
    };
    for (std::size_t a = first;;) {
        // The run of points from `a` whose markers touch (or that carry none) and that stays
        // within kRunSlack of the straight chord from `a` to its last point: each point narrows
        // the chord's slopes left.
        const LabelElement& start = elements_[a];
        double lowest = -std::numeric_limits<double>::infinity();
        double highest = std::numeric_limits<double>::infinity();
        std::size_t b = a;
        for (std::int32_t n = next_[b]; n >= 0; n = next_[b]) {
            const LabelElement& from = elements_[b];
            const LabelElement& to = elements_[static_cast<std::size_t>(n)];
            const double du = to.u0 - start.u0;
            if (!to.drawn || !from.hasNext || std::fabs(from.u1 - to.u0) > kTouch ||
                std::fabs(from.nextTop - to.top) > kTouch || !(to.u0 > from.u0) ||
                (markers && to.u0 - from.u0 > 2.0 * kLineMarkerHalf)) {
                break;
            }
            const double slope = (to.top - start.top) / du;
            if (slope < lowest || slope > highest) break;
            lowest = std::max(lowest, (to.top - kRunSlack - start.top) / du);
            highest = std::min(highest, (to.top + kRunSlack - start.top) / du);
            b = static_cast<std::size_t>(n);
        }
        if (b != a && !markers) {
            const LabelElement& end = elements_[b];
            std::array<Band, 3> bands;
            const std::size_t count =
                StrokeBands(start.u0, start.top, end.u0, end.top, kRunSlack, bands);
            for (std::size_t k = 0; k < count; ++k) add(bands[k], true);
            a = b;
            continue;
        }
        if (b != a) {
            // The markers along the run, each within kRunSlack of the chord, hold its strokes.
            // Over each u they reach from the chord's lowest to its highest within a marker's
            // half width: straight between the four places where that window meets the ends.
            const LabelElement& end = elements_[b];
            const auto reach = [&](double u, bool high) {
                const double before = At(start.u0, end.u0, start.top, end.top,
                                         std::clamp(u - kLineMarkerHalf, start.u0, end.u0));
                const double after = At(start.u0, end.u0, start.top, end.top,
                                        std::clamp(u + kLineMarkerHalf, start.u0, end.u0));
                return high ? std::max(before, after) + kLineMarkerHalf + kRunSlack
                            : std::min(before, after) - kLineMarkerHalf - kRunSlack;
            };
            std::array<double, 4> cuts{start.u0 - kLineMarkerHalf, start.u0 + kLineMarkerHalf,
                                       end.u0 - kLineMarkerHalf, end.u0 + kLineMarkerHalf};
            std::ranges::sort(cuts);
            for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
                const double u0 = cuts[k], u1 = cuts[k + 1];
                if (!(u1 > u0)) continue;
                add({u0, u1, reach(u0, false), reach(u1, false), reach(u0, true), reach(u1, true)},
                    true);
            }
            a = b;
            continue;
        }
        if (markers) {
            add(Band::Of({start.u0 - kLineMarkerHalf, start.u0 + kLineMarkerHalf,
                          start.top - kLineMarkerHalf, start.top + kLineMarkerHalf}),
                true);
        }
        if (start.hasNext && start.u1 > start.u0) {
            std::array<Band, 3> bands;
            const std::size_t count =
                StrokeBands(start.u0, start.top, start.u1, start.nextTop, 0.0, bands);
            for (std::size_t k = 0; k < count; ++k) add(bands[k], !markers);
        }
        const std::int32_t n = next_[a];
        if (n < 0 || !elements_[static_cast<std::size_t>(n)].drawn) return;
        a = static_cast<std::size_t>(n);
    }
}

AxisBox ValueLabelFit::BoxAt(double u, double w, const LabelText& text, const Style& style) const {
    // Across the screen lies the independent axis of upright columns and the value axis of bars.
    const bool widthAlongU = settings_.horizontal != style.turned;
    const double halfU = (widthAlongU ? text.width : text.height) * style.scale / 2.0;
    const double halfW = (widthAlongU ? text.height : text.width) * style.scale / 2.0;
    return {u - halfU, u + halfU, w - halfW, w + halfW};
}

bool ValueLabelFit::InsideOwn(const AxisBox& box, std::size_t index, bool category) const {
    const LabelElement& e = elements_[index];
    if (settings_.shape == LabelElementShape::kBar) {
        // A stack stands in the middle of its category with nothing else there, but for the 3D
        // side face of the stack before it.
        const double reach =
            category && settings_.stacked
                ? std::max(0.0, std::min(CategoryReach(), settings_.gap - settings_.depthU))
                : 0.0;
        return Band::Of(
                   {e.u0 - reach, e.u1 + reach, std::min(e.base, e.top), std::max(e.base, e.top)})
            .Holds(box);
    }
    const auto room = BandRoom(index, box.u0, box.u1);
    return room && room->first <= box.w0 + kTouch && room->second >= box.w1 - kTouch;
}

std::optional<std::pair<double, double>> ValueLabelFit::BandRoom(std::size_t index, double from,
                                                                 double to) const {
    // An area's band runs on from point to point: the stretches from `from` to `to` count, from
    // the one where it starts (a label may start or end at a point, rounding aside).
    std::size_t at = index;
    while (from < elements_[at].u0 - kTouch) {
        const std::int32_t previous = elements_[at].previous;
        if (previous < 0 || static_cast<std::size_t>(previous) >= at) return std::nullopt;
        at = static_cast<std::size_t>(previous);
    }
    std::pair<double, double> room{-std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::infinity()};
    for (;;) {
        const LabelElement& e = elements_[at];
        if (to <= e.u0 + kTouch) return room;
        if (!e.hasNext || !StretchRoom(at, std::max(from, e.u0), std::min(to, e.u1), room)) {
            return std::nullopt;
        }
        if (to <= e.u1 + kTouch) return room;
        if (next_[at] < 0) return std::nullopt;
        at = static_cast<std::size_t>(next_[at]);
    }
}

bool ValueLabelFit::StretchRoom(std::size_t at, double a, double b,
                                std::pair<double, double>& room) const {
    const LabelElement& e = elements_[at];
    const Cover& cover = covers_[at];
    const auto side = [&e](double v0, double v1, double u) { return At(e.u0, e.u1, v0, v1, u); };
    const double upA = side(e.top, e.nextTop, a) - side(e.base, e.nextBase, a);
    const double upB = side(e.top, e.nextTop, b) - side(e.base, e.nextBase, b);
    if ((upA > kTouch && upB < -kTouch) || (upA < -kTouch && upB > kTouch)) return false;
    // The bands drawn after it run on from its top to the lowest and the highest of their tops.
    // Each top runs straight: the lowest of them lies over the chord of its ends, the highest
    // under it, so its band shows from its base up to the lower of its top and that chord (or
    // down to the higher), which leave the least room at a or b.
    const bool up = upA + upB >= 0.0;
    for (const double u : {a, b}) {
        const double base = side(e.base, e.nextBase, u);
        const double top = side(e.top, e.nextTop, u);
        const double covered = up ? std::min(top, side(cover.low0, cover.low1, u))
                                  : std::max(top, side(cover.high0, cover.high1, u));
        room.first = std::max(room.first, up ? base : covered);
        room.second = std::min(room.second, up ? covered : base);
    }
    return true;
}

bool ValueLabelFit::Take(const AxisBox& box, const Style& style, bool inside, std::size_t index,
                         Across across, bool overLines) {
    const AxisBox& plot = settings_.plot;
    // Past the plot's far side a label still reaches over its own point.
    const double side = box.u0 <= elements_[index].u0 + kTouch ? plot.u1 + PastSide() : plot.u1;
    if (!Finite(box) || !Finite(plot) || box.u0 < plot.u0 - kTouch || box.u1 > side + kTouch ||
        box.w0 < plot.w0 - kTouch || box.w1 > plot.w1 + kTouch) {
        return false;
    }
    // Labels keep a gap of kValueLabelGap of their size between them, and half their size along the
    // line they read on, clearly more than a blank, so that two side by side never read as one
    // number. A label inside its element keeps 0.1 of its size from the element's edges.
    const double size = style.scale * settings_.font;
    const bool readsAlongU = settings_.horizontal != style.turned;
    const double alongU = readsAlongU ? 0.25 * size : kValueLabelGap / 2.0 * size;
    const double alongW = readsAlongU ? kValueLabelGap / 2.0 * size : 0.25 * size;
    const AxisBox spaced{box.u0 - alongU, box.u1 + alongU, box.w0 - alongW, box.w1 + alongW};
    if (labels_.AnyOverlaps(spaced)) return false;
    // A label reaching across its bar keeps that gap only along the value axis: across it the
    // measured text's own line spacing keeps its ink off the edges. One filling its whole
    // segment keeps none, its ink just inside the segment's ends.
    const AxisBox margin = across == Across::kClear ? Grown(box, 0.1 * size)
                           : across == Across::kWhole
                               ? box
                               : AxisBox{box.u0, box.u1, box.w0 - 0.1 * size, box.w1 + 0.1 * size};
    if (inside      ? !InsideOwn(margin, index, across == Across::kCategory)
        : overLines ? OverPointsOrOtherLines(box, index)
                    : shapes_.AnyOverlaps(box)) {
        return false;
    }
    // Outside its element a label is read as the nearest element's.
    if (!inside && !NearestOwn(box, index, 0.25 * size, size)) return false;
    labels_.Add(Band::Of(spaced));
    return true;
}

bool ValueLabelFit::OverPointsOrOtherLines(const AxisBox& box, std::size_t index) const {
    if (settings_.markers) return markers_.AnyOverlaps(box);
    // Another series' line may neither cross the label nor run between it and its point:
    // across the straight way from the point to the label's nearest edge, as thick as a stroke.
    // One that only touches the point runs by it, not between.
    const LabelElement& e = elements_[index];
    const double u = std::clamp(e.u0, box.u0, box.u1);
    const double w = std::clamp(e.top, box.w0, box.w1);
    const double length = std::hypot(u - e.u0, w - e.top);
    const double by = 2.0 * kStrokeHalf + kOutline;
    const bool apart = length > by;
    const double u0 = apart ? e.u0 + (u - e.u0) * by / length : u;
    const double w0 = apart ? e.top + (w - e.top) * by / length : w;
    const AxisBox way =
        Grown({std::min(u, u0), std::max(u, u0), std::min(w, w0), std::max(w, w0)}, kStrokeHalf);
    for (std::size_t series = 0; series < strokes_.size(); ++series) {
        if (series != e.series &&
            (strokes_[series].AnyOverlaps(box) || (apart && strokes_[series].AnyOverlaps(way)))) {
            return true;
        }
    }
    return false;
}

double ValueLabelFit::PointHalf() const {
    if (settings_.shape != LabelElementShape::kLine) return 0.0;
    return settings_.markers ? kLineMarkerHalf : kStrokeHalf + kOutline;
}

std::optional<LabelPlace> ValueLabelFit::PlaceInside(std::size_t index, const LabelText& text,
                                                     const Style& style, bool atEnd,
                                                     Across across) {
    const LabelElement& e = elements_[index];
    const double size = style.scale * settings_.font;
    if (settings_.shape == LabelElementShape::kBar) {
        const double u = (e.u0 + e.u1) / 2.0;
        const AxisBox unit = BoxAt(0.0, 0.0, text, style);
        const double halfW = (unit.w1 - unit.w0) / 2.0;
        const bool up = e.top >= e.base;
        if (atEnd) {
            // Against the end the label keeps a little more than the gap Take asks for.
            const double w = up ? e.top - halfW - 0.15 * size : e.top + halfW + 0.15 * size;
            if (!Take(BoxAt(u, w, text, style), style, true, index, across)) return std::nullopt;
            return LabelPlace{u, w, size, style.turned, true};
        }
        // Centred in its segment. An extreme's label crowded out of the middle by the label of
        // the segment next to it moves along its own segment to either end, its top's first.
        const double gapW = across == Across::kWhole ? 0.0 : 0.1 * size;
        const double highest = std::max(e.base, e.top) - halfW - gapW;
        const double lowest = std::min(e.base, e.top) + halfW + gapW;
        for (const double w :
             {(e.base + e.top) / 2.0, up ? highest : lowest, up ? lowest : highest}) {
            if (Take(BoxAt(u, w, text, style), style, true, index, across)) {
                return LabelPlace{u, w, size, style.turned, true};
            }
            if (across == Across::kClear || !(highest > lowest)) break;
        }
        return std::nullopt;
    }
    // An area's band carries its label at its point: centred there, or starting or ending there
    // where the band narrows to one side. The label stands level, as near the band's middle at
    // the point as the band's slanting sides over the label's length leave it.
    const AxisBox unit = BoxAt(0.0, 0.0, text, style);
    const double halfU = (unit.u1 - unit.u0) / 2.0;
    const double halfW = (unit.w1 - unit.w0) / 2.0;
    const double half = halfU + 0.1 * size;
    const double gapU = across == Across::kClear ? 0.1 * size : 0.0;
    const double gapW = across == Across::kWhole ? 0.0 : 0.1 * size;
    for (const double u : {e.u0, e.u0 + half, e.u0 - half}) {
        const auto room = BandRoom(index, u - halfU - gapU, u + halfU + gapU);
        if (!room) continue;
        const double lowest = room->first + halfW + gapW;
        const double highest = room->second - halfW - gapW;
        if (lowest > highest) continue;
        // An extreme's label crowded out of the middle by another label takes either side.
        const double middle = std::clamp((e.base + e.top) / 2.0, lowest, highest);
        for (const double w : {middle, highest, lowest}) {
            if (Take(BoxAt(u, w, text, style), style, true, index, across)) {
                return LabelPlace{u, w, size, style.turned, true};
            }
            if (across == Across::kClear) break;
        }
    }
    return std::nullopt;
}

ValueLabelFit::Extent ValueLabelFit::ExtentOf(std::size_t index, const LabelText& text,
                                              const Style& style) const {
    const LabelElement& e = elements_[index];
    const double size = style.scale * settings_.font;
    const AxisBox unit = BoxAt(0.0, 0.0, text, style);
    return {size, 0.25 * size, (unit.u1 - unit.u0) / 2.0, (unit.w1 - unit.w0) / 2.0,
            e.top >= e.base};
}

std::optional<LabelPlace> ValueLabelFit::PlaceBeside(std::size_t index, const LabelText& text,
                                                     const Style& style, bool extreme) {
    const LabelElement& e = elements_[index];
    const auto [size, pad, halfU, halfW, up] = ExtentOf(index, text, style);
    if (settings_.shape == LabelElementShape::kBar) {
        // Beyond the element's end, clear of its 3D faces, centred across it; a label wider
        // than the first or the last element's half row moves in from the plot's side, or
        // reaches on past its far side where there is room.
        const double low = std::min(e.base, e.top);
        const double high = std::max(e.base, e.top) + settings_.depthW;
        const AxisBox& plot = settings_.plot;
        const double right = plot.u1 + PastSide();
        double u = (e.u0 + e.u1 + settings_.depthU) / 2.0;
        if (right - plot.u0 >= 2.0 * halfU) u = std::clamp(u, plot.u0 + halfU, right - halfU);
        // Past a stack's end the label stays over the stack's own category.
        const double reach = CategoryReach();
        if (settings_.stacked &&
            (u - halfU < e.u0 - reach - kTouch || u + halfU > e.u1 + reach + kTouch)) {
            return std::nullopt;
        }
        const double w = up ? high + pad + halfW : low - pad - halfW;
        if (!Take(BoxAt(u, w, text, style), style, false, index)) return std::nullopt;
        return LabelPlace{u, w, size, style.turned, false};
    }
    // Beside a point: on the side its value points to, then the other, then after and before it;
    // last starting or ending over the point on that side, then under it.
    const double clear = PointHalf() + pad;
    const double side = clear + halfW;
    const double toward = e.top + (up ? side : -side);
    const double away = e.top + (up ? -side : side);
    const std::array<std::pair<double, double>, 8> tries = {{{e.u0, toward},
                                                             {e.u0, away},
                                                             {e.u0 + clear + halfU, e.top},
                                                             {e.u0 - clear - halfU, e.top},
                                                             {e.u0 + halfU, toward},
                                                             {e.u0 - halfU, toward},
                                                             {e.u0 + halfU, away},
                                                             {e.u0 - halfU, away}}};
    for (const auto& [u, w] : tries) {
        const AxisBox box = BoxAt(u, w, text, style);
        if (NoneBetween(index, box, 0.5 * pad) && Take(box, style, false, index)) {
            return LabelPlace{u, w, size, style.turned, false};
        }
    }
    if (settings_.shape == LabelElementShape::kBar) return std::nullopt;
    // A line or an area's edge rising or falling from its point crosses a label beside it:
    // centred over the point, or starting or ending there, the label then stands clear of the
    // whole stretch of its own line that it spans, on the side its value points to, then on the
    // other; where another line or label runs close by, one or two lines of labels further
    // out. A place further than that from the point would read as another point's value: the
    // label is left out instead.
    const double line = 2.0 * halfW + kValueLabelGap * size;
    const double farthest = kFarthestBeside * size;
    for (const double further : {0.0, line, 2.0 * line}) {
        for (const bool above : {up, !up}) {
            // Past an area's other side lies its own fill, and beyond it its base.
            if (above != up && settings_.shape == LabelElementShape::kArea) continue;
            for (const double u : {e.u0, e.u0 + halfU, e.u0 - halfU}) {
                const double reach = LineReach(index, u - halfU, u + halfU, above);
                const double w = above ? reach + side + further : reach - side - further;
                if (std::fabs(w - e.top) - halfW > farthest) continue;
                const AxisBox box = BoxAt(u, w, text, style);
                if (NoneBetween(index, box, 0.5 * pad) && Take(box, style, false, index)) {
                    return LabelPlace{u, w, size, style.turned, false};
                }
            }
        }
    }
    // An extreme value keeps its label wherever one fits beside its point, the nearest first:
    // over or under it, spanning the point anywhere along the label or just after or before
    // it; clear of the lines, else drawn over them, clear of their points.
    if (!extreme || settings_.shape != LabelElementShape::kLine) return std::nullopt;
    const double after = 1.0 + clear / halfU;
    for (double further = -side; clear + further <= farthest; further += 0.25 * size) {
        for (const bool above : {up, !up}) {
            for (const bool overLines : {false, true}) {
                for (const double shift : {0.0, 0.5, -0.5, 1.0, -1.0, after, -after}) {
                    // Only beside the point may the label reach over it.
                    if (further < 0.0 && std::fabs(shift) < after) continue;
                    const double u = e.u0 + shift * halfU;
                    const double w = e.top + (above ? side + further : -side - further);
                    if (Take(BoxAt(u, w, text, style), style, false, index, Across::kClear,
                             overLines)) {
                        return LabelPlace{u, w, size, style.turned, false, false, overLines};
                    }
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<LabelPlace> ValueLabelFit::PlaceBesideBar(std::size_t index, const LabelText& text,
                                                        const Style& style) {
    const LabelElement& e = elements_[index];
    const auto [size, pad, halfU, halfW, up] = ExtentOf(index, text, style);
    const double low = std::min(e.base, e.top);
    const double high = std::max(e.base, e.top) + settings_.depthW;
    const AxisBox& plot = settings_.plot;
    const double centre = (e.u0 + e.u1 + settings_.depthU) / 2.0;
    // Past its end: moved across toward either neighbour by up to three quarters of its own
    // thickness, then further out past the bars it spans by half its size at a time, the
    // nearest first. A 3D bar's label stands past its top face, which is as far from its value.
    // A bar ending near zero with no room past its end has its label across the zero line at its
    // base, as near its value as the bar is short: a short negative one over its base, its sign
    // telling it from the positive ones' labels there; a short positive one, such as a column
    // whose taller neighbours' side faces cover the room over it, under its base, under its own
    // front alone, as nothing else there tells whose it is.
    // Last, the label stands beside its bar's end, just clear of it, level with it or reaching
    // past it. Whichever way it moves, it still reaches over its bar's front within its gap, so
    // that it stands over its own category: a 3D bar's top face lies a depth further on than
    // its category, and a neighbour's side face may hide the whole of a thin one's.
    const std::array<double, 7> across = {
        centre,         centre + 0.5 * halfU, centre - 0.5 * halfU, centre + halfU,
        centre - halfU, centre + 1.5 * halfU, centre - 1.5 * halfU};
    const double clear = kOutline + 0.1 * size + halfU;
    const std::array<double, 2> besideEnd = {e.u1 + settings_.depthU + clear, e.u0 - clear};
    const double length = std::fabs(e.top - e.base);
    // Structured bindings are captured by copy: not every compiler lets a lambda refer to one.
    const auto tryAt = [&, size = size, pad = pad, halfU = halfU](
                           double u, double w) -> std::optional<LabelPlace> {
        if (u - halfU < plot.u0 || u + halfU > plot.u1 + PastSide() || u - halfU > e.u1 + pad ||
            u + halfU < e.u0 - pad || !Take(BoxAt(u, w, text, style), style, false, index)) {
            return std::nullopt;
        }
        return LabelPlace{u, w, size, style.turned, false};
    };
    // Where the plot's end leaves no room past the bar's end at the full gap, as where the plot
    // keeps half the chart and moves in no further for it, the label closes up to the bar's end,
    // down to the gap two labels keep, level with the plot's end.
    const double fullGap = up ? high + pad + halfW : low - pad - halfW;
    const double atPlotEnd = up ? plot.w1 - halfW : plot.w0 + halfW;
    const double least = kValueLabelGap * size + halfW;
    if ((up ? fullGap > atPlotEnd : fullGap < atPlotEnd) &&
        std::fabs(atPlotEnd - (up ? high : low)) >= least) {
        for (const double u : across) {
            if (auto place = tryAt(u, atPlotEnd)) return place;
        }
    }
    for (const bool past : {true, false}) {
        const bool underBase = !past && up;
        if (underBase && 2.0 * halfU > e.u1 - e.u0) break;
        const bool beyondHigh = past == up;
        const double face = beyondHigh ? settings_.depthW : 0.0;
        const double from = past ? face : face + length;
        for (double further = 0.0; from + pad + further <= kFarthestBeside * size;
             further += 2.0 * pad) {
            for (std::size_t k = 0; k < (underBase ? 1 : across.size()); ++k) {
                if (past && further == 0.0 && k == 0) continue;  // where PlaceBeside tried
                const double u = underBase ? (e.u0 + e.u1) / 2.0 : across[k];
                const double w =
                    beyondHigh ? high + pad + further + halfW : low - pad - further - halfW;
                if (auto place = tryAt(u, w)) return place;
            }
        }
    }
    const double end = up ? high : low;
    const double out = up ? 1.0 : -1.0;
    for (double back = 0.0; back <= 2.0 * halfW + pad; back += 2.0 * pad) {
        const double w = end + out * (pad + halfW - back);
        for (const double u : besideEnd) {
            if (auto place = tryAt(u, w)) {
                place->besideEnd = true;
                return place;
            }
        }
    }
    return std::nullopt;
}

bool ValueLabelFit::NoneBetween(std::size_t index, const AxisBox& box, double gap) const {
    if (settings_.shape != LabelElementShape::kArea) return true;
    const LabelElement& e = elements_[index];
    // Level with its point, a label stands on the side away from its own fill.
    const double middle = (box.w0 + box.w1) / 2.0;
    const bool above = middle != e.top ? middle > e.top : e.top >= e.base;
    const double edge = LineReach(index, box.u0, box.u1, above);
    const AxisBox between{box.u0, box.u1, above ? edge + gap : box.w1, above ? box.w0 : edge - gap};
    return between.w1 <= between.w0 || !shapes_.AnyOverlaps(between);
}

ValueLabelFit::ByPoint ValueLabelFit::StandsByPoint(const AxisBox& box, std::size_t index) const {
    const LabelElement& e = elements_[index];
    const bool first = e.previous < 0;
    const bool last = !e.hasNext || next_[index] < 0;
    if (box.u0 <= e.u0 + kTouch && box.u1 >= e.u0 - kTouch &&
        (box.w0 >= e.top - kTouch || box.w1 <= e.top + kTouch)) {
        if (std::fabs((box.u0 + box.u1) / 2.0 - e.u0) <= kTouch) return ByPoint::kCentred;
        // At its line's end a label may start or end there, the plot's side at the point.
        return first || last ? ByPoint::kBeside : ByPoint::kApart;
    }
    if (box.w0 > e.top + kTouch || box.w1 < e.top - kTouch) return ByPoint::kApart;
    return (last && box.u0 >= e.u0 - kTouch) || (first && box.u1 <= e.u0 + kTouch)
               ? ByPoint::kBeside
               : ByPoint::kApart;
}

bool ValueLabelFit::NearestOwn(const AxisBox& box, std::size_t index, double margin,
                               double size) const {
    const bool bar = settings_.shape == LabelElementShape::kBar;
    const LabelElement& own = elements_[index];
    // A bar is read by its end, a point by itself.
    const auto end = [bar](const LabelElement& e) { return bar ? e.u1 : e.u0; };
    // A line's own points count only where they carry markers apart from each other: else the
    // line (or an area's edge) shows no points but its shape, and the label names the stretch
    // of it by its point.
    const bool ownPoints = bar || (settings_.shape == LabelElementShape::kLine &&
                                   settings_.markers && own.u1 - own.u0 >= kLineMarkerWidth);
    // Unmarked points show no place of their own for a label's centre to stand by: the nearest
    // line tells.
    const double near = ownPoints ? margin : 0.0;
    // A label by its own point reads as its point's unless another marker of the same line
    // stands clearly nearer its box, whichever its centre stands over: on a rising or falling
    // line the next markers stand a little nearer a corner of a label centred over or under its
    // point, by up to its size.
    const ByPoint standing = !bar && ownPoints ? StandsByPoint(box, index) : ByPoint::kApart;
    const double ownLine = standing == ByPoint::kCentred ? std::max(size, near) : near;
    const Nearness mine = NearnessOf(box, own.u0, end(own), own.top);
    // Farther than this along either axis, an element can be neither as near nor across the way.
    const double reach = mine.box + ownLine + kTouch;
    // The way from the element's end to the label's nearest edge; a line's point is left out
    // of it by its marker, which a line through the point only touches.
    const double au = std::clamp((box.u0 + box.u1) / 2.0, own.u0, end(own));
    // The label's ink lies a little inside its box: a line passing just by the box's near edge
    // runs between the point and the ink, so the way runs on into the box by that much.
    const double inset = bar ? 0.0 : 0.4 * margin;
    const double cu = (box.u0 + box.u1) / 2.0, cw = (box.w0 + box.w1) / 2.0;
    const double qu = std::clamp(au, std::min(box.u0 + inset, cu), std::max(box.u1 - inset, cu));
    const double qw =
        std::clamp(own.top, std::min(box.w0 + inset, cw), std::max(box.w1 - inset, cw));
    double pu = au, pw = own.top;
    const double length = std::hypot(qu - au, qw - own.top);
    const double by = bar ? 0.0 : PointHalf();
    if (length > by && by > 0.0) {
        pu += (qu - au) * by / length;
        pw += (qw - own.top) * by / length;
    }
    const bool way = length > by;
    const AxisBox wayBounds{std::min(pu, qu), std::max(pu, qu), std::min(pw, qw), std::max(pw, qw)};
    // Whether element j stands nearer the label, or across its way to its own element.
    const auto nearer = [&](const LabelElement& e) {
        // A bar of no length shows no end apart from the axis.
        if (!e.drawn || e.value == own.value || (!ownPoints && e.series == own.series) ||
            (bar && e.top == e.base)) {
            return false;
        }
        if (Off(box.u0, box.u1, e.u0, end(e)) <= reach &&
            Off(box.w0, box.w1, e.top, e.top) <= reach) {
            const Nearness theirs = NearnessOf(box, e.u0, end(e), e.top);
            if (standing != ByPoint::kApart && e.series == own.series
                    ? theirs.box < mine.box - ownLine
                    : ReadsAsOther(mine, theirs, near)) {
                return true;
            }
        }
        if (!way || (!bar && (e.series == own.series || !e.hasNext))) return false;
        // A bar's front, or a line's stroke on to its next point.
        const AxisBox shape =
            bar ? AxisBox{e.u0, e.u1, std::min(e.base, e.top), std::max(e.base, e.top)}
                : AxisBox{e.u0, e.u1, std::min(e.top, e.nextTop), std::max(e.top, e.nextTop)};
        if (!Meet(shape, Grown(wayBounds, kTouch))) return false;
        return bar ? SegmentThrough(pu, pw, qu, qw, shape)
                   : SegmentsCross(pu, pw, qu, qw, e.u0, e.top, e.u1, e.nextTop);
    };
    // Only the elements next to the label along the independent axis can be nearer or lie
    // across the way.
    const double from = box.u0 - reach;
    const double to = box.u1 + reach;
    // A run of elements all far from the label and the way along the value axis is passed over
    // whole.
    const auto far = [&](std::size_t j) {
        const auto& [low, high] = spans_[j / kSpanRun];
        return Off(box.w0, box.w1, low, high) > reach &&
               Off(wayBounds.w0, wayBounds.w1, low, high) > kTouch;
    };
    for (std::size_t j = index; j-- > 0;) {
        if (ordered_ && elements_[j].u1 < from) break;
        if (j % kSpanRun == kSpanRun - 1 && far(j)) {
            j -= kSpanRun - 1;
            continue;
        }
        if (nearer(elements_[j])) return false;
    }
    for (std::size_t j = index + 1; j < elements_.size(); ++j) {
        if (ordered_ && elements_[j].u0 > to) break;
        if (j % kSpanRun == 0 && j + kSpanRun <= elements_.size() && far(j)) {
            j += kSpanRun - 1;
            continue;
        }
        if (nearer(elements_[j])) return false;
    }
    return true;
}

double ValueLabelFit::PastSide() const {
    return std::isfinite(settings_.pastSide) && settings_.pastSide > 0.0 ? settings_.pastSide : 0.0;
}

bool ValueLabelFit::KeepGoing() {
    if (!stopped_ && keepGoing_ && !keepGoing_()) stopped_ = true;
    return !stopped_;
}

double ValueLabelFit::SmallestScale() const {
    return std::isfinite(settings_.smallest) ? std::clamp(settings_.smallest, 0.01, 1.0) : 1.0;
}

double ValueLabelFit::CategoryReach() const {
    return std::isfinite(settings_.gap) && settings_.gap > 0.0 ? settings_.gap / 2.0 : 0.0;
}

double ValueLabelFit::LineReach(std::size_t index, double from, double to, bool above) const {
    std::size_t at = index;
    while (elements_[at].u0 > from) {
        const std::int32_t previous = elements_[at].previous;
        if (previous < 0 || static_cast<std::size_t>(previous) >= at) break;
        at = static_cast<std::size_t>(previous);
    }
    double reach = elements_[index].top;
    for (;;) {
        const LabelElement& e = elements_[at];
        if (e.hasNext && e.u1 > from && e.u0 < to) {
            for (const double u : {std::clamp(from, e.u0, e.u1), std::clamp(to, e.u0, e.u1)}) {
                const double w = At(e.u0, e.u1, e.top, e.nextTop, u);
                reach = above ? std::max(reach, w) : std::min(reach, w);
            }
        }
        if (e.u1 >= to || next_[at] < 0) return reach;
        at = static_cast<std::size_t>(next_[at]);
    }
}

std::optional<LabelPlace> ValueLabelFit::Place(std::size_t index, const LabelText& text,
                                               const Style& style, bool extreme) {
    if (settings_.stacked && settings_.shape != LabelElementShape::kLine) {
        // An extreme value's label may fill its segment's width, and at the smallest size reach
        // on across the gaps beside its stack, else fill its whole segment up to its ends; a
        // segment too short for it along the value axis may still have it past its end, where
        // nothing is stacked beyond.
        if (auto inside = PlaceInside(index, text, style, false, Across::kClear)) return inside;
        if (!extreme) return std::nullopt;
        if (auto inside = PlaceInside(index, text, style, false, Across::kWidth)) return inside;
        // An area's band with no room for it has it just beyond its edge at its point, where
        // no other band lies.
        if (settings_.shape != LabelElementShape::kBar) {
            if (auto inside = PlaceInside(index, text, style, false, Across::kWhole)) {
                return inside;
            }
            return PlaceBeside(index, text, style, extreme);
        }
        if (style.scale <= SmallestScale()) {
            if (auto inside = PlaceInside(index, text, style, false, Across::kCategory)) {
                return inside;
            }
        }
        if (auto inside = PlaceInside(index, text, style, false, Across::kWhole)) return inside;
        const LabelElement& e = elements_[index];
        const Extent extent = ExtentOf(index, text, style);
        if (std::fabs(e.top - e.base) >= 2.0 * extent.halfW + 0.2 * extent.size) {
            return std::nullopt;
        }
        return PlaceBeside(index, text, style, extreme);
    }
    if (auto beside = PlaceBeside(index, text, style, extreme)) return beside;
    // No room beyond a bar's end: inside that end, in the colour that stands out on the bar;
    // an extreme value's label may fill its bar's width.
    if (settings_.shape != LabelElementShape::kBar) return std::nullopt;
    if (auto inside = PlaceInside(index, text, style, true, Across::kClear)) return inside;
    if (!extreme) return std::nullopt;
    if (auto inside = PlaceInside(index, text, style, true, Across::kWidth)) return inside;
    return PlaceBesideBar(index, text, style);
}

std::optional<ValueLabelFit::Trial> ValueLabelFit::TryStyle(const Style& style,
                                                            std::span<const std::size_t> order,
                                                            std::size_t extremes,
                                                            const Score& wanted) {
    Trial trial;
    trial.places.resize(elements_.size());
    // An extreme's label that finds no place goes to the next point of the same value, if any.
    const auto placeAll = [&](std::span<const std::size_t> some) {
        labels_ = BandGrid(settings_.plot, 2.0 * settings_.font);
        std::ranges::fill(trial.places, std::nullopt);
        std::size_t placed = 0;
        for (const std::size_t index : some) {
            if (!KeepGoing()) break;
            for (std::size_t at = index; at != kNone; at = tie_[at]) {
                // A point of the same value stands in for the extreme, with its places.
                trial.places[at] = Place(at, texts_[at], style, true);
                if (trial.places[at]) {
                    ++placed;
                    break;
                }
            }
        }
        return placed;
    };
    // How many of the labels placed lie over the lines.
    const auto overLines = [&] {
        return std::ranges::count_if(trial.places, [](const std::optional<LabelPlace>& place) {
            return place && place->overLines;
        });
    };
    // Runs a placing of the extremes and keeps it when it places more than `placed` did, or as
    // many with fewer over the lines.
    const auto keepBetter = [&](std::size_t& placed, const auto& run) {
        std::vector<std::optional<LabelPlace>> before = trial.places;
        const auto crossing = overLines();
        BandGrid kept = std::move(labels_);
        const std::size_t now = run();
        if (now > placed || (now == placed && overLines() < crossing)) {
            placed = now;
        } else {
            labels_ = std::move(kept);
            trial.places = std::move(before);
        }
    };
    // The extremes in `first`'s order. One crowded out by those placed before it may find a
    // place when it goes first: the ones left out, then the others.
    const auto attempt = [&](std::span<const std::size_t> first) {
        std::size_t count = placeAll(first);
        if (count == first.size()) return count;
        const auto labelled = [&](std::size_t index) {
            for (std::size_t at = index; at != kNone; at = tie_[at]) {
                if (trial.places[at]) return true;
            }
            return false;
        };
        std::vector<std::size_t> again;
        for (const bool left : {true, false}) {
            for (const std::size_t index : first) {
                if (!labelled(index) == left) again.push_back(index);
            }
        }
        keepBetter(count, [&] { return placeAll(again); });
        return count;
    };
    const std::span<const std::size_t> ends = order.first(extremes);
    std::size_t placed = attempt(ends);
    if (stopped_) return std::nullopt;
    if ((placed < extremes || overLines() > 0) && settings_.shape == LabelElementShape::kLine) {
        // Lines close together at the plot's end leave the point nearest it room on one side
        // only: those nearest an end first, so that the others give way to them (and need not
        // lie over the lines).
        const AxisBox& plot = settings_.plot;
        std::vector<std::size_t> byRoom(ends.begin(), ends.end());
        std::ranges::stable_sort(byRoom, {}, [&](std::size_t i) {
            return std::min(elements_[i].top - plot.w0, plot.w1 - elements_[i].top);
        });
        keepBetter(placed, [&] { return attempt(byRoom); });
        if (stopped_) return std::nullopt;
    }
    const std::size_t labels = order.size();
    bool highest = false, lowest = false;
    std::size_t besideEnds = 0;
    for (const std::size_t index : ends) {
        for (std::size_t at = index; at != kNone; at = tie_[at]) {
            if (!trial.places[at]) continue;
            highest = highest || elements_[at].value == chartEnds_[0];
            lowest = lowest || elements_[at].value == chartEnds_[1];
            if (trial.places[at]->besideEnd) ++besideEnds;
        }
    }
    const std::size_t chartEnds = std::size_t{highest} + std::size_t{lowest};
    trial.score = {placed, chartEnds, besideEnds, placed};
    if (Score{placed, chartEnds, besideEnds, labels} < wanted) return std::nullopt;
    std::size_t missed = extremes - placed;
    for (std::size_t k = extremes; k < labels; ++k) {
        const std::size_t index = order[k];
        if (trial.places[index]) continue;  // an extreme's, at a point of the same value
        if (!KeepGoing()) return std::nullopt;
        trial.places[index] = Place(index, texts_[index], style, false);
        if (trial.places[index]) {
            ++trial.score.count;
        } else {
            ++missed;
        }
        // Give up once the count can no longer come up to what is wanted.
        if (labels - missed < wanted.count) return std::nullopt;
    }
    if (trial.score < wanted) return std::nullopt;
    return trial;
}

std::vector<std::optional<LabelPlace>> ValueLabelFit::PlaceAll(std::span<const LabelText> texts) {
    texts_ = texts;
    std::vector<std::optional<LabelPlace>> none(elements_.size());
    // The labels to place: each series' largest and smallest value's first, then a line's ends,
    // then the others in the order of the elements.
    std::vector<std::array<std::size_t, 2>> ends;  // a series' largest and smallest
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < elements_.size() && i < texts.size(); ++i) {
        const LabelText& t = texts[i];
        const LabelElement& e = elements_[i];
        if (!e.drawn || !(t.width > 0.0) || !(t.height > 0.0) || !std::isfinite(t.width) ||
            !std::isfinite(t.height) || e.series >= elements_.size()) {
            continue;
        }
        if (e.series >= ends.size()) ends.resize(e.series + 1, {kNone, kNone});
        auto& [largest, smallest] = ends[e.series];
        if (largest == kNone || e.value > elements_[largest].value) largest = i;
        if (smallest == kNone || e.value < elements_[smallest].value) smallest = i;
        order.push_back(i);
    }
    if (order.empty()) return none;
    std::vector<bool> extreme(elements_.size(), false);
    for (const auto& pair : ends) {
        for (const std::size_t i : pair) {
            if (i != kNone) extreme[i] = true;
        }
    }
    chartEnds_ = {elements_[order.front()].value, elements_[order.front()].value};
    for (const std::size_t i : order) {
        chartEnds_[0] = std::max(chartEnds_[0], elements_[i].value);
        chartEnds_[1] = std::min(chartEnds_[1], elements_[i].value);
    }
    const auto rest = std::stable_partition(order.begin(), order.end(),
                                            [&extreme](std::size_t i) { return extreme[i]; });
    const auto extremes = static_cast<std::size_t>(std::ranges::count(extreme, true));
    // Next a line's first and last points, where a reader looks for where it starts and ends.
    if (settings_.shape == LabelElementShape::kLine) {
        std::stable_partition(rest, order.end(), [this](std::size_t i) {
            return elements_[i].previous < 0 || next_[i] < 0;
        });
    }
    // The later points of the same value as an extreme, each chained to the next: a series that
    // reaches its largest or smallest value more than once has it labelled at any of them.
    tie_.assign(elements_.size(), kNone);
    std::vector<std::array<std::size_t, 2>> last = ends;
    for (std::size_t k = extremes; k < order.size(); ++k) {
        const std::size_t i = order[k];
        for (std::size_t& at : last[elements_[i].series]) {
            if (at != kNone && elements_[i].value == elements_[at].value) {
                tie_[at] = i;
                at = i;
            }
        }
    }
    // The sizes tried, from the font down to the smallest readable one, each a tenth smaller.
    const double floor = SmallestScale();
    std::vector<double> scales{1.0};
    while (scales.back() * kValueLabelSizeStep > floor * 1.001) {
        scales.push_back(scales.back() * kValueLabelSizeStep);
    }
    if (scales.back() > floor) scales.push_back(floor);
    // Upright first; a column's label may stand turned along it.
    std::vector<bool> angles{false};
    if (settings_.shape == LabelElementShape::kBar && settings_.horizontal) angles.push_back(true);
    // As many labels stand at the smallest size as at any: the most any style reaches. A trial
    // that wants nothing always runs to its end. The angles compare by how many extremes' labels
    // stand, how many of the chart's largest and smallest value's, and how many labels in all.
    const auto standing = [](const Score& s) {
        return std::tuple{s.extremes, s.chartEnds, s.count};
    };
    std::vector<Trial> smallestTrials;
    std::tuple<std::size_t, std::size_t, std::size_t> best;
    for (const bool turned : angles) {
        std::optional<Trial> trial = TryStyle({scales.back(), turned}, order, extremes, {});
        if (!trial) return none;  // stopped
        smallestTrials.push_back(std::move(*trial));
        best = std::max(best, standing(smallestTrials.back().score));
    }
    // The largest size that reaches it, upright before turned, with no more extremes' labels
    // beside their bars' ends than at the smallest: a larger one would move them off their ends.
    for (std::size_t a = 0; a < angles.size(); ++a) {
        Trial& atSmallest = smallestTrials[a];
        if (standing(atSmallest.score) < best) continue;
        const Score wanted = atSmallest.score;
        std::size_t fails = 0;
        std::size_t reaches = scales.size() - 1;
        if (reaches == 0) return std::move(atSmallest.places);
        std::optional<Trial> found = TryStyle({scales[0], angles[a]}, order, extremes, wanted);
        if (found) return std::move(found->places);
        while (reaches - fails > 1 && !stopped_) {
            const std::size_t middle = (fails + reaches) / 2;
            if (auto trial = TryStyle({scales[middle], angles[a]}, order, extremes, wanted)) {
                found = std::move(trial);
                reaches = middle;
            } else {
                fails = middle;
            }
        }
        if (stopped_) return none;
        return std::move(found ? found->places : atSmallest.places);
    }
    return none;
}

}  // namespace quenvar
