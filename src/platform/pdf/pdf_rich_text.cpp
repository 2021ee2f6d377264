/*
 * Turns a tree of styled spans into paragraphs, breaks those into lines and shows the stretch of
 * lines that fits a page. The data passes through three stages: build() splits the text,
 * breakLines() shapes it for one width, and layout() places the lines from start_ up to end_. The
 * first two stages are kept and run again only when the theme, width or wrapping calls for it. To
 * continue on another page, the saved context's end line becomes the next start_, so layout must
 * run before saving, painting or asking for more content.
 */
#include "platform/pdf/pdf_rich_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "platform/pdf/pdf_color_paint.h"

namespace tellwick::pdf {

namespace {

constexpr double kPdfTextFitTolerance = 0.0001;
// The width a line may take when nothing bounds it.
constexpr double kPdfTextUnbounded = 1e7;

}  // namespace

struct PdfRichText::Run {
  int start;
  int length;
  PdfTextStyle style;
};

struct PdfRichText::Paragraph {
  QString text;
  std::vector<Run> runs;      // covering the text; at least one
  std::unique_ptr<QTextLayout> layout;

  // The runs are in text order without gaps, so the first one ending past `pos` holds it. With
  // runs 0 to 5 and 5 to 9, position 5 falls in the second. A position at the end, or in an empty
  // paragraph, takes the last run's style, which is why there must be at least one.
  const PdfTextStyle& styleAt(int pos) const {
    for (const Run& r : runs) {
      if (pos < r.start + r.length) return r.style;
    }
    return runs.back().style;
  }
};

// A context of another kind leaves this one as it was.
void PdfRichTextContext::apply(const PdfWidgetContext& other) {
  const auto* o = dynamic_cast<const PdfRichTextContext*>(&other);
  if (!o) return;
  startLine = o->startLine;
  endLine = o->endLine;
}

std::shared_ptr<PdfWidgetContext> PdfRichTextContext::clone() const {
  auto c = std::make_shared<PdfRichTextContext>();
  c->apply(*this);
  return c;
}

QString PdfRichTextContext::toString() const {
  return QStringLiteral("PdfRichTextContext(lines: %1 -> %2)").arg(startLine).arg(endLine);
}

// An indent that is not finite becomes 0, and a pitch that is zero, negative or not finite is
// dropped in favour of the font's height, so the line sums need no further checks.
PdfRichText::PdfRichText(PdfTextSpan text, PdfRichTextOptions options)
    : text_(std::move(text)), options_(options) {
  if (!std::isfinite(options_.firstLineIndent)) options_.firstLineIndent = 0;
  if (options_.linePitch && !(std::isfinite(*options_.linePitch) && *options_.linePitch > 0)) options_.linePitch.reset();
}

PdfRichText::~PdfRichText() = default;

PdfText::PdfText(QString text, PdfTextStyle style, PdfRichTextOptions options)
    : PdfRichText(PdfTextSpan(std::move(text), std::move(style)), options) {}

void PdfRichText::build(const PdfTextTheme& theme) {
  paragraphs_.clear();
  lines_.clear();
  // No real width equals -1, so the next layout has to break the new paragraphs, which have no
  // QTextLayout yet.
  brokenWidth_ = -1;
  builtFor_ = &theme;
  auto paragraph = std::make_unique<Paragraph>();
  PdfTextStyle last = theme.defaultStyle();
  // An empty paragraph gets a run of length 0 in the last style seen, so a blank line still has a
  // font and a height. The text "a\n\nb" gives three paragraphs, the middle one empty.
  auto finish = [&] {
    if (paragraph->runs.empty()) paragraph->runs.push_back({0, 0, last});
    paragraphs_.push_back(std::move(paragraph));
    paragraph = std::make_unique<Paragraph>();
  };
  text_.visit(theme.defaultStyle(), [&](const PdfTextSpan& span, const PdfTextStyle& style) {
    last = style;
    const QStringList pieces = span.text.split(QLatin1Char('\n'));
    for (int i = 0; i < pieces.size(); ++i) {
      // Only a line feed closes a paragraph. The end of a span does not, so one paragraph can
      // collect runs from several spans.
      if (i > 0) finish();
      QString piece = pieces[i];
      piece.replace(QLatin1Char('\r'), QLatin1Char(' '));
      if (piece.isEmpty()) continue;
      paragraph->runs.push_back({int(paragraph->text.size()), int(piece.size()), style});
      paragraph->text += piece;
    }
  });
  finish();
}

// Fills lines_ in text order, each entry naming its paragraph and its index there, and leaves the
// widest line in naturalWidth_. The old QTextLayouts are replaced, so line numbers from an earlier
// breaking no longer fit; layout() translates start_ for that reason.
void PdfRichText::breakLines(double lineWidth, bool wrap, std::optional<std::pair<int, int>> cut) {
  lines_.clear();
  brokenWidth_ = lineWidth;
  brokenWrap_ = wrap;
  naturalWidth_ = 0;
  // Left and right stay put in right-to-left text; justify must be alone in
  // the horizontal bits, or the toolkit never stretches a line.
  Qt::Alignment align;
  switch (options_.align) {
    case PdfTextAlign::left: align = Qt::AlignAbsolute | Qt::AlignLeft; break;
    case PdfTextAlign::center: align = Qt::AlignHCenter; break;
    case PdfTextAlign::right: align = Qt::AlignAbsolute | Qt::AlignRight; break;
    case PdfTextAlign::justify: align = Qt::AlignJustify; break;
  }
  // A negative indent counts as 0 and a large one stops at the line width: an indent of 50 on a
  // width of 30 becomes 30, and the first line then gets the minimum width of 1.
  const double indent = std::max(0.0, std::min(options_.firstLineIndent, lineWidth));
  for (int p = 0; p < int(paragraphs_.size()); ++p) {
    Paragraph& para = *paragraphs_[p];
    const PdfTextStyle& base = para.runs.front().style;
    auto fontOf = [&para](const PdfTextStyle& s, int start, int length) {
      // The whole paragraph's font is asked with its text, not a copy.
      QFont f = start == 0 && length == int(para.text.size())
                    ? s.resolvedFont().qfontSpaced(s.size(), s.resolvedLetterSpacing(), para.text)
                    : s.resolvedFont().qfontSpaced(s.size(), s.resolvedLetterSpacing(), para.text.mid(start, length));
      const double ws = s.resolvedWordSpacing();
      if (std::isfinite(ws) && ws != 1.0) {
        // The style gives a factor, while the font wants an amount to add to each space. A factor
        // of 1.5 with a space 4 wide adds 2.
        f.setWordSpacing((ws - 1.0) * QFontMetricsF(f, pdfMeasureDevice()).horizontalAdvance(QLatin1Char(' ')));
      }
      return f;
    };
    const QFont paragraphFont = fontOf(base, 0, int(para.text.size()));
    para.layout = std::make_unique<QTextLayout>(para.text, paragraphFont, pdfMeasureDevice());
    QTextOption option(align);
    option.setUseDesignMetrics(true);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTextDirection(para.text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    para.layout->setTextOption(option);
    // Without the cache endLayout() drops the shaped glyphs and painting
    // itemizes and shapes every line again.
    para.layout->setCacheEnabled(true);
    // One run without underline needs no format: the layout's font and the pen set in paint()
    // carry its look.
    const bool plain = para.runs.size() == 1 && !base.isUnderlined();
    if (!plain) {
      // A run in the paragraph's own font goes without a format: the toolkit
      // then takes the layout's font as it is, where a format's font is
      // resolved afresh for every word and space, under a lock all threads
      // share. The pen gives the colour, so only where every run has one.
      const PdfColor color = base.resolvedColor();
      const bool oneColor = std::all_of(para.runs.begin(), para.runs.end(),
                                        [&color](const Run& r) { return r.style.resolvedColor() == color; });
      QList<QTextLayout::FormatRange> formats;
      for (const Run& r : para.runs) {
        const QFont runFont = fontOf(r.style, r.start, r.length);
        if (oneColor && !r.style.isUnderlined() && !r.style.isSuperscript() && runFont == paragraphFont) continue;
        QTextLayout::FormatRange range;
        range.start = r.start;
        range.length = r.length;
        range.format.setFont(runFont, QTextCharFormat::FontPropertiesAll);
        range.format.setForeground(toQColor(r.style.resolvedColor()));
        range.format.setFontUnderline(r.style.isUnderlined());
        if (r.style.isSuperscript()) range.format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        formats << range;
      }
      para.layout->setFormats(formats);
    }
    para.layout->beginLayout();
    double y = 0;
    for (int k = 0;; ++k) {
      QTextLine line = para.layout->createLine();
      if (!line.isValid()) break;
      const double x = k == 0 ? indent : 0;
      line.setLineWidth(std::max(1.0, lineWidth - x));
      // When the line would run across the cut, it is shortened to end there, so the next line
      // begins exactly at that character. With the cut at 40, a line from 30 to 48 is set to 10
      // columns.
      if (cut && cut->first == p && line.textStart() < cut->second &&
          line.textStart() + line.textLength() > cut->second) {
        line.setNumColumns(cut->second - line.textStart(), std::max(1.0, lineWidth - x));
      }
      line.setPosition(QPointF(x, y));
      const double natural = line.ascent() + line.descent();
      const double h = options_.linePitch ? *options_.linePitch : natural;
      // Inside the paragraph the lines are stacked by their natural height; the pitch and the
      // spacing count only when layout() places them on the page.
      y += natural;
      naturalWidth_ = std::max(naturalWidth_, x + line.naturalTextWidth());
      // The last value centres the glyphs in the pitch: a pitch of 24 over a natural height of 18
      // shifts them down by 3, and a pitch of 12 shifts them up by 3.
      lines_.push_back({p, k, h, para.styleAt(line.textStart()).resolvedLineSpacing(), (h - natural) / 2});
    }
    para.layout->endLayout();
  }
}

void PdfRichText::layout(const PdfLayoutContext& context, const PdfBoxConstraints& raw) {
  const PdfBoxConstraints constraints = raw.normalized();
  // Static, so its address stays the same and text laid out without a theme is not rebuilt each
  // time; builtFor_ is compared by address.
  static const PdfTextTheme fallbackTheme;
  const PdfTextTheme& theme = context.theme ? *context.theme : fallbackTheme;
  if (builtFor_ != &theme || paragraphs_.empty()) build(theme);

  const bool wrap = options_.softWrap.value_or(true);
  const double width = constraints.hasBoundedWidth() ? constraints.maxWidth : kPdfTextUnbounded;
  if (brokenWidth_ != width || brokenWrap_ != wrap) {
    // Text carried on from a page of another width goes on from the
    // character it stopped at, not from a line of the old breaking.
    std::optional<std::pair<int, int>> from;
    // start_ is a line number of the old breaking, so its character must be read before
    // breakLines() replaces the lines. At 0 the text begins at its start and needs no cut.
    if (start_ > 0 && start_ < int(lines_.size())) {
      const Line& l = lines_[std::size_t(start_)];
      from = std::pair{l.paragraph, paragraphs_[std::size_t(l.paragraph)]->layout->lineAt(l.index).textStart()};
    }
    breakLines(width, wrap, from);
    if (from) {
      for (int i = 0; i < int(lines_.size()); ++i) {
        const Line& l = lines_[std::size_t(i)];
        if (l.paragraph == from->first &&
            paragraphs_[std::size_t(l.paragraph)]->layout->lineAt(l.index).textStart() == from->second) {
          start_ = i;
          break;
        }
      }
    }
  }
  // Unbounded, a centred or right-aligned text is aligned within its widest line.
  if (!constraints.hasBoundedWidth() && options_.align != PdfTextAlign::left) {
    // Rounding up to a thousandth keeps the widest line from wrapping at its own width: 123.4561
    // becomes 123.457. The minimum of 1 covers empty text.
    const double natural = std::max(1.0, std::ceil(naturalWidth_ * 1000) / 1000);
    if (brokenWidth_ != natural) breakLines(natural, wrap);
  }

  const int n = int(lines_.size());
  // A restored line number can lie past the end; it then becomes n and no line is placed.
  start_ = std::clamp(start_, 0, n);
  // Only spanning text stops at the height limit. With the other overflow modes every line is
  // placed, and clipping is left to paint().
  const bool spanning = canSpan() && constraints.hasBoundedHeight();
  double y = 0;
  int end = start_;
  clip_ = options_.overflow == PdfTextOverflow::clip;
  for (int i = start_; i < n; ++i) {
    const double gap = i > start_ ? lines_[i - 1].spacingAfter : 0;
    // Three lines of 14 with a spacing of 2 need 46: at a limit of 46 all are placed, at 45 the
    // third waits for the next page. The tolerance lets exact fits pass despite rounding. If even
    // the first line does not fit and this is not the top of a page, end_ stays at start_ and
    // hasMoreContent() still reports it.
    if (spanning && y + gap + lines_[i].height > constraints.maxHeight + kPdfTextFitTolerance) {
      if (i == start_ && context.atPageTop) {
        // A line taller than the page: shown cut, so the flow moves on.
        lines_[i].top = 0;
        y = lines_[i].height;
        end = i + 1;
        clip_ = true;
      }
      break;
    }
    y += gap;
    lines_[i].top = y;
    y += lines_[i].height;
    end = i + 1;
  }
  end_ = end;
  // The last line keeps its spacing, so paragraphs set one after another keep
  // the pitch of the lines inside them; at a page's end the gap may be cut.
  if (end_ == n && end_ > start_) y += lines_[n - 1].spacingAfter;

  double boxWidth = 0;
  // Left-aligned text is only as wide as its widest line. Other alignments take the full bounded
  // width, because their lines were positioned within it.
  if (options_.align == PdfTextAlign::left || !constraints.hasBoundedWidth()) {
    boxWidth = std::min(naturalWidth_, constraints.hasBoundedWidth() ? constraints.maxWidth : naturalWidth_);
  } else {
    boxWidth = constraints.maxWidth;
  }
  if (!options_.softWrap.value_or(true) && options_.align == PdfTextAlign::left) boxWidth = naturalWidth_;
  setSize(QSizeF(constraints.constrainWidth(boxWidth), constraints.constrainHeight(y)));
}

void PdfRichText::paint(PdfPaintContext& context) {
  QPainter& painter = *context.painter;
  painter.save();
  if (clip_) painter.setClipRect(QRectF(QPointF(0, 0), box().size()), Qt::IntersectClip);
  for (int i = start_; i < end_ && i < int(lines_.size()); ++i) {
    const Line& l = lines_[i];
    Paragraph& para = *paragraphs_[l.paragraph];
    const QTextLine line = para.layout->lineAt(l.index);
    const PdfTextStyle& style = para.styleAt(line.textStart());
    painter.setPen(toQColor(style.resolvedColor()));
    // The line keeps its y within the paragraph, so that is taken off and the place on the page
    // put in. With y 36, top 20 and shift 3 the offset is -13, and the line lands at 23.
    line.draw(&painter, QPointF(0, l.top + l.shift - line.y()));
  }
  painter.restore();
}

bool PdfRichText::hasMoreContent() const { return end_ < int(lines_.size()); }

// The numbers refer to the current breaking.
std::shared_ptr<PdfWidgetContext> PdfRichText::saveContext() {
  auto c = std::make_shared<PdfRichTextContext>();
  c->startLine = start_;
  c->endLine = end_;
  return c;
}

// The broken lines are kept, so a new layout at the same width only places them again.
void PdfRichText::rewind() {
  start_ = 0;
  end_ = 0;
}

void PdfRichText::restoreContext(const PdfWidgetContext& context) {
  const auto* c = dynamic_cast<const PdfRichTextContext*>(&context);
  if (c) start_ = std::max(0, c->endLine);
}

}  // namespace tellwick::pdf
