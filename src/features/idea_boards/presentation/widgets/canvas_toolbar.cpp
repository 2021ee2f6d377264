/*
 * Builds the drawing toolbar, its menu and popups, and a dialog for mixing a colour. A click goes
 * out through the callbacks; the highlighted tool, colours, stroke width and undo state are drawn
 * from the values last given to setInputs, which ends in refresh and a new layout. So a choice the
 * owner does not pass back leaves the buttons as they were. The toolbar keeps for itself the last
 * shape, the recent colours, its direction and whether it is collapsed. Popups are built from the
 * current inputs at each opening and delete themselves on closing, so a pointer to one must not
 * outlive it.
 */
#include "features/idea_boards/presentation/widgets/canvas_toolbar.h"

#include <QApplication>
#include <QBoxLayout>
#include <QConicalGradient>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "features/idea_boards/presentation/widgets/drawing/drawing_painters.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_style.h"
#include "core/widgets/shell_style.h"

namespace tellwick::idea_boards {

namespace {

constexpr int kColorPopupWidth = 220;
constexpr int kWidthPopupWidth = 200;
// Used just to keep the menu on the screen when it is placed; unlike the two popup widths above,
// it does not set the menu's size.
constexpr int kShapeMenuWidth = 160;

// The rectangle's icon is also the default, so a tool that is no shape still gets a drawable name.
QString shapeIcon(CanvasTool tool) {
  switch (tool) {
    case CanvasTool::circle: return QStringLiteral("radio_button_unchecked");
    case CanvasTool::line: return QStringLiteral("horizontal_rule");
    case CanvasTool::arrow: return QStringLiteral("arrow_forward");
    default: return QStringLiteral("crop_square");
  }
}

QString shapeLabel(CanvasTool tool) {
  switch (tool) {
    case CanvasTool::rectangle: return QStringLiteral("Rectangle");
    case CanvasTool::circle: return QStringLiteral("Circle");
    case CanvasTool::line: return QStringLiteral("Line");
    case CanvasTool::arrow: return QStringLiteral("Arrow");
    default: return QStringLiteral("Shape");
  }
}

// Rounds to a whole number, halves away from zero: 2.5 gives "3px". The integer type keeps
// decimals out of the text.
QString widthText(double width) { return QStringLiteral("%1px").arg(qint64(std::round(width))); }

// The line runs across the direction of the items it parts: in a horizontal row it is 1 px wide
// and its height is left to the layout. The colour is written into the style sheet here, so a
// later theme change does not reach an existing line.
QFrame* divider(bool horizontalToolbar, const ThemeData& theme, QWidget* parent) {
  auto* line = new QFrame(parent);
  if (horizontalToolbar)
    line->setFixedWidth(1);
  else
    line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(projects::schemeOf(theme).outlineVariant.name()));
  return line;
}

}  // namespace

// The enum's number is the index into the names, so the array must follow the order of CanvasTool
// and gain an entry with each new tool, or the lookup names the wrong one or reads past the end.
QString toString(CanvasTool tool) {
  static const char* names[] = {"select", "freehand", "rectangle", "circle", "line", "arrow", "text", "eraser"};
  return QStringLiteral("CanvasTool.") + QLatin1String(names[int(tool)]);
}

