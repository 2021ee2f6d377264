#include "brava_editor/presentation/text_component.h"

#include "brava_editor/core/editor_exception.h"
#include "brava_editor/presentation/character_movement.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tellwick::editor {

namespace {

constexpr double kEmptyHighlightWidth = 20;

Qt::Alignment textComponentAlignment(TextAlignment align) {
  switch (align) {
    case TextAlignment::left: return Qt::AlignLeft;
    case TextAlignment::center: return Qt::AlignHCenter;
    case TextAlignment::right: return Qt::AlignRight;
    case TextAlignment::justify: return Qt::AlignJustify;
  }
  return Qt::AlignLeft;
}

bool textComponentSameSelection(const std::optional<TextNodeSelection>& a, const std::optional<TextNodeSelection>& b) {
  return a.has_value() == b.has_value() && (!a || a->equals(*b));
}

bool textComponentSameUnderlines(const std::vector<Underlines>& a, const std::vector<Underlines>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].style != b[i].style || a[i].ranges != b[i].ranges) return false;
  }
  return true;
}

// Letters of left-to-right scripts only (Latin, Greek, Cyrillic, Armenian):
// a range of them on one line has one box, from its first to its last.
bool textComponentSingleDirection(QStringView text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x0590) return false;
  }
  return true;
}

// Whether any character orders right to left, or makes neutrals do so.
// Most text has no character at or past Hebrew: one pass over the code
// units finds the first whose direction must be looked up.
bool textComponentOrdersRightToLeft(QStringView text) {
  const QChar* const end = text.data() + text.size();
  for (const QChar* c = text.data(); (c = std::find_if(c, end, [](QChar u) { return u.unicode() >= 0x0590; })) != end; ++c) {
    switch (c->direction()) {
      case QChar::DirR:
      case QChar::DirAL:
      case QChar::DirAN:
      case QChar::DirRLE:
      case QChar::DirRLO:
      case QChar::DirRLI:
        return true;
      default:
        break;
    }
  }
  return false;
}

// The length of the common start of a and b, n characters at most: four
// code units a step, as a typed letter's paragraph differs only near its end.
qsizetype textComponentCommonPrefix(const QChar* a, const QChar* b, qsizetype n) {
  qsizetype i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (x != y) break;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Where a line may break: after white space or a soft line break.
bool textComponentBreaks(QChar c) { return c.isSpace() || c == QChar::LineSeparator; }

// Latin letters and signs, whose shapes do not depend on the letters around
// them beyond a kerned pair or a ligature.
bool textComponentLatin(QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x0250; }

// The two letters before a change may join it in a ligature or a kerned pair.
constexpr int kJoinedLetters = 2;

// A line's own piece holds at most this much before the change: past it the
// line keeps more of its start as drawn glyphs.
constexpr int kLongestTail = 8;

// The layout places glyphs from its origin in 1/64 px, cut toward zero: the
// same origin gives the same subpixel places, so the same pixels.
QPointF textComponentGlyphOrigin(const QPointF& origin) {
  return QPointF(std::trunc(origin.x() * 64) / 64, std::trunc(origin.y() * 64) / 64);
}

// What a glyph's drawn pixels may reach past its box: the rasterizer's
// rounding of the baseline and of the outline's edges, and their smoothing.
constexpr double kInkSlack = 2;

// Decorations and grounds the layout draws along a run's whole item, and
// raised or lowered glyphs: no glyph run of part of the run draws them.
bool textComponentDrawnAlongItsRun(const TextStyle& style) {
  return (style.decoration &&
          (style.decoration->has(TextDecoration::underline) || style.decoration->has(TextDecoration::lineThrough))) ||
         style.backgroundColor ||
         (style.verticalAlignment && *style.verticalAlignment != TextVerticalAlignment::normal);
}

// Letters whose glyphs stay inside the font's ascent and descent.
bool textComponentInkInFontBox(QStringView text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() >= 0x0180) return false;
  }
  return true;
}

}  // namespace

// How far each Latin letter's glyph in a font reaches left and right past
// its box, measured on first use: a keystroke's repaint reaches only as far
// as the glyphs it changes can.
class TextComponentLatinInk {
 public:
  explicit TextComponentLatinInk(const QFont& font) : metrics_(font) {
    reach_.fill({-1.0F, -1.0F});
    rise_.fill({-1.0F, -1.0F});
  }
  // For a character textComponentInkInFontBox accepts.
  std::pair<float, float> of(QChar c) {
    auto& reach = reach_[c.unicode() - 0x20];
    if (reach.first < 0) {
      reach = {static_cast<float>(std::max(0.0, -metrics_.leftBearing(c))),
               static_cast<float>(std::max(0.0, -metrics_.rightBearing(c)))};
    }
    return reach;
  }
  // How far its glyph reaches above and below the baseline.
  std::pair<float, float> rise(QChar c) {
    auto& reach = rise_[c.unicode() - 0x20];
    if (reach.first < 0) {
      const QRectF box = metrics_.boundingRect(c);
      reach = {static_cast<float>(std::max(0.0, -box.top())), static_cast<float>(std::max(0.0, box.bottom()))};
    }
    return reach;
  }
  static std::shared_ptr<TextComponentLatinInk> forFont(const QFont& font) {
    // A paragraph coming into view asks for its few fonts again: equal fonts
    // are found without building their key's text.
    thread_local std::vector<std::pair<QFont, std::shared_ptr<TextComponentLatinInk>>> recent;
    for (const auto& [seen, ink] : recent) {
      if (seen == font) return ink;
    }
    thread_local QHash<QString, std::shared_ptr<TextComponentLatinInk>> known;
    auto& ink = known[font.key()];
    if (!ink) ink = std::make_shared<TextComponentLatinInk>(font);
    constexpr std::size_t kRecent = 8;
    if (recent.size() == kRecent) recent.erase(recent.begin());
    recent.emplace_back(font, ink);
    return ink;
  }

 private:
  QFontMetricsF metrics_;
  std::array<std::pair<float, float>, 0x0180 - 0x20> reach_;
  std::array<std::pair<float, float>, 0x0180 - 0x20> rise_;
};

namespace {

// A line feed is a soft line break inside the node.
QString textComponentLayoutText(const SpannedText& text) {
  QString laid = text.textWithPlaceholders();
  laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return laid;
}

}  // namespace

TextComponentValues TextComponentValues::fromViewModel(const TextComponentViewModel& viewModel, AttributionPtr blockType) {
  TextComponentValues values;
  values.text = viewModel.text;
  values.textStyleBuilder = viewModel.textStyleBuilder ? viewModel.textStyleBuilder : AttributionStyleBuilder(noStyleBuilder);
  values.blockType = std::move(blockType);
  values.textAlign = viewModel.textAlignment;
  values.textDirection = viewModel.textDirection;
  values.selection = viewModel.selection;
  values.selectionColor = viewModel.selectionColor;
  values.highlightWhenEmpty = viewModel.highlightWhenEmpty;
  values.underlines = viewModel.createUnderlines();
  values.inlineWidgetBuilders = viewModel.inlineWidgetBuilders;
  return values;
}

TextComponent::TextComponent() = default;
TextComponent::~TextComponent() = default;

std::vector<TextComponent::Run> TextComponent::runsFor(const TextComponentValues& values) {
  std::vector<Run> runs;
  const int length = values.text.length();
  // Plain text, as most paragraphs are: one run, without collapsing spans.
  if (length == 0 || values.text.spans().isEmpty()) {
    AttributionSet attributions;
    if (values.blockType) attributions.insert(values.blockType);
    runs.push_back({0, length, values.textStyleBuilder(attributions)});
    return runs;
  }
  // The same spans, all of them ending before the text's end in both texts
  // (a letter typed at a paragraph's end): the same sets of attributions
  // from the same offsets, the last one reaching the new end. The styles
  // are asked again: the builder may be a new one.
  const std::vector<SpanRun>& spans = values.text.spans().spans();
  const bool sameSets = values.blockType == runSetsBlockType_ && spans.size() == runSetsSpans_.size() &&
                        std::equal(spans.begin(), spans.end(), runSetsSpans_.begin()) &&
                        std::all_of(spans.begin(), spans.end(), [&](const SpanRun& span) {
                          return span.end + 1 < std::min(length, runSetsLength_);
                        });
  if (!sameSets) {
    runSets_.clear();
    for (MergedSpanRun& run : values.text.computeAttributionRuns()) {
      if (values.blockType) run.attributions.insert(values.blockType);
      runSets_.push_back({run.start, std::move(run.attributions)});
    }
    runSetsSpans_ = spans;
    runSetsBlockType_ = values.blockType;
  }
  runSetsLength_ = length;
  runs.reserve(runSets_.size());
  for (std::size_t i = 0; i < runSets_.size(); ++i) {
    TextStyle style = values.textStyleBuilder(runSets_[i].second);
    const int end = i + 1 < runSets_.size() ? runSets_[i + 1].first : length;
    if (!runs.empty() && runs.back().style == style) {
      runs.back().length += end - runSets_[i].first;
    } else {
      runs.push_back({runSets_[i].first, end - runSets_[i].first, std::move(style)});
    }
  }
  return runs;
}

