/*
 * Sets a paragraph through a QTextLayout one line at a time and paints chosen lines later. The
 * caller drives the order: beginLayout, then for each line createLine, setLineWidth and
 * setLinePosition, then endLayout. The number createLine returns is the key to the later calls.
 * PdfLinesElement shares ownership of the paragraphs, so the positions set during layout are still
 * there when it paints.
 */
#include "platform/pdf/pdf_paragraph_lines.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "platform/pdf/pdf_color_paint.h"
#include "platform/pdf/pdf_font.h"

namespace tellwick::pdf {

namespace {

// AlignAbsolute keeps left and right where they are in right-to-left text, where the toolkit would
// otherwise mirror them.
Qt::Alignment paragraphAlignment(PdfTextAlign align) {
  switch (align) {
    case PdfTextAlign::center: return Qt::AlignHCenter;
    case PdfTextAlign::right: return Qt::AlignAbsolute | Qt::AlignRight;
    // Justify must stand alone in the horizontal bits, or no line is stretched.
    case PdfTextAlign::justify: return Qt::AlignJustify;
    case PdfTextAlign::left: break;
  }
  return Qt::AlignAbsolute | Qt::AlignLeft;
}

// A line feed the writer typed (a poem's line) ends the line there; the
// toolkit breaks only at the line separator. Same length: the runs still fit.
QString paragraphLinesText(const QString& text) {
  QString out = text;
  out.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return out;
}

}  // namespace

PdfParagraphLines::PdfParagraphLines(const QString& text, const PdfFont& face, double fontSize, PdfTextAlign align,
                                     const std::vector<PdfFaceRun>& runs)
    : layout_(std::make_unique<QTextLayout>(paragraphLinesText(text), face.qfontFor(fontSize, text), pdfMeasureDevice())) {
  QTextOption option(paragraphAlignment(align));
  option.setUseDesignMetrics(true);
  // A word wider than its line is broken inside the word instead of running past the edge.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
  layout_->setTextOption(option);
  QList<QTextLayout::FormatRange> formats;
  for (const PdfFaceRun& run : runs) {
    QTextLayout::FormatRange range;
    range.start = run.start;
    range.length = run.length;
    // The face is asked for a font with the run's own text only, not with the whole paragraph.
    range.format.setFont(run.face->qfontFor(fontSize, text.mid(run.start, run.length)),
                         QTextCharFormat::FontPropertiesAll);
    formats << range;
  }
  if (!formats.isEmpty()) layout_->setFormats(formats);
}

PdfParagraphLines::~PdfParagraphLines() = default;

void PdfParagraphLines::beginLayout() { layout_->beginLayout(); }
void PdfParagraphLines::endLayout() { layout_->endLayout(); }

int PdfParagraphLines::createLine() {
  const QTextLine line = layout_->createLine();
  return line.isValid() ? line.lineNumber() : -1;
}

// QTextLine is a light handle on the layout, so setting the width on this local copy changes the
// stored line. The height is read after the width, because the width decides which text, and so
// which fonts, the line holds.
double PdfParagraphLines::setLineWidth(int line, double width) {
  QTextLine set = layout_->lineAt(line);
  set.setLineWidth(width);
  return set.ascent() + set.descent();
}

void PdfParagraphLines::setLinePosition(int line, double y) { layout_->lineAt(line).setPosition(QPointF(0, y)); }

int PdfParagraphLines::textStart(int line) const { return layout_->lineAt(line).textStart(); }
int PdfParagraphLines::textLength(int line) const { return layout_->lineAt(line).textLength(); }

// The origin is passed as zero because the line already carries the position given by
// setLinePosition.
void PdfParagraphLines::drawLine(QPainter& painter, int line) const {
  layout_->lineAt(line).draw(&painter, QPointF(0, 0));
}

void PdfLinesElement::layout(const PdfLayoutContext&, const PdfBoxConstraints& c) {
  const PdfBoxConstraints n = c.normalized();
  // An unbounded side becomes 0, so a width of 300 with no height limit gives 300 by 0. Painting
  // does not read this size, so the lines are drawn all the same.
  setSize(QSizeF(n.hasBoundedWidth() ? n.maxWidth : 0, std::isfinite(n.maxHeight) ? n.maxHeight : 0));
}

void PdfLinesElement::paint(PdfPaintContext& context) {
  QPainter& painter = *context.painter;
  painter.save();
  painter.setPen(toQColor(color_));
  for (const PdfPlacedLine& placed : lines_) placed.paragraph->drawLine(painter, placed.line);
  painter.restore();
}

}  // namespace tellwick::pdf
