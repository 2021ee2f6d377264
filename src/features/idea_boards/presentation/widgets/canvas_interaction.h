#pragma once

// What the idea-board canvas does with the writer's hands, without a window:
// the view (translation and scale), the selection, the pins' and drawings'
// layouts while they are dragged, hit-testing, the Select tool's gestures
// (pan, pin drag and resize, drawing move), the keyboard's shortcuts and the
// keyboard moves of a pin. It is told pointer positions in view pixels and
// keys; it reports through the board's callbacks and asks its host for what
// only the widget knows (focus, the inline text editor) or does (repainting).
// The canvas widget maps Qt's events to it and paints what it holds.

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "features/idea_boards/domain/entities/canvas_drawing_entity.h"
#include "features/idea_boards/domain/entities/idea_board_entity.h"
#include "features/idea_boards/presentation/widgets/canvas_toolbar.h"
#include "features/idea_boards/presentation/widgets/pins/canvas_pin_widget.h"

namespace tellwick::idea_boards {

struct CanvasBoardCallbacks {
  std::function<void(const IdeaBoardPinEntity&)> onPinTap;
  std::function<void(const IdeaBoardPinEntity&)> onEditPin;
  std::function<void(const IdeaBoardPinEntity&)> onDeletePin;
  std::function<void(const std::string& pinId, double x, double y, double width, double height)> onPinPositionChanged;
  std::function<void(const std::string& pinId, std::int64_t zIndex)> onPinZIndexChanged;
  std::function<void(const CanvasDrawingEntity&)> onDrawingCreated;
  std::function<void(const CanvasDrawingEntity&)> onDrawingUpdated;
  std::function<void(const std::string& drawingId)> onDrawingDeleted;
  std::function<void(double x, double y, double scale)> onViewportChanged;
  std::function<void()> onUndo;
  std::function<void()> onRedo;
};

// The largest z index of the pins plus 1 (at least 1), and the smallest
// minus 1 (at most -1); both stop at the 64-bit limits.
std::int64_t frontZIndex(const std::vector<IdeaBoardPinEntity>& pins);
std::int64_t backZIndex(const std::vector<IdeaBoardPinEntity>& pins);

// The distance from `p` to the segment from `a` to `b`.
double distanceToSegment(QPointF p, QPointF a, QPointF b);
// Whether `p` lies within `tolerance` of the drawing, by its kind.
bool isPointNearDrawing(QPointF p, const CanvasDrawingEntity& drawing, double tolerance);
// The box the selection outline and the delete button go by.
QRectF drawingBounds(const CanvasDrawingEntity& drawing);
// The drawing moved by `delta` (every point of a stroke, both ends of a line).
CanvasDrawingEntity translateDrawing(const CanvasDrawingEntity& drawing, QPointF delta);

// The inline text editor, as the keys and the delete button must know it.
struct CanvasTextState {
  bool fieldFocused = false;   // the workspace said its field has focus
  bool editorFocused = false;  // the canvas's own text editor has focus
  bool open = false;           // a text is being typed
  std::optional<std::string> editingId;  // the text drawing being edited
};

struct CanvasInteractionHost {
  // The selection or a layout changed: paint again.
  std::function<void()> layoutChanged;
  // The view changed; `scaleChanged` when the zoom did, `report` when it is the writer's doing.
  std::function<void(bool scaleChanged, bool report)> viewChanged;
  // A drawing's layout moved under a drag: its layer is painted again.
  std::function<void()> drawingsMoved;
  // Keyboard focus for the canvas, unless it has it.
  std::function<void(Qt::FocusReason)> focusCanvas;
  std::function<CanvasTextState()> textState;
  // For assistive technology: what a keyboard change did.
  std::function<void(const QString&)> announce;
};

// A keyboard shortcut of the canvas.
enum class CanvasShortcut { undo, redo, clearSelection, fitToPins, deleteSelection, movePin, resizePin };

class CanvasInteraction {
 public:
  static constexpr double kMinScale = 0.1;
  static constexpr double kMaxScale = 5.0;
  static constexpr double kLowDetailScale = 0.35;
  static constexpr double kMinPinSize = 60.0;