bool isShapeTool(CanvasTool tool) {
  return tool == CanvasTool::rectangle || tool == CanvasTool::circle || tool == CanvasTool::line ||
         tool == CanvasTool::arrow;
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. Every entry is fully opaque, which the comparisons by rgba elsewhere count on.
const std::vector<QColor>& paletteColors() {
  static const std::vector<QColor> colors = [] {
    std::vector<QColor> out;
    for (QRgb argb : {0xFF000000u, 0xFFFFFFFFu, 0xFFF44336u, 0xFFE91E63u, 0xFF9C27B0u, 0xFF2196F3u, 0xFF00BCD4u,
                      0xFF009688u, 0xFF4CAF50u, 0xFFCDDC39u, 0xFFFFEB3Bu, 0xFFFF9800u})
      out.push_back(QColor::fromRgba(argb));
    return out;
  }();
  return colors;
}

// Feeds the swatches' accessible names. The match is exact and includes alpha, so a
// half-transparent black, a custom colour or a palette entry without a case here is just "color".
QString colorName(const QColor& color) {
  switch (color.rgba()) {
    case 0xFF000000u: return QStringLiteral("black");
    case 0xFFFFFFFFu: return QStringLiteral("white");
    case 0xFFF44336u: return QStringLiteral("red");
    case 0xFF2196F3u: return QStringLiteral("blue");
    case 0xFF4CAF50u: return QStringLiteral("green");
    case 0xFFFFEB3Bu: return QStringLiteral("yellow");
    case 0xFFFF9800u: return QStringLiteral("orange");
    case 0xFF9C27B0u: return QStringLiteral("purple");
    default: return QStringLiteral("color");
  }
}

// Newest first, without duplicates, six at most. Removing an equal colour first means that picking
// the fifth of six moves it to the front and drops nothing, while a new seventh colour pushes out
// the oldest. One pop_back is enough because a list kept by this function grows by at most one.
std::vector<QColor> trackRecentColor(std::vector<QColor> recent, const QColor& color) {
  std::erase_if(recent, [&](const QColor& c) { return c.rgba() == color.rgba(); });
  recent.insert(recent.begin(), color);
  if (recent.size() > 6) recent.pop_back();
  return recent;
}

// A popup 220 wide for a button at 1850 on a screen 1920 wide starts at 1700. When the popup is
// wider than the screen the upper bound becomes 0 instead of negative, since std::clamp needs its
// bounds in order.
int popupLeft(int buttonLeft, int popupWidth, int screenWidth) {
  return std::clamp(buttonLeft, 0, std::max(0, screenWidth - popupWidth));
}

// --- buttons ---

CanvasToolButton::CanvasToolButton(const QString& icon, const QString& tooltip, const ThemeData& theme, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), theme_(theme) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  // Focus comes by Tab and not by a click, so choosing a tool with the mouse does not take the
  // keyboard from whatever has it.
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(sizeHint());
}

void CanvasToolButton::setIconName(const QString& icon) {
  icon_ = icon;
  update();
}

void CanvasToolButton::setTheme(const ThemeData& theme) {
  theme_ = theme;
  update();
}

void CanvasToolButton::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  update();
}

// Painted back to front: the active background, the icon, then the focus ring.
void CanvasToolButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme s = projects::schemeOf(theme_);
  if (active_) {
    painter.setPen(Qt::NoPen);
    // A theme may leave the container colours unset, which shows as an invalid QColor; the plain
    // role stands in then. The icon colour below falls back in the same way.
    painter.setBrush(s.primaryContainer.isValid() ? s.primaryContainer : s.primary);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  QColor color = s.onSurfaceVariant.isValid() ? s.onSurfaceVariant : s.onSurface;
  // Disabled wins over active: a disabled button gets the faded icon even when its active
  // background is drawn.
  if (!isEnabled()) color.setAlpha(100);
  else if (active_) color = s.onPrimaryContainer.isValid() ? s.onPrimaryContainer : s.onPrimary;
  projects::paintHomeIcon(painter, QRectF(8, 8, width() - 16, height() - 16), icon_, color);
  if (hasFocus()) {
    painter.setPen(QPen(s.primary, 2));
    painter.setBrush(Qt::NoBrush);
    // Drawn 1 px inside the edge because half of the 2 px pen falls outside its path and would be
    // cut off at the widget's border.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
  }
}

ColorSwatchButton::ColorSwatchButton(std::optional<QColor> color, int diameter, const ThemeData& theme, QWidget* parent)
    : QAbstractButton(parent), color_(color), diameter_(diameter), theme_(theme) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(sizeHint());
}

void ColorSwatchButton::setColor(std::optional<QColor> color) {
  color_ = color;
  update();
}

void ColorSwatchButton::setTheme(const ThemeData& theme) {
  theme_ = theme;
  update();
}

void ColorSwatchButton::setSelected(bool selected) {
  selected_ = selected;
  update();
}