void TextComponent::layoutText(const std::vector<Run>& runs, double width) {
  ++layoutCount_;
  layoutText_ = textComponentLayoutText(values_.text);
  // A placeholder with a view is a no-break space widened to the view; one
  // that nothing draws takes no space: a word joiner keeps its offset.
  inlineViews_.clear();
  for (const auto& [offset, placeholder] : values_.text.placeholders()) {
    if (offset < 0 || offset >= layoutText_.size() || !placeholder) continue;
    InlineViewPtr view;
    if (values_.inlineWidgetBuilders) {
      const Run* run = &runs.front();
      for (const Run& candidate : runs) {
        if (candidate.start <= offset) run = &candidate;
      }
      for (const InlineWidgetBuilder& builder : *values_.inlineWidgetBuilders) {
        if (builder && (view = builder(run->style, *placeholder))) break;
      }
    }
    layoutText_[offset] = view ? QChar(0x00A0) : QChar(0x2060);
    if (view) inlineViews_.push_back({offset, std::move(view)});
  }
  bool sameStyles = formatStyles_.size() == runs.size();
  for (std::size_t i = 0; sameStyles && i < runs.size(); ++i) sameStyles = formatStyles_[i] == runs[i].style;
  if (!sameStyles) {
    setFormats(runs);
    font_ = runs.front().style.toFont();
  }
  option_ = QTextOption(textComponentAlignment(values_.textAlign));
  option_.setTextDirection(values_.textDirection == TextDirection::rtl ? Qt::RightToLeft : Qt::LeftToRight);
  option_.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  pieces_.clear();
  lines_.clear();
  heads_.clear();
  rightToLeftFree_ = !textComponentOrdersRightToLeft(layoutText_);
  layoutPiece(0, 0, runs, width);
}

void TextComponent::setFormats(const std::vector<Run>& runs) {
  // Fonts and formats are resolved once per set of run styles, not per keystroke.
  formatStyles_.clear();
  formats_.clear();
  inks_.clear();
  for (const Run& run : runs) {
    formatStyles_.push_back(run.style);
    formats_.push_back(run.style.toCharFormat());
  }
}

const std::vector<std::shared_ptr<TextComponentLatinInk>>& TextComponent::formatInks() const {
  if (inks_.size() != formats_.size()) {
    inks_.clear();
    for (const QTextCharFormat& format : formats_) inks_.push_back(TextComponentLatinInk::forFont(format.font().resolve(font_)));
  }
  return inks_;
}

std::pair<double, double> TextComponent::overhang(QStringView was, QStringView now) const {
  formatInks();
  std::pair<float, float> most{0, 0};
  for (const auto& ink : inks_) {
    for (const QStringView text : {was, now}) {
      for (const QChar c : text) {
        const auto [left, right] = ink->of(c);
        most = {std::max(most.first, left), std::max(most.second, right)};
      }
    }
  }
  return most;
}

void TextComponent::layoutFromLine(std::size_t line, QString text, const std::vector<Run>& runs, double width) {
  ++layoutCount_;
  layoutText_ = std::move(text);
  // Only text that orders left to right is laid out from a line.
  rightToLeftFree_ = true;
  const int start = lines_[line].start;
  const double top = lines_[line].top;
  // The last letter's piece most often starts at the same line: its layout
  // takes the new text, which costs less than a new one.
  std::unique_ptr<QTextLayout> reused;
  const auto dropped = static_cast<std::size_t>(lines_[line - 1].piece) + 1;
  if (dropped < pieces_.size() && pieces_[dropped].start == start) reused = std::move(pieces_[dropped].layout);
  lines_.resize(line);
  while (!heads_.empty() && heads_.back().line >= line) heads_.pop_back();
  pieces_.resize(dropped);
  layoutPiece(start, top, runs, width, std::move(reused));
}

int TextComponent::tailSplit(std::size_t index, int changed, const QString& oldText) const {
  if (values_.textAlign != TextAlignment::left) return -1;
  const Line& at = lines_[index];
  const int kept = at.head >= 0 ? heads_[static_cast<std::size_t>(at.head)].split : at.start;
  const int reach = changed - kJoinedLetters;
  if (reach < kept) return -1;
  const int already = kept > at.start ? kept : -1;
  if (changed - kept <= kLongestTail || reach <= kept) return already;
  // Kept glyphs are Latin, without formats drawn along the line, and end
  // where one glyph ends and the next begins: not inside a ligature.
  const QChar* const data = oldText.constData();
  if (!(textComponentBreaks(data[reach - 1]) || (textComponentLatin(data[reach - 1]) && textComponentLatin(data[reach])))) {
    return already;
  }
  if (!std::all_of(data + kept, data + reach, [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x0250; })) {
    return already;
  }
  for (const Run& run : runs_) {
    if (run.start >= reach || run.start + run.length <= kept) continue;
    if (textComponentDrawnAlongItsRun(run.style)) return already;
  }
  const QTextLine line = textLine(index);
  const int base = pieceStart(index);
  const QList<QGlyphRun> before = line.glyphRuns(reach - 1 - base, 1);
  const QList<QGlyphRun> after = line.glyphRuns(reach - base, 1);
  if (before.isEmpty() || after.isEmpty() || before.back().positions().isEmpty() ||
      after.front().positions().isEmpty() ||
      !(before.back().positions().back().x() < after.front().positions().front().x())) {
    return already;
  }
  return reach;
}

bool TextComponent::layoutTail(std::size_t index, int split, const QString& text, const std::vector<Run>& runs,
                               double width) {
  const Line at = lines_[index];
  const QTextLine old = textLine(index);
  const int base = pieceStart(index);
  Head* const kept = at.head >= 0 ? &heads_[static_cast<std::size_t>(at.head)] : nullptr;
  const int from = kept ? kept->split : at.start;
  // What the kept start gains, from the layout the line has now.
  std::vector<double> carets;
  std::vector<char> reachable;
  const auto addCaret = [&](int offset) {
    const double x = old.cursorToX(offset - base);
    carets.push_back(x);
    // A hit test lands only between glyphs: not inside a ligature.
    reachable.push_back(old.xToCursor(x, QTextLine::CursorBetweenCharacters) + base == offset);
  };
  if (!kept) addCaret(at.start);
  for (int offset = from + 1; offset <= split; ++offset) addCaret(offset);
  std::vector<Head::Chunk> chunks;
  for (const Run& run : runs) {
    const int a = std::max(from, run.start);
    const int b = std::min(split, run.start + run.length);
    if (a < b) chunks.push_back({a, b, run.style.color, old.glyphRuns(a - base, b - a)});
  }
  const double splitX = carets.empty() ? kept->carets.back() : carets.back();
  const double ascent = old.ascent();
  const double descent = old.descent();

  // The pieces from the line's own on go; the last one's layout is reused.
  const std::size_t keep = index > 0 ? static_cast<std::size_t>(lines_[index - 1].piece) + 1 : 0;
  std::unique_ptr<QTextLayout> layout;
  if (keep < pieces_.size()) layout = std::move(pieces_.back().layout);
  layoutText_ = text;
  rightToLeftFree_ = true;
  prepareLayout(split, runs, layout);
  layout->beginLayout();
  QTextLine first = layout->createLine();
  bool fits = first.isValid();
  int length = 0;
  if (fits) {
    first.setLineWidth(width - splitX);
    length = first.textLength();
    const int rest = static_cast<int>(layoutText_.size()) - split;
    std::size_t runIndex = 0;
    // The rest of the line breaks where the whole line would: at its end
    // or after white space, not inside its first word; its glyphs' box and
    // the line box stay; white space the kept start ends with stays inside.
    fits = first.ascent() == ascent && first.descent() == descent &&
           (length == rest || (length > 0 && textComponentBreaks(layoutText_.at(split + length - 1)))) &&
           !(first.naturalTextWidth() <= 0 && layoutText_.at(split - 1).isSpace()) &&
           std::max(first.height(), wantedHeight(at.start, split + length, runs, runIndex)) == at.height;
  }
  if (!fits) {
    layout->endLayout();
    if (keep < pieces_.size()) pieces_.back().layout = std::move(layout);
    return false;
  }
  ++layoutCount_;
  lines_.resize(index);
  std::size_t head = 0;
  if (kept) {
    head = static_cast<std::size_t>(at.head);
    heads_.resize(head + 1);
    Head& grown = heads_[head];
    grown.carets.insert(grown.carets.end(), carets.begin(), carets.end());
    grown.reachable.insert(grown.reachable.end(), reachable.begin(), reachable.end());
    std::move(chunks.begin(), chunks.end(), std::back_inserter(grown.chunks));
    grown.split = split;
  } else {
    while (!heads_.empty() && heads_.back().line >= index) heads_.pop_back();
    heads_.push_back({index, split, std::move(carets), std::move(reachable), std::move(chunks)});
    head = heads_.size() - 1;
  }
  pieces_.resize(keep);
  const int piece = static_cast<int>(pieces_.size());
  first.setPosition(QPointF(splitX, at.top + at.leading));
  lines_.push_back({at.start, split - at.start + length, at.top, at.height, at.x, splitX + first.naturalTextWidth() - at.x,
                    piece, 0, at.leading, static_cast<int>(head)});
  const double bottom = addLines(*layout, split, at.top + at.height, runs, width, piece, 1);
  layout->endLayout();
  pieces_.push_back({std::move(layout), split});
  size_ = QSizeF(width, bottom);
  return true;
}

