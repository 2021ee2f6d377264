#pragma once

// The proof: a layout page as the PDF output draws it, rasterised. Building
// the PDF and rasterising both run in a worker on copied values; a pass that
// fails, or takes longer than the time limit, gives no picture.

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/domain/entities/layout_page.h"
#include "features/page_layout/domain/usecases/layout_to_pdf.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/time/timer_source.h"

namespace tellwick::page_layout {

enum class ProofQuality { draft, high };
int proofDpi(ProofQuality quality);  // 75 and 150
QString toString(ProofQuality quality);  // "ProofQuality.<name>"

// A picture owned by whoever holds it; dispose releases it once.
class ProofImage {
 public:
  explicit ProofImage(QImage image) : image_(std::move(image)) {}
  const QImage& image() const { return image_; }
  bool isDisposed() const { return disposed_; }
  void dispose() {
    if (disposed_) return;
    disposed_ = true;
    image_ = QImage();
  }

 private:
  QImage image_;
  bool disposed_ = false;
};
using ProofImagePtr = std::shared_ptr<ProofImage>;

// What the proof state holder asks; the application's is ProofRenderer.
class ProofRendering {
 public:
  virtual ~ProofRendering() = default;
  // Completes on the calling thread's event loop with the picture, or null.
  virtual QFuture<ProofImagePtr> render(const std::vector<LayoutElement>& elements,
                                        const QHash<QString, QByteArray>& imageCache, const LayoutPage& page,
                                        ProofQuality quality, const workspace::DesignTheme& theme) = 0;
};

inline constexpr int kProofTimeLimitMs = 10000;

// The flow chains whose frames stand on a page (each with the frames of
// every page and its source), asked on the calling thread at each render.
using ProofFlowText =
    std::function<std::vector<FlowChainInput>(const LayoutPage& page, const std::vector<LayoutElement>& elements)>;

class ProofRenderer final : public ProofRendering {
 public:
  // `fonts` loads the families text frames name: the application passes the
  // compile's shipped-font loader (export_pdf::shippedSingleFontLoader), so
  // the proof prints as the book does.
  ProofRenderer(std::shared_ptr<TimerSource> timers, LayoutFontLoader fonts = {});

  // Without it, flow frames print their decoration only.
  void setFlowText(ProofFlowText flowText) { flowText_ = std::move(flowText); }

  // One page as a PDF, its flow frames holding their chains' text; none when
  // the document cannot be saved.
  static std::optional<QByteArray> pagePdf(LayoutToPdf& layoutToPdf, const LayoutPage& page,
                                           const std::vector<LayoutElement>& elements,
                                           const workspace::DesignTheme& theme,
                                           const QHash<QString, QByteArray>& imageCache,
                                           const std::vector<FlowChainInput>& chains);

  QFuture<ProofImagePtr> render(const std::vector<LayoutElement>& elements,
                                const QHash<QString, QByteArray>& imageCache, const LayoutPage& page,
                                ProofQuality quality, const workspace::DesignTheme& theme) override;
  // A page (0 first) of a built PDF at the high resolution, or null.
  QFuture<ProofImagePtr> renderPage(int pageIndex, const QByteArray& pdfBytes);

  // The work of one pass, on the calling thread: PDF bytes to a picture at `dpi`.
  static ProofImagePtr rasterise(const QByteArray& pdfBytes, int pageIndex, int dpi);

 private:
  QFuture<ProofImagePtr> withinLimit(QFuture<ProofImagePtr> work);

  std::shared_ptr<TimerSource> timers_;
  std::shared_ptr<LayoutToPdf> layoutToPdf_;
  ProofFlowText flowText_;
};

}  // namespace tellwick::page_layout
