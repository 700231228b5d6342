// Where a chart's value labels stand, read as a reader reads them: each label names a value of
// its own text that it stands beside, over that value's category and, along the value axis,
// with its nearest edge at most 2.5 times its size from the value's place. A pie's slice labels
// all take one size.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/document/tests/document_fixture.h"

namespace plotvane::value_label_checks {

// The farthest a label's nearest edge stands from its value along the value axis, in shares of
// its size, and what rounding of the drawn glyphs adds (px).
inline constexpr double kFarthestShare = 2.5;
inline constexpr double kRounding = 1.0;
// Beside its point a label starts a quarter of its size past a line's marker: it still stands
// over its category within this share of its size and these pixels.
inline constexpr double kBesideShare = 0.5;
inline constexpr double kBesidePixels = 4.0;

// A value the chart labels: the text of its cell, its row, and its place along the value axis
// in the axis' own numbers (a stacked line's running sum).
struct ShownValue {
    std::u16string text;
    int row = 0;
    double place = 0.0;
    int series = 0;
};

// Two labels on one line stand at least this share of their size apart along it: their boxes
// keep half their size between them, and the ink lies inside the boxes.
inline constexpr double kApartShare = 0.4;

// A drawn label: its text, its ink's extent in movie pixels (left, top, right, bottom), its
// size in pixels and whether it is turned to read upward.
struct DrawnLabel {
    std::u16string text;
    std::array<double, 4> extent{};
    double em = 0.0;
    bool turned = false;
};

// A chart's axes as the movie draws them.
struct DrawnAxes {
    std::array<double, 4> plot{};        // left, top, right, bottom
    bool across = false;                 // the value axis runs across: horizontal bars, rows upward
    double lowest = 0.0, highest = 0.0;  // the value axis' ends
    int rows = 0;
    bool bands = true;  // each row has a band of its own; else points run from edge to edge
    // A clustered bar's thickness (px) and the bars of a row, side by side in the middle of its
    // band; a line's points stand at their rows.
    double element = 0.0;
    int series = 1;
    double pitch = 0.0;  // a row's band (px), where the chart publishes it
    // A line's points carry markers apart from each other. Else (and on an area's edge) they
    // show no place of their own: the other series' points and lines tell, by the label's box.
    bool marked = true;
};

// The value axis' ends from what the chart publishes: the value of its last mark and the share
// of its length from zero to that end. False where zero is the last mark and the share tells
// nothing.
inline bool AxisEnds(double lastMark, double positiveShare, DrawnAxes& axes) {
    if (!(positiveShare > 0.0) || lastMark == 0.0) return false;
    axes.highest = lastMark;
    axes.lowest = lastMark - lastMark / positiveShare;
    return axes.highest > axes.lowest;
}

// Each label that stands beside no value of its text: a line telling where it stands.
inline std::vector<std::string> LabelsAwayFromTheirValues(const std::vector<DrawnLabel>& labels,
                                                          const std::vector<ShownValue>& values,
                                                          const DrawnAxes& axes) {
    std::vector<std::string> faults;
    const double range = axes.highest - axes.lowest;
    if (!(range > 0.0) || axes.rows < 1) return faults;
    std::unordered_multimap<std::u16string, const ShownValue*> byText;
    for (const ShownValue& value : values) byText.emplace(value.text, &value);
    const auto& [left, top, right, bottom] = axes.plot;
    const double length = axes.across ? right - left : bottom - top;
    const double along = axes.across ? bottom - top : right - left;
    const double pitch = along / (axes.bands ? axes.rows : std::max(axes.rows - 1, 1));
    for (const DrawnLabel& label : labels) {
        const auto& e = label.extent;
        // From the plot's start along the category axis, from its low end along the value axis.
        const double u0 = axes.across ? bottom - e[3] : e[0] - left;
        const double u1 = axes.across ? bottom - e[1] : e[2] - left;
        const double w0 = axes.across ? e[0] - left : bottom - e[3];
        const double w1 = axes.across ? e[2] - left : bottom - e[1];
        double nearest = std::numeric_limits<double>::infinity();
        bool overCategory = false;
        const auto [from, to] = byText.equal_range(label.text);
        for (auto it = from; it != to; ++it) {
            const ShownValue& value = *it->second;
            const double start = (value.row - (axes.bands ? 0.0 : 0.5)) * pitch;
            const double off = std::max({0.0, start - u1, u0 - (start + pitch)});
            if (off > kBesideShare * label.em + kBesidePixels) continue;
            overCategory = true;
            const double w = (value.place - axes.lowest) / range * length;
            nearest = std::min(nearest, std::max({0.0, w0 - w, w - w1}));
        }
        if (from == to) continue;  // not a value label
        char how[160];
        if (!overCategory) {
            std::snprintf(how, sizeof how, " at %.1f,%.1f stands over no category of its value",
                          e[0], e[1]);
        } else if (nearest > kFarthestShare * label.em + kRounding) {
            std::snprintf(how, sizeof how, " at %.1f,%.1f stands %.1f px from its value (%.1f px)",
                          e[0], e[1], nearest, label.em);
        } else {
            continue;
        }
        faults.push_back("'" + Utf8(label.text) + "'" + how);
    }
    return faults;
}

// What a reader measures a label from: a bar's end (in 3D its front face's), from u0 to u1 at
// w, or a point, in px from the plot's start along the category axis and from its low end
// along the value axis.
struct ElementEnd {
    double u0 = 0.0, u1 = 0.0, w = 0.0;
};

// How far a box (u0, u1, w0, w1) stands from an element's end, and how far its centre lies off
// the end: across the value axis where the box stands past the end along it, along the value
// axis where the box stands beside it, else both ways. The ink lies a little inside the box the
// chart placed, so within rounding the box may stand either way: the least and the most of those.
struct Nearness {
    double box = 0.0, least = 0.0, most = 0.0;
};

inline Nearness NearnessTo(const std::array<double, 4>& box, const ElementEnd& e) {
    const auto& [u0, u1, w0, w1] = box;
    const double du = std::max({0.0, e.u0 - u1, u0 - e.u1});
    const double dw = std::max({0.0, e.w - w1, w0 - e.w});
    const double cu = (u0 + u1) / 2.0;
    const double offU = std::abs(cu - std::clamp(cu, e.u0, e.u1));
    const double offW = std::abs((w0 + w1) / 2.0 - e.w);
    Nearness near{std::hypot(du, dw), 1e300, -1e300};
    const auto may = [&near](double off) {
        near.least = std::min(near.least, off);
        near.most = std::max(near.most, off);
    };
    if (du <= kRounding) may(offU);
    if (dw <= kRounding) may(offW);
    if (du > 0.0 && dw > 0.0) may(std::hypot(offU, offW));
    return near;
}

// Whether the segment p-q runs through the segment a-b or, with `box`, through the inside of the
// box a-b spans.
inline bool Crosses(std::array<double, 4> way, std::array<double, 4> other, bool box) {
    const auto& [pu, pw, qu, qw] = way;
    if (box) {
        double from = 0.0, to = 1.0;
        for (const auto& [p, q, low, high] : {std::array{pu, qu, other[0] + 0.5, other[2] - 0.5},
                                              std::array{pw, qw, other[1] + 0.5, other[3] - 0.5}}) {
            if (!(high > low)) return false;
            if (q == p) {
                if (p <= low || p >= high) return false;
                continue;
            }
            from = std::max(from, std::min((low - p) / (q - p), (high - p) / (q - p)));
            to = std::min(to, std::max((low - p) / (q - p), (high - p) / (q - p)));
        }
        return to > from;
    }
    const auto turn = [](double au, double aw, double bu, double bw, double cu, double cw) {
        return (bu - au) * (cw - aw) - (bw - aw) * (cu - au);
    };
    const auto& [au, aw, bu, bw] = other;
    return turn(pu, pw, qu, qw, au, aw) * turn(pu, pw, qu, qw, bu, bw) < 0.0 &&
           turn(au, aw, bu, bw, pu, pw) * turn(au, aw, bu, bw, qu, qw) < 0.0;
}

// Each value label that stands nearer another element than its own, or with another bar, or
// another series' line, across its way to its own: a reader takes it for the other's. Its own is
// the nearest element of its text; elements of the same text read the same. Two within the gap a
// label keeps from its element as near from the label's box tell by the one its centre stands
// over or beside; a label by its own point (`byPoint` below) reads as another point of its own
// line only where that one stands clearly nearer.
inline std::vector<std::string> LabelsNearerOtherElements(const std::vector<DrawnLabel>& labels,
                                                          const std::vector<ShownValue>& values,
                                                          const DrawnAxes& axes) {
    std::vector<std::string> faults;
    const double range = axes.highest - axes.lowest;
    if (!(range > 0.0) || axes.rows < 1 || (axes.bands && !(axes.element > 0.0))) return faults;
    const auto& [left, top, right, bottom] = axes.plot;
    const double length = axes.across ? right - left : bottom - top;
    const double along = axes.across ? bottom - top : right - left;
    const double pitch = axes.pitch > 0.0
                             ? axes.pitch
                             : along / (axes.bands ? axes.rows : std::max(axes.rows - 1, 1));
    const auto endOf = [&](const ShownValue& v) {
        const double w = (v.place - axes.lowest) / range * length;
        if (!axes.bands) return ElementEnd{v.row * pitch, v.row * pitch, w};
        const double u =
            v.row * pitch + (pitch - axes.series * axes.element) / 2.0 + v.series * axes.element;
        return ElementEnd{u, u + axes.element, w};
    };
    std::vector<ElementEnd> ends;
    std::unordered_map<long long, std::size_t> byPlace;  // by series and row
    const auto key = [&](int series, int row) {
        return static_cast<long long>(series) * (axes.rows + 1) + row;
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        ends.push_back(endOf(values[i]));
        byPlace.emplace(key(values[i].series, values[i].row), i);
    }
    const double base = std::clamp((0.0 - axes.lowest) / range * length, 0.0, length);
    // A line's point within a marker of the way only touches it.
    constexpr double kMarker = 4.0;
    for (const DrawnLabel& label : labels) {
        const auto& e = label.extent;
        const std::array<double, 4> box{
            axes.across ? bottom - e[3] : e[0] - left, axes.across ? bottom - e[1] : e[2] - left,
            axes.across ? e[0] - left : bottom - e[3], axes.across ? e[2] - left : bottom - e[1]};
        const ShownValue* own = nullptr;
        Nearness mine;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const Nearness near = NearnessTo(box, ends[i]);
            if (values[i].text == label.text &&
                (own == nullptr ||
                 std::pair(near.box, near.least) < std::pair(mine.box, mine.least))) {
                own = &values[i], mine = near;
            }
        }
        if (own == nullptr) continue;  // not a value label
        const ElementEnd end = ends[static_cast<std::size_t>(own - values.data())];
        const double au = std::clamp((box[0] + box[1]) / 2.0, end.u0, end.u1);
        const double qu = std::clamp(au, box[0], box[1]), qw = std::clamp(end.w, box[2], box[3]);
        const double way = std::hypot(qu - au, qw - end.w);
        const double by = axes.bands || way <= kMarker ? 0.0 : kMarker / way;
        const std::array<double, 4> path{au + (qu - au) * by, end.w + (qw - end.w) * by, qu, qw};
        // A label over or under its own point, centred there or, at its line's first or last
        // point, reaching over it, stands by it: it reads as another point of its own line only
        // where that one stands clearly nearer its box (on a rising or falling line the next
        // markers stand a little nearer a corner of a centred label: by more than its size).
        const bool byPoint = !axes.bands && box[0] <= end.u0 + kRounding &&
                             box[1] >= end.u0 - kRounding &&
                             (box[2] >= end.w - kRounding || box[3] <= end.w + kRounding);
        const bool centred =
            byPoint && std::abs((box[0] + box[1]) / 2.0 - end.u0) <= kRounding + 0.1 * label.em;
        const bool atEnd = byPoint && (own->row == 0 || own->row + 1 == axes.rows);
        std::string why;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const ShownValue& v = values[i];
            const ElementEnd& other = ends[i];
            // A bar of no length shows no end apart from the axis.
            if (v.text == label.text || (axes.bands && other.w == base) ||
                (!axes.marked && v.series == own->series)) {
                continue;
            }
            const Nearness near = NearnessTo(box, other);
            // Clearly nearer, or about as near (within the gap a label keeps from its element)
            // with the label's centre over or beside the other, however the rounding falls.
            const double margin = axes.marked ? 0.25 * label.em : 0.0;
            const bool ownLine = v.series == own->series && (centred || atEnd);
            if (ownLine ? near.box < mine.box - (centred ? label.em : margin) - kRounding
                        : near.box < mine.box - margin - kRounding ||
                              (axes.marked && near.box <= mine.box + margin &&
                               near.most < mine.least - margin)) {
                char far[64];
                std::snprintf(far, sizeof far, "'s end (%.1f px, its own %.1f px)", near.box,
                              mine.box);
                why = "nearer " + Utf8(v.text) + far;
            } else if (way > kMarker && axes.bands) {
                if (Crosses(path,
                            {other.u0, std::min(base, other.w), other.u1, std::max(base, other.w)},
                            true)) {
                    why = Utf8(v.text) + "'s bar between";
                }
            } else if (way > kMarker && v.series != own->series) {
                // The other series' line on to its next row.
                const auto next = byPlace.find(key(v.series, v.row + 1));
                if (next != byPlace.end() &&
                    Crosses(path, {other.u0, other.w, ends[next->second].u0, ends[next->second].w},
                            false)) {
                    why = "line of " + Utf8(v.text) + " between";
                }
            }
            if (!why.empty()) break;
        }
        if (why.empty()) continue;
        char how[64];
        std::snprintf(how, sizeof how, " at %.1f,%.1f stands ", e[0], e[1]);
        faults.push_back("'" + Utf8(label.text) + "'" + how + why);
    }
    return faults;
}