void TextComponent::prepareLayout(int start, const std::vector<Run>& runs, std::unique_ptr<QTextLayout>& layout) {
  wholeLineBoxes_.clear();
  lastPartBoxes_.reset();
  lineGlyphs_.clear();
  lineInk_.clear();
  caretRect_.reset();
  wholeSelectionRect_.reset();
  const QString pieceText = start == 0 ? layoutText_ : layoutText_.mid(start);
  if (layout) {
    layout->setText(pieceText);
  } else {
    layout = std::make_unique<QTextLayout>(pieceText, font_);
    layout->setCacheEnabled(true);
  }
  QList<QTextLayout::FormatRange> formats;
  formats.reserve(static_cast<qsizetype>(runs.size()));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const int from = std::max(runs[i].start, start);
    const int to = runs[i].start + runs[i].length;
    if (to > from) formats.append({from - start, to - from, formats_[i]});
  }
  for (const PlacedView& placed : inlineViews_) {
    if (placed.offset < start) continue;
    std::size_t r = 0;
    while (r + 1 < runs.size() && runs[r + 1].start <= placed.offset) ++r;
    QTextCharFormat format = formats_[r];
    const double advance = QFontMetricsF(format.font()).horizontalAdvance(QChar(0x00A0));
    format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    format.setFontLetterSpacing(placed.view->size().width() - advance);
    formats.append({placed.offset - start, 1, format});
  }
  layout->setFormats(formats);
  layout->setTextOption(option_);
}

double TextComponent::wantedHeight(int from, int to, const std::vector<Run>& runs, std::size_t& runIndex) const {
  // The line box is h times the largest size on the line.
  double wanted = 0;
  while (runIndex + 1 < runs.size() && runs[runIndex].start + runs[runIndex].length <= from) ++runIndex;
  for (std::size_t r = runIndex; r < runs.size() && (runs[r].start < to || r == runIndex); ++r) {
    const TextStyle& style = runs[r].style;
    wanted = std::max(wanted, style.lineHeight.value_or(1.0) * style.fontSize.value_or(16.0));
  }
  return wanted;
}

double TextComponent::addLines(QTextLayout& layout, int start, double top, const std::vector<Run>& runs, double width,
                               int piece, int pieceLine) {
  double y = top;
  std::size_t runIndex = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    const int lineStart = start + line.textStart();
    const int lineEnd = lineStart + line.textLength();
    // The extra leading of a line box is shared above and below the glyphs.
    const double wanted = wantedHeight(lineStart, lineEnd, runs, runIndex);
    // An inline view stands on the baseline: the line grows above it.
    double raise = 0;
    for (const PlacedView& placed : inlineViews_) {
      if (placed.offset >= lineStart && placed.offset < lineEnd) {
        raise = std::max(raise, placed.view->size().height() - line.ascent());
      }
    }
    const double natural = line.height() + raise;
    const double box = std::max(natural, wanted);
    line.setPosition(QPointF(0, y + raise + (box - natural) / 2));
    lines_.push_back({lineStart, line.textLength(), y, box, line.naturalTextRect().x(), line.naturalTextWidth(), piece,
                      pieceLine++, (box - natural) / 2});
    y += box;
  }
  return y;
}

void TextComponent::layoutPiece(int start, double top, const std::vector<Run>& runs, double width,
                                std::unique_ptr<QTextLayout> layout) {
  prepareLayout(start, runs, layout);
  const int piece = static_cast<int>(pieces_.size());
  layout->beginLayout();
  const double bottom = addLines(*layout, start, top, runs, width, piece, 0);
  layout->endLayout();
  pieces_.push_back({std::move(layout), start});
  size_ = QSizeF(width, bottom);
}

std::optional<TextComponent::Relayout> TextComponent::firstChangedLine(const QString& oldText, const QString& text,
                                                                      const std::vector<Run>& oldRuns) const {
  if (lines_.empty() || !inlineViews_.empty() || !values_.text.placeholders().empty()) return std::nullopt;
  // Right-to-left text, and neutrals in a right-to-left paragraph, are
  // ordered over the whole paragraph.
  if (values_.textDirection != TextDirection::ltr) return std::nullopt;
  const QChar* const oldData = oldText.constData();
  const QChar* const data = text.constData();
  const qsizetype size = text.size();
  // The first offset whose character or run differs.
  const qsizetype common = std::min(oldText.size(), size);
  qsizetype changed = textComponentCommonPrefix(oldData, data, common);
  // The text before the change is the old text's, whose direction is known.
  if (textComponentOrdersRightToLeft(QStringView(text).mid(rightToLeftFree_ ? changed : 0))) return std::nullopt;
  for (std::size_t i = 0; i < runs_.size() && i < oldRuns.size(); ++i) {
    if (runs_[i].start != oldRuns[i].start || runs_[i].length != oldRuns[i].length) {
      changed = std::min<qsizetype>(changed, std::min(runs_[i].start, oldRuns[i].start) +
                                                 std::min(runs_[i].length, oldRuns[i].length));
      break;
    }
  }
  std::size_t line = static_cast<std::size_t>(lineIndexAt(static_cast<int>(changed), TextAffinity::downstream));
  const std::size_t changedLine = line;
  const auto latin = textComponentLatin;
  const auto breaks = textComponentBreaks;
  // The line before breaks where it does because the changed line's first
  // word did not fit: unless the change comes after that word, it may now.
  const int lineStart = lines_[line].start;
  const bool afterFirstWord = std::any_of(oldData + lineStart, oldData + std::max<qsizetype>(lineStart, changed), breaks);
  // Latin letters typed into the line's first word, past its first letter,
  // and nothing else changed: the word only grew and gained no break.
  const qsizetype added = size - oldText.size();
  bool lettersIntoFirstWord = !afterFirstWord && added > 0 && lineStart > 0 && changed > lineStart &&
                              std::all_of(data + changed, data + changed + added,
                                          [&](QChar c) { return c.isLetter() && latin(c); });
  if (lettersIntoFirstWord) {
    lettersIntoFirstWord = QStringView(oldText).mid(changed) == QStringView(text).mid(changed + added);
  }
  Relayout from{line};
  if (lettersIntoFirstWord && breaks(oldText.at(lineStart - 1))) {
    // A word that starts the line after a break opportunity did not fit on
    // the line before; wider, it still does not. The word's width is
    // checked after the layout (a kerned pair may narrow a word), unless
    // the word ran past its line: longer than a line, it fits nowhere before.
    const Line& at = lines_[line];
    const qsizetype wordEnd = std::find_if(oldData + changed, oldData + oldText.size(), breaks) - oldData;
    if (wordEnd <= at.start + at.length) {
      from.wordEnd = static_cast<int>(wordEnd + added);
      from.wordWidth = caretX(static_cast<int>(wordEnd), static_cast<int>(line)) - at.x;
    }
  } else if (!afterFirstWord && !(lettersIntoFirstWord && oldText.at(lineStart - 1).isLetter() && latin(oldText.at(lineStart - 1)))) {
    // Letters typed into a word that the line before broke inside (a word
    // longer than a line) keep that line, which is full of the word's
    // start. A deletion or a space could pull the word up, and a letter at
    // the line's start changes the pair across the break: those lay out
    // the line before again.
    if (line == 0) return std::nullopt;
    from.line = --line;
  }
  // Pieces stay few: past these every piece but the first is laid out
  // again with the change as one, not the whole text. Typing at a long
  // paragraph's end starts a piece on each new line; the first holds the
  // lines laid out before the typing began.
  constexpr std::size_t kMostPieces = 8;
  if (line > 0 && static_cast<std::size_t>(lines_[line - 1].piece) + 2 > kMostPieces) {
    while (line > 0 && lines_[line - 1].piece > 0) --line;
    from = Relayout{line};
  }
  // The changed line itself may keep its start as drawn glyphs.
  if (line == changedLine) from.split = tailSplit(line, static_cast<int>(changed), oldText);
  // A piece starts after a word, or inside a long word of Latin letters,
  // whose shapes do not depend on what comes before them: its shaping
  // matches the whole text's.
  const int start = lines_[line].start;
  from.fromLine = line > 0 && start > 0 &&
                  (breaks(oldText.at(start - 1)) || (latin(oldText.at(start - 1)) && latin(oldText.at(start))));
  if (!from.fromLine && from.split < 0) return std::nullopt;
  return from;
}

bool TextComponent::releaseShaping() {
  if (pieces_.empty()) return false;
  // Swapped out, so the storage goes as well.
  std::vector<Piece>().swap(pieces_);
  std::vector<Head>().swap(heads_);
  for (Line& line : lines_) line.head = -1;
  std::vector<QTextCharFormat>().swap(formats_);
  std::vector<TextStyle>().swap(formatStyles_);
  decltype(inks_)().swap(inks_);
  decltype(wholeLineBoxes_)().swap(wholeLineBoxes_);
  lastPartBoxes_.reset();
  decltype(lineGlyphs_)().swap(lineGlyphs_);
  decltype(lineInk_)().swap(lineInk_);
  // The runs come again from the values (`heldRuns`).
  std::vector<Run>().swap(runs_);
  // The font is made again with the formats; the lines stay, without the
  // room their growth left: most of a long book is held this way.
  font_ = QFont();
  lines_.shrink_to_fit();
  return true;
}

