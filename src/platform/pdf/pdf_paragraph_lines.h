#pragma once

// One paragraph shaped with the toolkit's text layout on the PDF builder's
// measuring device and set line by line, each line at the width its caller
// gives it, so the lines measured are the lines printed. `PdfLinesElement`
// paints chosen lines where they were set. A paragraph is built and painted
// on one thread.

#include <QString>
#include <memory>
#include <vector>

#include "platform/pdf/pdf_color.h"
#include "platform/pdf/pdf_element.h"
#include "platform/pdf/pdf_rich_text.h"

class QTextLayout;

namespace tellwick::pdf {

class PdfFont;

// A stretch of the paragraph set in another face, in UTF-16 units.
struct PdfFaceRun {
  int start = 0;
  int length = 0;
  const PdfFont* face = nullptr;
};

class PdfParagraphLines {
 public:
  // `runs` lie within the text; each face is read here, not kept.
  PdfParagraphLines(const QString& text, const PdfFont& face, double fontSize, PdfTextAlign align,
                    const std::vector<PdfFaceRun>& runs);
  ~PdfParagraphLines();
  PdfParagraphLines(const PdfParagraphLines&) = delete;
  PdfParagraphLines& operator=(const PdfParagraphLines&) = delete;

  // Lines are made between these two calls.
  void beginLayout();
  void endLayout();
  // The next line (numbered from 0), or -1 when the whole text is set.
  int createLine();
  // Gives a line its width; answers its height (ascent and descent) at that width.
  double setLineWidth(int line, double width);
  // Puts a line's top at `y`, its start at the left edge.
  void setLinePosition(int line, double y);
  // The UTF-16 range of the text a line holds.
  int textStart(int line) const;
  int textLength(int line) const;

  void drawLine(QPainter& painter, int line) const;

 private:
  std::unique_ptr<QTextLayout> layout_;
};

// A line of a paragraph, painted where the paragraph set it.
struct PdfPlacedLine {
  std::shared_ptr<const PdfParagraphLines> paragraph;
  int line = 0;
};

// Paints its lines in one colour; it takes the room it is given (none where
// that is unbounded). The lines keep their paragraphs.
class PdfLinesElement final : public PdfElement {
 public:
  PdfLinesElement(std::vector<PdfPlacedLine> lines, PdfColor color) : lines_(std::move(lines)), color_(color) {}
  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext& context) override;

 private:
  std::vector<PdfPlacedLine> lines_;
  PdfColor color_;
};

}  // namespace tellwick::pdf
