/*
 * Turns a layout page, or a page of a finished PDF, into a picture on a worker thread. A render
 * collects the flow chains on the calling thread, then the worker builds a one-page PDF from
 * copies and rasterises it. Both kinds of pass go through one time limit, which turns failure and
 * lateness alike into a null picture.
 */
#include "features/page_layout/data/proof/proof_renderer.h"

#include <QPromise>
#include <QtConcurrent>

#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_rasterizer.h"

namespace tellwick::page_layout {

// A PDF point is 1/72 inch, so a page 720 points wide is 10 inches: 750 pixels as a draft, 1500 at
// high quality.
int proofDpi(ProofQuality quality) { return quality == ProofQuality::draft ? 75 : 150; }

QString toString(ProofQuality quality) {
  return quality == ProofQuality::draft ? QStringLiteral("ProofQuality.draft") : QStringLiteral("ProofQuality.high");
}

// The PDF builder is held by a shared pointer so that a worker still running keeps it alive after
// the renderer is gone.
ProofRenderer::ProofRenderer(std::shared_ptr<TimerSource> timers, LayoutFontLoader fonts)
    : timers_(std::move(timers)), layoutToPdf_(std::make_shared<LayoutToPdf>(std::move(fonts))) {}

ProofImagePtr ProofRenderer::rasterise(const QByteArray& pdfBytes, int pageIndex, int dpi) {
  if (pdfBytes.isEmpty() || pageIndex < 0) return nullptr;
  // Drawn as the printer chain's rasteriser draws the PDF, on white paper.
  QImage page = pdf::rasterisePdfPage(pdfBytes, pageIndex, dpi);
  if (page.isNull()) return nullptr;
  return std::make_shared<ProofImage>(std::move(page));
}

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
    // The time limit does not stop the worker. A picture that arrives after it is released here,
    // since nobody will receive it.
    if (pass->settled) {
      if (image) image->dispose();
      return;
    }
    pass->settled = true;
    // The timer's callback holds the pass and the pass holds the timer, so the timer is let go as
    // soon as the pass is settled.
    pass->limit.reset();
    pass->promise.addResult(std::move(image));
    pass->promise.finish();
  };
  // The work was already queued by the caller, so time spent waiting for a free worker counts
  // towards the 10 seconds too.
  pass->limit = timers_->startSingleShot(kProofTimeLimitMs, [settle] { settle(nullptr); });
  QObject* context = QCoreApplication::instance();
  // The application object as context brings the worker's result back to its thread; an exception
  // from the work becomes a null picture.
  work.then(context, [settle](ProofImagePtr image) { settle(std::move(image)); })
      .onFailed(context, [settle] { settle(nullptr); });
  return result;
}

QFuture<ProofImagePtr> ProofRenderer::render(const std::vector<LayoutElement>& elements,
                                             const QHash<QString, QByteArray>& imageCache, const LayoutPage& page,
                                             ProofQuality quality, const workspace::DesignTheme& theme) {
  const int dpi = proofDpi(quality);
  std::vector<FlowChainInput> chains;
  // Asked before the worker starts, as flowText_ belongs to the calling thread; without it the
  // chains stay empty.
  if (flowText_) chains = flowText_(page, elements);
  auto work = QtConcurrent::run(
      [layoutToPdf = layoutToPdf_, elements, imageCache, page, theme, dpi, chains = std::move(chains)]() -> ProofImagePtr {
        auto bytes = pagePdf(*layoutToPdf, page, elements, theme, imageCache, chains);
        if (!bytes) return nullptr;
        // The PDF just built holds a single page, hence index 0.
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
    // A chain without frames must be skipped before front() is read below; one whose source was
    // not found adds no text.
    if (chain.frames.empty() || !chain.sourceFound) continue;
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