// A chart of stacked areas as drawn: each row's running sums through each series, in the value
// axis' own numbers (in a chart of shares, percent of the sum of the row's sizes), and the texts
// of its values.
struct StackedAreas {
    std::vector<std::vector<double>> sums;           // by row, then series
    std::vector<std::vector<std::u16string>> texts;  // by row, then series
};

// Each label of stacked areas that stands neither where its own band shows nor past its band's
// edge or its point clear of every band, with none between: a line telling where it stands. A band
// runs from the sum before it to its own, each row joined straight to the next, and those stacked
// on it run on from its top and are drawn over it: it shows from its base to the nearest of its top
// and theirs, and narrows to nothing where its value changes sign.
inline std::vector<std::string> LabelsOffTheirBands(const std::vector<DrawnLabel>& labels,
                                                    const StackedAreas& areas,
                                                    const DrawnAxes& axes) {
    std::vector<std::string> faults;
    const double range = axes.highest - axes.lowest;
    const int rows = static_cast<int>(areas.sums.size());
    if (!(range > 0.0) || rows < 2 || axes.across) return faults;
    const auto& [left, top, right, bottom] = axes.plot;
    const double pitch = (right - left) / (rows - 1);
    const double height = bottom - top;
    // The running sum through `series` (none before the first) `u` px along the plot, in px up
    // from its bottom.
    const auto sum = [&](double u, int series) {
        const int row = std::clamp(static_cast<int>(std::floor(u / pitch)), 0, rows - 2);
        const double part = std::clamp(u / pitch - row, 0.0, 1.0);
        const auto at = [&](int r) {
            return series < 0
                       ? 0.0
                       : areas.sums[static_cast<std::size_t>(r)][static_cast<std::size_t>(series)];
        };
        return ((1.0 - part) * at(row) + part * at(row + 1) - axes.lowest) / range * height;
    };
    for (const DrawnLabel& label : labels) {
        const auto& e = label.extent;
        const double u0 = e[0] - left, u1 = e[2] - left, w0 = bottom - e[3], w1 = bottom - e[1];
        // Between rows the sides run straight: the label's ends and the rows under it tell.
        std::vector<double> samples{u0, u1};
        for (double u = std::ceil(u0 / pitch) * pitch; u < u1; u += pitch) samples.push_back(u);
        bool named = false, shows = false;
        for (int row = 0; row < rows; ++row) {
            const auto& texts = areas.texts[static_cast<std::size_t>(row)];
            for (std::size_t series = 0; series < texts.size(); ++series) {
                if (texts[series] != label.text) continue;
                named = true;
                const int own = static_cast<int>(series);
                bool inside = true;
                std::optional<bool> rising;
                for (const double u : samples) {
                    const double base = sum(u, own - 1);
                    const double end = sum(u, own);
                    if (end == base || (rising && *rising != (end > base))) {
                        inside = false;
                        break;
                    }
                    rising = end > base;
                    double nearest = end;
                    for (std::size_t k = series + 1; k < texts.size(); ++k) {
                        const double later = sum(u, static_cast<int>(k));
                        nearest = *rising ? std::min(nearest, later) : std::max(nearest, later);
                    }
                    inside = inside && w0 >= (*rising ? base : nearest) - kRounding &&
                             w1 <= (*rising ? nearest : base) + kRounding;
                }
                // Else past its band's edge, over or under every band along the whole label,
                // with none between but for the gap a label keeps from its edge or its point.
                const double point = sum(row * pitch, own);
                double ownHighest = point, ownLowest = point, highest = -1e18, lowest = 1e18;
                for (const double u : samples) {
                    ownHighest = std::max(ownHighest, sum(u, own));
                    ownLowest = std::min(ownLowest, sum(u, own));
                    for (int k = -1; k < static_cast<int>(texts.size()); ++k) {
                        highest = std::max(highest, sum(u, k));
                        lowest = std::min(lowest, sum(u, k));
                    }
                }
                const double gap = 0.25 * label.em + kRounding;
                const bool over = highest <= w0 + kRounding && highest <= ownHighest + gap;
                const bool under = lowest >= w1 - kRounding && lowest >= ownLowest - gap;
                shows = shows || inside || over || under;
            }
        }
        if (!named || shows) continue;
        char how[96];
        std::snprintf(how, sizeof how, " at %.1f,%.1f stands off where its own band shows", e[0],
                      e[1]);
        faults.push_back("'" + Utf8(label.text) + "'" + how);
    }
    return faults;
}

