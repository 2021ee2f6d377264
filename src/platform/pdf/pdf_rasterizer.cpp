/*
 * Opens PDF bytes with poppler and turns single pages into images. The open step sets the drawing
 * options once, and later calls fetch a page by index from the document it holds. Failure is told
 * by a null pointer, an empty size or a null image.
 */
#include "platform/pdf/pdf_rasterizer.h"

#include <poppler-qt6.h>

namespace tellwick::pdf {

// Defined here so that the header needs no poppler include.
struct PdfRasterizer::Impl {
  std::unique_ptr<Poppler::Document> document;
};

PdfRasterizer::PdfRasterizer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PdfRasterizer::~PdfRasterizer() = default;

std::unique_ptr<PdfRasterizer> PdfRasterizer::open(const QByteArray& bytes) {
  if (bytes.isEmpty()) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->document = Poppler::Document::loadFromData(bytes);
  // A locked document does load, but its pages stay out of reach without the password, so it is
  // answered like unreadable bytes.
  if (!impl->document || impl->document->isLocked()) return nullptr;
  impl->document->setRenderBackend(Poppler::Document::SplashBackend);
  impl->document->setRenderHint(Poppler::Document::Antialiasing, true);
  impl->document->setRenderHint(Poppler::Document::TextAntialiasing, true);
  impl->document->setRenderHint(Poppler::Document::TextHinting, false);
  impl->document->setPaperColor(Qt::white);
  return std::unique_ptr<PdfRasterizer>(new PdfRasterizer(std::move(impl)));
}

int PdfRasterizer::pageCount() const { return impl_->document->numPages(); }

QSizeF PdfRasterizer::pagePointSize(int pageIndex) const {
  if (pageIndex < 0 || pageIndex >= pageCount()) return {};
  const std::unique_ptr<Poppler::Page> page = impl_->document->page(pageIndex);
  return page ? page->pageSizeF() : QSizeF();
}

QImage PdfRasterizer::render(int pageIndex, int dpi) const {
  // Indexes start at 0: with 3 pages, 2 is drawn and 3 gives a null image.
  if (pageIndex < 0 || pageIndex >= pageCount() || dpi <= 0) return {};
  const std::unique_ptr<Poppler::Page> page = impl_->document->page(pageIndex);
  if (!page) return {};
  QImage image = page->renderToImage(dpi, dpi);
  if (image.isNull()) return {};
  return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

// The bytes are parsed anew on each call; to draw several pages, keep one PdfRasterizer open.
QImage rasterisePdfPage(const QByteArray& bytes, int pageIndex, int dpi) {
  const std::unique_ptr<PdfRasterizer> rasterizer = PdfRasterizer::open(bytes);
  return rasterizer ? rasterizer->render(pageIndex, dpi) : QImage();
}

}  // namespace tellwick::pdf
