#pragma once

// The canvas of one idea board: a 10,000 × 10,000 canvas under a view
// transform of a translation in viewport pixels and a uniform scale (screen =
// T + s·c), painted by hand in layers: the dot grid, the pins, the stored
// drawings and the text annotations. The view, the selection, the layouts
// under a drag, hit-testing, gestures and shortcuts are its CanvasInteraction's,
// which it hands Qt's events to; it keeps the drawing tools' strokes, the
// inline text editor, the toolbar, the zoom panel and the accessible pins.
// Every change goes out through the callbacks; the boards workspace stores it
// and hands new lists back. One painted widget rather than a graphics view, so
// that the stored viewport means the same on every device and the margins stay
// unbounded.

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
#include "features/idea_boards/presentation/widgets/canvas_interaction.h"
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

// Places the pins without both coordinates on a grid of three columns, 220
// apart from (100, 100), in the slots no placed pin overlaps, above the placed
// pins, and returns only those, in input order.
std::vector<IdeaBoardPinEntity> autoPositionPins(const std::vector<IdeaBoardPinEntity>& pins);

// A new drawing's id: a random version-4 UUID in lower case.
std::string generateDrawingId();

class CanvasBoardWidget : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kCanvasSize = 10000.0;
  static constexpr double kMinScale = CanvasInteraction::kMinScale;
  static constexpr double kMaxScale = CanvasInteraction::kMaxScale;
  static constexpr double kCullMargin = 240.0;
  static constexpr double kLowDetailScale = CanvasInteraction::kLowDetailScale;
  static constexpr double kMinPinSize = CanvasInteraction::kMinPinSize;
  static constexpr int kZoomSettleMs = 150;

  CanvasBoardWidget(IdeaBoardEntity board, std::vector<IdeaBoardPinEntity> pins,
                    std::vector<CanvasDrawingEntity> drawings, CanvasBoardCallbacks callbacks, const ThemeData& theme,
                    QWidget* parent = nullptr);
  ~CanvasBoardWidget() override;

  // New records from the workspace; pins under a drag keep their layout.
  void setInputs(IdeaBoardEntity board, std::vector<IdeaBoardPinEntity> pins,
                 std::vector<CanvasDrawingEntity> drawings);
  // A switched look, in place: the view, the tool and typed text stay.
  void setTheme(const ThemeData& theme);

  // The view.
  const QTransform& viewTransform() const { return input_.transform(); }
  double scale() const { return input_.scale(); }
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
  QPointF toCanvasCoords(QPointF viewportPoint) const { return input_.toCanvasCoords(viewportPoint); }
  std::optional<QRectF> visibleCanvasRect() const;
  std::optional<QRectF> cullRect() const;
  bool isLowDetail() const { return input_.isLowDetail(); }

  // Pins.
  PinLayout layoutForPin(const std::string& pinId) const { return input_.layoutForPin(pinId); }
  // The pins painted this frame, lowest z first.
  std::vector<std::string> paintedPinIds() const;
  std::optional<std::string> pinAtPosition(QPointF canvasPoint) const { return input_.pinAtPosition(canvasPoint); }
  const std::optional<std::string>& selectedPinId() const { return input_.selectedPinId(); }
  void selectPin(const std::optional<std::string>& pinId, bool requestCanvasFocus = true) {
    input_.selectPin(pinId, requestCanvasFocus);
  }
  void clearSelection() { input_.clearSelection(); }
  void applyKeyboardPinMove(const std::string& pinId, QPointF delta) { input_.applyKeyboardPinMove(pinId, delta); }
  void applyKeyboardPinResize(const std::string& pinId, QPointF delta) { input_.applyKeyboardPinResize(pinId, delta); }
  void bringToFront(const std::string& pinId) { input_.bringToFront(pinId); }
  void sendToBack(const std::string& pinId) { input_.sendToBack(pinId); }
  // Opens the pin's menu and acts on the choice.
  void openPinMenu(const std::string& pinId);

  CanvasTool currentTool() const { return input_.tool(); }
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
  const std::optional<std::string>& selectedDrawingId() const { return input_.selectedDrawingId(); }
  void selectDrawing(const std::optional<std::string>& drawingId) { input_.selectDrawing(drawingId); }
  // The topmost drawing within the hit tolerance of a canvas point.
  std::optional<std::string> drawingAtPosition(QPointF canvasPoint) const { return input_.drawingAtPosition(canvasPoint); }
  double hitTolerance() const { return input_.hitTolerance(); }
  // The stroke or shape whose press area (its bounds and a margin) holds a canvas point.
  std::optional<std::string> gestureAreaAt(QPointF canvasPoint) const { return input_.gestureAreaAt(canvasPoint); }
  // The selected drawing, else the selected pin; nothing while text is edited.
  void deleteSelectedDrawing() { input_.deleteSelected(); }
  QLineEdit* textEditor() const { return textEditor_; }
  bool isTextEditOpen() const { return textEditPosition_.has_value(); }
  void commitTextAnnotation();
  // Where the selected drawing's delete button lies, in view pixels.
  std::optional<QRectF> deleteButtonRect() const { return input_.deleteButtonRect(); }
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
  // A pin's card as last painted, for the frames where only the view moves.
  struct PinCard {
    std::string caption;
    std::string notes;  // a note pin shows them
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

  void onTransformChanged(bool scaleChanged, bool report);
  void requestUpdate();
  void announce(const QString& text);
  // The canvas's shortcut for the key, done when `apply`.
  bool handleShortcut(QKeyEvent* event, bool apply);
  CanvasPinWidget pinView(const IdeaBoardPinEntity& pin) const;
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
  void refreshDrawingLayer();
  void dropAccessiblePins();

  IdeaBoardEntity board_;
  CanvasBoardCallbacks callbacks_;
  ThemeData theme_;
  // The view, the selection, the layouts under a drag, the gestures and keys.
  CanvasInteraction input_;
  bool textEditorFocused_ = false;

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
