/*
 * Lays out and paints rich text that may run over several pages. With `justify`, layout measures
 * the words, breaks each paragraph into lines and places them downwards until the height runs out;
 * paint then spreads the words of this page's lines. Words and broken lines are kept between
 * pages, while a context carries the line number and height reached. Other alignments go to a
 * delegate, whose context is wrapped. The last layout decides which of the two paths paint,
 * hasMoreContent and saveContext follow.
 */
#include "core/typesetting/pdf_knuth_plass_text.h"

#include <algorithm>
#include <cmath>

#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include "core/typesetting/knuth_plass.h"
#include "platform/pdf/pdf_color_paint.h"

namespace tellwick::typesetting {

namespace {

// Line heights add up as doubles, so a line that exactly fills the page can come out a hair too
// tall; this slack lets it in.
constexpr double kKptFitTolerance = 0.0001;
// The width a line may take when nothing bounds it.
constexpr double kKptUnboundedWidth = 1e7;
constexpr double kKptBlankLineFallbackSize = 12;

// The white space of ECMAScript's \s, written out: it holds the no-break
// space, the byte-order mark and every Unicode space separator.
bool kptIsSpace(char16_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

// `styleRef` points to an object owned by styles_ and is valid until the next collectWords.
struct KnuthPlassRichText::MeasuredWord {
  QString text;
  int style;            // index into the text's span styles
  pdf::PdfTextStyle* styleRef;
  pdf::PdfFontMetrics metrics;  // multiplied by the font size
  pdf::PdfFont font;
  double fontSize;
  double naturalSpace;  // after this word
};

// Refers to words by index, so a line holds good only for the word list it was built from. From
// the baseline, `ascent` is zero or more and `descent` zero or less.
struct KnuthPlassRichText::LayoutLine {
  int from = 0;
  int to = 0;  // words [from, to); empty for a blank line
  double ascent = 0;
  double height = 0;
  double descent = 0;
  double width = 0;
  bool isLastLine = false;
  double bandBottom = 0;  // once placed
};

// Its place in shaped_ is the style index, which keeps equal text in two styles apart.
struct KnuthPlassRichText::ShapedWords {
  QHash<QString, QList<QGlyphRun>> byText;
};

// A context of another type leaves this one as it was. The delegate is cloned, not shared, so the
// two contexts can move on separately.
void KnuthPlassTextContext::apply(const pdf::PdfWidgetContext& other) {
  const auto* o = dynamic_cast<const KnuthPlassTextContext*>(&other);
  if (!o) return;
  startOffset = o->startOffset;
  endOffset = o->endOffset;
  startLine = o->startLine;
  endLine = o->endLine;
  delegate = o->delegate ? o->delegate->clone() : nullptr;
}

std::shared_ptr<pdf::PdfWidgetContext> KnuthPlassTextContext::clone() const {
  auto c = std::make_shared<KnuthPlassTextContext>();
  c->apply(*this);
  return c;
}

QString KnuthPlassTextContext::toString() const {
  return QStringLiteral("KnuthPlassTextContext(offset: %1 -> %2, lines: %3 -> %4, delegate: %5)")
      .arg(startOffset)
      .arg(endOffset)
      .arg(startLine)
      .arg(endLine)
      .arg(delegate ? delegate->toString() : QStringLiteral("null"));
}

KnuthPlassRichText::KnuthPlassRichText(pdf::PdfTextSpan text, pdf::PdfTextAlign textAlign, pdf::PdfTextOverflow overflow,
                                       std::optional<bool> softWrap)
    : text_(std::move(text)), textAlign_(textAlign), overflow_(overflow), softWrap_(softWrap) {}

// Defined here, where the nested structs are complete: the header only declares them and could not
// destroy vectors of them.
KnuthPlassRichText::~KnuthPlassRichText() = default;


// Splits the spans into measured words and drops all that was derived from the former ones, since
// lines and glyphs refer to words and styles by index. The width of -1 makes layout break the
// lines again even if the real width is unchanged.
void KnuthPlassRichText::collectWords(const pdf::PdfTextTheme& theme) {
  measuredFor_ = &theme;
  words_.clear();
  shaped_.clear();
  paragraphBreaks_.clear();
  brokenWidth_ = -1;
  styles_.clear();
  const pdf::PdfTextStyle defaultStyle = theme.defaultStyle();
  text_.visit(defaultStyle, [&](const pdf::PdfTextSpan& span, const pdf::PdfTextStyle& effective) {
    if (span.text.isEmpty()) return;
    // Each style is allocated on its own, so the pointers in words_ stay good while styles_ grows.
    styles_.push_back(std::make_unique<pdf::PdfTextStyle>(effective));
    const int styleIndex = int(styles_.size()) - 1;
    pdf::PdfTextStyle* style = styles_.back().get();
    const pdf::PdfFont font = style->resolvedFont();
    const double size = style->size();
    const double letterSpacing = style->letterSpacing ? style->resolvedLetterSpacing() : 0;
    // Metrics are scaled by the font size afterwards, so the spacing goes in relative to it: 0.6
    // at size 12 is passed as 0.05.
    const double relativeSpacing = size > 0 ? letterSpacing / size : 0;
    const double space = font.stringMetrics(QStringLiteral(" ")).advanceWidth * size * style->resolvedWordSpacing();
    // Words repeat: each distinct word of a span is measured once.
    QHash<QString, pdf::PdfFontMetrics> measured;
    const QString& s = span.text;
    const qsizetype n = s.size();
    words_.reserve(words_.size() + std::size_t(n / 4));
    qsizetype i = 0;
    while (i < n) {
      // Tested before white space, which includes the newline and would swallow the paragraph
      // break. The entry is the index of the next word: "a b", two newlines and "c" give 2 and 2.
      if (s[i] == QLatin1Char('\n')) {
        paragraphBreaks_.push_back(int(words_.size()));
        ++i;
        continue;
      }
      if (kptIsSpace(s[i].unicode())) {
        ++i;
        continue;
      }
      qsizetype j = i;
      while (j < n && !kptIsSpace(s[j].unicode())) ++j;
      const QString token = s.mid(i, j - i);
      auto it = measured.find(token);
      if (it == measured.end()) it = measured.insert(token, font.stringMetrics(token, relativeSpacing) * size);
      words_.push_back(MeasuredWord{token, styleIndex, style, *it, font, size, space});
      i = j;
    }
  });
}

void KnuthPlassRichText::addLayoutLine(int from, int to, bool isLastLine) {
  if (from >= to) return;
  LayoutLine line;
  line.from = from;
  line.to = to;
  line.isLastLine = isLastLine;
  for (int k = from; k < to; ++k) {
    const MeasuredWord& w = words_[k];
    line.ascent = std::max(line.ascent, w.metrics.ascent);
    line.descent = std::min(line.descent, w.metrics.descent);
    line.width += w.metrics.advanceWidth + (k + 1 < to ? w.naturalSpace : 0);
  }
  line.height = line.ascent - line.descent;
  built_.push_back(line);
}

// Turns the words into items and maps each break back to a word through boxWord. Words 5, 6 and 7
// give box, glue, box, glue, box, finishing glue and forced break, with boxWord 5, 5, 6, 6, 7, 7,
// 7. A break at item 3 thus ends the line [5, 7).
void KnuthPlassRichText::buildParagraphLines(int from, int to, double availableWidth) {
  std::vector<Item> items;
  items.reserve(std::size_t(to - from) * 2 + 2);
  std::vector<int> boxWord;  // per item: the word of the nearest box at or before it, or -1
  boxWord.reserve(items.capacity());
  int last = -1;
  for (int k = from; k < to; ++k) {
    if (k > from) {
      const double space = words_[k - 1].naturalSpace;
      // A space 3 wide may grow by 1.5 or shrink by 0.99 at a ratio of 1. This steers only the
      // choice of breaks; computeWordPositions sets the final gaps.
      items.push_back(Glue{space, space * 0.5, space * 0.33});
      boxWord.push_back(last);
    }
    items.push_back(Box{words_[k].metrics.advanceWidth});
    last = k;
    boxWord.push_back(last);
  }
  items.push_back(kFinishingGlue);
  boxWord.push_back(last);
  items.push_back(kForcedBreak);
  boxWord.push_back(last);

  const std::vector<Breakpoint> breaks =
      computeBreakpoints(items, [availableWidth](int) { return availableWidth; });
  if (breaks.empty()) {
    addLayoutLine(from, to, true);
    return;
  }
  int start = from;
  for (std::size_t b = 0; b < breaks.size(); ++b) {
    const int index = std::clamp(breaks[b].index, 0, int(items.size()) - 1);
    const int word = boxWord[std::size_t(index)];
    if (word < 0) continue;
    const int end = word + 1;
    // A break that brings no new word adds no line, so words are neither repeated nor skipped.
    if (start < end) {
      addLayoutLine(start, end, b + 1 == breaks.size());
      start = end;
    }
  }
}

// Breaks at 2 and 2 among three words give the cuts 0, 2, 2, 3: a paragraph of two words, a blank
// line, then the third word. Newlines before the first word add nothing, as no line has been built
// yet.
void KnuthPlassRichText::buildKnuthPlassLines(double availableWidth) {
  built_.clear();
  brokenWidth_ = availableWidth;
  std::vector<int> cuts;
  cuts.reserve(paragraphBreaks_.size() + 2);
  cuts.push_back(0);
  for (int b : paragraphBreaks_) cuts.push_back(b);
  cuts.push_back(int(words_.size()));
  for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
    const int from = cuts[p];
    const int to = cuts[p + 1];
    if (from < to) {
      buildParagraphLines(from, to, availableWidth);
    } else if (!built_.empty()) {
      const LayoutLine& previous = built_.back();
      const double s = previous.to > previous.from ? words_[previous.from].fontSize : kKptBlankLineFallbackSize;
      LayoutLine blank;
      blank.from = blank.to = previous.to;
      blank.ascent = 0.8 * s;
      blank.height = s;
      blank.isLastLine = true;
      built_.push_back(blank);
    }
  }
}

void KnuthPlassRichText::layout(const pdf::PdfLayoutContext& context, const pdf::PdfBoxConstraints& raw) {
  const pdf::PdfBoxConstraints constraints = raw.normalized();
  if (textAlign_ != pdf::PdfTextAlign::justify) {
    isJustified_ = false;
    pdf::PdfRichTextOptions options;
    options.align = textAlign_;
    options.softWrap = softWrap_;
    options.overflow = overflow_;
    delegate_ = std::make_unique<pdf::PdfRichText>(text_, options);
    // The delegate is new at each layout, so the previous page's state has to go in before it lays
    // itself out.
    if (pendingDelegateContext_) {
      delegate_->restoreContext(*pendingDelegateContext_);
      pendingDelegateContext_.reset();
    }
    delegate_->layout(context, raw);
    setSize(delegate_->box().size());
    return;
  }
  isJustified_ = true;
  delegate_.reset();
  lines_.clear();

  static const pdf::PdfTextTheme fallbackTheme;
  const pdf::PdfTextTheme& theme = context.theme ? *context.theme : fallbackTheme;
  const double width = constraints.hasBoundedWidth() ? constraints.maxWidth : kKptUnboundedWidth;
  const bool boundedHeight = constraints.hasBoundedHeight();
  const double height = constraints.maxHeight;

  if (measuredFor_ != &theme) collectWords(theme);
  if (words_.empty()) {
    built_.clear();
    setSize(constraints.constrain(QSizeF(0, 0)));
    context_.endOffset = 0;
    context_.endLine = 0;
    return;
  }
  // Pages of equal width reuse the lines, so the startLine and startOffset carried over still
  // count in the same list.
  if (brokenWidth_ != width) buildKnuthPlassLines(width);

  // The top of the next line. On a later page it starts below zero and the earlier lines are
  // placed again above the box, which keeps the indexes of lines_ and built_ equal.
  double c = context_.startOffset;
  int placedHere = 0;
  lines_.reserve(built_.size());
  for (std::size_t i = 0; i < built_.size(); ++i) {
    const LayoutLine& line = built_[i];
    // The spacing after a line does not count towards its fit: in a height of 30, two lines of 14
    // with a spacing of 2 take 0 to 14 and 16 to 30, though c ends at 32.
    const double bandEnd = c + line.height;
    if (boundedHeight && bandEnd > height + kKptFitTolerance) {
      // On an empty page the first line goes in all the same, so a text in a
      // frame lower than one line still shows it and a flow moves on.
      const bool first = int(i) >= context_.startLine && placedHere == 0;
      if (!(first && context.atPageTop)) break;
    }
    LayoutLine placed = line;
    placed.bandBottom = c + line.ascent - line.descent;
    lines_.push_back(placed);
    if (int(i) >= context_.startLine) ++placedHere;
    c = bandEnd;
    if (line.to > line.from) {
      const pdf::PdfTextStyle& style = *words_[line.from].styleRef;
      if (style.lineSpacing) c += style.resolvedLineSpacing();
    }
  }

  double boxWidth = constraints.minWidth;
  if (!lines_.empty()) {
    double widest = 0;
    for (const LayoutLine& l : lines_) widest = std::max(widest, l.width);
    boxWidth = std::max({constraints.minWidth, widest, width});
  }
  // The height this page takes: the lines of earlier pages lie above the box.
  // (c starts at minus the height of earlier pages, so c is this page's share.)
  setSize(QSizeF(constraints.constrainWidth(boxWidth), constraints.constrainHeight(std::max(0.0, c))));
  // Takes the negative start off again: from -168, a page ending at c = 140 gives 308, the height
  // of the text so far.
  context_.endOffset = c - context_.startOffset;
  context_.endLine = int(lines_.size());
}

// The font is not part of the cache key, so the caller must pass the one belonging to
// `word.style`. The reference points into the cache, where a later insertion may move it; paint
// finishes with it before asking for the next word.
const QList<QGlyphRun>& KnuthPlassRichText::shapedWord(const MeasuredWord& word, const QFont& font) {
  QHash<QString, QList<QGlyphRun>>& cache = shaped_[std::size_t(word.style)].byText;
  auto it = cache.find(word.text);
  if (it != cache.end()) return *it;
  // Shaped once per distinct word (glyph fallback included), with the
  // baseline at the run's origin.
  QFont wordFont = font;
  if (pdf::pdfTextReadsUnshaped(word.text)) {
    wordFont.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
  }
  QTextLayout layout(word.text, wordFont, pdf::pdfMeasureDevice());
  QTextOption option;
  option.setUseDesignMetrics(true);
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setPosition(QPointF(0, 0));
  layout.endLayout();
  QList<QGlyphRun> runs = layout.glyphRuns();
  const double ascent = line.isValid() ? line.ascent() : 0;
  for (QGlyphRun& run : runs) {
    QList<QPointF> positions = run.positions();
    // The text layout counts y from the line's top, so a glyph at 9 under an ascent of 9 moves to
    // 0, the baseline.
    for (QPointF& p : positions) p.ry() -= ascent;
    run.setPositions(positions);
  }
  return *cache.insert(word.text, runs);
}

// Gives each word's left edge. A single word or a paragraph's last line keeps its natural spaces,
// which also avoids dividing by zero gaps. Otherwise the spare room is shared equally: words of
// 50, 40 and 60 in a box of 200 leave 50, so the gap is 25 and the edges are 0, 75 and 140.
std::vector<double> KnuthPlassRichText::computeWordPositions(const LayoutLine& line, double boxWidth) const {
  std::vector<double> xs;
  const int n = line.to - line.from;
  if (n <= 0) return xs;
  xs.reserve(std::size_t(n));
  double x = 0;
  if (n == 1 || line.isLastLine) {
    for (int k = line.from; k < line.to; ++k) {
      xs.push_back(x);
      x += words_[k].metrics.advanceWidth + words_[k].naturalSpace;
    }
    return xs;
  }
  double advances = 0;
  for (int k = line.from; k < line.to; ++k) advances += words_[k].metrics.advanceWidth;
  const double gap = (boxWidth - advances) / (n - 1);
  for (int k = line.from; k < line.to; ++k) {
    xs.push_back(x);
    x += words_[k].metrics.advanceWidth + gap;
  }
  return xs;
}

void KnuthPlassRichText::paint(pdf::PdfPaintContext& context) {
  if (!isJustified_) {
    if (delegate_) {
      delegate_->setOffset(QPointF(0, 0));
      delegate_->paint(context);
    }
    return;
  }
  if (lines_.empty() || box().isEmpty() || !context.canvas) return;
  pdf::PdfCanvas& canvas = *context.canvas;
  QPainter& painter = canvas.painter();
  const int end = std::clamp(context_.endLine, 0, int(lines_.size()));
  int previousStyle = -1;
  std::optional<pdf::PdfColor> lastColor;
  // One toolkit font per style, set when the style changes: words without
  // letter spacing go straight to the painter.
  int fontStyle = -1;
  QFont fontOfStyle;
  // shapedWord indexes shaped_ unchecked, so it needs one entry per style here. The glyphs survive
  // from page to page until collectWords clears them.
  if (shaped_.size() != styles_.size()) shaped_.assign(styles_.size(), {});
  painter.save();
  for (int i = std::max(0, context_.startLine); i < end; ++i) {
    const LayoutLine& line = lines_[i];
    if (line.to <= line.from) continue;
    const std::vector<double> xs = computeWordPositions(line, box().width());
    // The line's top plus its ascent: a bottom of 12, a height of 12 and an ascent of 9 put the
    // baseline at 9.
    const double baseline = line.bandBottom - line.height + line.ascent;
    for (int k = line.from; k < line.to; ++k) {
      const MeasuredWord& w = words_[k];
      if (w.style != previousStyle) {
        const pdf::PdfColor color = w.styleRef->resolvedColor();
        if (!lastColor || *lastColor != color) {
          canvas.setFillColor(color);
          painter.setPen(pdf::toQColor(color));
          lastColor = color;
        }
        previousStyle = w.style;
      }
      const QPointF at(xs[std::size_t(k - line.from)], baseline);
      const double charSpace = w.styleRef->letterSpacing ? w.styleRef->resolvedLetterSpacing() : 0;
      if (charSpace != 0) {
        canvas.drawString(w.font, w.fontSize, w.text, at, charSpace);
        // Makes the next word without letter spacing set its font and pen afresh after drawString.
        fontStyle = -1;
        continue;
      }
      if (fontStyle != w.style) {
        fontOfStyle = w.font.qfont(w.fontSize);
        painter.setPen(pdf::toQColor(w.styleRef->resolvedColor()));
        fontStyle = w.style;
      }
      for (const QGlyphRun& run : shapedWord(w, fontOfStyle)) painter.drawGlyphRun(at, run);
    }
  }
  painter.restore();
}

// Compares with built_, not lines_, because lines_ stops at the last line that fitted.
bool KnuthPlassRichText::hasMoreContent() const {
  if (!isJustified_) return delegate_ && delegate_->hasMoreContent();
  return context_.endLine < int(built_.size());
}

std::shared_ptr<pdf::PdfWidgetContext> KnuthPlassRichText::saveContext() {
  if (isJustified_ || !delegate_) {
    return context_.clone();
  }
  auto c = std::make_shared<KnuthPlassTextContext>();
  c->delegate = delegate_->saveContext();
  return c;
}

// Returns to the first page but keeps the measured words and broken lines, which do not depend on
// the position.
void KnuthPlassRichText::rewind() {
  context_ = KnuthPlassTextContext();
  pendingDelegateContext_.reset();
  if (delegate_) delegate_->rewind();
}

void KnuthPlassRichText::restoreContext(const pdf::PdfWidgetContext& context) {
  const auto* c = dynamic_cast<const KnuthPlassTextContext*>(&context);
  if (!c) return;
  if (!c->delegate) {
    context_.startLine = c->endLine;
    context_.startOffset = -c->endOffset;
  } else {
    pendingDelegateContext_ = c->delegate->clone();
  }
}

// On a later page this also lists the lines of earlier pages, with their positions above the box.
std::vector<KnuthPlassRichText::PlacedLine> KnuthPlassRichText::placedLines() const {
  std::vector<PlacedLine> out;
  for (const LayoutLine& l : lines_) out.push_back({l.bandBottom, l.height, l.width, l.to - l.from, l.isLastLine});
  return out;
}

}  // namespace tellwick::typesetting
