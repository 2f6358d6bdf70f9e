#!/usr/bin/env python3
"""Draws the platform icon (a camera) and writes it as a Windows .ico file.

Two images, 32 x 32 and 16 x 16, each 16 colours (4 bits per pixel, the
standard VGA palette) with a transparency mask. The drawing is a list of
shapes in a 32-unit square, sampled at every pixel's centre, so both sizes come
from one description and every run writes the same bytes.

Usage: make_icon.py OUTPUT.ico
"""
import struct
import sys

# The 16-colour palette, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, MAROON, GREY, SILVER, NAVY, RED, YELLOW, BLUE, AQUA, WHITE = 0, 1, 8, 7, 4, 9, 11, 12, 14, 15


def rect(x0, y0, x1, y1, colour):
    return lambda x, y: colour if x0 <= x < x1 and y0 <= y < y1 else None


def rounded(x0, y0, x1, y1, radius, colour):
    def shape(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return None
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return colour if (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 else None
    return shape


def disc(cx, cy, radius, colour):
    return lambda x, y: colour if (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 else None


# Back to front, in units of a 32 x 32 square (y grows downward).
CAMERA = [
    rounded(10, 4.5, 22, 11, 1.5, BLACK),    # viewfinder housing, outline
    rect(11, 5.5, 21, 11, GREY),              # viewfinder housing
    rect(23, 6, 28, 10, BLACK),               # shutter button, outline
    rect(24, 7, 27, 10, RED),                 # shutter button
    rounded(1, 9, 31, 28, 3.5, BLACK),        # body, outline
    rounded(2, 10, 30, 27, 2.5, SILVER),      # body
    rect(2, 14, 30, 23, GREY),                # grip band
    rect(4, 11.5, 9, 14.5, YELLOW),           # flash window
    disc(16, 18.5, 7.5, BLACK),               # lens barrel, outline
    disc(16, 18.5, 6.5, SILVER),              # lens barrel
    disc(16, 18.5, 5, NAVY),                  # glass
    disc(16, 18.5, 3, BLUE),                  # glass, centre
    disc(14, 16.5, 1.3, WHITE),               # reflection
]


def draw(size):
    """Rows top to bottom of palette indices, None for transparent."""
    scale = 32.0 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            x, y = (px + 0.5) * scale, (py + 0.5) * scale
            colour = None
            for shape in CAMERA:
                hit = shape(x, y)
                if hit is not None:
                    colour = hit
            row.append(colour)
        rows.append(row)
    return rows


def padded(data):
    return data + b"\0" * (-len(data) % 4)


def icon_image(size):
    """The image as an icon resource holds it: header, palette, colour bits, mask."""
    rows = draw(size)
    colour_bits = b""
    mask_bits = b""
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for i in range(0, size, 2):
            hi = row[i] or 0
            lo = row[i + 1] or 0
            line.append((hi << 4) | lo)
        colour_bits += padded(bytes(line))
        mask = bytearray((size + 7) // 8)
        for i, colour in enumerate(row):
            if colour is None:
                mask[i // 8] |= 0x80 >> (i % 8)
        mask_bits += padded(bytes(mask))
    # BITMAPINFOHEADER: the height counts the colour image and the mask.
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(colour_bits) + len(mask_bits),
                         0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + colour_bits + mask_bits


def ico_file(sizes):
    images = [icon_image(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    with open(sys.argv[1], "wb") as f:
        f.write(ico_file([32, 16]))


if __name__ == "__main__":
    main()
