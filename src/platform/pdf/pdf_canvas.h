#pragma once

// The drawing surface of a page, for page backgrounds and for elements that
// paint themselves. Coordinates are points from the current origin (the
// page's top-left corner for a background, the element's own for an
// element), y growing downwards.

#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>

#include "platform/pdf/pdf_color.h"

class QPainter;

namespace tellwick::pdf {

class PdfFont;
class PdfImage;

class PdfCanvas {
 public:
  explicit PdfCanvas(QPainter& painter);

  // Saves and restores colours, opacities, line width and the painter state.
  void saveState();
  void restoreState();

  void setFillColor(PdfColor color);
  void setStrokeColor(PdfColor color);
  void setLineWidth(double width);
  // Opacities from 0 to 1: fills, text and images take the fill opacity,
  // lines the stroke opacity.
  void setFillOpacity(double opacity);
  void setStrokeOpacity(double opacity);

  void fillRect(const QRectF& rect);
  void strokeRect(const QRectF& rect);
  void drawLine(QPointF from, QPointF to);
  void drawImage(const PdfImage& image, const QRectF& target);
  // Draws `text` with its baseline's start at `baseline`, `charSpace` points
  // between characters; missing glyphs come from a fallback face.
  void drawString(const PdfFont& font, double size, const QString& text, QPointF baseline, double charSpace = 0);

  QPainter& painter() { return painter_; }

 private:
  struct State {
    PdfColor fill;
    PdfColor stroke;
    double lineWidth = 1;
    double fillOpacity = 1;
    double strokeOpacity = 1;
  };
  QPainter& painter_;
  State state_;
  std::vector<State> saved_;
};

}  // namespace tellwick::pdf
