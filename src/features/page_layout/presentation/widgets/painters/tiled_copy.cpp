#include "features/page_layout/presentation/widgets/painters/tiled_copy.h"

#include <QPaintEngine>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tellwick::page_layout {

TiledCopy::TiledCopy(QImage image) {
  if (image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied) {
    image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  image_ = std::move(image);
  image_.setDevicePixelRatio(1);
  if (qint64(image_.width()) * image_.height() < kTiledFrom) tile_ = std::max(image_.width(), image_.height());
  columns_ = (image_.width() + tile_ - 1) / tile_;
  rows_ = (image_.height() + tile_ - 1) / tile_;
  kinds_.assign(std::size_t(columns_) * std::size_t(rows_), empty);
  runColumns_ = (image_.width() + kRun - 1) / kRun;
  runs_.assign(std::size_t(runColumns_) * std::size_t(image_.height()), empty);
  // One pass over the pixels: a run (and a tile) is empty while every alpha
  // is 0 and solid while every alpha is 255.
  std::vector<std::uint8_t> seenClear(kinds_.size(), 0);
  std::vector<std::uint8_t> seenInk(kinds_.size(), 0);
  for (int y = 0; y < image_.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
    Kind* runs = runs_.data() + std::size_t(y) * std::size_t(runColumns_);
    const std::size_t rowBase = std::size_t(y / tile_) * std::size_t(columns_);
    for (int run = 0; run < runColumns_; ++run) {
      const int from = run * kRun;
      const int to = std::min(from + kRun, image_.width());
      QRgb all = 0xFFFFFFFF;
      QRgb any = 0;
      for (int x = from; x < to; ++x) {
        all &= line[x];
        any |= line[x];
      }
      runs[run] = any == 0 ? empty : qAlpha(all) == 255 ? solid : mixed;
      const std::size_t tile = rowBase + std::size_t(from / tile_);
      if (runs[run] != solid) seenClear[tile] = 1;
      if (runs[run] != empty) seenInk[tile] = 1;
    }
  }
  for (std::size_t i = 0; i < kinds_.size(); ++i) kinds_[i] = !seenInk[i] ? empty : !seenClear[i] ? solid : mixed;
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_;) {
      if (kindAt(column, row) != solid) {
        ++column;
        continue;
      }
      int end = column;
      while (end < columns_ && kindAt(end, row) == solid) ++end;
      opaque_ += QRect(column * tile_, row * tile_, (end - column) * tile_, tile_).intersected(image_.rect());
      column = end;
    }
  }
}

void TiledCopy::drawRect(QPainter& painter, QPoint origin, const QRect& rect, double ratio) const {
  const QRect source = rect.translated(-origin);
  if (ratio == 1) {
    painter.drawImage(rect.topLeft(), image_, source);
  } else {
    painter.drawImage(QRectF(QPointF(rect.topLeft()) / ratio, QSizeF(rect.size()) / ratio), image_, QRectF(source));
  }
}

namespace {

// The toolkit's premultiplied multiply of the four channels by a/255, with
// its rounding, so a pixel blended here equals one blended by the painter.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
  std::uint64_t t = ((std::uint64_t(x) | (std::uint64_t(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
  t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
  t &= 0x00ff00ff00ff00ffULL;
  return std::uint32_t(t) | std::uint32_t(t >> 24);
}

}  // namespace

void TiledCopy::blendRow(std::uint32_t* target, int y, int from, int to) const {
  const auto* source = reinterpret_cast<const std::uint32_t*>(image_.constScanLine(y));
  const Kind* runs = runs_.data() + std::size_t(y) * std::size_t(runColumns_);
  for (int x = from; x < to;) {
    const Kind kind = runs[x / kRun];
    int end = std::min(to, (x / kRun + 1) * kRun);
    while (end < to && runs[end / kRun] == kind) end = std::min(to, end + kRun);
    if (kind == solid) {
      std::memcpy(target + x, source + x, std::size_t(end - x) * sizeof(std::uint32_t));
    } else if (kind == mixed) {
      int i = x;
#if defined(__SSE2__)
      // Four pixels at a time, as the toolkit's own blend does it.
      const __m128i alphaMask = _mm_set1_epi32(int(0xff000000));
      const __m128i zero = _mm_setzero_si128();
      const __m128i redBlue = _mm_set1_epi32(0x00ff00ff);
      const __m128i half = _mm_set1_epi16(0x80);
      const __m128i full = _mm_set1_epi16(0xff);
      for (; i + 4 <= end; i += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i alpha = _mm_and_si128(src, alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xffff) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), src);
          continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xffff) continue;
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        __m128i inverse = _mm_srli_epi32(src, 24);
        inverse = _mm_sub_epi16(full, _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16)));
        __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(dst, 8), inverse);
        __m128i rb = _mm_mullo_epi16(_mm_and_si128(dst, redBlue), inverse);
        ag = _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half);
        rb = _mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half);
        const __m128i scaled = _mm_or_si128(_mm_andnot_si128(redBlue, ag), _mm_srli_epi16(rb, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_add_epi8(src, scaled));
      }
