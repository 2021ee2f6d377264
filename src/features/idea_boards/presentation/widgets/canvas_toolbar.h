#pragma once

// The board canvas's floating toolbar: the tools (Select, Pen, Shapes, Text,
// Eraser), the drawing and text colours, the stroke width, the fill of new
// shapes, Undo and Redo, and folding to one button. It shows what the canvas
// holds and reports each choice; it keeps only whether it is folded, which
// shape its shapes button stands for and the recently chosen colours.

#include <QAbstractButton>
#include <QDialog>
#include <QFrame>

#include <functional>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"

class QBoxLayout;
class QVBoxLayout;
class QLabel;
class QMenu;
class QSlider;
class QTimer;

namespace tellwick::idea_boards {

enum class CanvasTool { select, freehand, rectangle, circle, line, arrow, text, eraser };
// "CanvasTool.<name>".
QString toString(CanvasTool tool);
bool isShapeTool(CanvasTool tool);

// The twelve colours of both colour popups, in order.
const std::vector<QColor>& paletteColors();
// "black", "white", "red", "blue", "green", "yellow", "orange", "purple"; "color" otherwise.
QString colorName(const QColor& color);
// `color` moved (or added) to the front; at most six, no repeats by ARGB value.
std::vector<QColor> trackRecentColor(std::vector<QColor> recent, const QColor& color);
// A popup's left edge for a button whose left edge is at `buttonLeft`.
int popupLeft(int buttonLeft, int popupWidth, int screenWidth);

// A tool or command button: its icon on a rounded highlight when active,
// faded when disabled.
class CanvasToolButton : public QAbstractButton {
  Q_OBJECT

 public:
  CanvasToolButton(const QString& icon, const QString& tooltip, const ThemeData& theme, QWidget* parent = nullptr);
  void setIconName(const QString& icon);
  QString iconName() const { return icon_; }
  void setTheme(const ThemeData& theme);
  void setActive(bool active);
  bool isActive() const { return active_; }
  QSize sizeHint() const override { return {36, 36}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  bool active_ = false;
  ThemeData theme_;
};

// A round button showing a colour (or no fill).
class ColorSwatchButton : public QAbstractButton {
  Q_OBJECT

 public:
  ColorSwatchButton(std::optional<QColor> color, int diameter, const ThemeData& theme, QWidget* parent = nullptr);
  void setColor(std::optional<QColor> color);
  const std::optional<QColor>& color() const { return color_; }
  void setTheme(const ThemeData& theme);
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  // The sweep of hues of "Custom...".
  void setRainbow(bool rainbow) { rainbow_ = rainbow; }
  // The toolbar's own colour buttons: a 2-wide ring, grey for white or no fill, white otherwise.
  void setToolbarRing(bool ring) { toolbarRing_ = ring; }
  QSize sizeHint() const override { return {diameter_ + 8, diameter_ + 8}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QColor> color_;
  int diameter_;
  ThemeData theme_;
  bool selected_ = false;
  bool rainbow_ = false;
  bool toolbarRing_ = false;
};

// "Pick a Color": hue, saturation and brightness sliders.
class HsvColorPickerDialog : public QDialog {
  Q_OBJECT

 public:
  HsvColorPickerDialog(const QColor& initial, const ThemeData& theme, QWidget* parent = nullptr);
  QColor currentColor() const;
  QSlider* hueSlider() const { return hue_; }
  QSlider* saturationSlider() const { return saturation_; }
  QSlider* brightnessSlider() const { return brightness_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeData theme_;
  int alpha_ = 255;
  QSlider* hue_ = nullptr;
  QSlider* saturation_ = nullptr;
  QSlider* brightness_ = nullptr;
  QWidget* preview_ = nullptr;
};

struct CanvasToolbarCallbacks {
  std::function<void(CanvasTool)> onToolChanged;
  std::function<void(QColor)> onDrawingColorChanged;
  std::function<void(QColor)> onTextColorChanged;
  std::function<void(double)> onStrokeWidthChanged;
  std::function<void(std::optional<QColor>)> onFillColorChanged;
  std::function<void()> onUndo;
  std::function<void()> onRedo;
};

struct CanvasToolbarInputs {
  CanvasTool activeTool = CanvasTool::select;
  QColor drawingColor = QColor(0, 0, 0);
  QColor textColor = QColor::fromRgba(0xFF1F2937);
  double strokeWidth = 2.0;
  std::optional<QColor> fillColor;
  bool canUndo = false;
  bool canRedo = false;
};

class CanvasToolbar : public QFrame {
  Q_OBJECT

