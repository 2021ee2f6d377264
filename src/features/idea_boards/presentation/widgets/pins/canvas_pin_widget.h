#pragma once

// One pin on a board's canvas. Pins are painted by the canvas, not made as
// child widgets (a board can hold a thousand): this is a light object the
// canvas keeps per pin in view. It paints the card at the canvas transform,
// hit-tests the card and its corner handles, and describes the pin to
// assistive technology.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "core/theme/theme_data.h"
#include "features/idea_boards/domain/entities/idea_board_entity.h"

class QPainter;
class QWidget;

namespace tellwick::idea_boards {

// Where a pin is shown, in canvas units.
struct PinLayout {
  double x = 0.0;
  double y = 0.0;
  double width = 200.0;
  double height = 200.0;

  static PinLayout fromPin(const IdeaBoardPinEntity& pin);
  struct Changes {
    std::optional<double> x{};
    std::optional<double> y{};
    std::optional<double> width{};
    std::optional<double> height{};
  };
  PinLayout copyWith(const Changes& changes) const;
  friend bool operator==(const PinLayout&, const PinLayout&) = default;
};

enum class ResizeHandlePosition { topLeft, topRight, bottomLeft, bottomRight };
// "topLeft" and so on.
QString resizeHandleName(ResizeHandlePosition corner);
// "top left resize handle" and so on.
QString resizeHandleAccessibleName(ResizeHandlePosition corner);

// The pin's eight accessibility actions, in order, and what each asks for.
struct PinAccessibilityAction {
  QString name;
  QPointF move;    // for onKeyboardMove, or zero
  QPointF resize;  // for onKeyboardResize, or zero
};
const std::vector<PinAccessibilityAction>& pinAccessibilityActions();

class CanvasPinWidget {
 public:
  static constexpr double kSelectionMargin = 24.0;
  static constexpr double kHandleTarget = 48.0;
  static constexpr double kHandleDot = 10.0;

  // `pin` carries the layout being shown.
  CanvasPinWidget(IdeaBoardPinEntity pin, bool isSelected, double scale, bool isLowDetail, bool isVisible);

  const IdeaBoardPinEntity& pin() const { return pin_; }
  bool isSelected() const { return selected_; }
  QSizeF cardSize() const;
  double margin() const { return selected_ ? kSelectionMargin : 0.0; }
  // The pin's area (card plus margin) and the card inside it, in canvas units.
  QRectF area() const;
  QRectF cardRect() const;
  QRectF handleTarget(ResizeHandlePosition corner) const;
  QRectF handleDot(ResizeHandlePosition corner) const;
  // A handle first (selected pins only), then the card.
  std::optional<ResizeHandlePosition> handleAt(QPointF canvasPoint) const;
  bool cardContains(QPointF canvasPoint) const;

  // The size the picture decodes at for this zoom and pixel ratio.
  QSize decodeSize(double devicePixelRatio) const;
  // Whether the picture should be asked for: not outside the view, not while zoomed far out.
  bool loadsImage() const { return isVisible_ && !lowDetail_; }
  // The placeholder's colour: the pin's own six digits, else the theme's.
  QColor placeholderColor(const ThemeData& theme) const;

  QString accessibleName() const;
  QString accessibleHint() const;
  // Runs the named accessibility action; false for an unknown name.
  bool triggerAction(const QString& name, const std::function<void(QPointF)>& onKeyboardMove,
                     const std::function<void(QPointF)>& onKeyboardResize) const;

  // Paints at the painter's canvas transform; `image` is the decoded picture
  // or a null image for the placeholder.
  void paint(QPainter& painter, const ThemeData& theme, const QImage& image) const;

 private:
  IdeaBoardPinEntity pin_;
  bool selected_;
  double scale_;
  bool lowDetail_;
  bool isVisible_;
};

// The board's ground, under every pin.
QColor boardCanvasColor(const ThemeData& theme);
// A pin's card, and a note pin's notes area, in a colour that stands out
// from the board's ground in every look (some looks give every surface one
// colour).
QColor pinCardColor(const ThemeData& theme);

enum class PinContextAction { editCaption, bringToFront, sendToBack, remove };
// "PinContextAction.sendToBack" and so on ("delete" for remove).
QString toString(PinContextAction action);

// Opens the pin's menu at `globalPos`: right of the point in the left half of
// the window, left of it otherwise. Blocks until chosen; none when dismissed.
std::optional<PinContextAction> showPinContextMenu(QWidget* context, QPoint globalPos, const ThemeData& theme);
// Where that menu's top-left goes for a menu of `menuSize` inside `window`.
QPoint pinContextMenuPosition(QPoint globalPos, QSize menuSize, const QRect& window);

}  // namespace tellwick::idea_boards