#endif
      for (; i < end; ++i) {
        const std::uint32_t s = source[i];
        const std::uint32_t alpha = s >> 24;
        if (alpha == 255) {
          target[i] = s;
        } else if (alpha != 0) {
          target[i] = s + byteMul(target[i], 255 - alpha);
        }
      }
    }
    x = end;
  }
}

namespace {

// Rows per band: enough that taking a band costs nothing beside its work.
constexpr int kBandRows = 48;

// The helpers that write bands beside the painting thread; their own pool,
// so background work queued elsewhere never holds up a frame.
QThreadPool& bandPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 3));
    p->setExpiryTimeout(-1);
    return p;
  }();
  return *pool;
}

// What the painting thread and the helpers share for one batch; the helpers
// hold it, so one that starts after every band was taken finds nothing to do.
struct Bands {
  std::atomic<int> next{0};
  int count = 0;
  std::function<void(int)> write;
  std::mutex mutex;
  std::condition_variable finished;
  int done = 0;

  void work() {
    for (int band = next++; band < count; band = next++) {
      write(band);
      std::lock_guard lock(mutex);
      if (++done == count) finished.notify_all();
    }
  }
};

// The raster image a painter writes into, when nothing but a plain
// source-over of whole pixels is in force.
struct DirectTarget {
  QImage* image = nullptr;
  QPoint offset;  // where the painter's device pixels start in the image
  QRegion system;  // what the window lets this paint touch; empty: all
};

std::optional<DirectTarget> directTarget(QPainter& painter, double ratio) {
  QPaintEngine* engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return std::nullopt;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return std::nullopt;
  auto* target = static_cast<QImage*>(device);
  if (target->format() != QImage::Format_ARGB32_Premultiplied && target->format() != QImage::Format_RGB32) {
    return std::nullopt;
  }
  if (painter.opacity() < 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver) return std::nullopt;
  if (painter.hasClipping()) return std::nullopt;
  // Logical pixels to the image's own: the ratio, then a whole-pixel offset
  // (where the widget sits in its window).
  const QTransform& toDevice = painter.deviceTransform();
  if (toDevice.type() > QTransform::TxScale || toDevice.m11() != ratio || toDevice.m22() != ratio) return std::nullopt;
  const QPoint offset(int(std::lround(toDevice.dx())), int(std::lround(toDevice.dy())));
  if (std::abs(toDevice.dx() - offset.x()) > 1e-6 || std::abs(toDevice.dy() - offset.y()) > 1e-6) return std::nullopt;
  // The exposed part, less children.
  return DirectTarget{target, offset, engine->systemClip()};
}

}  // namespace

bool TiledCopy::drawDirect(QPainter& painter, const std::vector<Placement>& placements, double ratio) {
  const std::optional<DirectTarget> direct = directTarget(painter, ratio);
  if (!direct) return false;
  QImage* target = direct->image;
  const QPoint offset = direct->offset;
  const QRegion& system = direct->system;
  struct Job {
    const TiledCopy* copy;
    QPoint at;
    QRegion allowed;
  };
  std::vector<Job> jobs;
  jobs.reserve(placements.size());
  QRect touched;
  for (const Placement& p : placements) {
    if (!p.copy || p.copy->isNull()) continue;
    const QPoint at = p.origin + offset;
    QRegion allowed = p.area.translated(offset).intersected(QRect(at, p.copy->size()).intersected(target->rect()));
    if (!system.isEmpty()) allowed &= system;
    if (allowed.isEmpty()) continue;
    touched |= allowed.boundingRect();
    jobs.push_back({p.copy, at, std::move(allowed)});
  }
  if (jobs.empty()) return true;
  // The painter writes into the same pixels: no detach, which would part
  // them from the painter's.
  uchar* bits = const_cast<uchar*>(target->constBits());
  const qsizetype stride = target->bytesPerLine();
  auto bands = std::make_shared<Bands>();
  bands->count = (touched.height() + kBandRows - 1) / kBandRows;
  const int top = touched.top();
  bands->write = [&jobs, bits, stride, top](int band) {
    const int from = top + band * kBandRows;
    const int to = from + kBandRows - 1;
    // Bottom first within the band: the rows of one band are written by
    // one thread, in the copies' order.
    for (const Job& job : jobs) {
      for (const QRect& r : job.allowed) {
        const int y0 = std::max(r.top(), from), y1 = std::min(r.bottom(), to);
        for (int y = y0; y <= y1; ++y) {
          auto* line = reinterpret_cast<std::uint32_t*>(bits + y * stride) + job.at.x();
          job.copy->blendRow(line, y - job.at.y(), r.left() - job.at.x(), r.right() + 1 - job.at.x());
        }
      }
    }
  };
  const int helpers = std::min(bands->count - 1, bandPool().maxThreadCount());
  for (int i = 0; i < helpers; ++i) bandPool().start([bands] { bands->work(); });
  bands->work();
  std::unique_lock lock(bands->mutex);
  bands->finished.wait(lock, [&] { return bands->done == bands->count; });
  return true;
}