void TextComponent::shape() const {
  if (isShaped()) return;
  auto& self = const_cast<TextComponent&>(*this);
  self.heldRuns();
  if (formats_.size() != runs_.size()) {
    self.setFormats(runs_);
    self.font_ = runs_.front().style.toFont();
  }
  // One whole layout gives the lines the pieces gave; they go back into the
  // same storage, so a line a caller still holds stays valid.
  std::vector<Line> kept;
  kept.swap(self.lines_);
  self.layoutPiece(0, 0, runs_, width_);
  if (lines_.size() == kept.size()) {
    std::copy(lines_.begin(), lines_.end(), kept.begin());
    self.lines_.swap(kept);
  }
}

QTextLine TextComponent::textLine(std::size_t line) const {
  shape();
  const Line& info = lines_[line];
  return pieces_[static_cast<std::size_t>(info.piece)].layout->lineAt(info.pieceLine);
}

int TextComponent::pieceStart(std::size_t line) const { return pieces_[static_cast<std::size_t>(lines_[line].piece)].start; }

void TextComponent::heldRuns() {
  if (runs_.empty() && !lines_.empty()) runs_ = runsFor(values_);
}

QRectF TextComponent::update(const TextComponentValues& values, double width) {
  // What was let go compares as it was.
  heldRuns();
  std::vector<Run> runs = runsFor(values);
  const bool sameText = values.text == values_.text;
  bool sameStyles = runs.size() == runs_.size();
  for (std::size_t i = 0; sameStyles && i < runs.size(); ++i) sameStyles = runs[i].style == runs_[i].style;
  const bool sameShape = sameStyles && values.textAlign == values_.textAlign &&
                         values.textDirection == values_.textDirection && width == width_;
  const bool relayout = !sameText || !sameShape || runs != runs_ || lines_.empty() ||
                        values.inlineWidgetBuilders != values_.inlineWidgetBuilders;

  const QRectF oldDecorations = decorations_;
  const QSizeF oldSize = size_;
  // Only a new layout compares its lines with the old ones.
  std::vector<Line> oldLines;
  if (relayout) oldLines = lines_;
  const QString oldText = layoutText_;
  const bool selectionChanged = !textComponentSameSelection(values.selection, values_.selection);
  // The empty paragraph's highlight shows only while the text is empty: a
  // drag that leaves a paragraph turns it on for every one it passed.
  const bool emptyHighlightChanged = values.highlightWhenEmpty != values_.highlightWhenEmpty &&
                                     (values.text.length() == 0 || values_.text.length() == 0);
  const bool otherDecorationsChanged = values.selectionColor != values_.selectionColor || emptyHighlightChanged ||
                                       !textComponentSameUnderlines(values.underlines, values_.underlines);
  const bool decorationsChanged = selectionChanged || otherDecorationsChanged;
  // Only the selection moved over unchanged lines: the lines it entered or
  // left are repainted, not every selected one (a drag grows it by a line).
  repaintParts_.clear();
  const std::optional<QRectF> selectionLines =
      selectionChanged && !otherDecorationsChanged && !relayout && values.text.length() > 0
          ? changedSelectionLines(values_.selection, values.selection, repaintParts_)
          : std::nullopt;
  if (!selectionLines) repaintParts_.clear();
  const bool sameBuilders = values.inlineWidgetBuilders == values_.inlineWidgetBuilders;
  values_ = values;
  const std::vector<Run> oldRuns = std::exchange(runs_, std::move(runs));
  width_ = width;
  QRectF dirty;
  std::size_t keptLines = 0;
  if (relayout) {
    std::optional<Relayout> from;
    QString text;
    // Text shaped again after a release is one piece: the whole layout.
    if (sameShape && sameBuilders && !sameText && isShaped()) {
      text = textComponentLayoutText(values_.text);
      from = firstChangedLine(oldText, text, oldRuns);
    }
    if (from) {
      keptLines = from->line;
      if (from->split < 0 || !layoutTail(from->line, from->split, text, runs_, width)) {
        if (from->fromLine) {
          layoutFromLine(from->line, std::move(text), runs_, width);
        } else {
          keptLines = 0;
          layoutText(runs_, width);
        }
      }
      // A word that came out narrower may fit on the line before after all.
      if (from->wordEnd >= 0) {
        const Line& at = lines_[from->line];
        if (from->wordEnd <= at.start + at.length &&
            caretX(from->wordEnd, static_cast<int>(from->line)) - at.x < from->wordWidth) {
          keptLines = 0;
          layoutText(runs_, width);
        }
      }
    } else {
      layoutText(runs_, width);
    }
  }
  if (relayout || decorationsChanged) refreshDecorations();
  if (relayout) {
    if (!sameShape || oldLines.empty()) {
      dirty = QRectF(QPointF(0, 0), oldSize).united(QRectF(QPointF(0, 0), size_));
    } else {
      // Only the lines whose text or place changed.
      int firstRestyled = std::numeric_limits<int>::max();
      for (std::size_t i = 0; i < runs_.size() || i < oldRuns.size(); ++i) {
        if (i >= runs_.size() || i >= oldRuns.size()) {
          firstRestyled = 0;
          break;
        }
        if (runs_[i].start != oldRuns[i].start || runs_[i].length != oldRuns[i].length) {
          firstRestyled = std::min(runs_[i].start, oldRuns[i].start) + std::min(runs_[i].length, oldRuns[i].length);
          break;
        }
      }
      // Lines before the one laid out from are the old ones, untouched.
      const std::size_t count = std::max(oldLines.size(), lines_.size());
      for (std::size_t i = keptLines; i < count; ++i) {
        const Line* before = i < oldLines.size() ? &oldLines[i] : nullptr;
        const Line* after = i < lines_.size() ? &lines_[i] : nullptr;
        if (before && after && before->top == after->top && before->height == after->height &&
            before->x == after->x && before->naturalWidth == after->naturalWidth &&
            QStringView(oldText).mid(before->start, before->length) ==
                QStringView(layoutText_).mid(after->start, after->length)) {
          continue;
        }
        if (before && after) {
          if (const auto span = changedSpan(i, *before, oldText, firstRestyled)) {
            dirty = dirty.united(QRectF(span->first, after->top, span->second - span->first, after->height));
            continue;
          }
        }
        if (before) dirty = dirty.united(QRectF(0, before->top, width, before->height));
        if (after) dirty = dirty.united(QRectF(0, after->top, width, after->height));
      }
    }
  }
  if (selectionLines) return *selectionLines;
  if (decorationsChanged || (relayout && !dirty.isEmpty())) {
    if (decorationsChanged) dirty = dirty.united(oldDecorations).united(decorationsRect());
  }
  return dirty;
}

std::optional<std::pair<double, double>> TextComponent::changedSpan(std::size_t index, const Line& before,
                                                                    const QString& oldText, int firstRestyled) const {
  const Line& after = lines_[index];
  if (values_.textAlign != TextAlignment::left || values_.textDirection != TextDirection::ltr ||
      !inlineViews_.empty() || before.start != after.start || before.top != after.top ||
      before.height != after.height || before.x != after.x) {
    return std::nullopt;
  }
  const QStringView was = QStringView(oldText).mid(before.start, before.length);
  const QStringView now = QStringView(layoutText_).mid(after.start, after.length);
  // Bidirectional text may reorder the whole line.
  if (!textComponentSingleDirection(was) || !textComponentSingleDirection(now)) return std::nullopt;
  qsizetype same = 0;
  while (same < was.size() && same < now.size() && was.at(same) == now.at(same)) ++same;
  same = std::min<qsizetype>(same, std::max(0, firstRestyled - after.start));
  // A left-aligned line keeps the glyphs of its unchanged start in place.
  // The two letters before the change may join it in a ligature or a
  // kerned pair. The changed letters' ink reaches past their boxes by their
  // bearings in the line's fonts (and a pixel of smoothing either way)
  // where those fonts have them; elsewhere a fallback font's glyphs may
  // reach further: a line height.
  if (same <= kJoinedLetters) return std::nullopt;
  const QStringView changedWas = was.mid(same - kJoinedLetters);
  const QStringView changedNow = now.mid(same - kJoinedLetters);
  double leftSlack = after.height;
  double rightSlack = after.height;
  if (textComponentInkInFontBox(changedWas) && textComponentInkInFontBox(changedNow)) {
    const auto [left, right] = overhang(changedWas, changedNow);
    leftSlack = left + 2;
    rightSlack = right + 2;
  }
  const double from = caretX(after.start + static_cast<int>(same - kJoinedLetters), static_cast<int>(index)) - leftSlack;
  if (from <= 0) return std::nullopt;
  // Past the longer of the two texts the line is blank in both, unless a
  // highlight reaches there.
  const bool highlighted = values_.selection && !values_.selection->isCollapsed();
  const double ink = std::max(before.x + before.naturalWidth, after.x + after.naturalWidth) + rightSlack;
  const double to = highlighted ? width_ : std::min(width_, ink);
  if (to <= from) return std::nullopt;
  return std::make_pair(from, to);
}

