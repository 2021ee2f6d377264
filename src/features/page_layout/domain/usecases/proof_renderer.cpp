/*
 * Makes proof pictures of pages on worker threads and hands them back as futures that settle
 * within a time limit. render first builds a one-page PDF through pagePdf and then rasterises it;
 * renderPage starts from finished PDF bytes. Failure on either path, like running out of time,
 * arrives as a null picture and not as an exception.
 */
#include "features/page_layout/domain/usecases/proof_renderer.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPromise>
#include <QTemporaryFile>
#include <QtConcurrent>
#include <cmath>

#include "platform/pdf/pdf_document.h"

namespace tellwick::page_layout {

int proofDpi(ProofQuality quality) { return quality == ProofQuality::draft ? 75 : 150; }

QString toString(ProofQuality quality) {
  return quality == ProofQuality::draft ? QStringLiteral("ProofQuality.draft") : QStringLiteral("ProofQuality.high");
}

ProofRenderer::ProofRenderer(std::shared_ptr<TimerSource> timers, LayoutFontLoader fonts)
    : timers_(std::move(timers)), layoutToPdf_(std::make_shared<LayoutToPdf>(std::move(fonts))) {}

// Runs on a worker thread and uses nothing but its arguments and locals. Each step that fails ends
// in a null picture.
ProofImagePtr ProofRenderer::rasterise(const QByteArray& pdfBytes, int pageIndex, int dpi) {
  if (pdfBytes.isEmpty() || pageIndex < 0) return nullptr;
  // The rasteriser reads a file synchronously; a device would load in the background.
  QTemporaryFile file;
  // The document opens the file by name, so the bytes must be flushed out of this object's buffer
  // first. A short write counts as failure.
  if (!file.open() || file.write(pdfBytes) != pdfBytes.size() || !file.flush()) return nullptr;
  QPdfDocument document;
  if (document.load(file.fileName()) != QPdfDocument::Error::None) return nullptr;
  if (pageIndex >= document.pageCount()) return nullptr;
  const QSizeF points = document.pagePointSize(pageIndex);
  // PDF points are 1/72 inch: a page of 432 × 648 points at 150 dpi gives 900 × 1350 pixels.
  const QSize pixels(qRound(points.width() * dpi / 72.0), qRound(points.height() * dpi / 72.0));
  if (pixels.isEmpty()) return nullptr;
  const QImage rendered = document.render(pageIndex, pixels);
  if (rendered.isNull()) return nullptr;
  // The rasteriser leaves unpainted paper transparent; the proof shows paper.
  QImage paper(rendered.size(), QImage::Format_ARGB32_Premultiplied);
  paper.fill(Qt::white);
  // The painter is a temporary that ends with this statement, so painting is over before paper is
  // moved away.
  QPainter(&paper).drawImage(0, 0, rendered);
  return std::make_shared<ProofImage>(std::move(paper));
}

// Must be called on the application's thread, where the continuations below run. The limit ends
// the waiting, not the work: a late worker still runs to its end.
QFuture<ProofImagePtr> ProofRenderer::withinLimit(QFuture<ProofImagePtr> work) {
  // Whichever comes first, the picture or the time limit, settles the pass;
  // both arrive on this thread, so no lock is needed.
  struct Pass {
    QPromise<ProofImagePtr> promise;
    bool settled = false;
    std::unique_ptr<Timer> limit;
  };
  auto pass = std::make_shared<Pass>();
  pass->promise.start();
  QFuture<ProofImagePtr> result = pass->promise.future();
  auto settle = [pass](ProofImagePtr image) {
    if (pass->settled) {
      // A picture that comes after the limit has no receiver, so it is disposed of here.
      if (image) image->dispose();
      return;
    }
    pass->settled = true;
    // pass owns the timer and the timer's callback holds pass; dropping the timer breaks that
    // circle.
    pass->limit.reset();
    pass->promise.addResult(std::move(image));
    pass->promise.finish();
  };
  pass->limit = timers_->startSingleShot(kProofTimeLimitMs, [settle] { settle(nullptr); });
  QObject* context = QCoreApplication::instance();
  // An exception in the worker becomes a null picture, so the caller's future still finishes.
  work.then(context, [settle](ProofImagePtr image) { settle(std::move(image)); })
      .onFailed(context, [settle] { settle(nullptr); });
  return result;
}

QFuture<ProofImagePtr> ProofRenderer::render(const std::vector<LayoutElement>& elements,
                                             const QHash<QString, QByteArray>& imageCache, const LayoutPage& page,
                                             ProofQuality quality, const workspace::DesignTheme& theme) {
  const int dpi = proofDpi(quality);
  std::vector<FlowChainInput> chains;
  // The chains are collected on the calling thread, before the work starts.
  if (flowText_) chains = flowText_(page, elements);
  // The job captures copies and a share of the converter, so it does not depend on this renderer
  // or the caller's data staying alive.
  auto work = QtConcurrent::run(
      [layoutToPdf = layoutToPdf_, elements, imageCache, page, theme, dpi, chains = std::move(chains)]() -> ProofImagePtr {
        auto bytes = pagePdf(*layoutToPdf, page, elements, theme, imageCache, chains);
        if (!bytes) return nullptr;
        return rasterise(*bytes, 0, dpi);
      });
  return withinLimit(std::move(work));
}

std::optional<QByteArray> ProofRenderer::pagePdf(LayoutToPdf& layoutToPdf, const LayoutPage& page,
                                                const std::vector<LayoutElement>& elements,
                                                const workspace::DesignTheme& theme,
                                                const QHash<QString, QByteArray>& imageCache,
                                                const std::vector<FlowChainInput>& chains) {
  // The chains are laid out here, on the thread that paints them.
  FlowFrames flows;
  const pdf::PdfTextTheme faces = layoutToPdf.flowFaces(theme);
  for (const FlowChainInput& chain : chains) {
    // front() below needs at least one frame. Frames of a skipped chain print without text.
    if (chain.frames.empty() || !chain.sourceFound) continue;
    // The first frame's style sets the text of the whole chain.
    addFlowFrames(flows, layoutFlowChain(chain.frames, chain.source, flowTextStyle(chain.frames.front(), theme, faces)));
  }
  pdf::PdfDocument document;
  document.addPage(layoutToPdf.renderPage(page, elements, theme, imageCache, flows));
  auto bytes = document.save();
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

QFuture<ProofImagePtr> ProofRenderer::renderPage(int pageIndex, const QByteArray& pdfBytes) {
  const int dpi = proofDpi(ProofQuality::high);
  return withinLimit(QtConcurrent::run([pdfBytes, pageIndex, dpi] { return rasterise(pdfBytes, pageIndex, dpi); }));
}

}  // namespace tellwick::page_layout
