#include "features/graph_view/presentation/widgets/edge_raster.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tellwick::graph_view {

namespace {

// Mixes `color` into the pixel by `a` / 256, two channels per multiply.
inline void blendPixel(QRgb* pixel, QRgb color, int a) {
  if (a <= 0) return;
  if (a >= 256) {
    *pixel = color | 0xFF000000u;
    return;
  }
  const std::uint32_t d = *pixel;
  const std::uint32_t keep = 256 - a;
  const std::uint32_t rb = (((color & 0xFF00FFu) * a + (d & 0xFF00FFu) * keep) >> 8) & 0xFF00FFu;
  const std::uint32_t g = (((color & 0x00FF00u) * a + (d & 0x00FF00u) * keep) >> 8) & 0x00FF00u;
  *pixel = 0xFF000000u | rb | g;
}

inline int coverageOf(double share) { return static_cast<int>(share * 256); }

// Each channel of `x` times a / 255, rounded.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
  std::uint32_t t = (x & 0xFF00FFu) * a;
  t = ((t + ((t >> 8) & 0xFF00FFu) + 0x800080u) >> 8) & 0xFF00FFu;
  x = ((x >> 8) & 0xFF00FFu) * a;
  x = (x + ((x >> 8) & 0xFF00FFu) + 0x800080u) & 0xFF00FF00u;
  return x | t;
}

constexpr qsizetype kBandBytes = 256 * 1024;

// Runs draw(0) .. draw(count - 1) on the calling thread and on up to three
// pool threads, each taking the next index. The caller waits only for the
// indices taken, never for a helper that has not started yet: on a busy
// machine that wait cost more than drawing alone.
void runBands(int count, const std::function<void(int)>& draw) {
  struct Shared {
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    int count = 0;
    const std::function<void(int)>* draw = nullptr;
    QSemaphore finished;
  };
  const auto shared = std::make_shared<Shared>();
  shared->count = count;
  shared->draw = &draw;
  // A helper that starts late finds every index taken and touches nothing
  // but the shared state it holds.
  const auto work = [](Shared& state) {
    for (int b = state.next.fetch_add(1); b < state.count; b = state.next.fetch_add(1)) {
      (*state.draw)(b);
      if (state.done.fetch_add(1) + 1 == state.count) state.finished.release();
    }
  };
  const int helpers = std::min({count, QThread::idealThreadCount(), 4}) - 1;
  for (int i = 0; i < helpers; ++i) QThreadPool::globalInstance()->start([shared, work] { work(*shared); });
  work(*shared);
  shared->finished.acquire();
}

}  // namespace

// A second build of the two pixel loops where the processor has AVX2 (chosen
// at run time; the build targets plain x86-64): its rounding instructions
// make floor and ceil one step each instead of a sequence of compares. Same
// IEEE operations, no fused multiply-add, so the very same pixels.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TELLWICK_RASTER_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TELLWICK_RASTER_CLONES
#endif

RasterBand wholeImage(QImage& image) {
  if (image.isNull()) return {};
  return RasterBand{image.bits(), image.bytesPerLine(), image.width(), 0, image.height()};
}