std::optional<QRectF> TextComponent::changedSelectionLines(const std::optional<TextNodeSelection>& before,
                                                           const std::optional<TextNodeSelection>& after,
                                                           std::vector<QRectF>& parts) const {
  // The characters selected in one and not the other: at most two ranges.
  auto span = [](const std::optional<TextNodeSelection>& selection) {
    return selection && !selection->isCollapsed() ? std::make_pair(selection->start(), selection->end())
                                                  : std::make_pair(0, 0);
  };
  const auto [oldStart, oldEnd] = span(before);
  const auto [newStart, newEnd] = span(after);
  std::vector<std::pair<int, int>> changed;
  const bool oldEmpty = oldStart == oldEnd;
  const bool newEmpty = newStart == newEnd;
  if (!oldEmpty && !newEmpty && oldStart < newEnd && newStart < oldEnd) {
    changed = {{std::min(oldStart, newStart), std::max(oldStart, newStart)},
               {std::min(oldEnd, newEnd), std::max(oldEnd, newEnd)}};
  } else {
    changed = {{oldStart, oldEnd}, {newStart, newEnd}};
  }
  QRectF dirty;
  const std::size_t count = lines_.size();
  for (const auto& [from, to] : changed) {
    if (from == to) continue;
    // Lines touching the range: its ends may lie on a line's edge. A box
    // stays in its line's band, so no other line changes.
    std::size_t first = count;
    std::size_t last = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const int lineEnd = lines_[i].start + lines_[i].length;
      if (lineEnd < from || lines_[i].start > to) continue;
      first = std::min(first, i);
      last = i;
    }
    if (first == count) return std::nullopt;
    const double top = lines_[first].top;
    const double bottom = lines_[last].top + lines_[last].height;
    const double lineWidth = std::max(width_, size_.width());
    dirty = dirty.united(QRectF(0, top, lineWidth, bottom - top));
    // Left-to-right text: the highlight changed over the boxes of the
    // characters that entered or left it, and nowhere else on their lines.
    // Glyphs that overhang into them are drawn again, as the whole line is
    // drawn under a part's clip. Elsewhere (another direction, a range on a
    // line's edge that has no box) the whole line.
    for (std::size_t i = first; i <= last; ++i) {
      const Line& line = lines_[i];
      const QRectF band(0, line.top, lineWidth, line.height);
      const int lineEnd = line.start + line.length;
      const int segmentStart = std::max(from, line.start);
      const int segmentEnd = std::min(to, lineEnd);
      if (segmentStart >= segmentEnd || values_.textDirection == TextDirection::rtl ||
          !textComponentSingleDirection(QStringView(layoutText_).mid(line.start, line.length))) {
        parts.push_back(band);
        continue;
      }
      // One box from edge to edge: the caret's places, without the glyph
      // runs the boxes cost. Slack for the highlight's rounded edges.
      // By value: std::minmax of two temporaries hands back references to them.
      const std::optional<double> keptA = keptCaretX(i, segmentStart);
      const std::optional<double> keptB = keptA ? keptCaretX(i, segmentEnd) : std::nullopt;
      const double a = keptA ? *keptA : caretX(segmentStart, static_cast<int>(i));
      const double b = keptB ? *keptB : caretX(segmentEnd, static_cast<int>(i));
      const double left = std::min(a, b);
      const double right = std::max(a, b);
      parts.push_back(QRectF(left - 3, line.top, right - left + 6, line.height));
    }
  }
  // More than a few pieces: the union is as cheap to paint.
  if (parts.size() > 4) parts.clear();
  return dirty;
}

void TextComponent::refreshDecorations() {
  selectionBoxes_.clear();
  decorations_ = QRectF();
  if (lines_.empty()) return;
  const int length = values_.text.length();
  if (length == 0) {
    if (values_.highlightWhenEmpty) decorations_ = QRectF(0, 0, kEmptyHighlightWidth, lines_.front().height);
  } else if (values_.selection && !values_.selection->isCollapsed()) {
    selectionBoxes_ = getBoxesForRange(values_.selection->start(), values_.selection->end());
    for (const QRectF& box : selectionBoxes_) decorations_ = decorations_.united(box);
  }
  for (const Underlines& entry : values_.underlines) {
    for (const TextRange& range : entry.ranges) {
      for (const QRectF& box : getBoxesForRange(range.start, range.end)) {
        decorations_ = decorations_.united(box.adjusted(0, 0, 2, 4));
      }
    }
  }
}

void TextComponent::paint(QPainter& painter, const QPointF& origin, const QRectF& exposed) const {
  if (lines_.empty() || exposed.isEmpty()) return;
  shape();
  // No clip of our own: whole lines are drawn, and a line is dirty as a whole.
  // The layout's drawing changes only the pen; an inline view may change more.
  const QPen pen = painter.pen();
  if (!inlineViews_.empty()) painter.save();
  const int length = values_.text.length();
  if (length > 0 && values_.selection && !values_.selection->isCollapsed()) {
    for (const QRectF& box : selectionBoxes_) {
      if (box.intersects(exposed)) painter.fillRect(box.translated(origin), values_.selectionColor);
    }
  } else if (length == 0 && values_.highlightWhenEmpty) {
    painter.fillRect(QRectF(origin, QSizeF(kEmptyHighlightWidth, lines_.front().height)), values_.selectionColor);
  }
  for (const Underlines& entry : values_.underlines) {
    std::vector<QLineF> segments;
    for (const TextRange& range : entry.ranges) {
      for (const QRectF& box : getBoxesForRange(range.start, range.end)) {
        segments.emplace_back(box.left(), box.bottom() + 1, box.right(), box.bottom() + 1);
      }
    }
    if (segments.empty() || !entry.style) continue;
    painter.save();
    painter.translate(origin);
    entry.style->createPainter(std::move(segments))->paint(painter);
    painter.restore();
  }
  // Line by line: QTextLayout::draw with a clip costs several times the
  // lines it draws.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.top + line.height <= exposed.top() || line.top >= exposed.bottom()) continue;
    // A repaint's rectangle is rounded out and widened by a pixel, so it
    // reaches into the lines beside the changed one. A line met only within
    // its leading is not drawn again when its letters stay inside the font's
    // box: Latin letters with at most one accent do; stacked marks and other
    // scripts may overhang, and those lines are drawn.
    if ((line.top + line.height - line.leading <= exposed.top() || line.top + line.leading >= exposed.bottom()) &&
        textComponentInkInFontBox(QStringView(layoutText_).mid(line.start, line.length))) {
      continue;
    }
    // Nor where it meets the line only above or below its glyphs' ink: the
    // repaint of the line beside, widened by a pixel, reaches a pixel or two
    // into this one, where the leading is a tenth of a pixel.
    if (exposed.top() > line.top + line.height / 2 || exposed.bottom() < line.top + line.height / 2) {
      const auto ink = lineInk(i);
      if (ink && (ink->second + kInkSlack <= exposed.top() || ink->first - kInkSlack >= exposed.bottom())) continue;
    }
    // Nor beside it: the overlay bar's strip asks for a repaint on every
    // scroll frame. A line height of slack covers glyphs that overhang.
    const double right = values_.textAlign == TextAlignment::justify ? width_ : line.x + line.naturalWidth;
    if (right + line.height <= exposed.left() || line.x - line.height >= exposed.right()) continue;
    if (drawLinePart(painter, origin, i, exposed)) continue;
    if (line.head >= 0) drawHead(painter, origin, line, -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::infinity());
    textLine(i).draw(&painter, origin);
    for (const PlacedView& placed : inlineViews_) {
      if (placed.offset >= line.start && placed.offset < line.start + line.length) {
        placed.view->paint(painter, origin + inlineViewRect(placed.offset).topLeft());
      }
    }
  }
  if (!inlineViews_.empty()) painter.restore();
  painter.setPen(pen);
}

bool TextComponent::drawLinePart(QPainter& painter, const QPointF& origin, std::size_t index,
                                 const QRectF& exposed) const {
  const Line& line = lines_[index];
  // The line height of slack the narrow repaint leaves for overhanging ink.
  const double left = exposed.left() - line.height;
  const double right = exposed.right() + line.height;
  if (left <= line.x && right >= line.x + line.naturalWidth) return false;
  if (values_.textAlign != TextAlignment::left || values_.textDirection != TextDirection::ltr ||
      !inlineViews_.empty() || !textComponentSingleDirection(QStringView(layoutText_).mid(line.start, line.length))) {
    return false;
  }
  const int lineEnd = line.start + line.length;
  // A kept start is drawn apart.
  const int own = line.head >= 0 ? heads_[static_cast<std::size_t>(line.head)].split : line.start;
  // Decorations and grounds the layout draws along the whole item, and
  // raised or lowered glyphs, go through the whole line.
  for (const Run& run : runs_) {
    if (run.start >= lineEnd || run.start + run.length <= own) continue;
    if (textComponentDrawnAlongItsRun(run.style)) return false;
  }
  if (line.head >= 0) drawHead(painter, origin, line, left, right);
  const QPointF at = textComponentGlyphOrigin(origin);
  const QPen pen = painter.pen();
  for (const RunGlyphs& run : lineGlyphs(index)) {
    // The glyphs under the widened rectangle, and one more on the left and
    // two on the right for a cluster or ligature that reaches beyond it.
    // Left-to-right text: the glyphs go left to right.
    const qsizetype count = run.positions.size();
    qsizetype first = 0;
    while (first + 1 < count && run.positions.at(first + 1).x() <= left) ++first;
    qsizetype last = first;
    while (last + 1 < count && run.positions.at(last + 1).x() <= right) ++last;
    if (count == 0) continue;
    first = std::max<qsizetype>(0, first - 1);
    last = std::min<qsizetype>(count - 1, last + 2);
    QGlyphRun glyphs;
    glyphs.setRawFont(run.font);
    glyphs.setFlags(run.flags);
    glyphs.setRawData(run.indexes.constData() + first, run.positions.constData() + first, static_cast<int>(last - first + 1));
    // As the layout's drawing: the run's colour, else the painter's pen.
    painter.setPen(run.color ? QPen(QBrush(*run.color), 0) : pen);
    painter.drawGlyphRun(at, glyphs);
  }
  painter.setPen(pen);
  return true;
}

