#pragma once

// One hand-laid page as one PDF page: the elements in stacking order, each
// in a box of its own size at its place, rotated about its own centre and
// drawn through an opacity layer when it has one. Invisible elements leave
// no trace. A flow frame prints its decoration and, when given its chain's
// layout, its segment of the chain's text. One object may serve several
// threads; a chain's layout belongs to the thread that made it.

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/domain/entities/layout_page.h"
#include "features/page_layout/domain/usecases/flow_text_layout.h"
#include "features/page_layout/domain/usecases/layout_text_style.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_font.h"
#include "platform/pdf/pdf_image.h"

namespace tellwick::page_layout {

// The regular face of a shipped family, or none.
using LayoutFontLoader = std::function<std::optional<pdf::PdfFont>(const QString& family)>;

class LayoutToPdf {
 public:
  // Without a loader every text uses the builder's basic face.
  explicit LayoutToPdf(LayoutFontLoader fonts = {});

  // The page's own size, else the theme's page (6 × 9 in when it gives none).
  static QSizeF pageSize(const LayoutPage& page, const workspace::DesignTheme& theme);

  pdf::PdfPage renderPage(const LayoutPage& page, const std::vector<LayoutElement>& elements,
                          const workspace::DesignTheme& theme, const QHash<QString, QByteArray>& imageCache,
                          const FlowFrames& flows = {});

  // The faces flow text is set in without a document's own: the regular face
  // of the theme's body family when it loads, else the builder's basic faces.
  pdf::PdfTextTheme flowFaces(const workspace::DesignTheme& theme);

 private:
  std::optional<pdf::PdfImage> imageFor(const QString& assetId, const QByteArray& bytes);
  pdf::PdfElementPtr content(const LayoutElement& element, const workspace::DesignTheme& theme,
                             const QHash<QString, QByteArray>& imageCache, const FlowFrames& flows);
  pdf::PdfElementPtr textFrame(const LayoutElement& element, const workspace::DesignTheme& theme);

  LayoutFontLoader fonts_;
  QMutex mutex_;
  // Decoded once per asset and per bytes; copies embed one image object per document.
  struct DecodedImage {
    QByteArray bytes;
    std::optional<pdf::PdfImage> image;
  };
  QHash<QString, DecodedImage> images_;
  QHash<QString, std::optional<pdf::PdfFont>> loadedFonts_;
};

}  // namespace tellwick::page_layout
