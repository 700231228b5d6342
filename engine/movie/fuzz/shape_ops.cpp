// Draws shapes and morph shapes with operations and arguments chosen by the input (extreme
// coordinates, radii and angles, style indices out of range), then runs every reader of the
// shape. Every stored point must stay inside the clamp window.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/movie_dictionary.h"
#include "engine/movie/morph_shape_bin.h"
#include "engine/movie/shape_bin.h"
#include "engine/movie/shape_fill.h"
#include "tests/support/fuzz_input.h"

namespace {

// Turns the raw input into drawing arguments. Int and Angle both mix ordinary values with extreme
// ones, so one stream reaches normal drawing as well as the clamping of coordinates.
class Input : public quenvar::FuzzInput {
public:
    using FuzzInput::FuzzInput;

    std::int32_t Int() {
        // With the top bit set the value passes through unchanged, which makes every extreme
        // negative, down to -2147483648. Otherwise it is folded into -2000 to 2000: 5000 % 4001 =
        // 999, which gives -1001.
        const std::uint32_t value = U32();
        // Mostly small values, sometimes the raw 32 bits.
        return (value & 0x80000000u) != 0 ? static_cast<std::int32_t>(value)
                                          : static_cast<std::int32_t>(value % 4001) - 2000;
    }
    float Angle() {
        const std::int32_t raw = Int();
        float value = 0;
        // Copying the bits rather than converting the number lets NaN, infinity and denormals
        // through: a raw value of -1 has all bits set and is a NaN. When the byte read next is
        // even, the plain number is used instead, within -999 to 999.
        std::memcpy(&value, &raw, sizeof value);
        return (Byte() & 1) != 0 ? value : static_cast<float>(raw % 1000);
    }
};

// Returns false after transforming edges (which may leave the clamp window on purpose).
bool Draw(quenvar::ShapeBin& shape, Input& in) {
    using quenvar::FillType;
    using quenvar::GradientRecord;
    // Values 0 to 18 have their own case, so the default branch stands for 19 alone.
    const int op = in.Byte() % 20;
    switch (op) {
        case 0:
            shape.MoveTo(in.Int(), in.Int());
            break;
        case 1:
            shape.LineTo(in.Int(), in.Int());
            break;
        case 2:
            shape.LineToRelative(in.Int(), in.Int());
            break;
        case 3:
            shape.CurveTo(in.Int(), in.Int(), in.Int(), in.Int());
            break;
        case 4:
            shape.CurveToRelative(in.Int(), in.Int(), in.Int(), in.Int());
            break;
        case 5:
            shape.CubicTo(in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int());
            break;
        case 6:
            shape.RectRelative(in.Int(), in.Int(), in.Byte() & 1);
            break;
        case 7:
            shape.Rectangle(in.Int(), in.Int(), in.Int(), in.Int(), in.Byte() & 1);
            break;
        case 8:
            shape.Ellipse(in.Int(), in.Int(), in.Int(), in.Int(), in.Byte() & 1);
            break;
        case 9:
            shape.Arc(in.Int(), in.Int(), in.Int(), in.Int(), in.Angle(), in.Angle());
            break;
        case 10:
            shape.ArcPath(in.Int(), in.Int(), in.Int(), in.Int(), in.Angle(), in.Angle(),
                          in.Byte() & 1);
            break;
        case 11:
            shape.SetLineStyle(static_cast<std::uint32_t>(in.Int()), in.Byte(), in.Byte() & 1);
            break;
        case 12:
            // The remainder keeps the sign of Int, so the index runs from -7 to 7 and negative
            // styles are tried too.
            shape.SelectLineStyle(in.Int() % 8);
            break;
        case 13:
            shape.SetSolidFill(static_cast<std::uint32_t>(in.Int()), in.Byte() % 3, in.Byte() & 1);
            break;
        case 14:
            shape.SelectFillStyle(in.Int() % 8, in.Byte() % 3);
            break;
        case 15: {
            GradientRecord records[10];
            // The count goes from 0 to 10, so an empty gradient is possible and the largest one
            // just fills the array.
            const std::size_t count = in.Byte() % 11;
            for (std::size_t i = 0; i < count; ++i) {
                records[i] = {static_cast<std::uint32_t>(in.Int()), in.Byte()};
            }
            shape.SetGradientFill(static_cast<FillType>(in.Byte() % 3), {records, count}, nullptr,
                                  in.Byte() % 2, in.Byte() & 1);
            break;
        }
        case 16:
            shape.SetFillStyle(quenvar::SwfFillTypeToEngine(in.Byte()),
                               static_cast<std::uint32_t>(in.Byte()), nullptr, in.Byte() % 2);
            break;
        case 17:
            shape.AddPalette();
            break;
        case 18:
            shape.SelectPalette(in.Byte() % 4);
            break;
        default: {
            quenvar::MatrixF matrix;
            // Angle supplies the scale, so it may be NaN or infinite, and the moved points need
            // not fit the window that CheckWindow enforces.
            matrix.a = in.Angle();
            matrix.tx = static_cast<float>(in.Int());
            shape.TransformEdges(in.Byte() % 8, in.Byte() % 8, matrix);
            return false;
        }
    }
    return true;
}

// Aborts on the first stored coordinate outside -65535 to 65534, which the fuzzer reports as a
// crash. It holds only for shapes whose edges were not transformed, so the caller has to keep
// track of that.
void CheckWindow(const quenvar::ShapeBin& shape) {
    for (const quenvar::EdgeRecord& edge : shape.Edges()) {
        // Only these four record types are checked; the values of other records are not held to
        // the coordinate window.
        if (edge.type != quenvar::EdgeType::kMove && edge.type != quenvar::EdgeType::kLine &&
            edge.type != quenvar::EdgeType::kCurve2 && edge.type != quenvar::EdgeType::kCurve3) {
            continue;
        }
        for (int i = 0; i < quenvar::EdgeValueCount(edge.type); ++i) {
            if (edge.values[i] < -65535 || edge.values[i] > 65534) std::abort();
        }
    }
}

// Stands in for a real size lookup: whatever bin is asked about measures 10 by 5, so
// FindBitmapRectangle gets a size without any bitmap being decoded.
int BitmapSize(const quenvar::Bin&, std::uint32_t& width, std::uint32_t& height) {
    width = 10;
    height = 5;
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    quenvar::MorphShapeBin morph;
    quenvar::ShapeBin& start = morph.StartShape();
    quenvar::ShapeBin& end = morph.EndShape();
    // Only the start shape has this setting varied; the end shape keeps its default.
    start.SetKeepMoves(in.Byte() & 1);
    bool startDrawn = true;
    int steps = 0;
    // The cap of 200 steps bounds the time one long input can take, as curves and arcs may add
    // many edges per step.
    while (!in.Done() && steps++ < 200) {
        if ((in.Byte() & 1) != 0) {
            // Draw stands first so that it runs even after startDrawn has become false; with the
            // operands swapped, && would skip all later drawing. Once false, the flag stays false.
            startDrawn = Draw(start, in) && startDrawn;
        } else {
            // The result is dropped because the window check below covers the start shape only.
            Draw(end, in);
        }
    }
    if (startDrawn) CheckWindow(start);

    // The dump is run for its formatting code, not its output, and is skipped where the null
    // device cannot be opened.
    std::FILE* sink = std::fopen("/dev/null", "w");
    if (sink != nullptr) {
        morph.Dump(sink, 1);
        std::fclose(sink);
    }
    // The results of these readers are not compared with anything; the calls matter only for
    // crashes and sanitizer reports.
    morph.ComputeKey();
    morph.GetBounds();
    morph.IsBoundsDegenerate();
    quenvar::IdList ids;
    morph.CollectReferencedIds(ids);
    quenvar::Rect bounds;
    start.ComputeEdgeBounds(0, start.EdgeCount(), bounds);
    quenvar::MovieDictionary dictionary;
    quenvar::Matrix placement;
    quenvar::FindBitmapRectangle(start, placement, dictionary, BitmapSize);
    return 0;
}
