#!/usr/bin/env python3
"""Draws the skin's background pictures and their thumbnails.

    tools/skin-backgrounds.py [OUTPUT_FOLDER]   (default: skin/image/background)

Each picture is a function of the position (x, y from 0 to 1 across the window) that
gives a colour; pictures are drawn at the main window's size at its highest DPI
(1500 x 960), thumbnails at the skin frame's button size at that DPI (150 x 96).
Only the standard library is used, so the pictures can be made again anywhere.
"""

import math
import os
import struct
import sys
import zlib

SIZE = (1500, 960)
THUMB = (150, 96)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def add(a, b, t):
    return tuple(a[i] + b[i] * t for i in range(3))


def hexcolour(text):
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def glow(x, y, cx, cy, radius):
    """1 at the centre, falling smoothly to 0 at radius (x scaled to the window)."""
    dx = (x - cx) * 1.5625
    dy = y - cy
    d = math.sqrt(dx * dx + dy * dy) / radius
    if d >= 1.0:
        return 0.0
    t = 1.0 - d
    return t * t * (3.0 - 2.0 * t)


def vignette(x, y, strength):
    dx = (x - 0.5) * 2.0
    dy = (y - 0.5) * 2.0
    return 1.0 - strength * min(1.0, (dx * dx + dy * dy) * 0.5)


# --- The pictures --------------------------------------------------------------------

BASE = hexcolour("0D0F13")
PAGE = hexcolour("181C24")


def default(x, y):
    # The program's own look: a dark stage lit softly behind the device page.
    c = mix(BASE, PAGE, glow(x, y, 0.60, 0.38, 0.78))
    return add(c, hexcolour("3A0D16"), 0.2 * glow(x, y, 0.98, 0.0, 0.45))


CRIMSON = (hexcolour("0E0A0D"), hexcolour("8A1426"), hexcolour("FF4D5E"))


def crimson(x, y):
    base, red, hot = CRIMSON
    c = mix(base, red, 0.85 * glow(x, y, 0.95, 1.05, 1.05))
    c = add(c, hot, 0.18 * glow(x, y, 0.88, 0.92, 0.35))
    # Light falling in slanted beams.
    beam = 0.5 + 0.5 * math.sin((x * 1.5625 + y) * 9.0)
    c = add(c, red, 0.10 * beam ** 6 * (1.0 - y * 0.5))
    return tuple(v * vignette(x, y, 0.35) for v in c)


def nebula(x, y):
    c = hexcolour("0B0B16")
    c = add(c, hexcolour("5B2A9E"), 0.75 * glow(x, y, 0.22, 0.30, 0.70))
    c = add(c, hexcolour("1F4FA8"), 0.80 * glow(x, y, 0.82, 0.78, 0.65))
    c = add(c, hexcolour("B04A9A"), 0.25 * glow(x, y, 0.55, 0.10, 0.45))
    return tuple(v * vignette(x, y, 0.3) for v in c)


def aurora(x, y):
    c = mix(hexcolour("04100E"), hexcolour("0A1A22"), y)
    for phase, width, colour, weight in ((0.0, 0.06, "19C7A0", 0.9), (1.7, 0.09, "3AE08C", 0.5),
                                         (3.1, 0.05, "7B5BD6", 0.45)):
        centre = 0.34 + 0.07 * math.sin(x * 5.0 + phase) + 0.03 * math.sin(x * 13.0 + phase * 2)
        d = (y - centre) / width
        # Bright at the lower edge, fading upward like a curtain.
        band = math.exp(-d * d) if d > 0 else math.exp(-d * d * 0.12)
        c = add(c, hexcolour(colour), weight * 0.55 * band * (0.6 + 0.4 * math.sin(x * 7.0 + phase)))
    return tuple(min(v, 1.0) * vignette(x, y, 0.4) for v in c)


