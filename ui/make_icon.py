#!/usr/bin/env python3
"""Draws the program icon, a baseball with a check mark, and writes it as an .ico file with a
32 x 32 and a 16 x 16 image of 16 colours each.

    python3 ui/make_icon.py ui/zt2019fix.ico

The picture is defined by shapes in a unit square sampled at each pixel's centre, so both
sizes come from the same drawing. The output is committed; run this again after a change.
"""
import math
import struct
import sys

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, DARK_GREEN, GREY, RED, GREEN, WHITE = 0, 2, 8, 9, 10, 15
TRANSPARENT = None


def ball_pixel(x, y, size):
    """The palette index at pixel centre (x, y) of a size x size image, or TRANSPARENT."""
    u = (x + 0.5) / size
    v = (y + 0.5) / size  # 0 at the top
    cx, cy, r = 0.45, 0.45, 0.40
    line = 1.0 / size  # one pixel in unit terms

    # Check mark in the lower right, drawn over the ball.
    def near_segment(ax, ay, bx, by, width):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(u - (ax + t * dx), v - (ay + t * dy)) <= width

    stroke = max(0.05, 1.2 * line)
    if near_segment(0.56, 0.72, 0.70, 0.90, stroke) or near_segment(0.70, 0.90, 0.96, 0.52, stroke):
        return GREEN
    # A dark rim keeps the mark apart from the ball; the small image has no room for it.
    if size >= 32 and (near_segment(0.56, 0.72, 0.70, 0.90, stroke + line) or
                       near_segment(0.70, 0.90, 0.96, 0.52, stroke + line)):
        return DARK_GREEN

    d = math.hypot(u - cx, v - cy)
    if d > r:
        return TRANSPARENT
    if d > r - line:
        return GREY
    # Two stitched seams: arcs of circles centred outside the ball on either side.
    for sx in (cx - 0.52, cx + 0.52):
        seam = abs(math.hypot(u - sx, v - cy) - 0.40)
        if seam <= 0.6 * line:
            return RED
    return WHITE


def image_bytes(size):
    """BITMAPINFOHEADER, palette, 4-bit colour rows and 1-bit mask rows, bottom row first."""
    pixels = [[ball_pixel(x, y, size) for x in range(size)] for y in range(size)]
    colour_row = (size * 4 + 31) // 32 * 4
    mask_row = (size + 31) // 32 * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                         (colour_row + mask_row) * size, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    colours = bytearray()
    mask = bytearray()
    for row in reversed(pixels):
        packed = bytearray(colour_row)
        bits = bytearray(mask_row)
        for x, index in enumerate(row):
            value = BLACK if index is TRANSPARENT else index
            packed[x // 2] |= value << (4 if x % 2 == 0 else 0)
            if index is TRANSPARENT:
                bits[x // 8] |= 0x80 >> (x % 8)
        colours += packed
        mask += bits
    return header + palette + bytes(colours) + bytes(mask)


def icon_file(sizes):
    images = [image_bytes(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico")
    with open(sys.argv[1], "wb") as f:
        f.write(icon_file([32, 16]))
