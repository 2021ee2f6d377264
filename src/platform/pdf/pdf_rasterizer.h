#pragma once

// Pictures of the pages of a PDF, drawn by poppler with the settings of its
// command-line rasteriser (anti-aliased shapes and text, no hinting, white
// paper): the picture a writer's printer chain and our own checks see. One
// open document is used by one thread at a time; separate documents may be
// drawn on separate threads.

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <memory>

namespace tellwick::pdf {

class PdfRasterizer {
 public:
  // Null when the bytes are not a PDF it can open (or one locked by a password).
  static std::unique_ptr<PdfRasterizer> open(const QByteArray& bytes);
  ~PdfRasterizer();
  PdfRasterizer(const PdfRasterizer&) = delete;
  PdfRasterizer& operator=(const PdfRasterizer&) = delete;

  int pageCount() const;
  // The page's size in points, empty for an index out of range.
  QSizeF pagePointSize(int pageIndex) const;
  // The page at `dpi`, opaque (Format_RGB32), or null.
  QImage render(int pageIndex, int dpi) const;

 private:
  struct Impl;
  explicit PdfRasterizer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// One page of PDF bytes, opened and drawn once.
QImage rasterisePdfPage(const QByteArray& bytes, int pageIndex, int dpi);

}  // namespace tellwick::pdf
