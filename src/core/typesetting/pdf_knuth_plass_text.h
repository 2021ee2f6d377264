#pragma once

// Justified rich text for laid-out pages: with the alignment `justify` the
// words are measured here, every paragraph is broken with the optimal line
// breaker, and every line but a paragraph's last fills the box's width. Any
// other alignment is the builder's own rich text. The element continues on
// the next page when its overflow is `span`.

#include <QList>
#include <memory>
#include <optional>
#include <vector>

#include "platform/pdf/pdf_element.h"
#include "platform/pdf/pdf_font.h"
#include "platform/pdf/pdf_rich_text.h"
#include "platform/pdf/pdf_text_style.h"

class QFont;
class QGlyphRun;

namespace tellwick::typesetting {

class KnuthPlassTextContext : public pdf::PdfWidgetContext {
 public:
  double startOffset = 0;  // where this page's first line starts; 0 or negative
  double endOffset = 0;    // height used from the text's start through the last placed line
  int startLine = 0;       // first placed line painted on this page
  int endLine = 0;         // lines placed, counted from the start of the text
  std::shared_ptr<pdf::PdfWidgetContext> delegate;  // the builder rich text's, for other alignments

  void apply(const pdf::PdfWidgetContext& other) override;
  std::shared_ptr<pdf::PdfWidgetContext> clone() const override;
  QString toString() const override;
};

class KnuthPlassRichText : public pdf::PdfSpanningElement {
 public:
  KnuthPlassRichText(pdf::PdfTextSpan text, pdf::PdfTextAlign textAlign,
                     pdf::PdfTextOverflow overflow = pdf::PdfTextOverflow::visible,
                     std::optional<bool> softWrap = std::nullopt);
  ~KnuthPlassRichText() override;

  void layout(const pdf::PdfLayoutContext& context, const pdf::PdfBoxConstraints& constraints) override;
  void paint(pdf::PdfPaintContext& context) override;

  bool canSpan() const override { return overflow_ == pdf::PdfTextOverflow::span; }
  bool hasMoreContent() const override;
  std::shared_ptr<pdf::PdfWidgetContext> saveContext() override;
  void restoreContext(const pdf::PdfWidgetContext& context) override;
  void rewind() override;

  // What the last justified layout placed, for diagnostics and tests.
  struct PlacedLine {
    double bandBottom;  // below the box's top edge
    double height;
    double width;       // natural width
    int words;
    bool isLastLine;
  };
  std::vector<PlacedLine> placedLines() const;
  const KnuthPlassTextContext& context() const { return context_; }

  struct MeasuredWord;
  struct LayoutLine;
  struct ShapedWords;

 private:
  void collectWords(const pdf::PdfTextTheme& theme);
  void buildKnuthPlassLines(double availableWidth);
  void buildParagraphLines(int from, int to, double availableWidth);
  void addLayoutLine(int from, int to, bool isLastLine);
  std::vector<double> computeWordPositions(const LayoutLine& line, double boxWidth) const;
  const QList<QGlyphRun>& shapedWord(const MeasuredWord& word, const QFont& font);

  pdf::PdfTextSpan text_;
  pdf::PdfTextAlign textAlign_;
  pdf::PdfTextOverflow overflow_;
  std::optional<bool> softWrap_;
  std::unique_ptr<pdf::PdfRichText> delegate_;
  bool isJustified_ = false;
  KnuthPlassTextContext context_;
  std::shared_ptr<pdf::PdfWidgetContext> pendingDelegateContext_;

  // Measured once per theme and broken once per width: every page of a
  // spanning text places the same lines.
  const pdf::PdfTextTheme* measuredFor_ = nullptr;
  std::vector<std::unique_ptr<pdf::PdfTextStyle>> styles_;
  std::vector<MeasuredWord> words_;
  std::vector<int> paragraphBreaks_;
  double brokenWidth_ = -1;
  std::vector<LayoutLine> built_;
  std::vector<LayoutLine> lines_;  // placed
  std::vector<ShapedWords> shaped_;  // per style: each word's glyphs
};

}  // namespace tellwick::typesetting