TELLWICK_RASTER_CLONES void rasterLine(const RasterBand& band, QPointF a, QPointF b, double width, QRgb color,
                                       LineDash dash) {
  const double dx = b.x() - a.x();
  const double dy = b.y() - a.y();
  // Not std::hypot: its care for overflow costs more than a short dash's pixels.
  const double length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 1e-9) || !(width > 0) || !band.bits || band.top >= band.bottom) return;
  const double ux = dx / length;
  const double uy = dy / length;
  const double strength = std::min(width, 1.0);
  const double half = std::max(width, 1.0) / 2;
  const bool dashed = dash.period > 0;
  uchar* bits = band.bits;
  const qsizetype stride = band.stride;
  // Walk the major axis; across it, only the pixels whose centre lies
  // within half + 0.5 of the centre line. Along a column the distance to
  // that line and the place along it change by fixed steps.
  const bool steep = std::abs(dy) > std::abs(dx);
  const double along0 = steep ? a.y() : a.x();
  const double across0 = steep ? a.x() : a.y();
  const double alongUnit = steep ? uy : ux;
  const double acrossUnit = steep ? ux : uy;
  const double slope = acrossUnit / alongUnit;
  // Distance, signed, is (along offset) * acrossUnit - (across offset) * alongUnit
  // (negated when steep, which |.| ignores); the place along is the dot product.
  const double reach = (half + 0.5) / std::abs(alongUnit);
  const int alongLow = steep ? band.top : 0;
  const int alongHigh = (steep ? band.bottom : band.width) - 1;
  const int acrossLow = steep ? 0 : band.top;
  const int acrossHigh = (steep ? band.width : band.bottom) - 1;
  // A pixel's offset along the major axis is place * alongUnit + distance *
  // acrossUnit, so only these columns hold a pixel within the flat ends and
  // the width: short dashes otherwise spend a third of their columns on
  // pixels left untouched.
  const double capReach = 0.5 * std::abs(alongUnit) + (half + 0.5) * std::abs(acrossUnit);
  const double capLow = std::min(-0.5 * alongUnit, (length + 0.5) * alongUnit) - capReach;
  const double capHigh = std::max(-0.5 * alongUnit, (length + 0.5) * alongUnit) + capReach;
  int first = std::max(alongLow, static_cast<int>(std::floor(along0 + capLow - 0.5)));
  int last = std::min(alongHigh, static_cast<int>(std::ceil(along0 + capHigh - 0.5)));
  if (!steep) {
    // Only the columns whose stroke can reach the band's rows.
    if (slope == 0) {
      if (across0 + reach < acrossLow || across0 - reach > acrossHigh + 1) return;
    } else {
      const double enter = along0 - 0.5 + (acrossLow - reach - 1 - across0) / slope;
      const double leave = along0 - 0.5 + (acrossHigh + reach + 2 - across0) / slope;
      first = std::max(first, static_cast<int>(std::floor(std::min(enter, leave))));
      last = std::min(last, static_cast<int>(std::ceil(std::max(enter, leave))));
    }
  }
  for (int i = first; i <= last; ++i) {
    const double offsetAlong = i + 0.5 - along0;
    const double centreAcross = across0 + offsetAlong * slope;
    const int from = std::max(acrossLow, static_cast<int>(std::floor(centreAcross - reach - 0.5)) + 1);
    const int to = std::min(acrossHigh, static_cast<int>(std::ceil(centreAcross + reach - 0.5)) - 1);
    if (from > to) continue;
    const double offsetAcross = from + 0.5 - across0;
    double distance = offsetAlong * acrossUnit - offsetAcross * alongUnit;
    double place = offsetAlong * alongUnit + offsetAcross * acrossUnit;
    const double placeStep = acrossUnit;
    // Columns well inside the ends need no cap test.
    const double placeEnd = place + placeStep * (to - from);
    const double placeLow = std::min(place, placeEnd);
    if (dashed) {
      // A column wholly in a gap draws nothing.
      const double into = placeLow - dash.period * std::floor(placeLow / dash.period);
      if (into >= dash.on + 0.5 && into + std::abs(placeEnd - place) <= dash.period - 0.5) continue;
    }
    const bool inside = !dashed && placeLow >= 0.5 && std::max(place, placeEnd) <= length - 0.5;
    uchar* pixel = steep ? bits + i * stride + from * 4 : bits + from * stride + i * 4;
    const qsizetype pixelStep = steep ? 4 : stride;
    for (int k = from; k <= to; ++k, distance -= alongUnit, place += placeStep, pixel += pixelStep) {
      double share = std::min(half + 0.5 - std::abs(distance), 1.0);
      if (share <= 0) continue;
      if (!inside) {
        double ends = std::min(place, length - place);
        if (dashed) {
          // Each dash's own flat ends, and the start of the next one.
          const double into = place - dash.period * std::floor(place / dash.period);
          ends = std::min(ends, std::max(std::min(into, dash.on - into), into - dash.period));
        }
        share *= std::clamp(ends + 0.5, 0.0, 1.0);
      }
      blendPixel(reinterpret_cast<QRgb*>(pixel), color, coverageOf(share * strength));
    }
  }
}

