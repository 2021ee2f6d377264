#pragma once

// Two panes along one axis, the primary first, with a divider between them
// that the writer drags or moves with the keyboard, and the secondary pane's
// two controls: change the direction, close the split. No document logic.

#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;
class QVariantAnimation;

namespace tellwick::editor {

enum class SplitOrientation { horizontal, vertical };

class SplitEditorView;

// The 24-thick strip between the panes. Assistive technology sees a slider.
class SplitDivider : public QWidget {
  Q_OBJECT

 public:
  explicit SplitDivider(SplitEditorView& view);

  SplitEditorView& view() const { return view_; }
  // How far the focus look has grown, 0 to 1 (animated).
  double focusLook() const { return focusLook_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  SplitEditorView& view_;
  std::optional<QPointF> dragFrom_;
  bool focused_ = false;
  double focusLook_ = 0;
  QVariantAnimation* focusAnimation_ = nullptr;
};

class SplitEditorView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDividerThickness = 24;
  static constexpr double kMinRatio = 0.2;
  static constexpr double kMaxRatio = 0.8;
  static constexpr double kStep = 0.05;

  SplitEditorView(QWidget* primary, QWidget* secondary, SplitOrientation orientation, std::function<void()> onClose,
                  std::function<void(SplitOrientation)> onOrientation, double initialRatio = 0.5,
                  QWidget* parent = nullptr);

  // Keeps the ratio.
  void setOrientation(SplitOrientation orientation);
  SplitOrientation orientation() const { return orientation_; }
  double ratio() const { return ratio_; }
  void setRatio(double ratio);
  void adjustRatio(double step);
  // A divider key; false for keys it does not move by (and for auto-repeats).
  bool handleDividerKey(int key, bool autoRepeat);
  // A drag along the split axis, in pixels; nothing when the view has no room.
  void dragBy(double delta);

  // "Primary pane <n> percent", n rounded half away from zero.
  static QString ratioText(double ratio);
  QString dividerHint() const;

  QWidget* primaryPane() const { return panes_[0]; }
  QWidget* secondaryPane() const { return panes_[1]; }
  SplitDivider* divider() const { return divider_; }
  QWidget* paneControls() const { return controls_; }
  QToolButton* orientationButton() const { return orientationButton_; }
  QToolButton* closeButton() const { return closeButton_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  void refreshControls();

  SplitOrientation orientation_;
  double ratio_;
  std::function<void()> onClose_;
  std::function<void(SplitOrientation)> onOrientation_;
  QWidget* panes_[2] = {nullptr, nullptr};
  SplitDivider* divider_ = nullptr;
  QWidget* controls_ = nullptr;
  QToolButton* orientationButton_ = nullptr;
  QToolButton* closeButton_ = nullptr;
};

}  // namespace tellwick::editor
