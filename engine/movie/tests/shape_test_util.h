// Compact text of a shape's edges and dumps into strings, shared by the shape tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/movie/shape_bin.h"
#include "tests/support/dump_text.h"

namespace quenvar::testing {

// "M x,y", "L x,y", "Q cx,cy x,y", "C ...", "SL i", "SF i/side", "P n", blank-separated.
inline std::string EdgeText(const ShapeBin& shape) {
    std::string text;
    for (const EdgeRecord& edge : shape.Edges()) {
        if (!text.empty()) text += ' ';
        const auto& v = edge.values;
        const auto point = [&](int i) {
            return std::to_string(v[i]) + "," + std::to_string(v[i + 1]);
        };
        switch (edge.type) {
            case EdgeType::kMove:
                text += "M" + point(0);
                break;
            case EdgeType::kLine:
                text += "L" + point(0);
                break;
            case EdgeType::kCurve2:
                text += "Q" + point(0) + " " + point(2);
                break;
            case EdgeType::kCurve3:
                text += "C" + point(0) + " " + point(2) + " " + point(4);
                break;
            case EdgeType::kStyleLine:
                text += "SL" + std::to_string(v[0]);
                break;
            case EdgeType::kStyleFill:
                text += "SF" + std::to_string(v[0]) + "/" + std::to_string(v[1]);
                break;
            case EdgeType::kPalette:
                text += "P" + std::to_string(v[0]);
                break;
        }
    }
    return text;
}

}  // namespace quenvar::testing
