#pragma once

// What the project tile and the series card share: a rounded card inside a
// margin that leaves room for its shadow and for growing to 1.02 times its
// size while hovered (200 ms, easing out; none when motion is reduced), a
// raised shadow while hovered or focused, a focus frame, a click anywhere
// as the card's tap, and the card as a drag source.
//
// A drag stays inside the window: once the pointer has moved far enough
// from the press, the card calls onDragStarted, a floating view follows the
// pointer until the release, then onDragEnded is called. The pointer keeps
// arriving at the card (which holds the press) while the owner shrinks the
// card's place to nothing, so an owner that watches the card's pointer
// events (the grid) sees the whole drag.

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "core/theme/theme_data.h"

class QVariantAnimation;
class QTimer;

namespace tellwick::projects {

class HomeCardBase : public QWidget {
  Q_OBJECT

 public:
  // Room around the card for its shadow and its growth; the owner places the
  // card's widget this much outside the cell.
  static constexpr int kMargin = 8;
  static constexpr double kRadius = 12;

  explicit HomeCardBase(const ThemeData& theme, QWidget* parent = nullptr);
  ~HomeCardBase() override;

  void setDragSource(bool draggable, const QString& dragKey);
  bool isDraggable() const { return draggable_; }
  QString dragKey() const { return dragKey_; }
  bool isDragging() const { return dragging_; }
  void setDragCallbacks(std::function<void()> started, std::function<void()> ended);

  bool isHovered() const { return hovered_; }
  bool isFocusedCard() const { return focused_; }
  // 8 while focused, else 4 while hovered, else 1.
  double elevation() const;
  double scale() const { return scale_; }
  // The floating view of a drag, for tests; null while no drag runs.
  QWidget* dragFeedbackView() const { return feedback_; }

  virtual void setTheme(const ThemeData& theme);
  const ThemeData& theme() const { return theme_; }

 protected:
  // The card's own face inside `body` (already scaled).
  virtual void paintCard(QPainter& painter, const QRectF& body) = 0;
  // The floating view: 200 by 133.
  virtual QPixmap dragFeedback() const = 0;
  virtual void tapped() = 0;
  // A secondary click or a long press at `globalPos`; nothing by default.
  virtual void contextRequested(const QPoint& globalPos) { (void)globalPos; }
  // The shadow's colour before its opacity.
  virtual QColor shadowColor() const = 0;
  virtual QColor focusColor() const = 0;
  // The part of the body that casts the shadow and carries the focus frame.
  virtual QRectF faceRect(const QRectF& body) const { return body; }
  // Opens context menus on a long press too.
  void setLongPressOpensContext(bool on) { longPressContext_ = on; }

  // The look's own card outline around `face`, when it has one and the focus
  // frame is not drawn instead.
  void paintThemeOutline(QPainter& painter, const QRectF& face) const;
  // The floating view of a drag: a 200 by 133 card raised by `elevation` in
  // the card colour; `content` draws on it, given the card's rectangle.
  QPixmap paintFeedbackCard(double elevation,
                            const std::function<void(QPainter& painter, const QRectF& card)>& content) const;
  // A title of at most two lines, each centred across `area`; from its top,
  // or centred in it when `centreVertically`.
  void paintFeedbackTitle(QPainter& painter, const QString& title, const QRect& area, bool centreVertically) const;

  // Padding inside the card, kept when the card grows.
  void setPadding(const QMargins& padding);
  QRectF bodyRect() const;

  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setHovered(bool hovered);
  void animateScaleTo(double target);
  void applyMargins();
  void startDrag(const QPoint& globalPos);
  void moveFeedback(const QPoint& globalPos);
  void endDrag();

  ThemeData theme_;
  bool hovered_ = false;
  bool focused_ = false;
  double scale_ = 1.0;
  QVariantAnimation* scaleAnimation_ = nullptr;
  QMargins padding_;

  bool draggable_ = false;
  QString dragKey_;
  std::function<void()> onDragStarted_;
  std::function<void()> onDragEnded_;
  bool pressed_ = false;
  bool dragging_ = false;
  bool longPressed_ = false;
  bool longPressContext_ = false;
  QTimer* longPress_ = nullptr;
  QPoint pressGlobal_;
  QPoint grabOffset_;
  QPointer<QWidget> feedback_;
};

// Draws a raised shadow under a rounded rectangle.
void paintCardShadow(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double elevation);

}  // namespace tellwick::projects
