#!/usr/bin/env python3
"""Draws the window icon: a gold tower on a dark round shield, 256 x 256
8-bit RGBA, rows from the top, written raw as window-icon.rgba."""
import math
import pathlib

SIZE = 256
SAMPLES = 4  # per axis, for smooth edges

GOLD = (214, 170, 76)
DARK = (28, 32, 44)
RIM = (150, 116, 52)


def inside_tower(x, y):
    # Battlements, body and door of a small keep, in 0..1 units.
    if 0.36 <= x <= 0.64 and 0.34 <= y <= 0.76:
        return not (0.46 <= x <= 0.54 and 0.62 <= y <= 0.76)
    if 0.32 <= x <= 0.68 and 0.28 <= y <= 0.34:
        return True
    for left in (0.32, 0.455, 0.59):
        if left <= x <= left + 0.09 and 0.21 <= y <= 0.28:
            return True
    return 0.28 <= x <= 0.72 and 0.76 <= y <= 0.80


def colour(x, y):
    r = math.hypot(x - 0.5, y - 0.5)
    if r > 0.48:
        return None
    if inside_tower(x, y):
        return GOLD
    if r > 0.44:
        return RIM
    return DARK


def main():
    out = bytearray()
    for py in range(SIZE):
        for px in range(SIZE):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour((px + (sx + 0.5) / SAMPLES) / SIZE, (py + (sy + 0.5) / SAMPLES) / SIZE)
                    if c is None:
                        continue
                    for i in range(3):
                        acc[i] += c[i]
                    acc[3] += 1
            n = acc[3]
            if n == 0:
                out += bytes(4)
            else:
                out += bytes((acc[0] // n, acc[1] // n, acc[2] // n, 255 * n // (SAMPLES * SAMPLES)))
    target = pathlib.Path(__file__).with_name("window-icon.rgba")
    target.write_bytes(out)


if __name__ == "__main__":
    main()
