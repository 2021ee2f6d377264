/*
 * Draws one document as an index card and turns pointer and key input into callbacks that the
 * owner sets. fromDocument() converts a binder document into IndexCardData, which paintEvent()
 * reads and setData() replaces. The drag handle and the label dot are child widgets with input
 * handling of their own; the rest is painted by the card. Input never alters the data: a gesture
 * calls its callback if one is set, and the owner answers with new data or state through the
 * setters.
 */
#include "features/plotting/presentation/widgets/scene_status/index_card.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cctype>

#include "core/theme/color_style.h"
#include "features/binder/presentation/binder_row_model.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::plotting {

namespace {

constexpr int kCardPadding = 12;
constexpr int kCardRadius = 12;
constexpr int kLabelStripHeight = 6;
constexpr int kCardFooterHeight = 24;
constexpr int kCardHandleSize = 24;
constexpr int kCardLabelDotSize = 16;

bool isDarkTheme(const ThemeData& theme) { return theme.brightness() == Brightness::dark; }

// Up to `maxLines` lines of `text` wrapped into `width`, the last one cut
// with an ellipsis when more is left; returns the height used.
qreal drawCardLines(QPainter& painter, const QPointF& at, qreal width, const QString& text, const QFont& font,
                    int maxLines) {
  // paintEvent() passes a count of zero or less when the card has no room left, and then nothing
  // is drawn and no height is used.
  if (maxLines <= 0 || text.isEmpty()) return 0;
  const QFontMetricsF metrics(font);
  QTextLayout layout(text, font);
  QTextOption option;
  // Breaks between words where it can and inside a word only when the word alone is too wide.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0;
  int lines = 0;
  struct CardLine {
    int start;
    int length;
    qreal y;
  };
  std::vector<CardLine> placed;
  bool more = false;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // One line past the limit is requested just to learn whether text remains. With a limit of 2
    // and text for three lines, the third createLine() is valid, so more is set and two lines are
    // kept.
    if (lines == maxLines) {
      more = true;
      break;
    }
    line.setLineWidth(width);
    placed.push_back({line.textStart(), line.textLength(), y});
    // The layout only finds the breaks; the lines are spaced by the font's metrics and drawn one
    // by one below.
    y += metrics.lineSpacing();
    ++lines;
  }
  layout.endLayout();
  painter.setFont(font);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const bool last = i + 1 == placed.size();
    // A cut last line takes all the remaining text, not just its own part, and leaves the cutting
    // to elidedText(). The added ellipsis makes sure the cut shows even if the rest would fit once
    // trimmed.
    QString part = text.mid(placed[i].start, last && more ? -1 : placed[i].length).trimmed();
    part.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (last && more) part = metrics.elidedText(part + QStringLiteral("…"), Qt::ElideRight, width);
    // drawText() takes the baseline, so the ascent is added to the top of the line.
    painter.drawText(QPointF(at.x(), at.y() + placed[i].y + metrics.ascent()), part);
  }
  return y;
}

}  // namespace

// The switch has no default, so a compiler can warn when a status is added; a value outside the
// enumerators counts as draft.
CardStatus cardStatusOf(binder::DocumentStatus status) {
  switch (status) {
    case binder::DocumentStatus::draft: return CardStatus::draft;
    case binder::DocumentStatus::revised: return CardStatus::revised;
    case binder::DocumentStatus::finalVersion: return CardStatus::final;
  }
  return CardStatus::draft;
}

QString cardStatusText(CardStatus status) {
  switch (status) {
    case CardStatus::draft: return QStringLiteral("Draft");
    case CardStatus::revised: return QStringLiteral("Revised");
    case CardStatus::final: return QStringLiteral("Final");
  }
  return {};
}

QColor cardStatusColor(CardStatus status) {
  switch (status) {
    case CardStatus::draft: return QColor(0xFF, 0x98, 0x00);
    case CardStatus::revised: return QColor(0x21, 0x96, 0xF3);
    case CardStatus::final: return QColor(0x4C, 0xAF, 0x50);
  }
  return {};
}

