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

// Draws pages on a worker thread of its own, opening each PDF once however
// many of its pages are drawn; one open document, used by that thread only.
class ThreadedPdfRasterizer : public PageRasterizer {
 public:
  ~ThreadedPdfRasterizer() override;
  void renderPage(int pageIndex, const PdfBytes& pdf, Done done) override;

  // An open PDF on the worker thread.
  class OpenPdf {
   public:
    virtual ~OpenPdf() = default;
    virtual int pageCount() const = 0;
    // The page at kProofDpi on white paper, or null.
    virtual QImage render(int pageIndex) = 0;
  };
  using Opener = std::function<std::unique_ptr<OpenPdf>(const QByteArray& pdf)>;

  explicit ThreadedPdfRasterizer(Opener opener);

 private:
  class Worker;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The pages as the printer chain's rasteriser (poppler) draws them, as the
// layout proof does: the preview shows the book as it prints.
class PopplerRasterizer final : public ThreadedPdfRasterizer {
 public:
  PopplerRasterizer();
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
