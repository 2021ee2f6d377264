#pragma once

// The canvas of one idea board: a 10,000 × 10,000 canvas under a view
// transform of a translation in viewport pixels and a uniform scale (screen =
// T + s·c), painted by hand in layers: the dot grid, the pins, the stored
// drawings and the text annotations. It keeps only what is being touched
// (the view, the selection, layouts under a drag) and reports every change
// through its callbacks; the boards workspace stores it and hands new lists
// back. One painted widget rather than a graphics view, so that the stored
// viewport means the same on every device and the margins stay unbounded.

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/idea_boards/domain/entities/canvas_drawing_entity.h"
#include "features/idea_boards/domain/entities/idea_board_entity.h"
#include "features/idea_boards/presentation/widgets/drawing/drawing_layer_cache.h"
#include "features/idea_boards/presentation/widgets/drawing/drawing_painters.h"
#include "features/idea_boards/presentation/widgets/drawing/stroke_geometry.h"
#include "features/idea_boards/presentation/widgets/canvas_toolbar.h"
#include "features/idea_boards/presentation/widgets/pins/canvas_pin_widget.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QAccessibleInterface;

namespace tellwick {
class IconButton;
}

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

// Places the pins without both coordinates on a grid of three columns, 220
// apart from (100, 100), in the slots no placed pin overlaps, above the placed
// pins, and returns only those, in input order.
std::vector<IdeaBoardPinEntity> autoPositionPins(const std::vector<IdeaBoardPinEntity>& pins);

// A new drawing's id: a random version-4 UUID in lower case.
std::string generateDrawingId();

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

// "<name> moved to x <x>, y <y>." and "<name> resized to <w> by <h>."
QString pinAdjustmentAnnouncement(const IdeaBoardPinEntity& pin, const PinLayout& layout, bool resized);

