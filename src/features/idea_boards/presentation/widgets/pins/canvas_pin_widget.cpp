/*
 * Turns one board pin into geometry, paint and text. The canvas rectangles start from the pin's
 * stored position and size: the card gives the corner handles, and these serve hit-testing and
 * painting alike, so what is drawn and what reacts stay in step. Selection widens the area by a
 * margin and switches the handles on. Painting takes an already decoded picture, or a null image,
 * and picks picture, notes or icon from it. Colours are derived from the theme and pushed away
 * from the board's ground where they come too close. The context menu runs apart from the pin and
 * just returns the choice made.
 */
#include "features/idea_boards/presentation/widgets/pins/canvas_pin_widget.h"

#include <QAction>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>

#include "core/theme/app_theme.h"
#include "core/theme/color_style.h"
#include "features/idea_boards/presentation/widgets/pins/pin_image_cache.h"
#include "core/widgets/shell_style.h"

namespace tellwick::idea_boards {

// Unset fields become a 200 by 200 card at the origin, the same fallbacks cardSize and cardRect
// use, so a layout taken from a pin matches the card that is painted.
PinLayout PinLayout::fromPin(const IdeaBoardPinEntity& pin) {
  return PinLayout{pin.canvasX.value_or(0.0), pin.canvasY.value_or(0.0), pin.canvasWidth.value_or(200.0),
                   pin.canvasHeight.value_or(200.0)};
}

// A field left empty in the changes keeps its present value: with just width set to 300, {10, 20,
// 200, 200} becomes {10, 20, 300, 200}.
PinLayout PinLayout::copyWith(const Changes& c) const {
  return PinLayout{c.x.value_or(x), c.y.value_or(y), c.width.value_or(width), c.height.value_or(height)};
}

// These names become part of the handle ids built in PinAccessibleElement, so changing one changes
// those ids too.
QString resizeHandleName(ResizeHandlePosition corner) {
  switch (corner) {
    case ResizeHandlePosition::topLeft: return QStringLiteral("topLeft");
    case ResizeHandlePosition::topRight: return QStringLiteral("topRight");
    case ResizeHandlePosition::bottomLeft: return QStringLiteral("bottomLeft");
    case ResizeHandlePosition::bottomRight: return QStringLiteral("bottomRight");
  }
  return {};
}

QString resizeHandleAccessibleName(ResizeHandlePosition corner) {
  // Indexed by the enum's number, so the words must stay in the order ResizeHandlePosition
  // declares its corners.
  static const char* const kWords[] = {"top left", "top right", "bottom left", "bottom right"};
  return QString::fromLatin1(kWords[int(corner)]) + QStringLiteral(" resize handle");
}

const std::vector<PinAccessibilityAction>& pinAccessibilityActions() {
  // Each entry sets either move or resize and leaves the other at zero; triggerAction relies on
  // this to choose its callback. The names are also the keys it looks up, so they must be unique.
  static const std::vector<PinAccessibilityAction> actions{
      {QStringLiteral("Move left"), {-10, 0}, {}},        {QStringLiteral("Move right"), {10, 0}, {}},
      {QStringLiteral("Move up"), {0, -10}, {}},          {QStringLiteral("Move down"), {0, 10}, {}},
      {QStringLiteral("Increase width"), {}, {10, 0}},    {QStringLiteral("Decrease width"), {}, {-10, 0}},
      {QStringLiteral("Increase height"), {}, {0, 10}},   {QStringLiteral("Decrease height"), {}, {0, -10}},
  };
  return actions;
}

CanvasPinWidget::CanvasPinWidget(IdeaBoardPinEntity pin, bool isSelected, double scale, bool isLowDetail,
                                 bool isVisible)
    : pin_(std::move(pin)), selected_(isSelected), scale_(scale), lowDetail_(isLowDetail), isVisible_(isVisible) {}

QSizeF CanvasPinWidget::cardSize() const {
  return QSizeF(pin_.canvasWidth.value_or(200.0), pin_.canvasHeight.value_or(200.0));
}

// The margin is added on all four sides: a selected 200 by 200 card at (50, 50) has an area from
// (26, 26), 248 on a side. The margin of 24 is half a handle target, so the corner targets just
// fit inside the area.
QRectF CanvasPinWidget::area() const {
  const double m = margin();
  const QSizeF card = cardSize();
  return QRectF(pin_.canvasX.value_or(0.0) - m, pin_.canvasY.value_or(0.0) - m, card.width() + 2 * m,
                card.height() + 2 * m);
}

QRectF CanvasPinWidget::cardRect() const {
  return QRectF(QPointF(pin_.canvasX.value_or(0.0), pin_.canvasY.value_or(0.0)), cardSize());
}

// Centres the square on the card's corner, so half of it lies outside the card each way. For a 200
// by 200 card at the origin the bottom right target starts at (176, 176) and is 48 wide and high.
QRectF CanvasPinWidget::handleTarget(ResizeHandlePosition corner) const {
  const QRectF card = cardRect();
  const bool right = corner == ResizeHandlePosition::topRight || corner == ResizeHandlePosition::bottomRight;
  const bool bottom = corner == ResizeHandlePosition::bottomLeft || corner == ResizeHandlePosition::bottomRight;
  const QPointF at(right ? card.right() : card.left(), bottom ? card.bottom() : card.top());
  return QRectF(at - QPointF(kHandleTarget / 2, kHandleTarget / 2), QSizeF(kHandleTarget, kHandleTarget));
}

QRectF CanvasPinWidget::handleDot(ResizeHandlePosition corner) const {
  // Taking the centre from the target keeps the small visible dot in the middle of the larger area
  // that reacts.
  const QPointF c = handleTarget(corner).center();
  return QRectF(c - QPointF(kHandleDot / 2, kHandleDot / 2), QSizeF(kHandleDot, kHandleDot));
}

std::optional<ResizeHandlePosition> CanvasPinWidget::handleAt(QPointF p) const {
  if (!selected_) return std::nullopt;
  // On a card less than 48 units wide or high the targets overlap, and the first corner in this
  // order wins.
  for (auto corner : {ResizeHandlePosition::topLeft, ResizeHandlePosition::topRight, ResizeHandlePosition::bottomLeft,
                      ResizeHandlePosition::bottomRight})
    if (handleTarget(corner).contains(p)) return corner;
  return std::nullopt;
}

bool CanvasPinWidget::cardContains(QPointF p) const { return cardRect().contains(p); }

// Works from the card's size, not the picture's own. A 200 by 200 card at scale 1 and pixel ratio
// 2 needs 400 pixels a side, which targetDecodeSize rounds up to 448.
QSize CanvasPinWidget::decodeSize(double devicePixelRatio) const {
  const QSizeF card = cardSize();
  return targetDecodeSize(card.width(), card.height(), scale_, devicePixelRatio);
}

namespace {

// Enough to tell a card from the ground at a glance, as the light look's
// surfaces are told apart.
constexpr double kCardContrast = 1.2;

// `ground` moved toward `ink` until the two differ by kCardContrast.
QColor standingOut(const QColor& wanted, const QColor& ground, const QColor& ink) {
  // A colour that already differs enough is kept as it is.
  if (contrastRatio(wanted, ground) >= kCardContrast) return wanted;
  QColor mixed = ground;
  // Small steps find the slightest shift that reaches the contrast. The mix stops at about half
  // way to the ink, so when ink and ground are close the result can still fall short of
  // kCardContrast.
  for (double amount = 0.04; amount <= 0.5; amount += 0.02) {
    mixed = QColor::fromRgbF(ground.redF() + (ink.redF() - ground.redF()) * amount,
                             ground.greenF() + (ink.greenF() - ground.greenF()) * amount,
                             ground.blueF() + (ink.blueF() - ground.blueF()) * amount);
    if (contrastRatio(mixed, ground) >= kCardContrast) break;
  }
  // In eight bits a channel, as the board's pixels hold it.
  return QColor::fromRgb(mixed.rgb());
}

}  // namespace

QColor boardCanvasColor(const ThemeData& theme) {
  const ColorScheme scheme = projects::schemeOf(theme);
  // A theme may leave the container colour unset, which shows as an invalid QColor; the plain
  // surface then stands in.
  return scheme.surfaceContainer.isValid() ? scheme.surfaceContainer : scheme.surface;
}

QColor pinCardColor(const ThemeData& theme) {
  const ColorScheme scheme = projects::schemeOf(theme);
  const QColor card = scheme.surfaceContainerLow.isValid() ? scheme.surfaceContainerLow : scheme.surface;
  // When the theme gives neither container colour, card and ground are both the plain surface with
  // a ratio of 1, and standingOut mixes in some onSurface to part them.
  return standingOut(card, boardCanvasColor(theme), scheme.onSurface);
}

QColor CanvasPinWidget::placeholderColor(const ThemeData& theme) const {
  if (pin_.colorHex) {
    const std::string& hex = *pin_.colorHex;
    // One to six hex digits and nothing else. This check keeps std::stoul from throwing, and a
    // text with a leading # or eight digits falls through to the theme's colour. The cast matters
    // because isxdigit is undefined for negative char values.
    const bool digits = !hex.empty() && hex.size() <= 6 && std::all_of(hex.begin(), hex.end(), [](char c) {
      return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
    // The top byte makes the colour opaque: "ff8800" becomes 0xFFFF8800. Shorter texts fill from
    // the low end, so "ff" is pure blue.
    if (digits) return QColor::fromRgba(0xFF000000u | uint(std::stoul(hex, nullptr, 16)));
  }
  const ColorScheme scheme = projects::schemeOf(theme);
  const QColor area = scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface;
  return standingOut(area, boardCanvasColor(theme), scheme.onSurface);
}

QString CanvasPinWidget::accessibleName() const {
  // Trimming makes a caption of blanks count as none, so no name ends in a bare colon.
  const QString caption = QString::fromStdString(pin_.caption).trimmed();
  return caption.isEmpty() ? QStringLiteral("Idea board pin") : QStringLiteral("Idea board pin: ") + caption;
}

QString CanvasPinWidget::accessibleHint() const {
  return selected_ ? QStringLiteral("Drag to move. Drag handles to resize. Use arrow keys to move or Alt plus arrow "
                                    "keys to resize.")
                   : QStringLiteral("Double-click to select. Then use arrow keys to move or Alt plus arrow keys to "
                                    "resize.");
}

// The result says whether the name is known, not whether anything ran: a known action with an
// empty callback still gives true.
bool CanvasPinWidget::triggerAction(const QString& name, const std::function<void(QPointF)>& onKeyboardMove,
                                    const std::function<void(QPointF)>& onKeyboardResize) const {
  for (const PinAccessibilityAction& action : pinAccessibilityActions()) {
    if (action.name != name) continue;
    // QPointF::isNull holds when both coordinates are zero, so (-10, 0) counts as a move and a
    // zero move marks a resize entry.
    if (!action.move.isNull()) {
      if (onKeyboardMove) onKeyboardMove(action.move);
    } else if (onKeyboardResize) {
      onKeyboardResize(action.resize);
    }
    return true;
  }
  return false;
}

namespace {

// Each measure is a share of the box, so the icon scales as a whole: a box of 32 gets a stroke of
// about 2.7 and a frame set in by 3.84. The save and restore keep its pen and brush from the
// caller.
void paintImageOutlineIcon(QPainter& painter, const QRectF& box, const QColor& color) {
  // A framed picture: a rounded frame, a sun and two hills.
  painter.save();
  painter.setPen(QPen(color, box.width() / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  const QRectF frame = box.adjusted(box.width() * 0.12, box.height() * 0.12, -box.width() * 0.12, -box.height() * 0.12);
  painter.drawRoundedRect(frame, box.width() * 0.08, box.width() * 0.08);
  painter.drawEllipse(QPointF(frame.left() + frame.width() * 0.3, frame.top() + frame.height() * 0.32),
                      frame.width() * 0.09, frame.width() * 0.09);
  QPainterPath hills;
  hills.moveTo(frame.left() + frame.width() * 0.1, frame.bottom() - frame.height() * 0.12);
  hills.lineTo(frame.left() + frame.width() * 0.4, frame.top() + frame.height() * 0.55);
  hills.lineTo(frame.left() + frame.width() * 0.6, frame.top() + frame.height() * 0.72);
  hills.lineTo(frame.left() + frame.width() * 0.72, frame.top() + frame.height() * 0.62);
  hills.lineTo(frame.right() - frame.width() * 0.1, frame.bottom() - frame.height() * 0.12);
  painter.drawPath(hills);
  painter.restore();
}

}  // namespace

// Paints from back to front: shadow, card, caption, then picture, notes or icon, and last the
// selection. The caption comes before the picture because its height decides how much of the card
// is left for imageArea.
void CanvasPinWidget::paint(QPainter& painter, const ThemeData& theme, const QImage& image) const {
  const ColorScheme scheme = projects::schemeOf(theme);
  const QRectF card = cardRect();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Elevation 2: a soft shadow below the card.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 40));
  painter.drawRoundedRect(card.translated(0, 1.5), 12, 12);
  QPainterPath shape;
  shape.addRoundedRect(card, 12, 12);
  painter.fillPath(shape, pinCardColor(theme));
  // Cuts all that follows to the rounded card, up to the restore that ends this block. The shadow
  // is drawn before it because it reaches below the card.
  painter.setClipPath(shape);

  const QString caption = QString::fromStdString(pin_.caption);
  QRectF imageArea = card;
  const QFont font = toFont(theme.textTheme.bodySmall);
  const QFontMetricsF metrics(font);
  if (!caption.isEmpty()) {
    // Room for two lines, but at most half the card, plus 4 units of padding above and below. With
    // a line spacing of 16, a 200 high card gives 40 to the caption and 160 to the picture; a 40
    // high card gives it 28.
    const double captionHeight = std::min(metrics.lineSpacing() * 2, card.height() / 2) + 8;
    imageArea.setBottom(card.bottom() - captionHeight);
    QRectF textBox(card.left() + 6, imageArea.bottom() + 4, card.width() - 12, captionHeight - 8);
    painter.setFont(font);
    painter.setPen(scheme.onSurface);
    const QString text = caption;
    // Two lines at most, the second cut with an ellipsis.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line1 = layout.createLine();
    // Setting the width breaks the first line, and the next createLine starts where it ends. It
    // must come before line2 is made. The second line is used just to tell whether any text is
    // left over.
    line1.setLineWidth(textBox.width());
    QTextLine line2 = layout.createLine();
    layout.endLayout();
    const QString top = text.left(line1.textLength());
    // Takes all the remaining text, not just a second line's worth, so that elidedText sees the
    // overflow and adds the ellipsis.
    const QString rest = line2.isValid() ? text.mid(line1.textLength()) : QString();
    painter.drawText(QRectF(textBox.left(), textBox.top(), textBox.width(), metrics.lineSpacing()), Qt::AlignLeft,
                     metrics.elidedText(top, Qt::ElideRight, textBox.width()));
    if (!rest.isEmpty())
      painter.drawText(QRectF(textBox.left(), textBox.top() + metrics.lineSpacing(), textBox.width(),
                              metrics.lineSpacing()),
                       Qt::AlignLeft, metrics.elidedText(rest.simplified(), Qt::ElideRight, textBox.width()));
  }
  if (!image.isNull()) {
    // Cover the area, cropping what does not fit.
    const QSizeF target = imageArea.size();
    // The larger of the two ratios fills the area both ways. A 400 by 400 image in a 200 by 160
    // area is scaled by 0.5 to 200 by 200, and 20 units are cropped at top and bottom.
    const double s = std::max(target.width() / image.width(), target.height() / image.height());
    const QSizeF shown(image.width() * s, image.height() * s);
    const QRectF dest(imageArea.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
    painter.save();
    // Intersecting keeps the card's rounded corners; replacing the clip would let the picture
    // paint over them. It also keeps the cropped part out of the caption.
    painter.setClipRect(imageArea, Qt::IntersectClip);
    painter.drawImage(dest, image);
    painter.restore();
  } else if (!pin_.imagePath && !pin_.imageBase64) {
    // A note pin: its notes where a picture would be.
    painter.fillRect(imageArea, placeholderColor(theme));
    painter.setFont(font);
    painter.setPen(scheme.onSurface);
    painter.drawText(imageArea.adjusted(8, 8, -8, -4), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     QString::fromStdString(pin_.notes));
  } else {
    // Reached when the pin names a picture but no decoded image was handed in, as while it loads
    // or after it failed.
    painter.fillRect(imageArea, placeholderColor(theme));
    QColor icon = scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
    icon.setAlpha(100);
    paintImageOutlineIcon(painter, QRectF(imageArea.center() - QPointF(16, 16), QSizeF(32, 32)), icon);
  }
  painter.restore();

  // Drawn after the restore above, since the outline and half of each dot lie outside the card and
  // its clip would cut them off.
  if (selected_) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(scheme.primary, 2));
    painter.setBrush(Qt::NoBrush);
    // Moved out by 1 with a pen 2 wide, the outline runs from the card's edge to 2 units beyond it
    // and covers none of the card. The radius of 13 is the card's 12 plus that 1, which keeps the
    // curves parallel.
    painter.drawRoundedRect(card.adjusted(-1, -1, 1, 1), 13, 13);
    for (auto corner : {ResizeHandlePosition::topLeft, ResizeHandlePosition::topRight,
                        ResizeHandlePosition::bottomLeft, ResizeHandlePosition::bottomRight}) {
      painter.setPen(QPen(Qt::white, 1));
      painter.setBrush(scheme.primary);
      painter.drawEllipse(handleDot(corner));
    }
    painter.restore();
  }
}

QString toString(PinContextAction action) {
  // Indexed by the enum's number, so the order must follow PinContextAction.
  static const char* const kNames[] = {"editCaption", "bringToFront", "sendToBack", "delete"};
  return QStringLiteral("PinContextAction.") + QString::fromLatin1(kNames[int(action)]);
}

QPoint pinContextMenuPosition(QPoint globalPos, QSize menuSize, const QRect& window) {
  // In the left half the menu's left edge sits at the pointer, otherwise its right edge does, so
  // it opens toward the roomier side.
  const bool leftHalf = globalPos.x() < window.center().x();
  QPoint at(leftHalf ? globalPos.x() : globalPos.x() - menuSize.width(), globalPos.y());
  // QRect::right() is left plus width minus 1, hence the + 1. In a window 800 wide from 0, a menu
  // of 200 may start at 600 at most. The inner max keeps the upper bound from falling below the
  // lower, which std::clamp does not allow; a menu larger than the window starts at its left or
  // top edge.
  at.setX(std::clamp(at.x(), window.left(), std::max(window.left(), window.right() + 1 - menuSize.width())));
  at.setY(std::clamp(at.y(), window.top(), std::max(window.top(), window.bottom() + 1 - menuSize.height())));
  return at;
}

std::optional<PinContextAction> showPinContextMenu(QWidget* context, QPoint globalPos, const ThemeData& theme) {
  if (!context) return std::nullopt;
  QMenu menu(context);
  menu.setAccessibleName(QStringLiteral("Pin actions"));
  const ColorScheme scheme = projects::schemeOf(theme);
  auto add = [&](const QString& text, PinContextAction value) {
    QAction* action = menu.addAction(text);
    // The enum value travels with the action, so the result does not depend on the item's text or
    // place in the menu.
    action->setData(int(value));
    return action;
  };
  add(QStringLiteral("Edit Caption"), PinContextAction::editCaption);
  add(QStringLiteral("Bring to Front"), PinContextAction::bringToFront);
  add(QStringLiteral("Send to Back"), PinContextAction::sendToBack);
  menu.addSeparator();
  add(QStringLiteral("Delete"), PinContextAction::remove);
  menu.setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }") +
                     QStringLiteral("QMenu::item:last { color: %1; }").arg(scheme.error.name()));
  const QWidget* window = context->window();
  // In global coordinates, as globalPos and the point given to exec are.
  const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
  // sizeHint is asked for after the items and style sheet are set, because both change the menu's
  // height and so where it has to be placed.
  QAction* chosen = menu.exec(pinContextMenuPosition(globalPos, menu.sizeHint(), area));
  if (!chosen) return std::nullopt;
  return PinContextAction(chosen->data().toInt());
}

}  // namespace tellwick::idea_boards
