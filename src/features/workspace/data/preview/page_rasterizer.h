#pragma once

// Pictures of single pages of a PDF: the page cache of the design preview
// asks for them and owns what it gets. A renderer answers each request once,
// on the thread that asked, with the picture or null when the page could not
// be drawn.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <functional>
#include <memory>

#include "platform/time/timer_source.h"

namespace tellwick::workspace {

// A page picture; dispose() releases its pixels at once, whoever still holds it.
struct ProofImage {
  QImage image;
  bool disposed = false;
  void dispose() {
    image = QImage();
    disposed = true;
  }
};
using ProofImagePtr = std::shared_ptr<ProofImage>;
using PdfBytes = std::shared_ptr<const QByteArray>;

class PageRasterizer {
 public:
  using Done = std::function<void(ProofImagePtr)>;
  virtual ~PageRasterizer() = default;
  virtual void renderPage(int pageIndex, const PdfBytes& pdf, Done done) = 0;
};

// The preview's resolution: 150 dots per inch, so a point is 150/72 pixels.
inline constexpr int kProofDpi = 150;

// Draws pages with QtPdf on a worker thread of its own (QtPdf serialises its
// calls anyway), opening each PDF once however many of its pages are drawn.
class QtPdfRasterizer : public PageRasterizer {
 public:
  QtPdfRasterizer();
  ~QtPdfRasterizer() override;
  void renderPage(int pageIndex, const PdfBytes& pdf, Done done) override;

 private:
  class Worker;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Gives every request a time limit: a page not drawn in `limitMs` is
// answered with null, and a picture arriving later is released unseen.
class TimeLimitedRasterizer : public PageRasterizer {
 public:
  static constexpr int kDefaultLimitMs = 10'000;
  TimeLimitedRasterizer(std::shared_ptr<PageRasterizer> inner, std::shared_ptr<TimerSource> timers,
                        int limitMs = kDefaultLimitMs);
  void renderPage(int pageIndex, const PdfBytes& pdf, Done done) override;

 private:
  std::shared_ptr<PageRasterizer> inner_;
  std::shared_ptr<TimerSource> timers_;
  int limitMs_;
};

}  // namespace tellwick::workspace