  CanvasInteraction(CanvasBoardCallbacks callbacks, CanvasInteractionHost host);

  // New records; pins and drawings under a drag keep their layout.
  void setInputs(std::vector<IdeaBoardPinEntity> pins, std::vector<CanvasDrawingEntity> drawings);
  const std::vector<IdeaBoardPinEntity>& pins() const { return pins_; }
  const std::vector<CanvasDrawingEntity>& drawings() const { return drawings_; }

  // The view: screen = T + s·c.
  const QTransform& transform() const { return transform_; }
  double scale() const { return scale_; }
  bool isLowDetail() const { return scale_ < kLowDetailScale; }
  // The board's stored viewport where it is usable, else the origin at 100%; not reported.
  void restoreViewport(const IdeaBoardEntity& board);
  void setView(QPointF translation, double scale);
  // Scales to `target` (clamped) keeping the canvas point under `anchor`.
  void setScaleAbout(double target, QPointF anchor);
  QPointF toCanvasCoords(QPointF viewportPoint) const { return transform_.inverted().map(viewportPoint); }

  CanvasTool tool() const { return tool_; }
  // Any tool but Select clears the selection.
  void setTool(CanvasTool tool);

  // Selection.
  const std::optional<std::string>& selectedPinId() const { return selectedPinId_; }
  const std::optional<std::string>& selectedDrawingId() const { return selectedDrawingId_; }
  void selectPin(const std::optional<std::string>& pinId, bool requestCanvasFocus = true);
  void selectDrawing(const std::optional<std::string>& drawingId);
  void clearSelection();
  // The drawing goes from the selection, when it is selected; nothing is painted.
  void dropDrawingFromSelection(const std::string& drawingId);
  // A text opened for editing is the selection; nothing is painted.
  void selectEditedText(const std::string& drawingId);

  // Layouts.
  const IdeaBoardPinEntity* pinById(const std::string& id) const;
  const CanvasDrawingEntity* drawingById(const std::string& id) const;
  PinLayout layoutForPin(const std::string& pinId) const;
  CanvasDrawingEntity layoutForDrawing(const CanvasDrawingEntity& drawing) const;
  void setDrawingLayout(const CanvasDrawingEntity& drawing) { drawingLayouts_[drawing.id] = drawing; }
  void forgetDrawingLayout(const std::string& drawingId) { drawingLayouts_.erase(drawingId); }
  // The pins lowest z first; the drawings as laid out, lowest z (then oldest) first.
  std::vector<const IdeaBoardPinEntity*> pinsInZOrder() const;
  std::vector<CanvasDrawingEntity> drawingsInZOrder() const;
  // A pin as the canvas shows it (its layout, whether selected).
  CanvasPinWidget pinView(const IdeaBoardPinEntity& pin, bool visible) const;

  // Hit-testing, in canvas coordinates.
  std::optional<std::string> pinAtPosition(QPointF canvasPoint) const;
  // The topmost drawing within the hit tolerance of a canvas point.
  std::optional<std::string> drawingAtPosition(QPointF canvasPoint) const;
  double hitTolerance() const { return std::max(12.0 / scale_, 6.0); }
  // The stroke or shape whose press area (its bounds and a margin) holds a canvas point.
  std::optional<std::string> gestureAreaAt(QPointF canvasPoint) const;
  // Where the selected drawing's delete button lies, in view pixels.
  std::optional<QRectF> deleteButtonRect() const;