// An empty colour means "no fill" and gets its own symbol, unless the swatch is the rainbow one.
// The outline is picked by the first case that fits, so the order of the tests below decides which
// state shows.
void ColorSwatchButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme s = projects::schemeOf(theme_);
  // The 4 px margin leaves room for the outline and the focus ring; a swatch of diameter 20
  // therefore needs 28 px each way.
  const QRectF circle(4, 4, diameter_, diameter_);
  if (rainbow_) {
    QConicalGradient sweep(circle.center(), 0);
    const QColor stops[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, QColor(128, 0, 128), Qt::red};
    // Seven stops at sixths of a turn: index 3, cyan, sits at 0.5. Red is both first and last so
    // that the sweep closes without a visible seam.
    for (int i = 0; i < 7; ++i) sweep.setColorAt(i / 6.0, stops[i]);
    painter.setBrush(sweep);
  } else {
    painter.setBrush(color_ ? QBrush(*color_) : QBrush(Qt::transparent));
  }
  // White needs an outline of another colour, or it would vanish on a light background.
  const bool white = color_ && color_->rgba() == 0xFFFFFFFFu;
  if (toolbarRing_)
    painter.setPen(QPen(white || !color_ ? QColor(Qt::gray) : QColor(Qt::white), 2));
  else if (selected_)
    painter.setPen(QPen(s.primary, 3));
  else if (white || !color_ || rainbow_)
    painter.setPen(QPen(white ? s.outline : QColor(Qt::gray), 1));
  else
    painter.setPen(Qt::NoPen);
  painter.drawEllipse(circle);
  if (!color_ && !rainbow_) {
    // The painter is handed only a size and so draws from the origin, hence the shift to the
    // circle's corner. Restoring puts the widget's own coordinates back for the focus ring.
    painter.save();
    painter.translate(circle.topLeft());
    NoFillPainter().paint(painter, circle.size());
    painter.restore();
  }
  if (hasFocus()) {
    painter.setPen(QPen(s.primary, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
}

// --- the custom colour ---

HsvColorPickerDialog::HsvColorPickerDialog(const QColor& initial, const ThemeData& theme, QWidget* parent)
    : QDialog(parent), theme_(theme), alpha_(initial.alpha()) {
  setWindowTitle(QStringLiteral("Pick a Color"));
  setAccessibleName(QStringLiteral("Pick a Color"));
  auto* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(QStringLiteral("Pick a Color"), theme_, this));
  // An empty widget that only reserves the place of the colour preview; the dialog's paintEvent
  // draws the circle over its geometry.
  preview_ = new QWidget(this);
  preview_->setFixedSize(60, 60);
  column->addWidget(preview_, 0, Qt::AlignHCenter);
  const QColor hsv = initial.toHsv();
  // Adds one labelled slider to the column. The start value is set before the signal is connected,
  // and each later change repaints the whole dialog, which redraws the preview from the sliders.
  const auto row = [&](const QString& label, int max, int value) {
    auto* line = new QHBoxLayout;
    auto* text = new QLabel(label, this);
    text->setFixedWidth(72);
    projects::styleLabel(text, theme_.textTheme.bodySmall, projects::schemeOf(theme_).onSurface);
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(0, max);
    slider->setValue(value);
    slider->setAccessibleName(label);
    line->addWidget(text);
    line->addWidget(slider, 1);
    column->addLayout(line);
    connect(slider, &QSlider::valueChanged, this, [this] { update(); });
    return slider;
  };
  // Saturation and brightness in thousandths of the 0 to 1 range.
  hue_ = row(QStringLiteral("Hue"), 360, std::max(0, hsv.hsvHue()));
  saturation_ = row(QStringLiteral("Saturation"), 1000, int(std::round(hsv.hsvSaturationF() * 1000)));
  brightness_ = row(QStringLiteral("Brightness"), 1000, int(std::round(hsv.valueF() * 1000)));
  auto* actions = projects::dialogActions(column);
  auto* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme_, this);
  auto* select = projects::dialogButton(QStringLiteral("Select"), projects::ButtonLook::filled, theme_, this);
  actions->addWidget(cancel);
  actions->addWidget(select);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(select, &QPushButton::clicked, this, &QDialog::accept);
  setFixedWidth(280 + 48);
}

// The sliders hold the only copy of the colour being mixed, and it is put together again on each
// call. There is no slider for alpha, so the starting colour's alpha is carried over unchanged.
QColor HsvColorPickerDialog::currentColor() const {
  // The slider goes to 360 but the hue is capped at 359, so the fraction stays below 1; 180 gives
  // 0.5, and both ends of the slider lie next to red.
  QColor c = QColor::fromHsvF(std::min(hue_->value(), 359) / 360.0, saturation_->value() / 1000.0,
                              brightness_->value() / 1000.0);
  c.setAlpha(alpha_);
  return c.toRgb();
}

void HsvColorPickerDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  projects::paintDialogPanel(painter, rect(), theme_);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(currentColor());
  painter.setPen(QPen(projects::schemeOf(theme_).outlineVariant, 2));
  // The geometry is in dialog coordinates, the same ones this painter uses. The inset keeps the 2
  // px outline inside the reserved square.
  painter.drawEllipse(QRectF(preview_->geometry()).adjusted(1, 1, -1, -1));
}

// --- the toolbar ---

