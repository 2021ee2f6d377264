#!/usr/bin/env python3
"""Writes the six tileable page textures (assets/textures/*.png): periodic
value noise tinted per paper, standard library only. Run once; the images are
committed."""
import math, os, random, struct, sys, zlib

SIZE = 64


def noise(seed, cells):
    rnd = random.Random(seed)
    grid = [[rnd.random() for _ in range(cells)] for _ in range(cells)]

    def at(x, y):
        fx, fy = x * cells / SIZE, y * cells / SIZE
        x0, y0 = int(fx) % cells, int(fy) % cells
        x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
        tx, ty = fx - int(fx), fy - int(fy)
        sx, sy = (1 - math.cos(tx * math.pi)) / 2, (1 - math.cos(ty * math.pi)) / 2
        top = grid[y0][x0] * (1 - sx) + grid[y0][x1] * sx
        bottom = grid[y1][x0] * (1 - sx) + grid[y1][x1] * sx
        return top * (1 - sy) + bottom * sy

    return at


def fractal(seed):
    layers = [(noise(seed + i, 4 << i), 0.5 ** i) for i in range(4)]
    total = sum(w for _, w in layers)
    return lambda x, y: sum(f(x, y) * w for f, w in layers) / total


def weave(x, y):
    return 0.5 + 0.25 * math.sin(x * 2 * math.pi * 16 / SIZE) + 0.25 * math.sin(y * 2 * math.pi * 16 / SIZE)


def streaks(seed):
    rows = noise(seed, 32)
    return lambda x, y: rows(0, y) * 0.8 + rows(x, y) * 0.2


TEXTURES = {
    "parchment": ((222, 200, 160), (245, 230, 205), fractal(11)),
    "dark_parchment": ((38, 32, 26), (70, 58, 44), fractal(23)),
    "aged_paper": ((214, 196, 150), (250, 240, 215), lambda x, y: fractal(37)(x, y) ** 1.6),
    "slate": ((30, 34, 44), (62, 68, 82), fractal(41)),
    "metallic": ((120, 126, 134), (196, 202, 210), streaks(53)),
    "linen": ((226, 220, 206), (246, 242, 232), lambda x, y: 0.6 * weave(x, y) + 0.4 * fractal(67)(x, y)),
}


def png(width, height, pixel):
    raw = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(out):
    os.makedirs(out, exist_ok=True)
    for name, (dark, light, field) in TEXTURES.items():
        def pixel(x, y):
            t = min(1.0, max(0.0, field(x, y)))
            return [round(d + (l - d) * t) for d, l in zip(dark, light)]
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(png(SIZE, SIZE, pixel))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "textures"))