// These strings are the stored form and also the source of cardLabelPickerText(), so changing one
// alters both what saved labels match and what the picker shows. No label is stored as no value,
// not as a word.
std::optional<std::string> storageString(CardLabel label) {
  switch (label) {
    case CardLabel::none: return std::nullopt;
    case CardLabel::red: return "red";
    case CardLabel::orange: return "orange";
    case CardLabel::yellow: return "yellow";
    case CardLabel::green: return "green";
    case CardLabel::blue: return "blue";
    case CardLabel::purple: return "purple";
  }
  return std::nullopt;
}

QString cardLabelPickerText(CardLabel label) {
  const auto stored = storageString(label);
  if (!stored) return QStringLiteral("None");
  QString text = QString::fromStdString(*stored);
  // Indexing the first character is valid because each stored name above has at least one: purple
  // becomes Purple.
  text[0] = text[0].toUpper();
  return text;
}

// For none the colour is invalid, and the painting code tests isValid() to leave out the strip or
// to draw the muted dot.
QColor cardLabelColor(CardLabel label) {
  switch (label) {
    case CardLabel::none: return {};
    case CardLabel::red: return QColor(0xF4, 0x43, 0x36);
    case CardLabel::orange: return QColor(0xFF, 0x98, 0x00);
    case CardLabel::yellow: return QColor(0xFF, 0xC1, 0x07);  // amber
    case CardLabel::green: return QColor(0x4C, 0xAF, 0x50);
    case CardLabel::blue: return QColor(0x21, 0x96, 0xF3);
    case CardLabel::purple: return QColor(0x9C, 0x27, 0xB0);
  }
  return {};
}

// Reads a stored label without regard to case, so Red gives red, while an unknown word such as
// teal falls back to none instead of failing.
CardLabel cardLabelFromStored(const std::optional<std::string>& colorLabel) {
  if (!colorLabel) return CardLabel::none;
  std::string lower = *colorLabel;
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // bytes beyond ASCII can be.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const CardLabel label : kAllCardLabels) {
    if (storageString(label) == lower) return label;
  }
  return CardLabel::none;
}

QString indexCardIcon(binder::DocumentType type) {
  return QString::fromLatin1(binder::documentTypeIcon(type));
}

IndexCardData IndexCardData::fromDocument(const binder::DocumentEntity& document) {
  IndexCardData data;
  data.id = document.id;
  data.title = QString::fromStdString(document.title);
  // A missing synopsis becomes an empty string, which paintEvent() shows as a placeholder.
  data.synopsis = QString::fromStdString(document.synopsis.value_or(std::string()));
  data.wordCount = document.wordCount;
  data.status = cardStatusOf(document.status);
  data.label = cardLabelFromStored(document.colorLabel);
  data.icon = indexCardIcon(document.documentType);
  return data;
}

