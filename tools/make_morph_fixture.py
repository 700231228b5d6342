#!/usr/bin/env python3
"""Writes app/render/tests/fixtures/morph_shapes.swf: two morph shapes placed at several
ratios (a red square turning into a blue wide bar with a gradient, and a green outlined
triangle turning into a square). No markup tag makes morph shapes, so the movie is written
byte by byte here."""
import struct
import sys


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                self.acc = 0
                self.n = 0

    def flush(self):
        if self.n:
            self.out.append(self.acc << (8 - self.n))
            self.acc = 0
            self.n = 0
        return bytes(self.out)


def signed_bits(*values):
    n = 1
    for v in values:
        while not (-(1 << (n - 1)) <= v < (1 << (n - 1))):
            n += 1
    return n


def rect(xmin, xmax, ymin, ymax):
    b = Bits()
    n = signed_bits(xmin, xmax, ymin, ymax)
    b.put(n, 5)
    for v in (xmin, xmax, ymin, ymax):
        b.put(v & ((1 << n) - 1), n)
    return b.flush()


def matrix(tx=0, ty=0, scale=None):
    b = Bits()
    if scale is not None:
        b.put(1, 1)
        n = signed_bits(scale, scale)
        b.put(n, 5)
        b.put(scale & ((1 << n) - 1), n)
        b.put(scale & ((1 << n) - 1), n)
    else:
        b.put(0, 1)
    b.put(0, 1)
    n = signed_bits(tx, ty)
    b.put(n, 5)
    b.put(tx & ((1 << n) - 1), n)
    b.put(ty & ((1 << n) - 1), n)
    return b.flush()


def tag(code, body):
    if len(body) < 63:
        return struct.pack('<H', (code << 6) | len(body)) + body
    return struct.pack('<HI', (code << 6) | 63, len(body)) + body


def edges(points, fill0, fill1, line, bits):
    """A closed polygon through `points` with the style indices given (1-based, 0 none)."""
    b = Bits()
    fill_bits, line_bits = bits
    b.put(fill_bits, 4)
    b.put(line_bits, 4)
    # Style change: move, fill0, fill1, line.
    flags = 0x01 | (0x02 if fill_bits else 0) | (0x04 if fill_bits else 0) | (0x08 if line_bits else 0)
    b.put(0, 1)
    b.put(flags, 5)
    x0, y0 = points[0]
    n = signed_bits(x0, y0)
    b.put(n, 5)
    b.put(x0 & ((1 << n) - 1), n)
    b.put(y0 & ((1 << n) - 1), n)
    if fill_bits:
        b.put(fill0, fill_bits)
        b.put(fill1, fill_bits)
    if line_bits:
        b.put(line, line_bits)
    px, py = x0, y0
    for x, y in points[1:] + points[:1]:
        dx, dy = x - px, y - py
        n = max(signed_bits(dx, dy), 2)
        b.put(1, 1)  # edge
        b.put(1, 1)  # straight
        b.put(n - 2, 4)
        b.put(1, 1)  # general line
        b.put(dx & ((1 << n) - 1), n)
        b.put(dy & ((1 << n) - 1), n)
        px, py = x, y
    b.put(0, 6)  # end
    return b.flush()


def morph(char_id, start_points, end_points, fills, lines):
    xs = [p[0] for p in start_points]
    ys = [p[1] for p in start_points]
    xe = [p[0] for p in end_points]
    ye = [p[1] for p in end_points]
    body = struct.pack('<H', char_id)
    body += rect(min(xs), max(xs), min(ys), max(ys)) + rect(min(xe), max(xe), min(ye), max(ye))
    styles = bytes([len(fills)]) + b''.join(fills)
    styles += bytes([len(lines)]) + b''.join(lines)
    bits = (1 if fills else 0, 1 if lines else 0)
    start = edges(start_points, 0, 1 if fills else 0, 1 if lines else 0, bits)
    end = edges(end_points, 0, 0, 0, (0, 0))
    # End edges carry no styles: strip them by writing the same moves and lines without flags.
    body += struct.pack('<I', len(styles) + len(start)) + styles + start + end
    return tag(46, body)


def solid(start_rgba, end_rgba):
    return bytes([0x00]) + bytes(start_rgba) + bytes(end_rgba)


def linear(start_colors, end_colors, m_start, m_end):
    out = bytes([0x10]) + m_start + m_end + bytes([len(start_colors)])
    for (r0, c0), (r1, c1) in zip(start_colors, end_colors):
        out += bytes([r0]) + bytes(c0) + bytes([r1]) + bytes(c1)
    return out


def place(depth, char_id, tx, ty, ratio):
    body = bytes([0x02 | 0x04 | 0x10]) + struct.pack('<HH', depth, char_id)
    body += matrix(tx, ty) + struct.pack('<H', ratio)
    return tag(26, body)


def main(path):
    square = [(0, 0), (1000, 0), (1000, 1000), (0, 1000)]
    bar = [(-400, 300), (1400, 300), (1400, 700), (-400, 700)]
    tags = tag(9, bytes([255, 255, 255]))
    tags += morph(1, square, bar,
                  [linear([(0, (255, 0, 0, 255)), (255, (255, 255, 0, 255))],
                          [(0, (0, 0, 255, 255)), (255, (0, 255, 255, 255))],
                          matrix(500, 500, scale=2000), matrix(500, 500, scale=3600))],
                  [])
    triangle = [(0, 1000), (500, 0), (1000, 1000), (500, 1000)]
    box = [(0, 1000), (0, 0), (1000, 0), (1000, 1000)]
    tags += morph(2, triangle, box, [solid((0, 160, 0, 255), (0, 80, 200, 128))],
                  [struct.pack('<HH', 40, 200) + bytes([0, 0, 0, 255, 200, 0, 0, 255])])
    for i, ratio in enumerate((0, 21845, 43690, 65535)):
        tags += place(1 + i, 1, 600 + i * 2000, 600, ratio)
        tags += place(11 + i, 2, 600 + i * 2000, 2600, ratio)
    tags += tag(1, b'') + tag(0, b'')
    body = rect(0, 8000, 0, 4000) + struct.pack('<HH', 12 << 8, 1) + tags
    header = b'FWS' + bytes([6]) + struct.pack('<I', 8 + len(body))
    with open(path, 'wb') as f:
        f.write(header + body)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'app/render/tests/fixtures/morph_shapes.swf')