const std::vector<TextComponent::RunGlyphs>& TextComponent::lineGlyphs(std::size_t index) const {
  if (lineGlyphs_.size() != lines_.size()) lineGlyphs_.assign(lines_.size(), std::nullopt);
  auto& cached = lineGlyphs_[index];
  if (cached) return *cached;
  cached.emplace();
  const Line& line = lines_[index];
  const QTextLine text = textLine(index);
  const int base = pieceStart(index);
  const int lineEnd = line.start + line.length;
  const int own = line.head >= 0 ? heads_[static_cast<std::size_t>(line.head)].split : line.start;
  // Letters that no font joins or splits (no marks, no decomposed letters)
  // and as many glyphs in a run's one glyph run as it has characters before
  // the line's trailing spaces, which have none: glyph i is character i.
  int inkEnd = lineEnd;
  while (inkEnd > line.start && layoutText_.at(inkEnd - 1) == QLatin1Char(' ')) --inkEnd;
  bool places = line.head < 0 && inkEnd > line.start;
  for (const Run& run : runs_) {
    const int a = std::max(own, run.start);
    const int b = std::min(lineEnd, run.start + run.length);
    if (a >= b) continue;
    const QList<QGlyphRun> glyphRuns = text.glyphRuns(a - base, b - a);
    const int letters = std::min(b, inkEnd) - a;
    places = places && (letters <= 0 ? glyphRuns.isEmpty()
                                     : glyphRuns.size() == 1 && !(glyphRuns.front().flags() & QGlyphRun::RightToLeft) &&
                                           glyphRuns.front().glyphIndexes().size() == letters);
    for (const QGlyphRun& glyphs : glyphRuns) {
      cached->push_back({run.style.color, glyphs.rawFont(), glyphs.flags(), glyphs.glyphIndexes(), glyphs.positions(),
                         glyphs.boundingRect(), a});
    }
  }
  if (places && !cached->empty()) {
    const QStringView chars = QStringView(layoutText_).mid(line.start, inkEnd - line.start);
    places = std::all_of(chars.begin(), chars.end(), [](QChar c) {
      const char16_t u = c.unicode();
      return u == u' ' || (u >= 0x2010 && u <= 0x2027) ||
             (textComponentLatin(c) && u != 0x00AD && c.decompositionTag() == QChar::NoDecomposition);
    });
    for (RunGlyphs& run : *cached) run.placesCarets = places;
  }
  return *cached;
}

const std::vector<TextComponent::RunGlyphs>* TextComponent::placesGlyphs(std::size_t index) const {
  // The lines a narrow repaint draws from their glyphs.
  if (values_.textAlign != TextAlignment::left || values_.textDirection != TextDirection::ltr || !inlineViews_.empty() ||
      lines_[index].head >= 0 || !rightToLeftFree_) {
    return nullptr;
  }
  shape();
  const std::vector<RunGlyphs>& runs = lineGlyphs(index);
  return !runs.empty() && runs.front().placesCarets ? &runs : nullptr;
}

std::optional<double> TextComponent::keptCaretX(std::size_t index, int offset) const {
  const std::vector<RunGlyphs>* runs = placesGlyphs(index);
  if (!runs) return std::nullopt;
  // The glyphs' places and the runs' bounds are the layout's sums of
  // advances, as its boxes of a part of the line are. Past the last glyph
  // (trailing spaces) the layout's own caret places hold.
  const RunGlyphs& last = runs->back();
  const int inkEnd = last.start + static_cast<int>(last.positions.size());
  if (offset < lines_[index].start || offset > inkEnd) return std::nullopt;
  if (offset == inkEnd) return last.bounds.right();
  for (const RunGlyphs& run : *runs) {
    if (offset < run.start + run.positions.size()) return run.positions.at(offset - run.start).x();
  }
  return std::nullopt;
}

std::optional<std::vector<QRectF>> TextComponent::keptPartBoxes(std::size_t index, int from, int to) const {
  const std::vector<RunGlyphs>* runs = placesGlyphs(index);
  if (!runs) return std::nullopt;
  const RunGlyphs& last = runs->back();
  // Trailing spaces alone have no glyphs: the layout measures them.
  if (from >= last.start + static_cast<int>(last.positions.size())) return std::nullopt;
  const Line& line = lines_[index];
  // A box per run the part meets, as the layout's glyph runs of the part
  // give, the trailing spaces in none.
  std::vector<QRectF> boxes;
  for (const RunGlyphs& run : *runs) {
    const int end = run.start + static_cast<int>(run.positions.size());
    const int a = std::max(from, run.start);
    const int b = std::min(to, end);
    if (a >= b) continue;
    const double left = run.positions.at(a - run.start).x();
    const double right = b == end ? run.bounds.right() : run.positions.at(b - run.start).x();
    boxes.emplace_back(left, line.top, right - left, line.height);
  }
  return boxes;
}

std::optional<std::pair<double, double>> TextComponent::lineInk(std::size_t index) const {
  if (lineInk_.size() != lines_.size()) lineInk_.assign(lines_.size(), std::nullopt);
  auto& cached = lineInk_[index];
  if (cached) return cached;
  const Line& line = lines_[index];
  // A kept start, an inline view or a run the layout draws along its whole
  // item (a ground, a line, raised glyphs) paints more than the glyphs.
  if (line.head >= 0 || !inlineViews_.empty()) return std::nullopt;
  const int lineEnd = line.start + line.length;
  for (const Run& run : runs_) {
    if (run.start < lineEnd && run.start + run.length > line.start && textComponentDrawnAlongItsRun(run.style)) {
      return std::nullopt;
    }
  }
  // The letters' reach in their runs' fonts, from the line's baseline; other
  // scripts and marks are drawn wherever the line is met.
  const QStringView text = QStringView(layoutText_).mid(line.start, line.length);
  if (!textComponentInkInFontBox(text)) return std::nullopt;
  const auto& inks = formatInks();
  if (inks.size() != runs_.size()) return std::nullopt;
  float up = 0;
  float down = 0;
  for (std::size_t k = 0; k < runs_.size(); ++k) {
    const Run& run = runs_[k];
    if (!(formatStyles_[k] == run.style)) return std::nullopt;
    const int to = std::min(lineEnd, run.start + run.length);
    for (int c = std::max(line.start, run.start); c < to; ++c) {
      const auto [above, below] = inks[k]->rise(layoutText_.at(c));
      up = std::max(up, above);
      down = std::max(down, below);
    }
  }
  const QTextLine shaped = textLine(index);
  const double baseline = shaped.y() + shaped.ascent();
  cached = std::pair(baseline - up, baseline + down);
  return cached;
}

void TextComponent::drawHead(QPainter& painter, const QPointF& origin, const Line& line, double left, double right) const {
  const Head& head = heads_[static_cast<std::size_t>(line.head)];
  const QPointF at = textComponentGlyphOrigin(origin);
  const QPen pen = painter.pen();
  for (const Head::Chunk& chunk : head.chunks) {
    const double a = head.carets[static_cast<std::size_t>(chunk.from - line.start)];
    const double b = head.carets[static_cast<std::size_t>(chunk.to - line.start)];
    if (b < left || a > right) continue;
    painter.setPen(chunk.color ? QPen(QBrush(*chunk.color), 0) : pen);
    for (const QGlyphRun& glyphs : chunk.glyphs) painter.drawGlyphRun(at, glyphs);
  }
  painter.setPen(pen);
}

QRectF TextComponent::inlineViewRect(int offset) const {
  shape();
  for (const PlacedView& placed : inlineViews_) {
    if (placed.offset != offset) continue;
    const int index = lineIndexAt(offset, TextAffinity::downstream);
    if (index < 0) return {};
    const QTextLine line = textLine(static_cast<std::size_t>(index));
    const int start = pieceStart(static_cast<std::size_t>(index));
    const double a = line.cursorToX(offset - start);
    const double b = line.cursorToX(offset + 1 - start);
    const QSizeF size = placed.view->size();
    return QRectF(std::min(a, b), line.y() + line.ascent() - size.height(), size.width(), size.height());
  }
  return {};
}

// Geometry.

const TextNodePosition& TextComponent::textPosition(const NodePositionPtr& position) const {
  const auto* text = dynamic_cast<const TextNodePosition*>(position.get());
  if (!text) {
    throw EditorException(QStringLiteral("Expected nodePosition of type TextNodePosition but received: ") +
                          (position ? position->toString() : QStringLiteral("null")));
  }
  return *text;
}