// The drag-indicator icon; a press and a move on it reorder the card.
class IndexCard::Handle : public QWidget {
 public:
  // The card is both parent and target: the handle calls the card's callbacks directly, so it must
  // not outlive it, which the parent link ensures.
  Handle(IndexCard* card, const ThemeData& theme) : QWidget(card), card_(card), color_(theme.colorScheme.onSurfaceVariant) {
    setObjectName(QStringLiteral("drag-handle"));
    setAccessibleName(QStringLiteral("Reorder"));
    setFixedSize(kCardHandleSize, kCardHandleSize);
  }
  void setActive(bool active) { setCursor(active ? Qt::OpenHandCursor : Qt::ArrowCursor); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(color_);
    fonts::paintIcon(painter, QRectF(2, 2, 20, 20), QStringLiteral("drag_indicator"), false);
  }
  void mousePressEvent(QMouseEvent* event) override {
    // A card without an index has no place in an order, so its handle leaves pressAt_ unset and
    // the later moves do nothing.
    if (event->button() != Qt::LeftButton || !card_->index_) return QWidget::mousePressEvent(event);
    pressAt_ = event->globalPosition().toPoint();
    moving_ = false;
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!pressAt_) return;
    const QPoint at = event->globalPosition().toPoint();
    // Reordering starts only past the platform's drag distance. The start is given the point of
    // the press, not the current one, and the same event then goes on to report the current point
    // as the first move.
    if (!moving_ && (at - *pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
      moving_ = true;
      setCursor(Qt::ClosedHandCursor);
      if (card_->onReorderStart) card_->onReorderStart(*pressAt_);
    }
    if (moving_ && card_->onReorderMove) card_->onReorderMove(at);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The flag is saved before the reset, so the end is reported only after a start, and a plain
    // click on the handle reports nothing.
    const bool moved = moving_;
    pressAt_.reset();
    moving_ = false;
    setCursor(Qt::OpenHandCursor);
    if (moved && card_->onReorderEnd) card_->onReorderEnd(event->globalPosition().toPoint());
  }

 private:
  IndexCard* card_;
  QColor color_;
  std::optional<QPoint> pressAt_;
  bool moving_ = false;
};

// The label dot in the footer; a press opens the label picker.
class IndexCard::LabelDot : public QAbstractButton {
 public:
  LabelDot(IndexCard* card, const ThemeData& theme)
      : QAbstractButton(card), card_(card), muted_(withOpacity(theme.colorScheme.outline, 0.35)),
        focusRing_(theme.colorScheme.onSurface) {
    setObjectName(QStringLiteral("label-indicator"));
    setAccessibleName(QStringLiteral("Set Label Color"));
    // The widget is 20 wide for a dot of 16, which leaves 2 pixels on each side for the focus
    // ring.
    setFixedSize(kCardLabelDotSize + 4, kCardLabelDotSize + 4);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The label is read from the card at each paint, so setData() only has to ask for an update.
    const QColor color = cardLabelColor(card_->data_.label);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color.isValid() ? color : muted_);
    painter.drawEllipse(QRectF(2, 2, kCardLabelDotSize, kCardLabelDotSize));
    if (hasFocus()) {
      painter.setPen(QPen(focusRing_, 2));
      painter.setBrush(Qt::NoBrush);
      // A pen 2 wide on a circle from 1 to 19 covers 0 to 20 outside and 2 to 18 inside, so the
      // ring touches both the widget's edge and the dot.
      painter.drawEllipse(QRectF(1, 1, kCardLabelDotSize + 2, kCardLabelDotSize + 2));
    }
  }

 private:
  IndexCard* card_;
  QColor muted_;
  QColor focusRing_;
};

// The callbacks are public and are tested when an event comes, so the owner may set them after
// construction. handle_ stays null when no handle is wanted, which is why its users check it.
IndexCard::IndexCard(IndexCardData data, const ThemeData& theme, bool showsHandle, std::optional<int> index,
                     QWidget* parent)
    : QWidget(parent), data_(std::move(data)), theme_(theme), showsHandle_(showsHandle), index_(index) {
  theme_.colorScheme = theme_.colorScheme.resolved();  // the roles a look leaves unset take their fallbacks
  setObjectName(QStringLiteral("index-card"));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // A writer on the keys reaches the card by Tab and acts on it as the pointer does.
  setFocusPolicy(Qt::StrongFocus);
  // The children get the resolved theme_, not the parameter, so they paint with the same fallback
  // colours as the card.
  labelDot_ = new LabelDot(this, theme_);
  connect(labelDot_, &QAbstractButton::clicked, this, [this] {
    if (onLabelTap) onLabelTap();
  });
  if (showsHandle_) {
    auto* handle = new Handle(this, theme_);
    handle->setActive(true);
    handle_ = handle;
  }
  updateAccessibleName();
}

