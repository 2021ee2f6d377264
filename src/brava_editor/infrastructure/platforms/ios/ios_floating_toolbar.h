#pragma once

// The iOS editing toolbar: Cut, Copy and Paste in a rounded bubble whose
// arrow points at the selection, and the overlay that keeps it 20 px above
// its focal point (below when there is no room), inside the overlay area,
// fading out over 250 ms while the focal point is outside that area.

#include "brava_editor/core/change_notifier.h"
#include "brava_editor/infrastructure/clock_animation.h"
#include "brava_editor/infrastructure/leader_link.h"
#include "brava_editor/infrastructure/outer_box_shadow.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace tellwick::editor {

class GestureClock;

// A 12 px weight-300 label in 12 px of padding each side, at least 48 wide.
class IOSToolbarButton final : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kMinWidth = 48;
  static constexpr int kPadding = 12;
  static constexpr int kFontPixels = 12;
  IOSToolbarButton(const QString& label, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QColor textColor = Qt::black;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class IOSTextEditingFloatingToolbar final : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> onCut;  // optional
    std::function<void()> onCopy;
    std::function<void()> onPaste;  // optional
  };
  static constexpr double kArrowBase = 18;
  static constexpr double kArrowLength = 12;
  static constexpr double kCornerRadius = 12;
  static constexpr double kContentHeight = 39;
  static constexpr double kElevation = 8;
  // Room around the bubble for its shadow.
  static constexpr int kShadowMargin = 14;

  explicit IOSTextEditingFloatingToolbar(Actions actions, QWidget* parent = nullptr);
  void setActions(Actions actions);
  QStringList labels() const;
  const std::vector<IOSToolbarButton*>& buttons() const { return buttons_; }

  // The bubble, arrow included, and where it lies inside the widget.
  QSizeF bubbleSize() const;
  QRectF bubbleRect() const;
  // Above its focal point the arrow points down from the bubble's bottom;
  // below it, up from its top. `arrowX` is the arrow tip's x in the bubble.
  void setArrow(bool toolbarAbove, double arrowX);
  bool isAbove() const { return above_; }
  double arrowX() const { return arrowX_; }
  QPainterPath bubblePath() const;

  void setDark(bool dark);
  bool isDark() const { return dark_; }
  QColor background() const;
  // Painted over everything (the overlay's fade).
  void setOpacity(double opacity);
  double opacity() const { return opacity_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void relayout();
  Actions actions_;
  std::vector<IOSToolbarButton*> buttons_;
  bool above_ = true;
  double arrowX_ = -1;
  bool dark_ = false;
  double opacity_ = 1;
  OuterBoxShadow shadow_;
};

// Shows a toolbar over its focal point within an area of the window (the
// toolbar is a child of the area, so its clicks reach it; the area itself
// stays under the pointer).
class IosFloatingToolbarOverlay final : public QObject {
  Q_OBJECT
 public:
  static constexpr double kGap = 20;
  static constexpr double kFlipMargin = 16;
  static constexpr int kFadeMs = 250;
  using ToolbarBuilder = std::function<QWidget*(QWidget* area, const QString& key, LeaderLink* focalPoint)>;

  IosFloatingToolbarOverlay(QWidget* area, ValueNotifier<bool>* shouldShow, LeaderLink* focalPoint, ToolbarBuilder builder,
                            GestureClock* clock = nullptr, std::unique_ptr<RepeatingTimer> ticker = nullptr);
  ~IosFloatingToolbarOverlay() override;

  // The space a software keyboard covers at the bottom of the area.
  std::function<double()> keyboardInset;
  QRectF boundary() const;
  QWidget* toolbar() const { return toolbar_; }
  ClockAnimation& fade() { return fade_; }
  double opacity() const { return fade_.value(); }
  void refresh();

 private:
  void place();
  void applyOpacity();
  QPointer<QWidget> area_;
  ValueNotifier<bool>* shouldShow_;
  QPointer<LeaderLink> focalPoint_;
  ToolbarBuilder builder_;
  QPointer<QWidget> toolbar_;
  ClockAnimation fade_;
  bool faded_ = false;
  int listener_ = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tellwick::editor
