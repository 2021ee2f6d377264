#pragma once

// Touch controls show over the window as child widgets of the top-level
// window, each the size of its control: never one widget over the whole
// window, which would swallow the presses meant for the text. Showing a
// portal puts its control above everything shown before; showing grouped
// portals re-shows every visible grouped one in ascending priority, so the
// highest stays on top whichever was shown last.

#include <QPointer>
#include <QWidget>
#include <vector>

namespace tellwick::editor {

class OverlayPortalController {
 public:
  explicit OverlayPortalController(QWidget* overlayChild = nullptr) : child_(overlayChild) {}
  virtual ~OverlayPortalController() = default;
  void setOverlayChild(QWidget* child) { child_ = child; }
  QWidget* overlayChild() const { return child_; }
  // Shows the child on top of the window's children (again on top when shown).
  virtual void show();
  virtual void hide();
  bool isShowing() const { return showing_; }

 protected:
  void plainShow();
  void plainHide();

 private:
  QPointer<QWidget> child_;
  bool showing_ = false;
};

struct OverlayGroupPriority {
  int value = 0;
  friend auto operator<=>(const OverlayGroupPriority&, const OverlayGroupPriority&) = default;
};

class GroupedOverlayPortalController final : public OverlayPortalController {
 public:
  static constexpr OverlayGroupPriority kReaderAndroidControls{10000};
  GroupedOverlayPortalController(OverlayGroupPriority priority, QWidget* overlayChild = nullptr)
      : OverlayPortalController(overlayChild), priority_(priority) {}
  ~GroupedOverlayPortalController() override;
  OverlayGroupPriority displayPriority() const { return priority_; }
  void show() override;
  void hide() override;

 private:
  OverlayGroupPriority priority_;
  // Shared by the process: the visible grouped portals in ascending priority, and the re-entry flag.
  static std::vector<GroupedOverlayPortalController*>& visibleControllers();
  static bool reordering_;
};

}  // namespace tellwick::editor
