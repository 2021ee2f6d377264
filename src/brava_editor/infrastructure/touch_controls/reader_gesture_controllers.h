#pragma once

// The state of the reader's Android controls, which the touch interactor
// changes and the controls view reads: whether the magnifier or the toolbar
// shows (never both), where the toolbar goes, whether the expanded handles
// may show and where the selection ends are. Each notifies only on a real
// change, except `hideMagnifier`, which always tells.

#include "brava_editor/core/change_notifier.h"
#include "brava_editor/presentation/caret_overlay.h"

#include <QMarginsF>
#include <QPointF>
#include <optional>

namespace tellwick::editor {

class GestureClock;
class LeaderLink;

class MagnifierAndToolbarController : public ChangeNotifier {
 public:
  bool shouldDisplayMagnifier() const { return magnifier_; }
  bool shouldDisplayToolbar() const { return toolbar_; }
  const std::optional<QPointF>& toolbarTopAnchor() const { return top_; }
  const std::optional<QPointF>& toolbarBottomAnchor() const { return bottom_; }
  // Never set in the reader.
  std::optional<QMarginsF> screenPadding() const { return std::nullopt; }

  void showToolbar();
  void hideToolbar();
  void toggleToolbar();
  void showMagnifier();
  void hideMagnifier();
  void positionToolbar(const QPointF& topAnchor, const QPointF& bottomAnchor);

 private:
  bool magnifier_ = false;
  bool toolbar_ = false;
  std::optional<QPointF> top_;
  std::optional<QPointF> bottom_;
};

// Forwards to its magnifier-and-toolbar controller and tells its own
// listeners of every change there; carries the links the controls follow.
class GestureEditingController : public ChangeNotifier {
 public:
  GestureEditingController(SelectionLayerLinks selectionLinks, LeaderLink* magnifierFocalPointLink,
                           MagnifierAndToolbarController& overlayController);
  ~GestureEditingController() override;
  GestureEditingController(const GestureEditingController&) = delete;
  GestureEditingController& operator=(const GestureEditingController&) = delete;

  const SelectionLayerLinks& selectionLinks() const { return selectionLinks_; }
  LeaderLink* magnifierFocalPointLink() const { return magnifierFocalPointLink_; }
  MagnifierAndToolbarController& overlayController() const { return overlay_; }

  bool shouldDisplayToolbar() const { return overlay_.shouldDisplayToolbar(); }
  bool shouldDisplayMagnifier() const { return overlay_.shouldDisplayMagnifier(); }
  const std::optional<QPointF>& toolbarTopAnchor() const { return overlay_.toolbarTopAnchor(); }
  const std::optional<QPointF>& toolbarBottomAnchor() const { return overlay_.toolbarBottomAnchor(); }
  std::optional<QMarginsF> screenPadding() const { return std::nullopt; }
  bool isToolbarPositioned() const { return toolbarTopAnchor() && toolbarBottomAnchor(); }

  void showToolbar() { overlay_.showToolbar(); }
  void hideToolbar() { overlay_.hideToolbar(); }
  void toggleToolbar() { overlay_.toggleToolbar(); }
  void showMagnifier() { overlay_.showMagnifier(); }
  void hideMagnifier() { overlay_.hideMagnifier(); }
  void positionToolbar(const QPointF& topAnchor, const QPointF& bottomAnchor) { overlay_.positionToolbar(topAnchor, bottomAnchor); }

 protected:
  void tell() { notifyListeners(); }

 private:
  SelectionLayerLinks selectionLinks_;
  LeaderLink* magnifierFocalPointLink_;
  MagnifierAndToolbarController& overlay_;
  int overlayListener_ = 0;
  std::weak_ptr<const bool> overlayAlive_;
};

class AndroidDocumentGestureEditingController final : public GestureEditingController {
 public:
  static constexpr int kCollapsedHandleAutoHideMs = 4000;
  // `clock` none: the system clock.
  AndroidDocumentGestureEditingController(SelectionLayerLinks selectionLinks, LeaderLink* magnifierFocalPointLink,
                                          MagnifierAndToolbarController& overlayController, GestureClock* clock = nullptr);
  ~AndroidDocumentGestureEditingController() override;

  bool areHandlesAllowed() const { return handlesAllowed_; }
  // Neither notifies.
  void allowHandles() { handlesAllowed_ = true; }
  void disallowHandles() { handlesAllowed_ = false; }
  const std::optional<QPointF>& upstreamHandleOffset() const { return upstream_; }
  const std::optional<QPointF>& downstreamHandleOffset() const { return downstream_; }
  // Equal points tell nobody.
  void setUpstreamHandleOffset(std::optional<QPointF> offset);
  void setDownstreamHandleOffset(std::optional<QPointF> offset);
  bool isCollapsedHandleVisible() const { return collapsedHandleVisible_; }
  int collapsedHandleAutoHideDurationMs() const { return kCollapsedHandleAutoHideMs; }
  void cancelCollapsedHandleAutoHideCountdown();

 private:
  GestureClock* clock_;
  bool handlesAllowed_ = true;
  std::optional<QPointF> upstream_;
  std::optional<QPointF> downstream_;
  bool collapsedHandleVisible_ = false;
  int autoHideTimer_ = 0;
};

// The end a handle drag moves: `upstream` the base, `downstream` the extent.
enum class SelectionHandleType { collapsed, upstream, downstream };

}  // namespace tellwick::editor