TELLWICK_RASTER_CLONES void rasterDot(const RasterBand& band, QPointF centre, double radius, QRgb color) {
  if (!(radius > 0) || !band.bits) return;
  const double strength = std::min(radius * 2, 1.0);
  const double r = std::max(radius, 0.5);
  const double outer = (r + 0.5) * (r + 0.5);
  // Pixels whose centre lies within r + 0.5 of the dot's.
  const int x0 = std::max(0, static_cast<int>(std::floor(centre.x() - r - 1)) + 1);
  const int x1 = std::min(band.width - 1, static_cast<int>(std::ceil(centre.x() + r)) - 1);
  const int y0 = std::max(band.top, static_cast<int>(std::floor(centre.y() - r - 1)) + 1);
  const int y1 = std::min(band.bottom - 1, static_cast<int>(std::ceil(centre.y() + r)) - 1);
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i ink = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
  const __m128i whole = _mm_set1_epi16(256);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d rim = _mm_set1_pd(r + 0.5);
  const __m128d share = _mm_set1_pd(strength);
  const __m128d scale = _mm_set1_pd(256.0);
#endif
  for (int y = y0; y <= y1; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(band.bits + y * band.stride);
    int x = x0;
#if defined(__SSE2__)
    // Two pixels at a time with the very operations of the loop below, in
    // the same order, so the same coverage; the mix is exact per channel.
    const double oy = y + 0.5 - centre.y();
    const __m128d oySquared = _mm_set1_pd(oy * oy);
    for (; x + 1 <= x1; x += 2) {
      const __m128d ox = _mm_sub_pd(_mm_add_pd(_mm_set_pd(x + 1, x), _mm_set1_pd(0.5)), _mm_set1_pd(centre.x()));
      const __m128d squared = _mm_add_pd(_mm_mul_pd(ox, ox), oySquared);
      const __m128d cover = _mm_mul_pd(_mm_mul_pd(_mm_min_pd(_mm_sub_pd(rim, _mm_sqrt_pd(squared)), one), share), scale);
      __m128i a = _mm_packs_epi32(_mm_cvttpd_epi32(cover), zero);
      a = _mm_max_epi16(a, zero);
      a = _mm_unpacklo_epi16(a, a);
      a = _mm_unpacklo_epi32(a, a);
      QRgb* pixel = row + x;
      const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixel)), zero);
      const __m128i mixed = _mm_srli_epi16(
          _mm_add_epi16(_mm_mullo_epi16(ink, a), _mm_mullo_epi16(d, _mm_sub_epi16(whole, a))), 8);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(pixel), _mm_or_si128(_mm_packus_epi16(mixed, zero), opaque));
    }
#endif
    for (; x <= x1; ++x) {
      const double ox = x + 0.5 - centre.x();
      const double oy = y + 0.5 - centre.y();
      const double squared = ox * ox + oy * oy;
      if (squared >= outer) continue;
      blendPixel(row + x, color, coverageOf(std::min(r + 0.5 - std::sqrt(squared), 1.0) * strength));
    }
  }
}

void rasterPicture(const RasterBand& band, const QImage& picture, QPoint at) {
  if (!band.bits || picture.isNull() || picture.format() != QImage::Format_ARGB32_Premultiplied) return;
  const int x0 = std::max(0, at.x());
  const int x1 = std::min(band.width, at.x() + picture.width());
  const int y0 = std::max(band.top, at.y());
  const int y1 = std::min(band.bottom, at.y() + picture.height());
  const uchar* source = picture.constBits();
  const qsizetype sourceStride = picture.bytesPerLine();
  for (int y = y0; y < y1; ++y) {
    const QRgb* from = reinterpret_cast<const QRgb*>(source + (y - at.y()) * sourceStride) + (x0 - at.x());
    QRgb* row = reinterpret_cast<QRgb*>(band.bits + y * band.stride);
    int x = x0;
#if defined(__SSE2__)
    // Four pixels at a time, with the very arithmetic of the loop below:
    // clear runs are skipped and opaque ones copied.
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i full = _mm_set1_epi16(0xFF);
    for (; x + 4 <= x1; x += 4, from += 4) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(s, _mm_setzero_si128()));
      if (clear == 0xFFFF) continue;
      __m128i* to = reinterpret_cast<__m128i*>(row + x);
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, opaque), opaque)) == 0xFFFF) {
        _mm_storeu_si128(to, s);
        continue;
      }
      const __m128i d = _mm_loadu_si128(to);
      // 255 - alpha in both 16-bit halves of each pixel.
      __m128i keep = _mm_srli_epi32(s, 24);
      keep = _mm_sub_epi16(full, _mm_or_si128(keep, _mm_slli_epi32(keep, 16)));
      __m128i rb = _mm_mullo_epi16(_mm_and_si128(d, lowBytes), keep);
      __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(d, 8), keep);
      rb = _mm_and_si128(_mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8), lowBytes);
      ag = _mm_andnot_si128(lowBytes, _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half));
      _mm_storeu_si128(to, _mm_or_si128(opaque, _mm_add_epi32(s, _mm_or_si128(rb, ag))));
    }
