#pragma once

// Antialiased lines and dots drawn straight into an opaque image, in device
// pixels, with opaque colours. The raster engine strokes a wide
// antialiased line through a general outline rasterizer at some 35 ns per
// pixel of length; the graph's edges are only straight strokes of one
// colour, whose coverage is the distance to the centre line.

#include <QImage>
#include <QPointF>
#include <QRgb>

namespace tellwick::graph_view {

// A flat-capped line of `width` pixels from `a` to `b`. Lines thinner than a
// pixel are drawn one pixel wide at that share of their colour.
void rasterLine(QImage& image, QPointF a, QPointF b, double width, QRgb color);
// A filled disc.
void rasterDot(QImage& image, QPointF centre, double radius, QRgb color);

}  // namespace tellwick::graph_view