int TextComponent::lineIndexAt(int offset, TextAffinity affinity) const {
  if (lines_.empty()) return -1;
  const auto it = std::upper_bound(lines_.begin(), lines_.end(), offset,
                                   [](int value, const Line& line) { return value < line.start; });
  int index = std::max(0, static_cast<int>(it - lines_.begin()) - 1);
  // Upstream at a wrap point: the end of the line before.
  if (affinity == TextAffinity::upstream && index > 0 && lines_[static_cast<std::size_t>(index)].start == offset) --index;
  return index;
}

int TextComponent::lineIndexAtY(double y) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (y < lines_[i].top + lines_[i].height) return static_cast<int>(i);
  }
  return static_cast<int>(lines_.size()) - 1;
}

double TextComponent::caretX(int offset, int line) const {
  const auto index = static_cast<std::size_t>(line);
  shape();
  const Line& info = lines_[index];
  if (info.head >= 0) {
    const Head& head = heads_[static_cast<std::size_t>(info.head)];
    if (offset < head.split) return head.carets[static_cast<std::size_t>(std::max(0, offset - info.start))];
  }
  return textLine(index).cursorToX(std::clamp(offset, 0, static_cast<int>(layoutText_.size())) - pieceStart(index));
}

TextNodePosition TextComponent::positionInLine(int line, double x) const {
  shape();
  const Line& info = lines_[static_cast<std::size_t>(line)];
  const auto index = static_cast<std::size_t>(line);
  if (info.head >= 0) {
    // Left of the kept start's end: as the layout's own hit test, the
    // nearest place between glyphs, the earlier of two as near, x in its
    // 1/64 px.
    const Head& head = heads_[static_cast<std::size_t>(info.head)];
    const double at = std::round(x * 64) / 64;
    if (at < head.carets.back()) {
      const auto count = static_cast<std::ptrdiff_t>(head.carets.size());
      const std::ptrdiff_t next = std::upper_bound(head.carets.begin(), head.carets.end(), at) - head.carets.begin();
      std::ptrdiff_t right = next;
      while (right < count && !head.reachable[static_cast<std::size_t>(right)]) ++right;
      std::ptrdiff_t left = next - 1;
      while (left >= 0 && !head.reachable[static_cast<std::size_t>(left)]) --left;
      std::ptrdiff_t i = right;
      if (left >= 0 && (right >= count || at - head.carets[static_cast<std::size_t>(left)] <=
                                              head.carets[static_cast<std::size_t>(right)] - at)) {
        i = left;
      }
      return TextNodePosition(info.start + static_cast<int>(i), TextAffinity::downstream);
    }
  }
  const int offset = textLine(index).xToCursor(x, QTextLine::CursorBetweenCharacters) + pieceStart(index);
  const bool wrapEnd = offset == info.start + info.length && line + 1 < static_cast<int>(lines_.size());
  return TextNodePosition(offset, wrapEnd ? TextAffinity::upstream : TextAffinity::downstream);
}

double TextComponent::lineHeightAt(int offset) const {
  const int line = lineIndexAt(offset, TextAffinity::downstream);
  return line < 0 ? 0 : lines_[static_cast<std::size_t>(line)].height;
}

NodePositionPtr TextComponent::getBeginningPosition() const { return TextNodePosition::at(0); }
NodePositionPtr TextComponent::getEndPosition() const { return TextNodePosition::at(values_.text.length()); }

NodePositionPtr TextComponent::getBeginningPositionNearX(double x) const {
  shape();
  if (lines_.empty()) return getBeginningPosition();
  return std::make_shared<TextNodePosition>(positionInLine(0, x));
}

NodePositionPtr TextComponent::getEndPositionNearX(double x) const {
  shape();
  if (lines_.empty()) return getEndPosition();
  return std::make_shared<TextNodePosition>(positionInLine(static_cast<int>(lines_.size()) - 1, x));
}

NodePositionPtr TextComponent::getPositionAtOffset(const QPointF& offset) const {
  shape();
  if (lines_.empty()) return getBeginningPosition();
  return std::make_shared<TextNodePosition>(positionInLine(lineIndexAtY(offset.y()), offset.x()));
}

QPointF TextComponent::getOffsetForPosition(const NodePositionPtr& position) const {
  shape();
  const TextNodePosition& p = textPosition(position);
  const int line = lineIndexAt(p.offset(), p.affinity());
  if (line < 0) return {};
  return QPointF(caretX(p.offset(), line), lines_[static_cast<std::size_t>(line)].top);
}

QRectF TextComponent::getRectForPosition(const NodePositionPtr& position) const {
  const TextNodePosition& p = textPosition(position);
  // The caret layer, the leaders and the scroll into view each ask for the
  // caret after a keystroke: the answer holds until the next layout.
  if (caretRect_ && caretRect_->offset == p.offset() && caretRect_->affinity == p.affinity()) return caretRect_->rect;
  shape();
  const int line = lineIndexAt(p.offset(), p.affinity());
  if (line < 0) return {};
  const Line& info = lines_[static_cast<std::size_t>(line)];
  const QRectF rect(caretX(p.offset(), line), info.top, 0, info.height);
  caretRect_ = CaretRect{p.offset(), p.affinity(), rect};
  return rect;
}

QRectF TextComponent::getEdgeForPosition(const NodePositionPtr& position) const {
  // The caret rectangle has no width: both edges are the caret line.
  return getRectForPosition(position);
}

std::vector<QRectF> TextComponent::getBoxesForRange(int start, int end) const {
  shape();
  std::vector<QRectF> boxes;
  if (start > end) std::swap(start, end);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    const int from = std::max(start, line.start);
    const int to = std::min(end, line.start + line.length);
    if (from >= to) continue;
    if (from == line.start && to == line.start + line.length) {
      // A whole line is measured once per layout: a drag over a paragraph
      // asks for the same lines on every step.
      if (wholeLineBoxes_.size() != lines_.size()) wholeLineBoxes_.assign(lines_.size(), std::nullopt);
      auto& cached = wholeLineBoxes_[i];
      if (!cached) {
        // The line the selection's end just left was drawn in parts while
        // the end was on it.
        cached = keptLineBoxes(i);
        if (!cached) cached = lineBoxes(i, from, to);
      }
      boxes.insert(boxes.end(), cached->begin(), cached->end());
      continue;
    }
    if (!lastPartBoxes_ || lastPartBoxes_->line != i || lastPartBoxes_->from != from || lastPartBoxes_->to != to) {
      lastPartBoxes_ = PartBoxes{i, from, to, lineBoxes(i, from, to)};
    }
    boxes.insert(boxes.end(), lastPartBoxes_->boxes.begin(), lastPartBoxes_->boxes.end());
  }
  return boxes;
}

std::optional<std::vector<QRectF>> TextComponent::keptLineBoxes(std::size_t index) const {
  if (lineGlyphs_.size() != lines_.size() || !lineGlyphs_[index] || lineGlyphs_[index]->empty()) return std::nullopt;
  const Line& line = lines_[index];
  if (line.head >= 0) return std::nullopt;
  // One run over the whole line: its glyphs were asked for over the line,
  // as the boxes are.
  const int lineEnd = line.start + line.length;
  int meeting = 0;
  bool covers = false;
  for (const Run& run : runs_) {
    if (run.start >= lineEnd || run.start + run.length <= line.start) continue;
    ++meeting;
    covers = run.start <= line.start && run.start + run.length >= lineEnd;
  }
  if (meeting != 1 || !covers) return std::nullopt;
  std::vector<QRectF> boxes;
  boxes.reserve(lineGlyphs_[index]->size());
  for (const RunGlyphs& run : *lineGlyphs_[index]) {
    boxes.emplace_back(run.bounds.left(), line.top, run.bounds.width(), line.height);
  }
  return boxes;
}

std::vector<QRectF> TextComponent::lineBoxes(std::size_t index, int from, int to) const {
  const Line& line = lines_[index];
  if (line.head >= 0 && from < heads_[static_cast<std::size_t>(line.head)].split) {
    // A kept start: a box per run from its carets, the run that goes on
    // past it one box with the rest, as one layout gives.
    const Head& head = heads_[static_cast<std::size_t>(line.head)];
    const int end = std::min(to, head.split);
    std::vector<QRectF> boxes;
    const Run* last = nullptr;
    for (const Run& run : runs_) {
      const int a = std::max(from, run.start);
      const int b = std::min(end, run.start + run.length);
      if (a >= b) continue;
      const double left = head.carets[static_cast<std::size_t>(a - line.start)];
      const double right = head.carets[static_cast<std::size_t>(b - line.start)];
      boxes.emplace_back(left, line.top, right - left, line.height);
      last = &run;
    }
    if (to <= head.split) return boxes;
    std::vector<QRectF> rest = lineBoxes(index, head.split, to);
    if (!boxes.empty() && !rest.empty() && last && last->start + last->length > head.split &&
        qFuzzyCompare(boxes.back().right(), rest.front().left())) {
      boxes.back().setRight(rest.front().right());
      rest.erase(rest.begin());
    }
    boxes.insert(boxes.end(), rest.begin(), rest.end());
    return boxes;
  }
  // A part of a line the selection's end is on, asked at each step of a
  // drag: from the glyphs its drawing in parts keeps.
  if (auto kept = keptPartBoxes(index, from, to)) return *std::move(kept);
  const QTextLine l = textLine(index);
  const int start = pieceStart(index);
  // Per direction run: glyph runs of the range give exact boxes in mixed text.
  const QList<QGlyphRun> runs = l.glyphRuns(from - start, to - from);
  if (runs.isEmpty()) {
    const double a = l.cursorToX(from - start);
    const double b = l.cursorToX(to - start);
    return {QRectF(std::min(a, b), line.top, std::abs(b - a), line.height)};
  }
  std::vector<QRectF> boxes;
  boxes.reserve(static_cast<std::size_t>(runs.size()));
  for (const QGlyphRun& run : runs) {
    const QRectF bounds = run.boundingRect();
    boxes.emplace_back(bounds.left(), line.top, bounds.width(), line.height);
  }
  return boxes;
}

