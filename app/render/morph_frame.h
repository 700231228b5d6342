// A morph shape at one ratio: the edges and styles between its start and end shapes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/movie/shape_bin.h"

namespace quenvar {
class MorphShapeBin;
}

namespace plotvane {

struct MorphFrame {
    std::vector<quenvar::EdgeRecord> edges;
    std::vector<quenvar::StylePalette> palettes;
};

// Points, colours, widths, gradient ratios and fill matrices go linearly from the start
// (ratio 0) to the end (ratio 65535); records the end shape lacks keep their start values.
MorphFrame InterpolateMorph(const quenvar::MorphShapeBin& morph, std::uint32_t ratio);

}  // namespace plotvane