void IndexCard::setData(const IndexCardData& data) {
  if (data == data_) return;
  data_ = data;
  updateAccessibleName();
  // A label that comes or goes adds or removes the strip, which shifts the handle by 6 pixels.
  placeChildren();
  update();
  labelDot_->update();
}

void IndexCard::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

void IndexCard::setLifted(bool lifted) {
  if (lifted == lifted_) return;
  lifted_ = lifted;
  update();
}

// The card stays in its place as a pale ghost while it is dragged. The children are hidden because
// the opacity set on the card's painter does not reach them.
void IndexCard::setDragSource(bool source) {
  if (source == dragSource_) return;
  dragSource_ = source;
  update();
  labelDot_->setVisible(!source);
  if (handle_) handle_->setVisible(!source);
}

QString IndexCard::footerText() const {
  return binder::formatBinderWordCount(data_.wordCount) + QStringLiteral(" words");
}

QRect IndexCard::labelStripRect() const {
  if (data_.label == CardLabel::none) return {};
  return QRect(0, 0, width(), kLabelStripHeight);
}

// The title and status are only painted, so assistive technology can learn them from this name
// alone. It has to be renewed whenever the data changes.
void IndexCard::updateAccessibleName() {
  setAccessibleName(data_.title + QStringLiteral(", ") + cardStatusText(data_.status));
}

void IndexCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChildren();
}

void IndexCard::placeChildren() {
  const int top = data_.label == CardLabel::none ? 0 : kLabelStripHeight;
  if (handle_) handle_->move(width() - kCardPadding - kCardHandleSize + 4, top + 8);
  // The dot's widget is centred on the footer's height: on a card 120 high it lies at 120 - 10 -
  // 24 + 2 = 88. It starts 2 pixels further left than the padding because the dot is inset by that
  // much.
  labelDot_->move(kCardPadding - 2, height() - 10 - kCardFooterHeight + (kCardFooterHeight - labelDot_->height()) / 2);
}