QRectF TextComponent::getRectForSelection(const NodePositionPtr& base, const NodePositionPtr& extent) const {
  const TextNodePosition& b = textPosition(base);
  const TextNodePosition& e = textPosition(extent);
  // A paragraph wholly inside a dragged selection is asked on every step;
  // its line boxes outlive the shaping a far paragraph lets go of.
  if (b.offset() != e.offset() && std::min(b.offset(), e.offset()) <= 0 &&
      std::max(b.offset(), e.offset()) >= values_.text.length()) {
    if (wholeSelectionRect_) return *wholeSelectionRect_;
    const bool boxed = !lines_.empty() && std::all_of(lines_.begin(), lines_.end(), [](const Line& line) {
      return line.naturalWidth > 0;
    });
    if (boxed) {
      QRectF all;
      for (const Line& line : lines_) all = all.isNull() ? line.rect() : all.united(line.rect());
      wholeSelectionRect_ = all;
      return all;
    }
  }
  shape();
  if (b.offset() == e.offset()) {
    const QRectF caret = getRectForPosition(extent);
    if (caret.height() > 0) return caret;
    // No caret height: the box of the character at the extent, else of the one before it.
    const std::vector<QRectF> at = getBoxesForRange(e.offset(), e.offset() + 1);
    if (!at.empty()) return QRectF(at.front().left(), at.front().top(), 0, at.front().height());
    if (e.offset() >= 1) {
      const std::vector<QRectF> before = getBoxesForRange(e.offset() - 1, e.offset());
      if (!before.empty()) return QRectF(before.back().right(), before.back().top(), 0, before.back().height());
    }
    return QRectF(0, 0, 0, lineHeightAt(e.offset()));
  }
  // Lines wholly inside the range count by their line box: their glyph
  // runs cost much, and a drag across a chapter covers hundreds of lines.
  const int start = std::min(b.offset(), e.offset());
  const int end = std::max(b.offset(), e.offset());
  // The whole text: each paragraph inside a dragged selection asks on every step.
  const bool whole = start <= 0 && end >= values_.text.length();
  if (whole && wholeSelectionRect_) return *wholeSelectionRect_;
  QRectF all;
  auto unite = [&all](const QRectF& box) { all = all.isNull() ? box : all.united(box); };
  for (const Line& line : lines_) {
    const int lineEnd = line.start + line.length;
    if (lineEnd <= start || line.start >= end) continue;
    if (start <= line.start && lineEnd <= end && line.naturalWidth > 0) {
      unite(line.rect());
    } else {
      for (const QRectF& box : getBoxesForRange(std::max(start, line.start), std::min(end, lineEnd))) unite(box);
    }
  }
  if (whole) wholeSelectionRect_ = all;
  return all;
}

NodePositionPtr TextComponent::movePositionLeft(const NodePositionPtr& position,
                                                const std::optional<MovementModifier>& modifier) const {
  const auto* p = dynamic_cast<const TextNodePosition*>(position.get());
  const int length = values_.text.length();
  if (!p || p->offset() <= 0 || p->offset() > length) return nullptr;
  const QString text = getAllText();
  if (modifier == MovementModifier::line()) {
    return std::make_shared<TextNodePosition>(getPositionAtStartOfLine(TextNodePosition(p->offset())));
  }
  if (modifier == MovementModifier::paragraph()) return TextNodePosition::at(0);
  const std::optional<int> to = modifier == MovementModifier::word()
                                    ? CharacterMovement::moveOffsetUpstreamByWord(text, p->offset())
                                    : CharacterMovement::moveOffsetUpstreamByCharacter(text, p->offset());
  return to ? TextNodePosition::at(*to) : position;
}

NodePositionPtr TextComponent::movePositionRight(const NodePositionPtr& position,
                                                 const std::optional<MovementModifier>& modifier) const {
  const auto* p = dynamic_cast<const TextNodePosition*>(position.get());
  const int length = values_.text.length();
  if (!p || p->offset() < 0 || p->offset() >= length) return nullptr;
  const QString text = getAllText();
  if (modifier == MovementModifier::line()) {
    const TextNodePosition end = getPositionAtEndOfLine(TextNodePosition(p->offset()));
    // Before the space where the line wraps; on a soft line break itself.
    if (end.offset() != length && text.at(end.offset()) != QLatin1Char('\n')) return TextNodePosition::at(end.offset() - 1);
    return std::make_shared<TextNodePosition>(end);
  }
  if (modifier == MovementModifier::paragraph()) return TextNodePosition::at(length);
  const std::optional<int> to = modifier == MovementModifier::word()
                                    ? CharacterMovement::moveOffsetDownstreamByWord(text, p->offset())
                                    : CharacterMovement::moveOffsetDownstreamByCharacter(text, p->offset());
  return to ? TextNodePosition::at(*to) : position;
}

NodePositionPtr TextComponent::movePositionUp(const NodePositionPtr& position) const {
  shape();
  const auto* p = dynamic_cast<const TextNodePosition*>(position.get());
  if (!p || p->offset() < 0 || p->offset() > values_.text.length()) return nullptr;
  const int line = lineIndexAt(p->offset(), p->affinity());
  if (line <= 0) return nullptr;
  return std::make_shared<TextNodePosition>(positionInLine(line - 1, caretX(p->offset(), line)));
}

NodePositionPtr TextComponent::movePositionDown(const NodePositionPtr& position) const {
  shape();
  const auto* p = dynamic_cast<const TextNodePosition*>(position.get());
  if (!p || p->offset() < 0 || p->offset() > values_.text.length()) return nullptr;
  const int line = lineIndexAt(p->offset(), p->affinity());
  if (line < 0 || line + 1 >= static_cast<int>(lines_.size())) return nullptr;
  return std::make_shared<TextNodePosition>(positionInLine(line + 1, caretX(p->offset(), line)));
}

TextNodeSelection TextComponent::getWordSelectionAt(const TextNodePosition& position) const {
  const QString text = getAllText();
  const int length = static_cast<int>(text.size());
  const int offset = std::clamp(position.offset(), 0, length);
  // A word boundary never depends on text across white space, so only the
  // stretch from the white-space run before the offset's word to the one
  // after it is scanned: a word in a long paragraph costs the word.
  const auto space = [&text](int i) { return text.at(i).isSpace(); };
  int lo = offset;
  while (lo > 0 && !space(lo - 1)) --lo;
  while (lo > 0 && space(lo - 1)) --lo;
  int hi = offset;
  while (hi < length && space(hi)) ++hi;
  while (hi < length && !space(hi)) ++hi;
  const QString window = text.mid(lo, hi - lo);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, window);
  finder.setPosition(offset - lo);
  int start = offset;
  if (!(finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))) {
    const qsizetype before = finder.toPreviousBoundary();
    start = before < 0 ? lo : lo + static_cast<int>(before);
  }
  finder.setPosition(offset - lo);
  qsizetype after = finder.toNextBoundary();
  const int end = after < 0 ? hi : lo + static_cast<int>(after);
  return TextNodeSelection(start, end, position.affinity());
}

TextNodeSelection TextComponent::getContiguousTextSelectionAt(const TextNodePosition& position) const {
  const QString text = getAllText();
  const int length = static_cast<int>(text.size());
  if (length == 0) return TextNodeSelection(-1, -1);
  const int i = std::clamp(position.offset(), 0, length - 1);
  int start = i;
  while (start > 0 && text.at(start - 1) != QLatin1Char('\n')) --start;
  int end = i;
  while (end < length && text.at(end) != QLatin1Char('\n')) ++end;
  return TextNodeSelection(start, end);
}

TextNodePosition TextComponent::getPositionAtStartOfLine(const TextNodePosition& position) const {
  const int line = lineIndexAt(position.offset(), position.affinity());
  return TextNodePosition(line < 0 ? 0 : lines_[static_cast<std::size_t>(line)].start);
}

TextNodePosition TextComponent::getPositionAtEndOfLine(const TextNodePosition& position) const {
  const int line = lineIndexAt(position.offset(), position.affinity());
  if (line < 0) return TextNodePosition(0);
  const Line& info = lines_[static_cast<std::size_t>(line)];
  int end = info.start + info.length;
  // A soft line break ends the line before itself.
  if (end > info.start && layoutText_.at(end - 1) == QChar::LineSeparator) --end;
  return TextNodePosition(end, TextAffinity::upstream);
}

}  // namespace tellwick::editor