// Each two labels of one angle that stand on one line, sharing most of their height across it,
// closer along it than kApartShare of their size: they would read as one number.
inline std::vector<std::string> LabelsRunTogether(const std::vector<DrawnLabel>& labels) {
    // Along the line a label reads on and across it: a turned one reads up the page.
    struct Span {
        double from, to, low, high, em;
        const DrawnLabel* label;
    };
    std::vector<std::string> faults;
    for (const bool turned : {false, true}) {
        std::vector<Span> spans;
        for (const DrawnLabel& label : labels) {
            if (label.turned != turned) continue;
            const auto& e = label.extent;
            spans.push_back(turned ? Span{e[1], e[3], e[0], e[2], label.em, &label}
                                   : Span{e[0], e[2], e[1], e[3], label.em, &label});
        }
        std::ranges::sort(spans, {}, &Span::from);
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const Span& one = spans[i];
            for (std::size_t j = i + 1;
                 j < spans.size() && spans[j].from < one.to + kApartShare * one.em; ++j) {
                const Span& other = spans[j];
                const double shared = std::min(one.high, other.high) - std::max(one.low, other.low);
                const double apart = other.from - one.to;
                if (shared <= 0.5 * std::min(one.high - one.low, other.high - other.low) ||
                    apart >= kApartShare * std::min(one.em, other.em)) {
                    continue;
                }
                char how[128];
                std::snprintf(how, sizeof how, " at %.1f,%.1f stand %.1f px apart (%.1f px)",
                              one.label->extent[0], one.label->extent[1], apart, one.em);
                faults.push_back("'" + Utf8(one.label->text) + "' and '" + Utf8(other.label->text) +
                                 "'" + how);
            }
        }
    }
    return faults;
}

