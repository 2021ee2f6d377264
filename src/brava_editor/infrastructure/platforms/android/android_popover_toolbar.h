#pragma once

// The Android floating toolbar: a row of text buttons on a rounded card,
// the buttons that do not fit behind an overflow button ("More"), which
// opens them as a vertical menu ("Back" closes it) while the toolbar's
// trailing edge stays where the closed row had it. Its colours are fixed
// light and dark schemes, whatever the app's theme. It never takes focus.

#include <QAbstractButton>
#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tellwick::editor {

class ClockAnimation;
class GestureClock;
class RepeatingTimer;

// The fixed colours of the toolbars, by brightness.
struct FloatingToolbarScheme {
  QColor surface;
  QColor onSurface;
  QColor container;
  static FloatingToolbarScheme light();
  static FloatingToolbarScheme dark();
};

// A centred label with its own leading and trailing padding.
class ToolbarTextButton final : public QAbstractButton {
  Q_OBJECT
 public:
  ToolbarTextButton(const QString& label, double leadingPadding, double trailingPadding, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  double leadingPadding() const { return leading_; }
  double trailingPadding() const { return trailing_; }
  QColor textColor = Qt::black;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double leading_;
  double trailing_;
};

// Three dots while closed ("More"), a back arrow while open ("Back").
class ToolbarOverflowButton final : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ToolbarOverflowButton(QWidget* parent = nullptr);
  void setOpen(bool open);
  bool isOpen() const { return open_; }
  QSize sizeHint() const override { return {48, 48}; }
  QColor iconColor = Qt::black;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool open_ = false;
};

// The row or menu of the toolbar's items; index 0 is the overflow button.
struct ToolbarItemsLayout {
  static constexpr double kClosedMaxHeight = 54;
  static constexpr double kMenuExtraWidth = 20;
  int lastIndexThatFits = -1;
  std::vector<bool> painted;
  std::vector<QRectF> rects;
  QSizeF size;
  static ToolbarItemsLayout compute(const std::vector<QSizeF>& childSizes, double maxWidth, bool isAbove, bool overflowOpen,
                                    Qt::LayoutDirection direction);
};

class AndroidPopoverToolbar final : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kCornerRadius = 27;
  // Opening or closing the overflow changes the card's size over this time,
  // and a change of brightness its colour over the other.
  static constexpr int kSizeChangeMs = 140;
  static constexpr int kSurfaceChangeMs = 200;
  explicit AndroidPopoverToolbar(QWidget* parent = nullptr);
  ~AndroidPopoverToolbar() override;
  // The size and colour changes' clock and frames; none: the system clock and 16 ms timers.
  void setAnimationClock(GestureClock* clock, std::unique_ptr<RepeatingTimer> sizeTicker,
                         std::unique_ptr<RepeatingTimer> surfaceTicker = nullptr);
  // The card as drawn now: between the last size and itemsRect() while the size changes.
  QRectF shownCardRect() const;
  bool isChangingSize() const;
  // The card's colour as drawn now.
  QColor shownContainerColor() const;
  // A list that differs from the last one closes the overflow and forgets the closed width.
  void setButtons(const std::vector<ToolbarTextButton*>& buttons);
  const std::vector<ToolbarTextButton*>& buttons() const { return buttons_; }
  ToolbarOverflowButton* overflowButton() const { return overflow_; }
  void setAbove(bool above);
  bool isAbove() const { return above_; }
  void setOverflowOpen(bool open);
  bool isOverflowOpen() const { return open_; }
  void setDark(bool dark);
  // The width the row may take; none: the window's.
  std::optional<double> maxWidth;
  void relayout();
  // The items' box inside the toolbar (the card).
  QRectF itemsRect() const { return itemsRect_; }
  const ToolbarItemsLayout& itemsLayout() const { return layout_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  std::vector<QString> labels() const;
  ToolbarOverflowButton* overflow_;
  std::vector<ToolbarTextButton*> buttons_;
  bool above_ = true;
  bool open_ = false;
  bool dark_ = false;
  std::optional<double> closedWidth_;
  ToolbarItemsLayout layout_;
  QRectF itemsRect_;
  std::unique_ptr<ClockAnimation> sizeChange_;
  QRectF changedFrom_;
  std::unique_ptr<ClockAnimation> surfaceChange_;
  QColor surfaceFrom_;
  void sizeChangeStep();
};

// Cut, Copy (each only when given), Paste and Select All.
class AndroidTextEditingFloatingToolbar final : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> onCut;
    std::function<void()> onCopy;
    std::function<void()> onPaste;
    std::function<void()> onSelectAll;
  };
  explicit AndroidTextEditingFloatingToolbar(Actions actions, QWidget* parent = nullptr);
  void setActions(Actions actions);
  AndroidPopoverToolbar& toolbar() const { return *toolbar_; }
  QStringList labels() const;
  // Whether it lies above its focal point (left of and above the leader's corner).
  void followLeader(const QRectF& leaderInParent);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  Actions actions_;
  AndroidPopoverToolbar* toolbar_;
};

}  // namespace tellwick::editor