CanvasToolbar::CanvasToolbar(CanvasToolbarCallbacks callbacks, const ThemeData& theme, QWidget* parent)
    : QFrame(parent), callbacks_(std::move(callbacks)), theme_(theme) {
  // The name is also the selector in applyFrameLook's style sheet; the two must stay the same or
  // the frame loses its look.
  setObjectName(QStringLiteral("canvasToolbar"));
  setAccessibleName(QStringLiteral("Drawing tools"));
  applyFrameLook();
  // Makes a button that only reports its tool. It does not light itself up: that waits for the
  // owner to call setInputs with the new active tool.
  const auto tool = [&](const QString& icon, const QString& tip, CanvasTool t) {
    auto* b = new CanvasToolButton(icon, tip, theme_, this);
    connect(b, &QAbstractButton::clicked, this, [this, t] {
      if (callbacks_.onToolChanged) callbacks_.onToolChanged(t);
    });
    return b;
  };
  select_ = tool(QStringLiteral("pan_tool_alt"), QStringLiteral("Select"), CanvasTool::select);
  pen_ = tool(QStringLiteral("edit"), QStringLiteral("Pen"), CanvasTool::freehand);
  shapes_ = new CanvasToolButton(shapeIcon(lastShape_), QStringLiteral("Shapes"), theme_, this);
  // The filter lets eventFilter see the press and release on this button, which start and stop the
  // hold timer.
  shapes_->installEventFilter(this);
  shapeHold_ = new QTimer(this);
  shapeHold_->setSingleShot(true);
  // Half a second of holding opens the menu of shapes; a shorter press is a plain click that picks
  // the last shape again.
  shapeHold_->setInterval(500);
  connect(shapeHold_, &QTimer::timeout, this, [this] {
    // Set before the menu opens, so the next click signal of this button is used up on clearing
    // the flag and chooses no shape.
    shapeMenuShown_ = true;
    openShapeMenu();
  });
  connect(shapes_, &QAbstractButton::clicked, this, [this] {
    if (std::exchange(shapeMenuShown_, false)) return;
    chooseShape(lastShape_);
  });
  text_ = tool(QStringLiteral("text_fields"), QStringLiteral("Text"), CanvasTool::text);
  eraser_ = tool(QStringLiteral("auto_fix_high"), QStringLiteral("Eraser"), CanvasTool::eraser);

  drawingColor_ = new ColorSwatchButton(inputs_.drawingColor, 20, theme_, this);
  drawingColor_->setToolTip(QStringLiteral("Drawing color"));
  drawingColor_->setAccessibleName(QStringLiteral("Drawing color"));
  connect(drawingColor_, &QAbstractButton::clicked, this, [this] { openColorPopup(false); });
  textColor_ = new ColorSwatchButton(inputs_.textColor, 20, theme_, this);
  textColor_->setToolTip(QStringLiteral("Text color"));
  textColor_->setAccessibleName(QStringLiteral("Text color"));
  connect(textColor_, &QAbstractButton::clicked, this, [this] { openColorPopup(true); });
  width_ = new CanvasToolButton(QStringLiteral("line_weight"), widthText(inputs_.strokeWidth), theme_, this);
  connect(width_, &QAbstractButton::clicked, this, [this] { openWidthPopup(); });
  fill_ = new ColorSwatchButton(std::nullopt, 20, theme_, this);
  // On the toolbar these swatches have a ring at all times, which comes before the selection
  // outline in their paintEvent.
  for (ColorSwatchButton* b : {drawingColor_, textColor_, fill_}) b->setToolbarRing(true);
  connect(fill_, &QAbstractButton::clicked, this, [this] { openFillPopup(); });

  undo_ = new CanvasToolButton(QStringLiteral("undo"), QStringLiteral("Undo"), theme_, this);
  redo_ = new CanvasToolButton(QStringLiteral("redo"), QStringLiteral("Redo"), theme_, this);
  connect(undo_, &QAbstractButton::clicked, this, [this] {
    if (callbacks_.onUndo) callbacks_.onUndo();
  });
  connect(redo_, &QAbstractButton::clicked, this, [this] {
    if (callbacks_.onRedo) callbacks_.onRedo();
  });
  collapse_ = new CanvasToolButton(QStringLiteral("chevron_left"), QStringLiteral("Collapse toolbar"), theme_, this);
  connect(collapse_, &QAbstractButton::clicked, this, [this] { setCollapsed(true); });
  expand_ = new CanvasToolButton(QStringLiteral("brush"), QString(), theme_, this);
  expand_->setAccessibleName(QStringLiteral("Show drawing tools"));
  connect(expand_, &QAbstractButton::clicked, this, [this] { setCollapsed(false); });
  // Both calls touch every button, so they must come after the last one has been created.
  rebuildLayout();
  refresh();
}

