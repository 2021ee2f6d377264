#pragma once

// Text and rich text: a tree of styled spans shaped, broken into lines and
// bidi-ordered by the toolkit, each line feed starting a paragraph. With
// the overflow `span` (the default) the text continues on the next page
// line by line, with no line lost or repeated.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/pdf/pdf_element.h"
#include "platform/pdf/pdf_text_style.h"

class QTextLayout;

namespace tellwick::pdf {

enum class PdfTextAlign { left, center, right, justify };
enum class PdfTextOverflow { visible, clip, span };

class PdfRichTextContext : public PdfWidgetContext {
 public:
  int startLine = 0;  // first line shown on the page
  int endLine = 0;    // one past the last line shown

  void apply(const PdfWidgetContext& other) override;
  std::shared_ptr<PdfWidgetContext> clone() const override;
  QString toString() const override;
};

struct PdfRichTextOptions {
  PdfTextAlign align = PdfTextAlign::left;
  std::optional<bool> softWrap{};  // unset: wrap
  PdfTextOverflow overflow = PdfTextOverflow::span;
  double firstLineIndent = 0;    // of every paragraph
  // Every line this high, whatever the font's own height (a typewritten
  // page's fixed pitch); the glyphs sit centred in it. Unset: the font's.
  std::optional<double> linePitch{};
};

class PdfRichText : public PdfSpanningElement {
 public:
  explicit PdfRichText(PdfTextSpan text, PdfRichTextOptions options = {});
  ~PdfRichText() override;

  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext& context) override;

  bool canSpan() const override { return options_.overflow == PdfTextOverflow::span; }
  bool hasMoreContent() const override;
  std::shared_ptr<PdfWidgetContext> saveContext() override;
  void restoreContext(const PdfWidgetContext& context) override;
  void rewind() override;

  const PdfTextSpan& text() const { return text_; }
  const PdfRichTextOptions& options() const { return options_; }
  // Lines of the whole text at the last layout's width.
  int lineCount() const { return int(lines_.size()); }

 private:
  struct Run;
  struct Paragraph;
  struct Line {
    int paragraph;
    int index;          // within its paragraph
    double height;
    double spacingAfter;
    double shift = 0;   // of the glyphs within the line's height
    double top = 0;     // on the page, after placement
  };
  void build(const PdfTextTheme& theme);
  // `cut`: a line ends at this paragraph's character, where an earlier
  // page of another width stopped.
  void breakLines(double lineWidth, bool wrap, std::optional<std::pair<int, int>> cut = std::nullopt);

  PdfTextSpan text_;
  PdfRichTextOptions options_;
  const PdfTextTheme* builtFor_ = nullptr;
  std::vector<std::unique_ptr<Paragraph>> paragraphs_;
  std::vector<Line> lines_;
  double brokenWidth_ = -1;
  bool brokenWrap_ = true;
  double naturalWidth_ = 0;
  int start_ = 0;
  int end_ = 0;
  bool clip_ = false;
};

// Plain text in one style: a rich text of a single span.
class PdfText : public PdfRichText {
 public:
  explicit PdfText(QString text, PdfTextStyle style = {}, PdfRichTextOptions options = {});
};

}  // namespace tellwick::pdf