def carbon(x, y):
    px = x * SIZE[0] / 14.0
    py = y * SIZE[1] / 14.0
    cx, cy = math.floor(px), math.floor(py)
    u, v = px - cx, py - cy
    # Twill: fibres run across or down, by cell.
    across = (cx + cy) % 2 == 0
    t = v if across else u
    shade = 0.55 + 0.45 * math.sin(math.pi * t)
    edge = min(u, 1 - u, v, 1 - v)
    shade *= 0.75 + 0.25 * min(1.0, edge * 8.0)
    c = mix(hexcolour("0C0D10"), hexcolour("24272D"), shade * 0.8)
    sheen = glow(x, y, 0.35, 0.15, 0.9)
    c = add(c, hexcolour("2A2E36"), 0.5 * sheen * shade)
    return tuple(v2 * vignette(x, y, 0.45) for v2 in c)


def ember(x, y):
    c = mix(hexcolour("2A1438"), hexcolour("120A08"), min(1.0, y * 1.3))
    horizon = math.exp(-((y - 0.86) / 0.16) ** 2)
    c = add(c, hexcolour("D2551E"), 0.55 * horizon * (0.7 + 0.3 * glow(x, y, 0.5, 0.9, 1.1)))
    c = add(c, hexcolour("FFB347"), 0.35 * glow(x, y, 0.5, 1.02, 0.42))
    return tuple(min(v, 1.0) * vignette(x, y, 0.3) for v in c)


def hexgrid(x, y):
    # Hexagon cells (pointy top) of about 40 pixels, lit from the top right.
    size = 22.0
    ux = x * SIZE[0] / size
    uy = y * SIZE[1] / size
    rx, ry = 1.0, math.sqrt(3.0)
    ax = (ux % rx) - rx / 2
    ay = (uy % ry) - ry / 2
    bx = ((ux - rx / 2) % rx) - rx / 2
    by = ((uy - ry / 2) % ry) - ry / 2
    gx, gy = (ax, ay) if ax * ax + ay * ay < bx * bx + by * by else (bx, by)
    qx, qy = abs(gx), abs(gy)
    edge = 0.5 - max(qx * 0.5 + qy * math.sqrt(3.0) / 2.0, qx)
    line = max(0.0, 1.0 - edge / 0.06)
    line = line * line
    c = mix(hexcolour("0A0E14"), hexcolour("0F1A26"), glow(x, y, 0.7, 0.3, 0.9))
    light = 0.08 + 0.92 * glow(x, y, 0.74, 0.28, 0.8)
    c = add(c, hexcolour("1AA3C8"), 0.45 * line * light)
    c = add(c, hexcolour("1AA3C8"), 0.10 * glow(x, y, 0.74, 0.28, 0.55))
    return tuple(min(v, 1.0) * vignette(x, y, 0.35) for v in c)


PICTURES = {
    "default": default,
    "crimson": crimson,
    "nebula": nebula,
    "aurora": aurora,
    "carbon": carbon,
    "ember": ember,
    "hexgrid": hexgrid,
}


# --- PNG -----------------------------------------------------------------------------

def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, width, height, rows):
    raw = bytearray()
    previous = bytes(width * 3)
    for row in rows:
        # Filter "up": smooth pictures compress to a fraction.
        raw.append(2)
        raw.extend((row[i] - previous[i]) & 0xFF for i in range(len(row)))
        previous = row
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def render(function, width, height):
    rows = []
    for j in range(height):
        y = (j + 0.5) / height
        row = bytearray()
        for i in range(width):
            r, g, b = function((i + 0.5) / width, y)
            row.extend((max(0, min(255, int(r * 255 + 0.5))), max(0, min(255, int(g * 255 + 0.5))),
                        max(0, min(255, int(b * 255 + 0.5)))))
        rows.append(bytes(row))
    return rows


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "skin", "image", "background")
    os.makedirs(folder, exist_ok=True)
    only = sys.argv[2:]
    for name, function in PICTURES.items():
        if only and name not in only:
            continue
        write_png(os.path.join(folder, name + ".png"), *SIZE, render(function, *SIZE))
        write_png(os.path.join(folder, name + "_thumb.png"), *THUMB, render(function, *THUMB))
        print(name)


if __name__ == "__main__":
    main()