// Paints from back to front: shadow, paper, strip, border, focus ring, then text and badge. The
// sizes come from the widget on each call, so nothing is cached between paints.
void IndexCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  if (dragSource_) painter.setOpacity(0.3);
  const ColorScheme& s = theme_.colorScheme;
  const bool raised = selected_ || lifted_;
  // The inset leaves room for the shadow. When raised, the card ends 5 above the widget's bottom
  // and its shadow, shifted by 3, ends 2 above it, so the stronger shadow is not cut off.
  const QRectF card = QRectF(rect()).adjusted(2, 1, -2, raised ? -5 : -3);

  // A small shadow under the card, stronger when it is selected or lifted.
  painter.setPen(Qt::NoPen);
  painter.setBrush(withOpacity(s.shadow.isValid() ? s.shadow : QColor(Qt::black), raised ? 0.22 : 0.10));
  painter.drawRoundedRect(card.translated(0, raised ? 3 : 1.5), kCardRadius, kCardRadius);

  const QColor paper = isDarkTheme(theme_) ? s.surfaceContainer : QColor(0xFF, 0xFB, 0xF0);
  QPainterPath shape;
  shape.addRoundedRect(card, kCardRadius, kCardRadius);
  painter.fillPath(shape, paper);

  qreal top = card.top();
  const QColor label = cardLabelColor(data_.label);
  if (label.isValid()) {
    painter.save();
    // Clipping gives the square strip the card's rounded top corners; restore() lifts the clip
    // before the border is drawn, or the border's outer half would be lost.
    painter.setClipPath(shape);
    painter.fillRect(QRectF(card.left(), card.top(), card.width(), kLabelStripHeight), label);
    painter.restore();
    top += kLabelStripHeight;
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(selected_ ? QPen(s.primary, 2) : QPen(withOpacity(s.outline, 0.35), 1));
  painter.drawPath(shape);
  if (hasFocus()) {
    // The focus ring: a second line inside the border, so it reads apart from the selection.
    QPainterPath ring;
    // The 2 pixel line centred 3.5 inside the edge covers 2.5 to 4.5, while the selection border
    // reaches only 1 inward, so paper stays visible between them.
    ring.addRoundedRect(card.adjusted(3.5, 3.5, -3.5, -3.5), kCardRadius - 3, kCardRadius - 3);
    painter.setPen(QPen(s.primary, 2));
    painter.drawPath(ring);
  }

  const qreal left = card.left() + kCardPadding;
  const qreal right = card.right() - kCardPadding - (showsHandle_ ? kCardHandleSize : 0);
  // Type icon and title.
  painter.setPen(s.onSurfaceVariant);
  fonts::paintIcon(painter, QRectF(left, top + 10, 18, 18), data_.icon, true);
  QFont titleFont = toFont(theme_.textTheme.titleSmall);
  titleFont.setWeight(QFont::DemiBold);
  painter.setPen(s.onSurface);
  // The 28 is made of 24 for the icon and its gap and 4 before the handle. On a very narrow card
  // the width is held at 0 instead of turning negative.
  const qreal titleHeight = drawCardLines(painter, QPointF(left + 24, top + 10), std::max<qreal>(0, right - left - 28),
                                          data_.title, titleFont, 2);

  // Synopsis, as many of its four lines as the card has room for.
  const qreal footerTop = card.bottom() - 8 - kCardFooterHeight;
  // At least the icon's 18 pixels are counted, so an empty title does not let the synopsis run
  // into the icon.
  const qreal synopsisTop = top + 10 + std::max<qreal>(titleHeight, 18) + 6;
  QFont synopsisFont = toFont(theme_.textTheme.bodySmall);
  // Counts the whole lines that fit above the footer. On a 120 high card without a strip, a 20
  // high title puts the synopsis at 37 and the footer at 85, so 46 pixels with a spacing of 16
  // give 2 lines. On a card too low the result is zero or negative and nothing is drawn.
  const int room = static_cast<int>((footerTop - 2 - synopsisTop) / QFontMetricsF(synopsisFont).lineSpacing());
  const qreal textWidth = std::max<qreal>(0, card.right() - kCardPadding - left);
  if (data_.synopsis.isEmpty()) {
    synopsisFont.setItalic(true);
    painter.setPen(withOpacity(s.onSurfaceVariant, 0.7));
    drawCardLines(painter, QPointF(left, synopsisTop), textWidth, QStringLiteral("No synopsis"), synopsisFont,
                  std::min(room, 1));
  } else {
    painter.setPen(s.onSurfaceVariant);
    drawCardLines(painter, QPointF(left, synopsisTop), textWidth, data_.synopsis, synopsisFont, std::min(room, 4));
  }

  // Footer: the label dot (a child), the words and the status badge.
  QFont small = toFont(theme_.textTheme.labelSmall);
  painter.setFont(small);
  painter.setPen(s.onSurfaceVariant);
  const QRectF words(left + kCardLabelDotSize + 8, footerTop, textWidth / 2, kCardFooterHeight);
  painter.drawText(words, Qt::AlignVCenter | Qt::AlignLeft, footerText());
  const QString badge = cardStatusText(data_.status);
  QFont badgeFont = small;
  badgeFont.setWeight(QFont::DemiBold);
  // The badge follows its text, with 8 pixels on each side, and grows leftwards from the right
  // padding.
  const qreal badgeWidth = QFontMetricsF(badgeFont).horizontalAdvance(badge) + 16;
  const QRectF badgeRect(card.right() - kCardPadding - badgeWidth, footerTop + 2, badgeWidth, kCardFooterHeight - 4);
  const QColor badgeColor = cardStatusColor(data_.status);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withOpacity(badgeColor, 0.15));
  painter.drawRoundedRect(badgeRect, badgeRect.height() / 2, badgeRect.height() / 2);
  painter.setFont(badgeFont);
  // A factor below 100 makes darker() lighten: 80 brightens the text for dark themes, and 130
  // darkens it for light ones.
  painter.setPen(badgeColor.darker(isDarkTheme(theme_) ? 80 : 130));
  painter.drawText(badgeRect, Qt::AlignCenter, badge);
}