  // The pointer, in view pixels. What a press starts:
  enum class Press {
    passed,     // not the canvas's: the widget's default
    taken,      // a pan, a drag, a selection or a deletion
    middlePan,  // the middle button pans; what is being drawn is dropped
    drawing,    // the drawing tool's stroke or shape starts here
  };
  Press press(QPointF position, Qt::MouseButton button);
  // Whether the move belongs to the drawing tool's stroke or shape.
  bool move(QPointF position);
  // Whether the release ends the drawing tool's stroke or shape.
  bool release(Qt::MouseButton button);
  // A double click: a pin's editor, a text opened (returned for the widget's
  // editor), or a zoom to 200% (back to 100% from 150% on).
  std::optional<CanvasDrawingEntity> doubleClick(QPointF position);
  bool isMiddlePanning() const { return gesture_ == Gesture::middlePan; }
  bool isDragging() const { return gesture_ != Gesture::none; }

  // Keys: the shortcut a key and its held modifiers mean now, if any.
  std::optional<CanvasShortcut> shortcutFor(int key, Qt::KeyboardModifiers modifiers) const;
  // Does what `shortcutFor` said, but Fit to pins (the widget's: it knows what covers the view).
  void apply(CanvasShortcut shortcut, int key, Qt::KeyboardModifiers modifiers);
  // Tab inside the canvas: the next (or previous) pin in z order; false once past the ends.
  bool focusStep(bool next);

  bool keyboardPinManipulationBlocked() const;
  // A keyboard change: the new layout stored, reported and announced.
  void applyKeyboardPinMove(const std::string& pinId, QPointF delta);
  void applyKeyboardPinResize(const std::string& pinId, QPointF delta);
  void bringToFront(const std::string& pinId);
  void sendToBack(const std::string& pinId);
  // The selected drawing, else the selected pin; nothing while text is edited.
  void deleteSelected();

 private:
  enum class Gesture { none, pan, middlePan, pinDrag, pinResize, drawingMove, drawing };

  void syncPinLayouts();
  void viewSet(const QTransform& transform, bool report);
  void setPinLayout(const std::string& id, const PinLayout& layout);
  void startPinInteraction(const std::string& id);
  void finishPinInteraction(const std::string& id);
  void finishDrawingInteraction(const std::string& id);
  void resizePin(const std::string& id, ResizeHandlePosition corner, QPointF step);
  void commitPinKeyboardLayout(const IdeaBoardPinEntity& pin, const PinLayout& oldLayout, const PinLayout& newLayout,
                               bool resized);
  CanvasTextState text() const { return host_.textState ? host_.textState() : CanvasTextState{}; }
  void changed() const {
    if (host_.layoutChanged) host_.layoutChanged();
  }

  CanvasBoardCallbacks callbacks_;
  CanvasInteractionHost host_;

  std::vector<IdeaBoardPinEntity> pins_;
  std::vector<CanvasDrawingEntity> drawings_;
  QTransform transform_;
  double scale_ = 1.0;
  CanvasTool tool_ = CanvasTool::select;
  std::optional<std::string> selectedPinId_;
  std::optional<std::string> selectedDrawingId_;
  std::unordered_map<std::string, PinLayout> pinLayouts_;
  std::unordered_map<std::string, PinLayout> pinInteractionStart_;
  std::unordered_set<std::string> interactingPinIds_;
  std::unordered_map<std::string, CanvasDrawingEntity> drawingLayouts_;
  std::unordered_map<std::string, CanvasDrawingEntity> drawingInteractionStart_;
  std::unordered_set<std::string> interactingDrawingIds_;

  Gesture gesture_ = Gesture::none;
  std::string gesturePin_;
  std::string gestureDrawing_;
  ResizeHandlePosition gestureCorner_ = ResizeHandlePosition::bottomRight;
  QPointF lastPointer_;
  bool pointerMoved_ = false;
};

// "<name> moved to x <x>, y <y>." and "<name> resized to <w> by <h>."
QString pinAdjustmentAnnouncement(const IdeaBoardPinEntity& pin, const PinLayout& layout, bool resized);

}  // namespace tellwick::idea_boards