// The last shape changes only when the new tool is a shape. After a switch from circle to pen the
// Shapes button still shows the circle and returns to it on a click.
void CanvasToolbar::setInputs(const CanvasToolbarInputs& inputs) {
  inputs_ = inputs;
  if (isShapeTool(inputs_.activeTool)) lastShape_ = inputs_.activeTool;
  refresh();
}

// Copies the stored inputs into the buttons. It reads only members and reports nothing, so the
// owner can call setInputs from inside a callback without setting off another one.
void CanvasToolbar::refresh() {
  select_->setActive(inputs_.activeTool == CanvasTool::select);
  pen_->setActive(inputs_.activeTool == CanvasTool::freehand);
  shapes_->setActive(isShapeTool(inputs_.activeTool));
  shapes_->setIconName(shapeIcon(lastShape_));
  text_->setActive(inputs_.activeTool == CanvasTool::text);
  eraser_->setActive(inputs_.activeTool == CanvasTool::eraser);
  drawingColor_->setColor(inputs_.drawingColor);
  textColor_->setColor(inputs_.textColor);
  const QString width = QStringLiteral("Stroke width: ") + widthText(inputs_.strokeWidth);
  width_->setToolTip(width);
  width_->setAccessibleName(width);
  fill_->setColor(inputs_.fillColor);
  fill_->setToolTip(inputs_.fillColor ? QStringLiteral("Fill color") : QStringLiteral("No fill"));
  fill_->setAccessibleName(fill_->toolTip());
  undo_->setEnabled(inputs_.canUndo);
  redo_->setEnabled(inputs_.canRedo);
  // The fill button is laid out only for shape tools, so a change of tool can change which items
  // the toolbar holds.
  rebuildLayout();
}

void CanvasToolbar::setHorizontal(bool horizontal) {
  if (horizontal_ == horizontal) return;
  horizontal_ = horizontal;
  rebuildLayout();
}

void CanvasToolbar::setCollapsed(bool collapsed) {
  collapsed_ = collapsed;
  rebuildLayout();
}

// The four shapes share one button, which is also the answer for any tool without a case of its
// own.
CanvasToolButton* CanvasToolbar::toolButton(CanvasTool tool) const {
  switch (tool) {
    case CanvasTool::select: return select_;
    case CanvasTool::freehand: return pen_;
    case CanvasTool::text: return text_;
    case CanvasTool::eraser: return eraser_;
    default: return shapes_;
  }
}

// The rule is limited to the toolbar's object name; without that, the background and border would
// spread to the child widgets and the popups.
void CanvasToolbar::applyFrameLook() {
  const ColorScheme s = projects::schemeOf(theme_);
  setStyleSheet(QStringLiteral("#canvasToolbar { background: %1; border-radius: 12px; border: 1px solid %2; }")
                    .arg((s.surfaceContainerHigh.isValid() ? s.surfaceContainerHigh : s.surface).name(),
                         s.outlineVariant.name()));
}

void CanvasToolbar::setTheme(const ThemeData& theme) {
  theme_ = theme;
  applyFrameLook();
  // The buttons take the new theme and repaint, while the dividers hold their colour in a style
  // sheet and are replaced by rebuildLayout.
  for (CanvasToolButton* b : findChildren<CanvasToolButton*>(Qt::FindDirectChildrenOnly)) b->setTheme(theme);
  for (ColorSwatchButton* b : findChildren<ColorSwatchButton*>(Qt::FindDirectChildrenOnly)) b->setTheme(theme);
  rebuildLayout();
}

