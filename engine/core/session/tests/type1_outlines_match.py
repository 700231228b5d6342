#!/usr/bin/python3
"""Checks the glyphs of a disassembled Type 1 program (t1disasm output) against TrueType fonts.

Every glyph with an outline must match one glyph of the fonts: each end point of its
charstring segments lies within the tolerance (units per 1000 em) of an on-curve point of the
TrueType glyph (implied midpoints included), and the other way round. The charstrings have y
growing downwards (their FontMatrix turns it over). Prints one line per mismatch; exit 1 then.

Usage: type1_outlines_match.py LISTING TOLERANCE FONT.ttf...
"""
import re
import sys

from fontTools.ttLib import TTFont


def charstring_points(listing):
    glyphs = {}
    for name, body in re.findall(r"/(\S+) \{\n(.*?)\} ND", listing, re.S):
        x = y = 0
        points = []
        for line in body.splitlines():
            words = line.split()
            if not words:
                continue
            op, args = words[-1], [int(w) for w in words[:-1]]
            if op == "hsbw":
                x, y = args[0], 0
            elif op in ("rmoveto", "rlineto"):
                x, y = x + args[0], y + args[1]
                points.append((x, y))
            elif op == "rrcurveto":
                x += args[0] + args[2] + args[4]
                y += args[1] + args[3] + args[5]
                points.append((x, y))
        if points:
            glyphs[name] = points
    return glyphs


def truetype_glyphs(path):
    font = TTFont(path)
    scale = 1000.0 / font["head"].unitsPerEm
    table = font["glyf"]
    result = []
    for name in font.getGlyphOrder():
        glyph = table[name]
        if glyph.numberOfContours <= 0:
            continue
        coords, ends, flags = glyph.getCoordinates(table)
        points, start = [], 0
        for end in ends:
            contour = list(range(start, end + 1))
            for k, i in enumerate(contour):
                j = contour[(k + 1) % len(contour)]
                if flags[i] & 1:
                    points.append(coords[i])
                elif not flags[j] & 1:
                    points.append(((coords[i][0] + coords[j][0]) / 2,
                                   (coords[i][1] + coords[j][1]) / 2))
            start = end + 1
        result.append([(px * scale, -py * scale) for px, py in points])
    return result


def near_all(a, b, tolerance):
    """Whether every point of a lies within the tolerance (on each axis) of a point of b."""
    return all(min(max(abs(p[0] - q[0]), abs(p[1] - q[1])) for q in b) <= tolerance for p in a)


def main():
    listing = open(sys.argv[1]).read()
    tolerance = float(sys.argv[2])
    candidates = [g for path in sys.argv[3:] for g in truetype_glyphs(path)]
    failed = False
    glyphs = charstring_points(listing)
    if not glyphs:
        print("no outlines in the listing")
        return 1
    for name, points in glyphs.items():
        if not any(near_all(points, c, tolerance) and near_all(c, points, tolerance)
                   for c in candidates):
            print(f"{name}: no glyph of the fonts within {tolerance}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