class CanvasBoardWidget : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kCanvasSize = 10000.0;
  static constexpr double kMinScale = 0.1;
  static constexpr double kMaxScale = 5.0;
  static constexpr double kCullMargin = 240.0;
  static constexpr double kLowDetailScale = 0.35;
  static constexpr double kMinPinSize = 60.0;
  static constexpr int kZoomSettleMs = 150;

  CanvasBoardWidget(IdeaBoardEntity board, std::vector<IdeaBoardPinEntity> pins,
                    std::vector<CanvasDrawingEntity> drawings, CanvasBoardCallbacks callbacks, const ThemeData& theme,
                    QWidget* parent = nullptr);
  ~CanvasBoardWidget() override;

  // New records from the workspace; pins under a drag keep their layout.
  void setInputs(IdeaBoardEntity board, std::vector<IdeaBoardPinEntity> pins,
                 std::vector<CanvasDrawingEntity> drawings);

  // The view.
  const QTransform& viewTransform() const { return transform_; }
  double scale() const { return scale_; }
  // Sets translation and scale as given and reports them.
  void setView(QPointF translation, double scale);
  // Scales to `target` (clamped) keeping the canvas point under `anchor`.
  void setScaleAbout(double target, QPointF anchor);
  void zoomIn();
  void zoomOut();
  void resetZoom();
  // Brings every pin into view (Home): at most 100%, centred on them; with no
  // pin, back to the origin at 100%.
  void fitToPins();
  QString zoomLabelText() const;
  QPointF toCanvasCoords(QPointF viewportPoint) const;
  std::optional<QRectF> visibleCanvasRect() const;
  std::optional<QRectF> cullRect() const;
  bool isLowDetail() const { return scale_ < kLowDetailScale; }

  // Pins.
  PinLayout layoutForPin(const std::string& pinId) const;
  // The pins painted this frame, lowest z first.
  std::vector<std::string> paintedPinIds() const;
  std::optional<std::string> pinAtPosition(QPointF canvasPoint) const;
  const std::optional<std::string>& selectedPinId() const { return selectedPinId_; }
  void selectPin(const std::optional<std::string>& pinId, bool requestCanvasFocus = true);
  void clearSelection();
  void applyKeyboardPinMove(const std::string& pinId, QPointF delta);
  void applyKeyboardPinResize(const std::string& pinId, QPointF delta);
  void bringToFront(const std::string& pinId);
  void sendToBack(const std::string& pinId);
  // Opens the pin's menu and acts on the choice.
  void openPinMenu(const std::string& pinId);

  CanvasTool currentTool() const { return tool_; }
  // Commits an open text edit first; any tool but Select clears the selection.
  void setTool(CanvasTool tool);
  // Whether the inline text editor has focus; keyboard pin changes wait meanwhile.
  void setTextEditorFocused(bool focused) { textEditorFocused_ = focused; }

  // Drawing.
  // A chosen colour is stored as chosen; until one is chosen the pen and the
  // text use the default ink (see kDefaultInkRole).
  void setDrawingColor(QColor color) {
    drawingColor_ = color;
    drawingInk_ = false;
  }
  void setTextColor(QColor color) {
    textColor_ = color;
    textInk_ = false;
  }
  // The look's ink: what the default ink paints as.
  QColor inkColor() const;
  void setStrokeWidth(double width) { strokeWidth_ = width; }
  void setFillColor(std::optional<QColor> color) { fillColor_ = color; }
  QColor drawingColor() const { return drawingColor_; }
  QColor textColor() const { return textColor_; }
  double strokeWidth() const { return strokeWidth_; }
  const std::optional<QColor>& fillColor() const { return fillColor_; }
  const std::optional<std::string>& selectedDrawingId() const { return selectedDrawingId_; }
  void selectDrawing(const std::optional<std::string>& drawingId);
  // The topmost drawing within the hit tolerance of a canvas point.
  std::optional<std::string> drawingAtPosition(QPointF canvasPoint) const;
  double hitTolerance() const { return std::max(12.0 / scale_, 6.0); }
  // The stroke or shape whose press area (its bounds and a margin) holds a canvas point.
  std::optional<std::string> gestureAreaAt(QPointF canvasPoint) const;
  // The selected drawing, else the selected pin; nothing while text is edited.
  void deleteSelectedDrawing();
  QLineEdit* textEditor() const { return textEditor_; }
  bool isTextEditOpen() const { return textEditPosition_.has_value(); }
  void commitTextAnnotation();
  // Where the selected drawing's delete button lies, in view pixels.
  std::optional<QRectF> deleteButtonRect() const;
  std::size_t strokePointCount() const { return strokePoints_ ? strokePoints_->size() : 0; }

  // The last announcement for assistive technology.
  QString lastAnnouncement() const;
  // Whether a zoom is under way (the view shows stretched tiles and cards).
  bool isZooming() const { return zooming_; }
  // How many times the canvas asked to be repainted.
  int updateRequests() const { return updateRequests_; }

  IconButton* zoomInButton() const { return zoomIn_; }
  IconButton* zoomOutButton() const { return zoomOut_; }
  IconButton* resetZoomButton() const { return resetZoom_; }
  IconButton* fitToPinsButton() const { return fitToPins_; }
  QLabel* zoomLabel() const { return zoomLabel_; }
  QLabel* statusLabel() const { return status_; }
  CanvasToolbar* toolbar() const { return toolbar_; }
  QScrollArea* toolbarHolder() const { return toolbarHolder_; }
  // Whether Undo and Redo can do anything, for the toolbar.
  void setUndoState(bool canUndo, bool canRedo);

  // For the accessible tree: one element per pin in view.
  int accessiblePinCount();
  QAccessibleInterface* accessiblePin(int index);
  int indexOfAccessiblePin(const QAccessibleInterface* element);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  enum class Interaction { none, pan, middlePan, pinDrag, pinResize, drawingMove, drawing };
  // A pin's card as last painted, for the frames where only the view moves.
  struct PinCard {
    std::string caption;
    std::string colorHex;
    QSizeF size;
    bool selected = false;
    double scale = 0.0;
    double ratio = 0.0;
    qint64 imageKey = 0;
    QImage pixels;
  };
  static constexpr int kMaxCardCachePixels = 2048 * 2048;
  void paintPin(QPainter& painter, const CanvasPinWidget& view, const QImage& image);

  void restoreViewport();
  void onTransformChanged(bool report);
  void requestUpdate();
  void syncPinLayouts();
  const IdeaBoardPinEntity* pinById(const std::string& id) const;
  void setPinLayout(const std::string& id, const PinLayout& layout);
  void startPinInteraction(const std::string& id);
  void finishPinInteraction(const std::string& id);
  void resizePin(const std::string& id, ResizeHandlePosition corner, QPointF step);
  bool keyboardPinManipulationBlocked() const;
  void commitPinKeyboardLayout(const IdeaBoardPinEntity& pin, const PinLayout& oldLayout, const PinLayout& newLayout,
                               bool resized);
  void announce(const QString& text);
  bool handleShortcut(QKeyEvent* event, bool apply);
  CanvasPinWidget pinView(const IdeaBoardPinEntity& pin) const;
  std::vector<const IdeaBoardPinEntity*> pinsInZOrder() const;
  QImage pinImage(const CanvasPinWidget& view);
  void placeZoomPanel();
  void layoutChanged();
  QRect toScreen(const QRectF& canvasRect) const;
  void rebuildAccessiblePins();
  // Pointers: the mouse, each finger, the pen.
  static constexpr int kMousePointer = 0;
  static constexpr int kPenPointer = 1;
  static constexpr int kTouchPointerBase = 1000;
  void drawPointerDown(int pointer, QPointF canvasPoint);
  void drawPointerMove(int pointer, QPointF canvasPoint);
  void drawPointerUp(int pointer, bool cancelled);
  void updateStroke();
  void cancelActiveDrawing();
  void finishFreehandStroke();
  void finishShapeDrawing();
  void tryEraseAtPosition(QPointF canvasPoint);
  void handleTextTap(QPointF canvasPoint);
  void startEditingText(const CanvasDrawingEntity& drawing);
  void placeTextEditor();
  CanvasDrawingEntity newDrawing(CanvasDrawingType type) const;
  CanvasDrawingEntity layoutForDrawing(const CanvasDrawingEntity& drawing) const;
  const CanvasDrawingEntity* drawingById(const std::string& id) const;
  void refreshDrawingLayer();
  void finishDrawingInteraction(const std::string& id);
  void dropAccessiblePins();

  IdeaBoardEntity board_;
  std::vector<IdeaBoardPinEntity> pins_;
  std::vector<CanvasDrawingEntity> drawings_;
  CanvasBoardCallbacks callbacks_;
  ThemeData theme_;

  QTransform transform_;
  double scale_ = 1.0;
  CanvasTool tool_ = CanvasTool::select;
  std::optional<std::string> selectedPinId_;
  std::optional<std::string> selectedDrawingId_;
  std::unordered_map<std::string, PinLayout> pinLayouts_;
  std::unordered_map<std::string, PinLayout> pinInteractionStart_;
  std::unordered_set<std::string> interactingPinIds_;
  bool textEditorFocused_ = false;

  Interaction interaction_ = Interaction::none;
  std::string interactionPin_;
  ResizeHandlePosition interactionCorner_ = ResizeHandlePosition::bottomRight;
  QPointF lastPointer_;
  bool pointerMoved_ = false;

  QColor drawingColor_ = QColor(0, 0, 0);
  QColor textColor_ = QColor::fromRgba(0xFF1F2937);
  bool drawingInk_ = true;  // the pen draws in the default ink
  bool textInk_ = true;
  std::string storedDrawingColor() const;
  std::string storedTextColor() const;
  double strokeWidth_ = 2.0;
  std::optional<QColor> fillColor_;
  std::shared_ptr<StrokePoints> strokePoints_;
  ActiveStrokeLayer strokeLayer_;
  std::optional<QPointF> shapeStart_;
  std::optional<QPointF> shapeEnd_;
  int activePointerCount_ = 0;
  std::optional<int> drawingPointer_;
  std::optional<QPointF> textEditPosition_;
  std::optional<std::string> editingTextId_;
  std::unordered_map<std::string, CanvasDrawingEntity> drawingLayouts_;
  std::unordered_map<std::string, CanvasDrawingEntity> drawingInteractionStart_;
  std::unordered_set<std::string> interactingDrawingIds_;
  std::string interactionDrawing_;
  QLineEdit* textEditor_ = nullptr;
  CanvasToolbar* toolbar_ = nullptr;
  QScrollArea* toolbarHolder_ = nullptr;  // a column beside the canvas, or a scrolling row at its foot
  bool canUndo_ = false;
  bool canRedo_ = false;
  void updateToolbar();
  void placeToolbar();

  DrawingLayerCache drawingCache_;
  std::unordered_map<std::string, PinCard> pinCards_;
  bool zooming_ = false;
  QTimer zoomSettle_;
  std::vector<CanvasDrawingEntity> textDrawings_;

  IconButton* zoomIn_ = nullptr;
  IconButton* zoomOut_ = nullptr;
  IconButton* resetZoom_ = nullptr;
  IconButton* fitToPins_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  QLabel* status_ = nullptr;
  QRect zoomPanelRect_;
  int updateRequests_ = 0;

  std::vector<unsigned> accessiblePins_;  // QAccessible::Id per pin in view
  bool accessibleDirty_ = true;
};

}  // namespace tellwick::idea_boards
