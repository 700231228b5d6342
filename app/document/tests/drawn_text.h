// A placed static text as the movie draws it: its lines, each with its characters and the ink
// box of every glyph in movie pixels (a rotated text gives turned boxes), whether two such
// boxes overlap, and the words of a text.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "app/document/tests/placed_items.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/font_tables.h"
#include "engine/movie/text_bin.h"

namespace plotvane {

// A box in movie pixels, turned as its text is: four corners in order around it.
struct Quad {
    std::array<std::array<double, 2>, 4> corner;

    std::array<double, 4> Extent() const {
        std::array<double, 4> box{1e18, 1e18, -1e18, -1e18};
        for (const auto& [x, y] : corner) {
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x),
                   std::max(box[3], y)};
        }
        return box;
    }
};

// Whether the interiors of two boxes meet by more than `tolerance` pixels along every axis
// that could separate them (the sides' directions of both).
inline bool QuadsOverlap(const Quad& one, const Quad& other, double tolerance) {
    for (const Quad* quad : {&one, &other}) {
        for (int side = 0; side < 2; ++side) {
            const auto& p = quad->corner[side];
            const auto& q = quad->corner[side + 1];
            double nx = q[1] - p[1], ny = p[0] - q[0];
            const double length = std::hypot(nx, ny);
            if (length == 0.0) continue;
            nx /= length;
            ny /= length;
            double lowOne = 1e18, highOne = -1e18, lowOther = 1e18, highOther = -1e18;
            for (const auto& [x, y] : one.corner) {
                lowOne = std::min(lowOne, x * nx + y * ny);
                highOne = std::max(highOne, x * nx + y * ny);
            }
            for (const auto& [x, y] : other.corner) {
                lowOther = std::min(lowOther, x * nx + y * ny);
                highOther = std::max(highOther, x * nx + y * ny);
            }
            if (std::min(highOne, highOther) - std::max(lowOne, lowOther) <= tolerance) {
                return false;
            }
        }
    }
    return true;
}

// The turned box in movie pixels of a placed character's whole bounds.
inline Quad BoundsQuad(const Placed& placed) {
    const auto corner = [&](double x, double y) {
        const auto [mx, my] = placed.At(x, y);
        return std::array<double, 2>{mx, my};
    };
    const quenvar::Rect& b = placed.bounds;
    return {{corner(b.xmin, b.ymin), corner(b.xmax, b.ymin), corner(b.xmax, b.ymax),
             corner(b.xmin, b.ymax)}};
}

// The blank-separated words of a text.
inline std::vector<std::u16string> Words(std::u16string_view text) {
    std::vector<std::u16string> words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t space = std::min(text.find(u' ', at), text.size());
        if (space > at) words.emplace_back(text.substr(at, space - at));
        at = space + 1;
    }
    return words;
}

struct DrawnGlyph {
    char16_t code;
    Quad ink;
};

// One baseline of a text: its characters as drawn, a blank between words, and their ink.
struct DrawnLine {
    std::u16string text;
    std::vector<DrawnGlyph> glyphs;
    double em = 0.0;                 // the font size in movie pixels
    std::array<double, 2> origin{};  // where its baseline starts, in movie pixels
};

// A gap of a tenth of the em or more on a baseline parts two words.
inline constexpr double kBlankUnits = quenvar::kFontUnitsPerEm / 10.0;

// The lines of a placed static text, top to bottom as its records set them, with a blank
// where the pen skips ahead between words.
inline std::vector<DrawnLine> DrawnLines(const Placed& placed) {
    const auto& text = *static_cast<const quenvar::TextBin*>(placed.character);
    const quenvar::Matrix& inner = text.TextMatrix();
    const double one = quenvar::kFixedOne;
    const auto toMovie = [&](double x, double y) {
        const double ix = inner.a / one * x + inner.c / one * y + inner.tx;
        const double iy = inner.b / one * x + inner.d / one * y + inner.ty;
        const auto [mx, my] = placed.At(ix, iy);
        return std::array<double, 2>{mx, my};
    };
    std::vector<DrawnLine> lines;
    std::int64_t penX = 0, penY = 0;
    bool newLine = true;
    const quenvar::FontBin* font = nullptr;
    double scale = 16.0 / quenvar::kFontUnitsPerEm;
    for (const quenvar::TextRecord& record : text.Records()) {
        switch (record.type) {
            case quenvar::TextRecordType::kMove:
                newLine = newLine || record.y != penY;
                // Words of a line are runs of their own, set apart by the blank between them.
                if (!newLine && !lines.empty() && record.x - penX > scale * kBlankUnits) {
                    lines.back().text += u' ';
                }
                penX = record.x;
                penY = record.y;
                break;
            case quenvar::TextRecordType::kFont:
                font = record.font;
                break;
            case quenvar::TextRecordType::kHeight:
                scale = static_cast<double>(record.height) / quenvar::kFontUnitsPerEm;
                break;
            case quenvar::TextRecordType::kText:
                if (newLine || lines.empty()) {
                    lines.emplace_back();
                    const auto [x0, y0] = toMovie(penX, penY);
                    const auto [x1, y1] = toMovie(penX, penY + scale * quenvar::kFontUnitsPerEm);
                    lines.back().em = std::hypot(x1 - x0, y1 - y0);
                    lines.back().origin = {x0, y0};
                }
                newLine = false;
                for (std::size_t i = 0; i < record.codes.size(); ++i) {
                    const char16_t code = record.codes[i];
                    lines.back().text += code;
                    const quenvar::GlyphRecord* glyph =
                        font != nullptr ? font->GetGlyph(code, 1) : nullptr;
                    const bool inked = glyph != nullptr &&
                                       glyph->bounds.xmax > glyph->bounds.xmin &&
                                       glyph->bounds.ymax > glyph->bounds.ymin;
                    if (inked) {
                        const double left = penX + glyph->bounds.xmin * scale;
                        const double right = penX + glyph->bounds.xmax * scale;
                        const double top = penY + glyph->bounds.ymin * scale;
                        const double bottom = penY + glyph->bounds.ymax * scale;
                        lines.back().glyphs.push_back(
                            {code,
                             {{toMovie(left, top), toMovie(right, top), toMovie(right, bottom),
                               toMovie(left, bottom)}}});
                    }
                    if (i < record.advances.size()) penX += record.advances[i];
                }
                break;
            default:
                break;
        }
    }
    return lines;
}

// The words of each drawn line of a placed static text, from the top.
inline std::vector<std::vector<std::u16string>> DrawnWords(const Placed& placed) {
    std::vector<std::vector<std::u16string>> words;
    for (const DrawnLine& line : DrawnLines(placed)) words.push_back(Words(line.text));
    return words;
}

}  // namespace plotvane