void TiledCopy::drawFrames(QPainter& painter, const std::vector<QRect>& boxes, QRgb color, double ratio) {
  const QRgb premultiplied = qPremultiply(color);
  const std::uint32_t keep = 255 - qAlpha(color);
  std::vector<QRect> edges;
  edges.reserve(boxes.size() * 4);
  for (const QRect& b : boxes) {
    if (b.isEmpty()) continue;
    // Every pixel of the frame once: a corner blended twice would show darker.
    edges.push_back(QRect(b.left(), b.top(), b.width(), 1));
    if (b.height() > 1) edges.push_back(QRect(b.left(), b.bottom(), b.width(), 1));
    if (b.height() > 2) {
      edges.push_back(QRect(b.left(), b.top() + 1, 1, b.height() - 2));
      if (b.width() > 1) edges.push_back(QRect(b.right(), b.top() + 1, 1, b.height() - 2));
    }
  }
  painter.save();
  painter.resetTransform();
  const std::optional<DirectTarget> direct = directTarget(painter, ratio);
  if (!direct) {
    // Through the painter, one fill per edge.
    for (const QRect& e : edges) painter.fillRect(QRectF(QPointF(e.topLeft()) / ratio, QSizeF(e.size()) / ratio), QColor::fromRgba(color));
    painter.restore();
    return;
  }
  painter.restore();
  QImage& target = *direct->image;
  uchar* bits = const_cast<uchar*>(target.constBits());
  const qsizetype stride = target.bytesPerLine();
  const bool simpleClip = direct->system.rectCount() <= 1;
  const QRect bound = simpleClip && !direct->system.isEmpty() ? direct->system.boundingRect() & target.rect() : target.rect();
  auto blend = [&](const QRect& r) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      auto* line = reinterpret_cast<std::uint32_t*>(bits + y * stride);
      for (int x = r.left(); x <= r.right(); ++x) line[x] = premultiplied + byteMul(line[x], keep);
    }
  };
  for (const QRect& e : edges) {
    const QRect at = e.translated(direct->offset);
    if (simpleClip) {
      const QRect r = at & bound;
      if (!r.isEmpty()) blend(r);
    } else {
      for (const QRect& r : QRegion(at).intersected(direct->system)) blend(r & target.rect());
    }
  }
}

void TiledCopy::drawAll(QPainter& painter, const std::vector<Placement>& placements, double ratio) {
  if (drawDirect(painter, placements, ratio)) return;
  for (const Placement& p : placements) {
    if (p.copy) p.copy->drawThroughPainter(painter, p.origin, p.area, ratio);
  }
}

void TiledCopy::draw(QPainter& painter, QPoint origin, const QRegion& area, double ratio) const {
  if (image_.isNull()) return;
  drawAll(painter, {Placement{this, origin, area}}, ratio);
}

void TiledCopy::drawThroughPainter(QPainter& painter, QPoint origin, const QRegion& area, double ratio) const {
  if (image_.isNull()) return;
  const QRect whole(origin, image_.size());
  // Opaque tiles replace what is under them, which is what blending an
  // opaque pixel gives, without reading it; under a translucent painter
  // everything blends.
  const bool copyOpaque = painter.opacity() >= 1 && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
  const QPainter::CompositionMode mode = painter.compositionMode();
  for (const QRect& asked : area) {
    const QRect part = asked.intersected(whole).translated(-origin);
    if (part.isEmpty()) continue;
    const int firstRow = part.top() / tile_, lastRow = part.bottom() / tile_;
    const int firstColumn = part.left() / tile_, lastColumn = part.right() / tile_;
    for (int row = firstRow; row <= lastRow; ++row) {
      for (int column = firstColumn; column <= lastColumn;) {
        const Kind kind = kindAt(column, row);
        int end = column + 1;
        while (end <= lastColumn && kindAt(end, row) == kind) ++end;
        if (kind != empty) {
          const QRect run = QRect(column * tile_, row * tile_, (end - column) * tile_, tile_).intersected(part);
          painter.setCompositionMode(kind == solid && copyOpaque ? QPainter::CompositionMode_Source : mode);
          drawRect(painter, origin, run.translated(origin), ratio);
        }
        column = end;
      }
    }
  }
  painter.setCompositionMode(mode);
}

}  // namespace tellwick::page_layout
