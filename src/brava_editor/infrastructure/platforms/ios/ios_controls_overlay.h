#pragma once

// The iOS controls over the window and the document: the bubble toolbar
// over the selection, the growing magnifier above the finger, and the
// floating cursor, a thin red line that follows a two-finger drag through
// the text and takes the caret with it. The layers that anchor the toolbar
// come first among the document's overlays; no iOS handle is drawn.

#include "brava_editor/core/document_selection.h"
#include "brava_editor/infrastructure/magnifiers.h"
#include "brava_editor/infrastructure/platforms/ios/ios_controls_controller.h"
#include "brava_editor/infrastructure/platforms/ios/ios_floating_toolbar.h"
#include "brava_editor/presentation/caret_overlay.h"
#include "brava_editor/presentation/content_layers.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace tellwick::editor {

class CommonEditorOperations;
class DocumentLayout;
class DocumentScrollable;
class Editor;
template <class T>
class PausableValueNotifier;

// The selection's whole rectangle (the caret's when collapsed), where the toolbar's focal point stands.
class IosToolbarFocalPointDocumentLayer final : public DocumentLayoutStatefulLayer<QRectF> {
 public:
  IosToolbarFocalPointDocumentLayer(PausableValueNotifier<std::optional<DocumentSelection>>& selection,
                                    std::shared_ptr<SelectionLayerLinks::Link> toolbarFocalPoint);
  ~IosToolbarFocalPointDocumentLayer() override;
  void computeLayout(const DocumentLayout* layout, const QSizeF& size) override;
  void paint(QPainter&, const QRectF&) const override {}
  const std::shared_ptr<SelectionLayerLinks::Link>& link() const { return link_; }

 protected:
  std::optional<QRectF> computeLayoutDataWithDocumentLayout(const DocumentLayout& layout) const override;

 private:
  PausableValueNotifier<std::optional<DocumentSelection>>& selection_;
  std::shared_ptr<SelectionLayerLinks::Link> link_;
  std::optional<DocumentSelection> lastSelection_;
  int listener_ = 0;
};

// The red line of the floating cursor, in document coordinates.
class FloatingCursorLayer final : public ContentLayer {
 public:
  static constexpr double kOpacity = 0.75;
  static QColor color() { return QColor(244, 67, 54); }
  explicit FloatingCursorLayer(FloatingCursorController& controller);
  ~FloatingCursorLayer() override;
  void paint(QPainter& painter, const QRectF& exposed) const override;

 private:
  FloatingCursorController& controller_;
  std::optional<QRectF> drawn_;
  int listener_ = 0;
};

struct EditorFloatingCursorSettings {
  Editor* editor = nullptr;
  std::function<DocumentLayout*()> getDocumentLayout;
  PausableValueNotifier<std::optional<DocumentSelection>>* selection = nullptr;
  ChangeNotifier* scrollChangeSignal = nullptr;
  // Its viewport is the floating cursor's viewport.
  DocumentScrollable* view = nullptr;
  BravaEditorIosControlsController* controller = nullptr;
};

// Turns the floating cursor's start, offsets and stop into its geometry and
// the caret under it.
class EditorFloatingCursor final : public QObject {
 public:
  static constexpr double kDefaultHeight = 20;
  explicit EditorFloatingCursor(EditorFloatingCursorSettings settings, QObject* parent = nullptr);
  ~EditorFloatingCursor() override;
  double cursorHeight() const { return cursorHeight_; }
  std::optional<QPointF> focalPointInViewport() const { return focalInViewport_; }

 private:
  void onStart();
  void onMove(const std::optional<QPointF>& offset);
  void onStop();
  void onScrollChange();
  void updateGeometry();
  void selectUnderCursor();
  QPointF viewportToDocument(const QPointF& viewportPoint) const;
  QPointF documentToViewport(const QPointF& documentPoint) const;
  DocumentLayout* layout() const;

  EditorFloatingCursorSettings settings_;
  FloatingCursorController& cursor_;
  std::optional<QPointF> startFocal_;
  std::optional<QPointF> focalInViewport_;
  std::optional<QPointF> focalInDocument_;
  double cursorHeight_ = kDefaultHeight;
  // A move placed the caret in this gesture (the stop places it once more).
  bool moved_ = false;
  int listener_ = 0;
  int scrollListener_ = 0;
};

// The bubble over the selection while the controller says so, inside the
// window less what a software keyboard covers.
class BravaEditorIosToolbarOverlayManager final : public QObject {
 public:
  BravaEditorIosToolbarOverlayManager(BravaEditorIosControlsController& controller, IosFloatingToolbarOverlay::ToolbarBuilder builder,
                                      QWidget* window, GestureClock* clock = nullptr, std::unique_ptr<RepeatingTimer> ticker = nullptr);
  IosFloatingToolbarOverlay& overlay() const { return *overlay_; }

 private:
  IosFloatingToolbarOverlay* overlay_;
};

// The growing lens over the magnifier's focal point, 68 px above it.
class BravaEditorIosMagnifierOverlayManager final : public QObject {
 public:
  BravaEditorIosMagnifierOverlayManager(BravaEditorIosControlsController& controller, MagnifierSource source, QWidget* window,
                                        GestureClock* clock = nullptr, std::unique_ptr<RepeatingTimer> ticker = nullptr);
  ~BravaEditorIosMagnifierOverlayManager() override;
  IOSFollowingMagnifier* magnifier() const { return magnifier_; }

 private:
  BravaEditorIosControlsController& controller_;
  QPointer<IOSFollowingMagnifier> magnifier_;
  int listener_ = 0;
};

// The editor's bubble: Cut (for an expanded selection), Copy and Paste,
// each acting through the editor's operations and then hiding the toolbar.
// Copy with nothing selected leaves the clipboard as it was.
IOSTextEditingFloatingToolbar* makeDefaultIosEditorToolbar(QWidget* parent, CommonEditorOperations& ops,
                                                          BravaEditorIosControlsController& controller,
                                                          PausableValueNotifier<std::optional<DocumentSelection>>& selection);

}  // namespace tellwick::editor