#endif
    for (; x < x1; ++x, ++from) {
      const QRgb s = *from;
      if (s >= 0xFF000000u) {
        row[x] = s;
      } else if (s != 0) {
        // Source over, rounded as the raster engine rounds it.
        row[x] = 0xFF000000u | (s + byteMul(row[x], 255 - qAlpha(s)));
      }
    }
  }
}

void RasterStrokes::line(QPointF a, QPointF b, double width, QRgb color, LineDash dash) {
  order.push_back({Mark::line, static_cast<int>(lines.size())});
  lines.push_back({a, b, width, color, dash});
}

void RasterStrokes::dot(QPointF centre, double radius, QRgb color) {
  order.push_back({Mark::dot, static_cast<int>(dots.size())});
  dots.push_back({centre, radius, color});
}

void RasterStrokes::picture(const QImage& image, QPoint at) {
  order.push_back({Mark::picture, static_cast<int>(pictures.size())});
  pictures.push_back({image, at});
}

void RasterStrokes::draw(const RasterBand& band, Mark mark) const {
  const auto i = static_cast<std::size_t>(mark.index);
  switch (mark.kind) {
    case Mark::line: rasterLine(band, lines[i].a, lines[i].b, lines[i].width, lines[i].color, lines[i].dash); break;
    case Mark::dot: rasterDot(band, dots[i].centre, dots[i].radius, dots[i].color); break;
    case Mark::picture: rasterPicture(band, pictures[i].image, pictures[i].at); break;
  }
}

void rasterize(QImage& image, const RasterStrokes& strokes, std::optional<QRgb> background) {
  const RasterBand whole = wholeImage(image);
  if (!whole.bits) return;
  // Bands small enough to stay in a core's cache while they are filled and
  // drawn: a steep line through the whole image otherwise misses it on
  // every row. Bands are handed out one at a time, so a graph crowded into
  // a few rows still spreads over every thread.
  const int rows = std::max(8, static_cast<int>(kBandBytes / std::max<qsizetype>(whole.stride, 1)));
  const int count = (whole.bottom + rows - 1) / rows;
  if (count == 0) return;
  struct Work {
    RasterBand band;
    std::vector<RasterStrokes::Mark> order;
  };
  std::vector<Work> work(static_cast<std::size_t>(count));
  for (int b = 0; b < count; ++b) {
    work[b].band = whole;
    work[b].band.top = b * rows;
    work[b].band.bottom = std::min(whole.bottom, (b + 1) * rows);
  }
  // Each band draws, in order, the strokes that reach its rows, so bands
  // never touch one pixel twice.
  for (const RasterStrokes::Mark& mark : strokes.order) {
    double low = 0;
    double high = 0;
    const auto i = static_cast<std::size_t>(mark.index);
    switch (mark.kind) {
      case RasterStrokes::Mark::line: {
        const RasterStrokes::Line& l = strokes.lines[i];
        const double reach = std::max(l.width, 1.0) / 2 + 2;
        low = std::min(l.a.y(), l.b.y()) - reach;
        high = std::max(l.a.y(), l.b.y()) + reach;
        break;
      }
      case RasterStrokes::Mark::dot: {
        const RasterStrokes::Dot& d = strokes.dots[i];
        low = d.centre.y() - d.radius - 2;
        high = d.centre.y() + d.radius + 2;
        break;
      }
      case RasterStrokes::Mark::picture: {
        const RasterStrokes::Picture& p = strokes.pictures[i];
        low = p.at.y();
        high = p.at.y() + p.image.height() - 1;
        break;
      }
    }
    if (!(high >= 0) || !(low < whole.bottom)) continue;
    const int first = std::clamp(static_cast<int>(std::floor(low / rows)), 0, count - 1);
    const int last = std::clamp(static_cast<int>(std::floor(high / rows)), 0, count - 1);
    for (int b = first; b <= last; ++b) work[b].order.push_back(mark);
  }
  const auto draw = [&strokes, &work, background](int b) {
    const Work& w = work[static_cast<std::size_t>(b)];
    if (background) {
      for (int y = w.band.top; y < w.band.bottom; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(w.band.bits + y * w.band.stride);
        std::fill(row, row + w.band.width, *background);
      }
    }
    for (const RasterStrokes::Mark& mark : w.order) strokes.draw(w.band, mark);
  };
  if (strokes.order.size() < 64) {
    for (int b = 0; b < count; ++b) draw(b);
    return;
  }
  runBands(count, draw);
}

}  // namespace tellwick::graph_view