// Lays the toolbar out anew for its direction, collapsed state and active tool. The buttons live
// as long as the toolbar and are only hidden and shown; the dividers are made afresh each time,
// and their object name tells them apart.
void CanvasToolbar::rebuildLayout() {
  for (QWidget* item : items_)
    if (item->objectName() == QLatin1String("toolbarDivider")) item->deleteLater();
  items_.clear();
  // A widget can hold just one layout, so the old one must go before the new one is installed.
  // Deleting a layout leaves its widgets alive, as they belong to the toolbar.
  delete layout_;
  layout_ = new QBoxLayout(horizontal_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
  layout_->setSpacing(0);
  // Ties the toolbar's size to what the layout asks for, so it grows and shrinks with the items,
  // for instance when the fill button comes and goes.
  layout_->setSizeConstraint(QLayout::SetFixedSize);
  // Everything is hidden first and only the chosen items are shown again below. A new permanent
  // button must be added to this list, or it would stay visible outside the layout.
  for (QWidget* w : std::initializer_list<QWidget*>{select_, pen_, shapes_, text_, eraser_, drawingColor_, textColor_,
                                                     width_, fill_, undo_, redo_, collapse_, expand_})
    w->hide();
  if (collapsed_) {
    layout_->setContentsMargins(0, 0, 0, 0);
    items_.push_back(expand_);
  } else {
    // 8 px at the two ends of the row or column and 6 px along its sides, so the values swap with
    // the direction.
    layout_->setContentsMargins(horizontal_ ? 8 : 6, horizontal_ ? 6 : 8, horizontal_ ? 8 : 6, horizontal_ ? 6 : 8);
    const auto rule = [&] {
      QFrame* line = divider(horizontal_, theme_, this);
      line->setObjectName(QStringLiteral("toolbarDivider"));
      items_.push_back(line);
    };
    for (QWidget* w : {static_cast<QWidget*>(select_), static_cast<QWidget*>(pen_), static_cast<QWidget*>(shapes_),
                       static_cast<QWidget*>(text_), static_cast<QWidget*>(eraser_)})
      items_.push_back(w);
    rule();
    items_.push_back(drawingColor_);
    items_.push_back(textColor_);
    items_.push_back(width_);
    if (isShapeTool(inputs_.activeTool)) items_.push_back(fill_);
    rule();
    items_.push_back(undo_);
    items_.push_back(redo_);
    items_.push_back(collapse_);
    collapse_->setIconName(horizontal_ ? QStringLiteral("expand_more") : QStringLiteral("chevron_left"));
  }
  for (QWidget* w : items_) {
    const bool rule = w->objectName() == QLatin1String("toolbarDivider");
    layout_->addWidget(w, 0, Qt::AlignCenter);
    // A centred item keeps its own small size; clearing the alignment lets the divider stretch
    // across the toolbar.
    if (rule) layout_->setAlignment(w, Qt::Alignment());
    w->show();
  }
  adjustSize();
}

// Only watches: the event goes on to the base class, so the button still handles its own press,
// release and click. A release before the timer runs out stops it, and no menu opens.
bool CanvasToolbar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == shapes_) {
    if (event->type() == QEvent::MouseButtonPress) shapeHold_->start();
    if (event->type() == QEvent::MouseButtonRelease) shapeHold_->stop();
  }
  return QFrame::eventFilter(watched, event);
}

// Remembers the shape and changes the icon at once, then reports it. The highlight still goes by
// the active tool in the inputs, so it follows when the owner answers.
void CanvasToolbar::chooseShape(CanvasTool shape) {
  lastShape_ = shape;
  refresh();
  if (callbacks_.onToolChanged) callbacks_.onToolChanged(shape);
}

// Returns while the menu is still open, as popup does not wait for a choice. The menu deletes
// itself on closing, so the result is usable only until then.
QMenu* CanvasToolbar::openShapeMenu() {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const ColorScheme s = projects::schemeOf(theme_);
  for (CanvasTool shape : {CanvasTool::rectangle, CanvasTool::circle, CanvasTool::line, CanvasTool::arrow}) {
    QAction* entry = menu->addAction(projects::homeIcon(shapeIcon(shape), s.onSurface), shapeLabel(shape));
    connect(entry, &QAction::triggered, this, [this, shape] { chooseShape(shape); });
  }
  const QRect screen = shapes_->screen() ? shapes_->screen()->geometry() : QRect(0, 0, 1920, 1080);
  // The button's top right corner, so the menu opens beside the button and does not cover it.
  const QPoint at = shapes_->mapToGlobal(QPoint(shapes_->width(), 0));
  menu->popup(QPoint(popupLeft(at.x(), kShapeMenuWidth, screen.width()), at.y()));
  return menu;
}

// Drawing and text share one list of recent colours, so a colour picked for one is offered for the
// other. The list is updated before the report, and even when no callback is set.
void CanvasToolbar::chooseColor(bool forText, const QColor& color) {
  recent_ = trackRecentColor(recent_, color);
  const auto& report = forText ? callbacks_.onTextColorChanged : callbacks_.onDrawingColorChanged;
  if (report) report(color);
}

QFrame* CanvasToolbar::makePopup(int width) {
  // A window of the popup type closes by itself on a click outside it, and with the attribute
  // below that also deletes it. The toolbar as parent deals with one still open when the toolbar
  // goes.
  auto* popup = new QFrame(this, Qt::Popup);
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->setObjectName(QStringLiteral("canvasToolbarPopup"));
  const ColorScheme s = projects::schemeOf(theme_);
  popup->setStyleSheet(QStringLiteral("#canvasToolbarPopup { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(s.surfaceContainer.isValid() ? s.surfaceContainer.name() : s.surface.name(),
                                s.outlineVariant.name()));
  popup->setFixedWidth(width);
  return popup;
}

