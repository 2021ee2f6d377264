/*
 * Draws on a QPainter with colours, line width and opacities that the canvas keeps in a state of
 * its own. Setters change just that state; each drawing call copies what it needs into the painter
 * right before it draws. Saving pushes the state and the painter's state together, so the two
 * stacks move in step. Pictures going into a PDF are first reduced to the pixels their frame needs
 * in print, while other devices get the whole picture.
 */
#include "platform/pdf/pdf_canvas.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/pdf/pdf_color_paint.h"
#include "platform/pdf/pdf_font.h"
#include "platform/pdf/pdf_geometry.h"
#include "platform/pdf/pdf_image.h"

namespace tellwick::pdf {

namespace {

double pdfCanvasOpacity(double v) { return std::isnan(v) ? 1.0 : std::clamp(v, 0.0, 1.0); }

// Pictures print at this resolution of their frame at most.
constexpr double kPrintPpi = 300;

// The pixels `target` needs at print resolution on the painter's device.
QSize printPixels(const QPainter& painter, const QRectF& target) {
  const QTransform t = painter.combinedTransform();
  const double dpiX = painter.device()->logicalDpiX();
  const double dpiY = painter.device()->logicalDpiY();
  if (dpiX <= 0 || dpiY <= 0) return {};
  // The length of a matrix row is the scale along that axis, also when the painter is rotated. A
  // target 144 units wide at scale 1 on a 72 dpi device is 2 inches, which asks for 600 pixels.
  const double inchesWide = target.width() * std::hypot(t.m11(), t.m12()) / dpiX;
  const double inchesHigh = target.height() * std::hypot(t.m21(), t.m22()) / dpiY;
  if (!std::isfinite(inchesWide) || !std::isfinite(inchesHigh)) return {};
  return {std::max(1, static_cast<int>(std::ceil(inchesWide * kPrintPpi))),
          std::max(1, static_cast<int>(std::ceil(inchesHigh * kPrintPpi)))};
}

}  // namespace

PdfCanvas::PdfCanvas(QPainter& painter) : painter_(painter) {}

void PdfCanvas::saveState() {
  saved_.push_back(state_);
  painter_.save();
}

void PdfCanvas::restoreState() {
  // A restore without a matching save does nothing, so it can't pop a painter state that was saved
  // outside this canvas.
  if (saved_.empty()) return;
  state_ = saved_.back();
  saved_.pop_back();
  painter_.restore();
}

void PdfCanvas::setFillColor(PdfColor color) { state_.fill = color; }
void PdfCanvas::setStrokeColor(PdfColor color) { state_.stroke = color; }
void PdfCanvas::setLineWidth(double width) { state_.lineWidth = clampSize(width); }
void PdfCanvas::setFillOpacity(double opacity) { state_.fillOpacity = pdfCanvasOpacity(opacity); }
void PdfCanvas::setStrokeOpacity(double opacity) { state_.strokeOpacity = pdfCanvasOpacity(opacity); }

void PdfCanvas::fillRect(const QRectF& rect) {
  // The painter has a single opacity for fills and strokes alike, so each drawing call sets its
  // own again.
  painter_.setOpacity(state_.fillOpacity);
  painter_.fillRect(rect, toQColor(state_.fill));
}

void PdfCanvas::strokeRect(const QRectF& rect) {
  painter_.setOpacity(state_.strokeOpacity);
  painter_.setPen(QPen(toQColor(state_.stroke), state_.lineWidth));
  painter_.setBrush(Qt::NoBrush);
  painter_.drawRect(rect);
}

void PdfCanvas::drawLine(QPointF from, QPointF to) {
  painter_.setOpacity(state_.strokeOpacity);
  painter_.setPen(QPen(toQColor(state_.stroke), state_.lineWidth));
  painter_.drawLine(from, to);
}

void PdfCanvas::drawImage(const PdfImage& image, const QRectF& target) {
  if (image.image().isNull() || target.isEmpty()) return;
  painter_.setOpacity(state_.fillOpacity);
  const QPaintEngine* engine = painter_.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Pdf) {
    painter_.drawImage(target, image.image());
    return;
  }
  // Printed at 300 ppi of its frame at most; line art and pictures with
  // alpha stay lossless, photos go as JPEG.
  const bool lossless = painter_.testRenderHint(QPainter::LosslessImageRendering);
  painter_.setRenderHint(QPainter::LosslessImageRendering, image.keepsLossless());
  painter_.drawImage(target, image.imageAtMost(printPixels(painter_, target)));
  painter_.setRenderHint(QPainter::LosslessImageRendering, lossless);
}

void PdfCanvas::drawString(const PdfFont& font, double size, const QString& text, QPointF baseline, double charSpace) {
  if (text.isEmpty() || clampSize(size) <= 0) return;
  painter_.setOpacity(state_.fillOpacity);
  const QFont qfont = font.qfontFor(size, text);
  painter_.setFont(qfont);
  painter_.setPen(toQColor(state_.fill));
  // Without usable spacing the text goes out in one call, which lets the font shape and kern it as
  // a whole.
  if (charSpace == 0 || !std::isfinite(charSpace)) {
    painter_.drawText(baseline, text);
    return;
  }
  // Character by character, as PdfFont::stringMetrics measures spaced text.
  const QFontMetricsF fm(qfont, pdfMeasureDevice());
  double x = baseline.x();
  for (const QString& piece : pdfFontGraphemes(text)) {
    painter_.drawText(QPointF(x, baseline.y()), piece);
    // From x = 10 with advances 5 and 6 and a spacing of 2, the pieces start at 10, 17 and 25.
    x += fm.horizontalAdvance(piece) + charSpace;
  }
}

}  // namespace tellwick::pdf