// Renders a fresh card instead of this one, so the picture has no handle, selection or ghost
// opacity and is 180 by 120 whatever the size on screen. The grab is then drawn into a second
// pixmap, which fades the finished card as a whole.
QPixmap IndexCard::dragPixmap() const {
  IndexCard copy(data_, theme_, false, std::nullopt);
  copy.resize(180, 120);
  copy.setAttribute(Qt::WA_DontShowOnScreen);
  const QPixmap card = copy.grab();
  QPixmap faded(card.size());
  // Without the same ratio the grab would be drawn at the wrong scale on high-density screens.
  faded.setDevicePixelRatio(card.devicePixelRatio());
  faded.fill(Qt::transparent);
  QPainter painter(&faded);
  painter.setOpacity(0.9);
  painter.drawPixmap(0, 0, card);
  return faded;
}

void IndexCard::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressAt_ = event->position().toPoint();
  event->accept();
}

void IndexCard::mouseMoveEvent(QMouseEvent* event) {
  if (!pressAt_ || !(event->buttons() & Qt::LeftButton)) return;
  if ((event->position().toPoint() - *pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
  // Cleared before the callback, so one press starts at most one drag and its release no longer
  // counts as a tap.
  pressAt_.reset();
  if (onDragStart) onDragStart();
}

void IndexCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressAt_) return;
  pressAt_.reset();
  // A release outside the card cancels the tap.
  if (rect().contains(event->position().toPoint()) && onTap) onTap();
}

void IndexCard::keyPressEvent(QKeyEvent* event) {
  // Keys on the numeric pad carry the keypad modifier; dropping it lets that Enter and those
  // arrows match as well.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  // An unset callback is skipped, yet the key still counts as handled because each case returns.
  const auto call = [](const auto& action, auto... args) {
    if (action) action(args...);
  };
  if (mods == Qt::NoModifier) {
    switch (event->key()) {
      case Qt::Key_Space: call(onTap); return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_F2: call(onDoubleTap); return;
      // The first argument is the step down and the second the step to the right, so Up sends -1,
      // 0.
      case Qt::Key_Up: call(onFocusStep, -1, 0); return;
      case Qt::Key_Down: call(onFocusStep, 1, 0); return;
      case Qt::Key_Left: call(onFocusStep, 0, -1); return;
      case Qt::Key_Right: call(onFocusStep, 0, 1); return;
      default: break;
    }
  } else if (mods == Qt::ControlModifier) {
    switch (event->key()) {
      case Qt::Key_Left: call(onMoveToColumn, -1); return;
      case Qt::Key_Right: call(onMoveToColumn, 1); return;
      case Qt::Key_Up: call(onMoveInColumn, -1); return;
      case Qt::Key_Down: call(onMoveInColumn, 1); return;
      default: break;
    }
  }
  // Keys not used here are ignored by QWidget and so travel on to the parent.
  QWidget::keyPressEvent(event);
}

void IndexCard::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // The focus ring is part of paintEvent(), so gaining or losing focus needs a repaint.
  update();
  // A click's focus never scrolls: the card is under the pointer already.
  if (event->reason() != Qt::MouseFocusReason && onKeyFocus) onKeyFocus();
}

void IndexCard::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

// Qt sends press, release, double click, release. The first click has already called onTap, and
// with pressAt_ empty the second release does not call it again, so a double click gives one tap
// and one double tap.
void IndexCard::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressAt_.reset();
  if (onDoubleTap) onDoubleTap();
}

}  // namespace tellwick::plotting