 public:
  CanvasToolbar(CanvasToolbarCallbacks callbacks, const ThemeData& theme, QWidget* parent = nullptr);

  void setInputs(const CanvasToolbarInputs& inputs);
  // A switched look, in place; popups opened later take it too.
  void setTheme(const ThemeData& theme);
  // Horizontal on a mobile-wide window, vertical otherwise.
  void setHorizontal(bool horizontal);
  bool isHorizontal() const { return horizontal_; }
  bool isCollapsed() const { return collapsed_; }
  void setCollapsed(bool collapsed);

  CanvasToolButton* toolButton(CanvasTool tool) const;  // the shapes button for any shape
  CanvasTool lastShapeTool() const { return lastShape_; }
  // The shapes button's menu, as a long press opens it.
  QMenu* openShapeMenu();
  ColorSwatchButton* drawingColorButton() const { return drawingColor_; }
  ColorSwatchButton* textColorButton() const { return textColor_; }
  ColorSwatchButton* fillButton() const { return fill_; }
  CanvasToolButton* strokeWidthButton() const { return width_; }
  CanvasToolButton* undoButton() const { return undo_; }
  CanvasToolButton* redoButton() const { return redo_; }
  CanvasToolButton* collapseButton() const { return collapse_; }
  CanvasToolButton* expandButton() const { return expand_; }
  const std::vector<QColor>& recentColors() const { return recent_; }

  // The popups, as their buttons open them (tests reach their parts).
  QFrame* openColorPopup(bool forText);
  QFrame* openFillPopup();
  QFrame* openWidthPopup();
  // The custom colour dialog of a colour button.
  HsvColorPickerDialog* openCustomColor(bool forText);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuildLayout();
  void applyFrameLook();
  void chooseColor(bool forText, const QColor& color);
  void chooseShape(CanvasTool shape);
  QFrame* makePopup(int width);
  // "Recent" with the recent colours when there are any, then the palette.
  void addSwatches(QVBoxLayout* column, QFrame* popup, const QString& namePrefix,
                   const std::function<bool(const QColor&)>& selected, const std::function<void(const QColor&)>& chosen);
  void showPopup(QFrame* popup, QWidget* button, int width, int above);
  void refresh();

  CanvasToolbarCallbacks callbacks_;
  ThemeData theme_;
  CanvasToolbarInputs inputs_;
  bool horizontal_ = false;
  bool collapsed_ = false;
  CanvasTool lastShape_ = CanvasTool::rectangle;
  std::vector<QColor> recent_;

  QBoxLayout* layout_ = nullptr;
  std::vector<QWidget*> items_;  // in layout order, dividers included
  CanvasToolButton* select_ = nullptr;
  CanvasToolButton* pen_ = nullptr;
  CanvasToolButton* shapes_ = nullptr;
  CanvasToolButton* text_ = nullptr;
  CanvasToolButton* eraser_ = nullptr;
  ColorSwatchButton* drawingColor_ = nullptr;
  ColorSwatchButton* textColor_ = nullptr;
  CanvasToolButton* width_ = nullptr;
  ColorSwatchButton* fill_ = nullptr;
  CanvasToolButton* undo_ = nullptr;
  CanvasToolButton* redo_ = nullptr;
  CanvasToolButton* collapse_ = nullptr;
  CanvasToolButton* expand_ = nullptr;
  QTimer* shapeHold_ = nullptr;
  bool shapeMenuShown_ = false;
};

}  // namespace tellwick::idea_boards