void CanvasToolbar::showPopup(QFrame* popup, QWidget* button, int width, int above) {
  // The height must be settled first, because the vertical limit below depends on it.
  popup->adjustSize();
  const QRect screen = button->screen() ? button->screen()->geometry() : QRect(0, 0, 1920, 1080);
  const QPoint corner = button->mapToGlobal(QPoint(0, 0));
  // Starts the given distance above the button's top and stays on the screen: with the screen's
  // top at 0, a button at 100 and a distance of 180, the result is 0, not -80. The inner max keeps
  // the bounds in order for a popup taller than the screen.
  const int top = std::clamp(corner.y() - above, screen.top(), std::max(screen.top(), screen.bottom() - popup->height()));
  popup->move(popupLeft(corner.x(), width, screen.width()), top);
  popup->show();
}

// Adds the recent colours, if there are any, and then the palette. The selection test runs now,
// once for each swatch, while the choice runs later on a click; a colour that is in both grids can
// be marked twice.
void CanvasToolbar::addSwatches(QVBoxLayout* column, QFrame* popup, const QString& namePrefix,
                                const std::function<bool(const QColor&)>& selected,
                                const std::function<void(const QColor&)>& chosen) {
  const auto grid = [&](const std::vector<QColor>& colors) {
    auto* rows = new QGridLayout;
    rows->setSpacing(4);
    int i = 0;
    for (const QColor& c : colors) {
      auto* swatch = new ColorSwatchButton(c, 32, theme_, popup);
      swatch->setSelected(selected(c));
      swatch->setAccessibleName(namePrefix + colorName(c));
      // Both are captured by value: the function has returned and its arguments are gone by the
      // time a swatch is clicked.
      connect(swatch, &QAbstractButton::clicked, this, [chosen, c] { chosen(c); });
      // Five to a row: index 7 lands in row 1, column 2, and the palette's twelve colours fill
      // rows of 5, 5 and 2.
      rows->addWidget(swatch, i / 5, i % 5);
      ++i;
    }
    column->addLayout(rows);
  };
  if (!recent_.empty()) {
    auto* label = new QLabel(QStringLiteral("Recent"), popup);
    projects::styleLabel(label, theme_.textTheme.labelSmall, projects::schemeOf(theme_).onSurfaceVariant);
    column->addWidget(label);
    grid(recent_);
    column->addWidget(divider(false, theme_, popup));
  }
  grid(paletteColors());
}

QFrame* CanvasToolbar::openColorPopup(bool forText) {
  QFrame* popup = makePopup(kColorPopupWidth);
  auto* column = new QVBoxLayout(popup);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(4);
  const QColor current = forText ? inputs_.textColor : inputs_.drawingColor;
  addSwatches(
      column, popup, QStringLiteral("Select "), [current](const QColor& c) { return c.rgba() == current.rgba(); },
      [this, popup, forText](const QColor& c) {
        chooseColor(forText, c);
        // Closing from the click of a swatch inside the popup works because Qt puts the deletion
        // off until control is back in the event loop.
        popup->close();
      });
  auto* custom = new QPushButton(QStringLiteral("Custom..."), popup);
  custom->setObjectName(QStringLiteral("customColor"));
  custom->setFlat(true);
  // 28 px is the swatch's 20 px circle with its 4 px margin on both sides.
  QPixmap rainbow(28, 28);
  rainbow.fill(Qt::transparent);
  {
    // A swatch that is never shown, used to draw the rainbow into the icon so that both share one
    // way of painting; it is gone at the end of the block.
    ColorSwatchButton painterSource(std::nullopt, 20, theme_);
    painterSource.setRainbow(true);
    painterSource.render(&rainbow);
  }
  custom->setIcon(QIcon(rainbow));
  connect(custom, &QPushButton::clicked, this, [this, popup, forText] {
    // The popup goes first so that it does not lie over the dialog. The dialog's parent is the
    // toolbar, so it does not disappear along with the popup.
    popup->close();
    openCustomColor(forText);
  });
  column->addSpacing(4);
  column->addWidget(custom, 0, Qt::AlignLeft);
  showPopup(popup, forText ? textColor_ : drawingColor_, kColorPopupWidth, 180);
  return popup;
}