// A line for each slice label whose size differs from the first one's.
inline std::vector<std::string> SliceLabelsOfOtherSizes(const std::vector<DrawnLabel>& labels) {
    std::vector<std::string> faults;
    for (const DrawnLabel& label : labels) {
        if (std::abs(label.em - labels.front().em) <= 0.1) continue;
        char how[96];
        std::snprintf(how, sizeof how, " at %.1f px, the first at %.1f px", label.em,
                      labels.front().em);
        faults.push_back("'" + Utf8(label.text) + "'" + how);
    }
    return faults;
}

// The shares (percent) a slice label reads within half of its last digit: "42.5%" reads 42.45 to
// 42.55. Nothing for a text that is no share.
inline std::optional<std::pair<double, double>> ShareRead(const std::u16string& text) {
    std::string number = Utf8(text);
    if (number.empty() || number.back() != '%') return std::nullopt;
    number.pop_back();
    std::erase(number, ',');
    char* end = nullptr;
    const double share = std::strtod(number.c_str(), &end);
    if (number.empty() || end != number.c_str() + number.size()) return std::nullopt;
    const std::size_t point = number.find('.');
    const int decimals =
        point == std::string::npos ? 0 : static_cast<int>(number.size() - point - 1);
    const double half = 0.5 * std::pow(10.0, -decimals) + 1e-9;
    return std::pair(share - half, share + half);
}

// A line where a pie (its rings' values, negatives counting as none) leaves its largest slice
// without a label: no drawn label reads the largest share of any ring.
inline std::vector<std::string> LargestSliceUnlabelled(
    const std::vector<DrawnLabel>& labels, const std::vector<std::vector<double>>& rings) {
    double share = 0.0;
    for (const std::vector<double>& ring : rings) {
        double sum = 0.0, largest = 0.0;
        for (const double value : ring) {
            sum += std::max(value, 0.0);
            largest = std::max(largest, value);
        }
        if (sum > 0.0) share = std::max(share, 100.0 * largest / sum);
    }
    const bool labelled = std::ranges::any_of(labels, [&](const DrawnLabel& label) {
        const auto read = ShareRead(label.text);
        return read && read->first <= share && share <= read->second;
    });
    if (!(share > 0.0) || labelled) return {};
    char how[96];
    std::snprintf(how, sizeof how, "its largest slice, %.6f %%, has no label", share);
    return {how};
}

}  // namespace plotvane::value_label_checks
