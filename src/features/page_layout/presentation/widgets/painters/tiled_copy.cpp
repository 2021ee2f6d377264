#include "features/page_layout/presentation/widgets/painters/tiled_copy.h"

#include <QPainter>
#include <algorithm>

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
  // One pass over the pixels: each tile is empty while every alpha is 0 and
  // solid while every alpha is 255.
  std::vector<std::uint8_t> seenClear(std::size_t(columns_) * std::size_t(rows_), 0);
  std::vector<std::uint8_t> seenInk(seenClear.size(), 0);
  for (int y = 0; y < image_.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
    const std::size_t rowBase = std::size_t(y / tile_) * std::size_t(columns_);
    for (int column = 0; column < columns_; ++column) {
      const int from = column * tile_;
      const int to = std::min(from + tile_, image_.width());
      QRgb all = 0xFFFFFFFF;
      QRgb any = 0;
      for (int x = from; x < to; ++x) {
        all &= line[x];
        any |= line[x];
      }
      if (qAlpha(all) != 255) seenClear[rowBase + std::size_t(column)] = 1;
      if (any != 0) seenInk[rowBase + std::size_t(column)] = 1;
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

void TiledCopy::draw(QPainter& painter, QPoint origin, const QRegion& area, double ratio) const {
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
