/*
 * Paints a whole card by hand, without child widgets, and leaves clicks and key presses to
 * QAbstractButton. The constructor resolves the colours and sets the accessible texts; each paint
 * then reads the name, description, category and beat count through the template pointer, so the
 * template must outlive the card. Name, badge and description are placed from the top down, the
 * chips from the bottom edge up.
 */
#include "features/plotting/presentation/widgets/templates/template_card.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

#include "core/theme/color_style.h"
#include "features/plotting/domain/templates/story_template.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::plotting {

namespace {

constexpr int kTemplateCardPadding = 16;

// Two lines at most, the second cut with an ellipsis when more is left.
void drawTemplateDescription(QPainter& painter, const QRectF& box, const QString& text, const QFont& font) {
  // The text layout serves only to find where lines break; the painter draws the pieces itself.
  const QFontMetricsF metrics(font);
  QTextLayout layout(text, font);
  layout.beginLayout();
  std::vector<std::pair<int, int>> lines;
  bool more = false;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // A valid third line proves that text is left over, so it is counted as `more` and never
    // stored.
    if (lines.size() == 2) {
      more = true;
      break;
    }
    line.setLineWidth(box.width());
    lines.emplace_back(line.textStart(), line.textLength());
  }
  layout.endLayout();
  painter.setFont(font);
  // Drawing at a point places the baseline there, hence the ascent below the top of the box.
  qreal y = box.top() + metrics.ascent();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // When text is left over, the last piece runs to the end of the text (-1), not just to its
    // line break, so the ellipsis cuts it as late as the width allows.
    QString part = text.mid(lines[i].first, i + 1 == lines.size() && more ? -1 : lines[i].second).trimmed();
    // The ellipsis is appended first so that it shows even if the remainder happens to fit; a
    // longer remainder is cut by elidedText.
    if (i + 1 == lines.size() && more) part = metrics.elidedText(part + QStringLiteral("…"), Qt::ElideRight, box.width());
    painter.drawText(QPointF(box.left(), y), part);
    y += metrics.lineSpacing();
  }
}

}  // namespace

TemplateCard::TemplateCard(const StoryTemplate& storyTemplate, bool isCurrent, const ThemeData& theme, QWidget* parent)
    : QAbstractButton(parent), template_(&storyTemplate), current_(isCurrent), theme_(theme) {
  theme_.colorScheme = theme_.colorScheme.resolved();
  setObjectName(QStringLiteral("template-card"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The painted text is invisible to assistive technology, so the badge's word is repeated in the
  // name.
  setAccessibleName(QString::fromStdString(storyTemplate.name) + (isCurrent ? QStringLiteral(", Current") : QString()));
  setAccessibleDescription(QString::fromStdString(storyTemplate.description));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TemplateCard::setFramed(bool framed) {
  if (framed == framed_) return;
  framed_ = framed;
  update();
}

QStringList TemplateCard::chipTexts() const {
  // The order must match the `icons` array in paintEvent, which pairs the two by position.
  return {QString::number(template_->beats.size()) + QStringLiteral(" beats"), QString::fromStdString(template_->category)};
}

QSize TemplateCard::sizeHint() const { return {340, 148}; }

void TemplateCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const ColorScheme& s = theme_.colorScheme;
  // The inset of 2 leaves room for the focus ring: its line runs 1 inside the widget's edge and is
  // 2 wide, so it just reaches that edge.
  const QRectF card = QRectF(rect()).adjusted(2, 2, -2, -2);
  painter.setPen(framed_ ? QPen(s.primary, 2) : QPen(withOpacity(s.outlineVariant, 0.8), 1));
  painter.setBrush(underMouse() ? s.surfaceContainerHigh : s.surfaceContainerLow);
  painter.drawRoundedRect(card, 12, 12);
  if (hasFocus()) {
    painter.setPen(QPen(s.primary, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card.adjusted(-1, -1, 1, 1), 13, 13);
  }

  const qreal left = card.left() + kTemplateCardPadding;
  const qreal width = card.width() - 2 * kTemplateCardPadding;
  qreal y = card.top() + kTemplateCardPadding;

  // The name, and the badge when this is the project's structure.
  QFont nameFont = toFont(theme_.textTheme.titleMedium);
  nameFont.setWeight(QFont::DemiBold);
  const QFontMetricsF nameMetrics(nameFont);
  QFont badgeFont = toFont(theme_.textTheme.labelSmall);
  badgeFont.setWeight(QFont::DemiBold);
  const QString badge = QStringLiteral("Current");
  const qreal badgeWidth = current_ ? QFontMetricsF(badgeFont).horizontalAdvance(badge) + 16 : 0;
  painter.setFont(nameFont);
  painter.setPen(s.onSurface);
  // Room for the badge and its gap of 8 is set aside before the name is cut. With 304 of content
  // width and a badge of 50, the name gets 246.
  const QString name = nameMetrics.elidedText(QString::fromStdString(template_->name), Qt::ElideRight,
                                              width - (current_ ? badgeWidth + 8 : 0));
  painter.drawText(QPointF(left, y + nameMetrics.ascent()), name);
  if (current_) {
    // Placed after the name as cut, not at the right edge, and centred on the height of the name's
    // line.
    const QRectF pill(left + nameMetrics.horizontalAdvance(name) + 8, y + (nameMetrics.height() - 20) / 2, badgeWidth, 20);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.primaryContainer);
    painter.drawRoundedRect(pill, 10, 10);
    painter.setFont(badgeFont);
    painter.setPen(s.onPrimaryContainer);
    painter.drawText(pill, Qt::AlignCenter, badge);
  }
  y += nameMetrics.height() + 6;

  painter.setPen(s.onSurfaceVariant);
  const QFont description = toFont(theme_.textTheme.bodySmall);
  // The helper reads only the left, top and width of this box; the height of 40 clips nothing, and
  // the limit is its two lines.
  drawTemplateDescription(painter, QRectF(left, y, width, 40), QString::fromStdString(template_->description), description);

  // The two chips along the bottom.
  const QFont chipFont = toFont(theme_.textTheme.labelSmall);
  const QFontMetricsF chipMetrics(chipFont);
  // Measured from the bottom, so the chips stay put whatever the description's length. At the
  // hinted height of 148 this is 146 - 16 - 24 = 106.
  const qreal chipTop = card.bottom() - kTemplateCardPadding - 24;
  qreal x = left;
  const QString icons[] = {QStringLiteral("format_list_numbered"), QStringLiteral("category")};
  const QStringList texts = chipTexts();
  for (int i = 0; i < 2; ++i) {
    // Lead 8, icon 14, gap 4, text, tail 10: a text 60 wide makes a chip of 96. The text's offset
    // of 26 below is the first three added up.
    const qreal chipWidth = 8 + 14 + 4 + chipMetrics.horizontalAdvance(texts[i]) + 10;
    const QRectF chip(x, chipTop, chipWidth, 24);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.surfaceContainerHighest);
    painter.drawRoundedRect(chip, 8, 8);
    painter.setPen(s.onSurfaceVariant);
    fonts::paintIcon(painter, QRectF(chip.left() + 8, chip.top() + 5, 14, 14), icons[i], false);
    painter.setFont(chipFont);
    painter.drawText(QRectF(chip.left() + 26, chip.top(), chipWidth - 26, 24), Qt::AlignVCenter | Qt::AlignLeft, texts[i]);
    x += chipWidth + 8;
  }
}

}  // namespace tellwick::plotting