HsvColorPickerDialog* CanvasToolbar::openCustomColor(bool forText) {
  auto* dialog = new HsvColorPickerDialog(forText ? inputs_.textColor : inputs_.drawingColor, theme_, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The colour is read from the sliders on acceptance, while the dialog still exists. Cancelling
  // reports nothing and leaves the recent colours alone.
  connect(dialog, &QDialog::accepted, this, [this, dialog, forText] { chooseColor(forText, dialog->currentColor()); });
  projects::showHomeDialog(this, dialog, theme_);
  return dialog;
}

// Like the colour popup, but with a "No fill" row on top and no custom colour. A fill is reported
// straight to the callback without going through chooseColor, so it does not enter the recent
// colours, though they are offered here.
QFrame* CanvasToolbar::openFillPopup() {
  QFrame* popup = makePopup(kColorPopupWidth);
  auto* column = new QVBoxLayout(popup);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(4);
  const ColorScheme s = projects::schemeOf(theme_);
  auto* none = new QWidget(popup);
  auto* noneRow = new QHBoxLayout(none);
  noneRow->setContentsMargins(0, 0, 0, 8);
  auto* noneSwatch = new ColorSwatchButton(std::nullopt, 28, theme_, none);
  noneSwatch->setSelected(!inputs_.fillColor);
  noneSwatch->setAccessibleName(QStringLiteral("No fill"));
  auto* noneText = new QLabel(QStringLiteral("No fill"), none);
  projects::styleLabel(noneText, theme_.textTheme.bodySmall, s.onSurface);
  noneRow->addWidget(noneSwatch);
  noneRow->addWidget(noneText, 1);
  column->addWidget(none);
  connect(noneSwatch, &QAbstractButton::clicked, this, [this, popup] {
    // An empty optional stands for no fill, as it does in the inputs and in the swatch's painting.
    if (callbacks_.onFillColorChanged) callbacks_.onFillColorChanged(std::nullopt);
    popup->close();
  });
  const std::optional<QColor> fill = inputs_.fillColor;
  addSwatches(
      column, popup, QStringLiteral("Select fill "), [fill](const QColor& c) { return fill && fill->rgba() == c.rgba(); },
      [this, popup](const QColor& c) {
        if (callbacks_.onFillColorChanged) callbacks_.onFillColorChanged(c);
        popup->close();
      });
  showPopup(popup, fill_, kColorPopupWidth, 180);
  return popup;
}

namespace {

// The line preview of the width popup.
class WidthLinePreview : public QWidget {
 public:
  WidthLinePreview(double width, QColor color, QWidget* parent) : QWidget(parent), width_(width), color_(color) {
    setFixedWidth(120);
    setWidth(width);
  }
  void setWidth(double width) {
    width_ = width;
    // Only the widget's height is limited, to between 4 and 20 px: a 1 px line gets a strip 4 px
    // high, while the painter still receives the true width of 1.
    setFixedHeight(int(std::clamp(width, 4.0, 20.0)));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    StrokeLinePreviewPainter(width_, color_).paint(painter, size());
  }

 private:
  double width_;
  QColor color_;
};

}  // namespace

// The popup stays open while the slider moves, and each step is reported at once, so the owner can
// receive many values during one drag.
QFrame* CanvasToolbar::openWidthPopup() {
  QFrame* popup = makePopup(kWidthPopupWidth);
  auto* column = new QVBoxLayout(popup);
  column->setContentsMargins(12, 8, 12, 8);
  auto* label = new QLabel(widthText(inputs_.strokeWidth), popup);
  label->setObjectName(QStringLiteral("strokeWidthLabel"));
  projects::styleLabel(label, theme_.textTheme.labelSmall, projects::schemeOf(theme_).onSurface);
  auto* slider = new QSlider(Qt::Horizontal, popup);
  slider->setObjectName(QStringLiteral("strokeWidthSlider"));
  slider->setAccessibleName(QStringLiteral("Stroke width"));
  slider->setRange(1, 20);
  // The slider takes whole steps from 1 to 20: a width of 0.2 starts at 1, 2.5 at 3 and 35 at 20.
  // As the signal is connected further down, setting this start value does not report a change.
  slider->setValue(int(std::round(std::clamp(inputs_.strokeWidth, 1.0, 20.0))));
  auto* preview = new WidthLinePreview(slider->value(), inputs_.drawingColor, popup);
  column->addWidget(label);
  column->addWidget(slider);
  column->addWidget(preview, 0, Qt::AlignHCenter);
  // The label and preview are updated directly, since refresh knows only the toolbar's own buttons
  // and not what an open popup holds.
  connect(slider, &QSlider::valueChanged, this, [this, label, preview](int value) {
    label->setText(widthText(value));
    preview->setWidth(value);
    if (callbacks_.onStrokeWidthChanged) callbacks_.onStrokeWidthChanged(value);
  });
  showPopup(popup, width_, kWidthPopupWidth, 80);
  return popup;
}

}  // namespace tellwick::idea_boards
