/*
 * Picks one of five quotes from the given time when the widget is built, and paints it centred
 * above its author line. layoutQuote() alone breaks the quote into lines; measuring and painting
 * both go through it, so the height asked for matches the text drawn at the same width. setStyle()
 * supplies the fonts and colour that both depend on.
 */
#include "features/projects/presentation/writing_quote.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/widgets/home_style.h"

namespace tellwick::projects {

namespace {

constexpr double kMaxWidth = 440;
constexpr double kLineHeight = 1.6;
constexpr double kAuthorGap = 6;

const std::array<WritingQuoteText, 5>& quotes() {
  static const std::array<WritingQuoteText, 5> list = {{
      {QStringLiteral("\u201CYou can always edit a bad page. You can\u2019t edit a blank page.\u201D"),
       QStringLiteral("Jodi Picoult")},
      {QStringLiteral("\u201CStart writing, no matter what. The water does not flow until the faucet is turned on.\u201D"),
       QStringLiteral("Louis L\u2019Amour")},
      {QStringLiteral("\u201CThere is no greater agony than bearing an untold story inside you.\u201D"),
       QStringLiteral("Maya Angelou")},
      {QStringLiteral("\u201CIf there\u2019s a book that you want to read, but it hasn\u2019t been written yet, then you must write it.\u201D"),
       QStringLiteral("Toni Morrison")},
      {QStringLiteral("\u201CThe first draft is just you telling yourself the story.\u201D"),
       QStringLiteral("Terry Pratchett")},
  }};
  return list;
}

}  // namespace

int writingQuoteIndex(const QDateTime& now) {
  // Built in the time zone of `now`, so that the change falls on that zone's midnight.
  const QDateTime start(QDate(2025, 1, 1), QTime(0, 0), now.timeZone());
  // Calendar days, so a day shortened by a clock change still starts a new
  // quote at midnight; before the start, elapsed days toward zero.
  const qint64 days = now >= start ? start.date().daysTo(now.date()) : start.secsTo(now) / 86400;
  // The remainder keeps the sign of `days` in C++, hence the second step. 8 January 2025 is 7 days
  // on and gives 2; two days before the start, -2 gives 3.
  return static_cast<int>(((days % 5) + 5) % 5);
}

// Takes any index, wrapping 7 to 2 and -1 to 4. The reference stays valid, as the list is static.
const WritingQuoteText& writingQuoteAt(int index) { return quotes()[static_cast<std::size_t>(((index % 5) + 5) % 5)]; }

WritingQuote::WritingQuote(QWidget* parent, const QDateTime& now)
    : QWidget(parent), text_(writingQuoteAt(writingQuoteIndex(now))) {
  markDecorative(this);
  setMaximumWidth(static_cast<int>(kMaxWidth));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void WritingQuote::setStyle(const QFont& quoteFont, const QFont& authorFont, const QColor& onSurface) {
  quoteFont_ = quoteFont;
  quoteFont_.setItalic(true);
  authorFont_ = authorFont;
  authorFont_.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  onSurface_ = onSurface;
  // New fonts can change the height, so the layout is told; update() alone would only repaint.
  updateGeometry();
  update();
}

QString WritingQuote::authorLine() const { return QStringLiteral("-- ") + text_.author; }

double WritingQuote::layoutQuote(double width, QPainter* painter, double top) const {
  QTextLayout layout(text_.quote, quoteFont_);
  QTextOption option(Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  const double lineHeight = QFontInfo(quoteFont_).pixelSize() * kLineHeight;
  double y = 0;
  layout.beginLayout();
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width comes first, because it fills the line with text and only then is its height
    // known.
    line.setLineWidth(width);
    // Centres the text in its line: a natural height of 18 in 24 leaves 3 above.
    const double lead = (lineHeight - line.height()) / 2;
    line.setPosition(QPointF(0, y + lead));
    y += lineHeight;
  }
  layout.endLayout();
  if (painter) layout.draw(painter, QPointF(0, top));
  return y;
}

int WritingQuote::heightForWidth(int width) const {
  const double w = std::min<double>(width, kMaxWidth);
  // Rounded up so the author line isn't cut: 72 + 6 + 16.5 gives 95.
  return static_cast<int>(std::ceil(layoutQuote(w, nullptr, 0) + kAuthorGap + QFontMetricsF(authorFont_).height()));
}

QSize WritingQuote::sizeHint() const { return {static_cast<int>(kMaxWidth), heightForWidth(static_cast<int>(kMaxWidth))}; }

void WritingQuote::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(withOpacity(onSurface_, 0.55));
  // Painted first, since its height decides where the author line goes.
  const double quoteHeight = layoutQuote(width(), &painter, 0);
  painter.setFont(authorFont_);
  painter.setPen(withOpacity(onSurface_, 0.40));
  const double authorHeight = QFontMetricsF(authorFont_).height();
  painter.drawText(QRectF(0, quoteHeight + kAuthorGap, width(), authorHeight), Qt::AlignHCenter | Qt::AlignTop,
                   authorLine());
}

}  // namespace tellwick::projects
