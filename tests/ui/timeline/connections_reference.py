"""Draws the connections test's picture with cairo from the same formulas:
curves with handles 0.3 * |dy| + 30, arrowheads of 8 at +-0.4 rad, dashes of
6 on and 4 off, and a label box at the curve's middle turned along it.

Usage: connections_reference.py OUT.png"""

import math
import sys

import cairo

WIDTH, HEIGHT = 420, 320
LINE = (33 / 255, 150 / 255, 243 / 255, 0.6)
LABEL_BACKGROUND = (230 / 255, 230 / 255, 230 / 255, 0.85)
# (source, target, dashed, label); the label's text is left to the renderer.
CONNECTIONS = [((60, 60), (300, 160), False, ""), ((60, 60), (320, 280), True, ""), ((360, 60), (80, 240), False, "then")]
LABEL_SIZE = {"then": (22.0, 13.0)}


def curve(p0, p3):
    h = 0.3 * abs(p3[1] - p0[1]) + 30
    return p0, (p0[0] + h, p0[1]), (p3[0] - h, p3[1]), p3


def main():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, WIDTH, HEIGHT)
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(1, 1, 1)
    ctx.paint()
    for p0, p3, dashed, label in CONNECTIONS:
        p0, p1, p2, p3 = curve(p0, p3)
        ctx.set_source_rgba(*LINE)
        ctx.set_line_width(2)
        ctx.set_line_cap(cairo.LINE_CAP_BUTT)
        ctx.set_dash([6, 4] if dashed else [])
        ctx.move_to(*p0)
        ctx.curve_to(*p1, *p2, *p3)
        ctx.stroke()
        ctx.set_dash([])
        a = math.atan2(p3[1] - p2[1], p3[0] - p2[0])
        ctx.move_to(*p3)
        ctx.line_to(p3[0] - 8 * math.cos(a - 0.4), p3[1] - 8 * math.sin(a - 0.4))
        ctx.line_to(p3[0] - 8 * math.cos(a + 0.4), p3[1] - 8 * math.sin(a + 0.4))
        ctx.close_path()
        ctx.fill()
        if label:
            dx = 0.75 * (p1[0] - p0[0]) + 1.5 * (p2[0] - p1[0]) + 0.75 * (p3[0] - p2[0])
            dy = 0.75 * (p1[1] - p0[1]) + 1.5 * (p2[1] - p1[1]) + 0.75 * (p3[1] - p2[1])
            mx = 0.125 * p0[0] + 0.375 * p1[0] + 0.375 * p2[0] + 0.125 * p3[0]
            my = 0.125 * p0[1] + 0.375 * p1[1] + 0.375 * p2[1] + 0.125 * p3[1]
            w, h = LABEL_SIZE[label]
            ctx.save()
            ctx.translate(mx, my)
            ctx.rotate(math.atan2(dy, dx))
            x, y, bw, bh, r = -(w + 8) / 2, -(h + 4) / 2, w + 8, h + 4, 4
            ctx.new_sub_path()
            ctx.arc(x + bw - r, y + r, r, -math.pi / 2, 0)
            ctx.arc(x + bw - r, y + bh - r, r, 0, math.pi / 2)
            ctx.arc(x + r, y + bh - r, r, math.pi / 2, math.pi)
            ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
            ctx.close_path()
            ctx.set_source_rgba(*LABEL_BACKGROUND)
            ctx.fill()
            ctx.set_source_rgba(*LINE)
            ctx.select_font_face("sans")
            ctx.set_font_size(10)
            ctx.move_to(-w / 2, -h / 2 + 10)
            ctx.show_text(label)
            ctx.restore()
    surface.write_to_png(sys.argv[1])


main()
