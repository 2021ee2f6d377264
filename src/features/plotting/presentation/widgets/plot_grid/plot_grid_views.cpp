/*
 * Paints the three parts of the plot grid and turns mouse and key input on them into taps and row
 * moves. The parts read one shared model through a const pointer and draw straight from it, so
 * there are no child widgets per cell and a model change shows after a refresh or repaint. A
 * position is found by adding the scroll offset to a viewport point and dividing by the cell size;
 * painting does the reverse. Each part keeps its own current item for the keys and clamps it on
 * reading. Choosing or moving something is reported by signal, and the views leave the model as it
 * is.
 */
#include "features/plotting/presentation/widgets/plot_grid/plot_grid_views.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>

#include "features/plotting/utils/color_utils.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::plotting {

namespace {

// The alpha that colorFromHex returns is kept, since fromRgba reads it where the plain QColor
// constructor for a QRgb would drop it.
QColor plotlineColor(const PlotlineEntity& plotline) {
  return QColor::fromRgba(colorFromHex(plotline.color));
}

// Where the keys act: a ring just inside the focused item's box.
void paintKeyRing(QPainter& painter, const QRectF& box, const QColor& color) {
  // A 2 px pen straddles the line it draws, so the rectangle is pulled in by a pixel for the
  // stroke to stay in the box. For a box from 0 to 180 the line runs from 1 to 178 and the stroke
  // covers 0 to 179.
  painter.setPen(QPen(color, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(box.adjusted(1, 1, -2, -2));
}

// Orders two points of one cell by creation time. The id settles a tie, so the winner does not
// depend on the order in which the points were loaded.
bool firstOfCell(const PlotPointEntity& a, const PlotPointEntity& b) {
  if (const int c = a.createdAt.compareTo(b.createdAt); c != 0) return c < 0;
  return a.id < b.id;
}

}  // namespace

// Must run after each change to plotPoints, because the lookup holds indices into that vector. A
// cell's first point claims the slot and a later one takes it over when it sorts earlier: with
// points 0 and 3 in one cell and 3 created first, the slot goes from 0 to 3.
void PlotGridModel::rebuildLookup() {
  lookup_.clear();
  for (std::size_t i = 0; i < plotPoints.size(); ++i) {
    const PlotPointEntity& point = plotPoints[i];
    auto [slot, added] = lookup_[point.sceneId].try_emplace(point.plotlineId, i);
    if (!added && firstOfCell(point, plotPoints[slot->second])) slot->second = i;
  }
}

// Null means an index out of range or a cell without a point. The pointer leads into plotPoints,
// so it lasts until that vector is changed.
const PlotPointEntity* PlotGridModel::pointAt(int row, int column) const {
  if (row < 0 || row >= rows() || column < 0 || column >= columns()) return nullptr;
  const auto scene = lookup_.find(scenes[static_cast<std::size_t>(row)].id);
  if (scene == lookup_.end()) return nullptr;
  const auto cell = scene->second.find(plotlines[static_cast<std::size_t>(column)].id);
  return cell == scene->second.end() ? nullptr : &plotPoints[cell->second];
}

// The column must be in range, since it is used as an index unchecked. A cell without a point
// still gets its colour and size and keeps the default texts.
PlotGridCell PlotGridModel::cellAt(int row, int column, const PlotGridMetrics& metrics) const {
  PlotGridCell cell;
  cell.color = plotlineColor(plotlines[static_cast<std::size_t>(column)]);
  cell.width = metrics.cellWidth;
  cell.height = metrics.cellHeight;
  if (const PlotPointEntity* point = pointAt(row, column)) {
    cell.synopsis = QString::fromStdString(point->synopsis);
    cell.notes = QString::fromStdString(point->notes);
    cell.keyMoment = point->isKeyMoment;
  }
  return cell;
}

// Either animation's steps come out as changed(), so a view needs one connection to repaint for
// both fades.
HoverFade::HoverFade(QObject* parent)
    : QObject(parent), in_(new QVariantAnimation(this)), out_(new QVariantAnimation(this)) {
  for (QVariantAnimation* a : {in_, out_}) {
    a->setDuration(200);
    connect(a, &QVariantAnimation::valueChanged, this, &HoverFade::changed);
  }
}

// The item being left fades out from the tint it had reached, so a quick pass does not flash: left
// after 100 of its 200 ms, it goes from 0.5 down to 0. That amount has to be read before current_
// and the animations change. One item at a time can fade out, so an older one still fading loses
// its tint at once.
void HoverFade::hover(int item) {
  if (item == current_) return;
  const double left = amount(current_);
  out_->stop();
  previous_ = current_;
  out_->setStartValue(left);
  out_->setEndValue(0.0);
  if (previous_ >= 0) out_->start();
  in_->stop();
  current_ = item;
  in_->setStartValue(0.0);
  in_->setEndValue(1.0);
  if (current_ >= 0) in_->start();
  emit changed();
}

// The tint from 0 to 1 for one item. A stopped fade-in means the current item has reached full
// tint, and a stopped fade-out means the previous one has none left.
double HoverFade::amount(int item) const {
  if (item < 0) return 0;
  if (item == current_) return in_->state() == QAbstractAnimation::Running ? in_->currentValue().toDouble() : 1.0;
  if (item == previous_ && out_->state() == QAbstractAnimation::Running) return out_->currentValue().toDouble();
  return 0;
}

// --- the body ---

PlotGridBody::PlotGridBody(const PlotGridModel* model, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model), hover_(new HoverFade(this)) {
  setObjectName(QStringLiteral("plotGridBody"));
  setFrameShape(QFrame::NoFrame);
  viewport()->setMouseTracking(true);
  // Qt does not clear the viewport before painting with this set, so paintEvent has to fill the
  // exposed area itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  connect(hover_, &HoverFade::changed, viewport(), qOverload<>(&QWidget::update));
  setFocusPolicy(Qt::StrongFocus);
}

// The scroll step is a third of a cell, so three steps move by about one cell. The header strip's
// wheel handling builds on the sideways step.
void PlotGridBody::setLook(const PlotGridLook& look, const PlotGridMetrics& metrics) {
  look_ = look;
  metrics_ = metrics;
  horizontalScrollBar()->setSingleStep(metrics.cellWidth / 3);
  verticalScrollBar()->setSingleStep(metrics.cellHeight / 3);
  refresh();
}

void PlotGridBody::refresh() {
  updateRanges();
  viewport()->update();
}

// The range is the part of the content that does not fit: 10 columns of 180 px in a 1000 px
// viewport scroll from 0 to 800. Content smaller than the view gives 0. The scroll bar pulls its
// value into a new range by itself, so a shrunken grid does not stay scrolled past its end.
void PlotGridBody::updateRanges() {
  const QSize view = viewport()->size();
  const int width = model_->columns() * metrics_.cellWidth;
  const int height = model_->rows() * metrics_.cellHeight;
  horizontalScrollBar()->setPageStep(view.width());
  horizontalScrollBar()->setRange(0, std::max(0, width - view.width()));
  verticalScrollBar()->setPageStep(view.height());
  verticalScrollBar()->setRange(0, std::max(0, height - view.height()));
}

void PlotGridBody::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateRanges();
}

// With cells 180 px wide and a scroll position of 100, column 2 starts at 360 - 100 = 260. Cells
// scrolled out of view get coordinates outside the viewport, which setCurrent relies on.
QRect PlotGridBody::cellRect(int row, int column) const {
  return QRect(column * metrics_.cellWidth - horizontalScrollBar()->value(),
               row * metrics_.cellHeight - verticalScrollBar()->value(), metrics_.cellWidth, metrics_.cellHeight);
}

// The reverse of cellRect, with nothing returned beyond the last row or column.
std::optional<std::pair<int, int>> PlotGridBody::cellAt(const QPoint& p) const {
  if (metrics_.cellWidth <= 0 || metrics_.cellHeight <= 0) return std::nullopt;
  const int x = p.x() + horizontalScrollBar()->value();
  const int y = p.y() + verticalScrollBar()->value();
  // Integer division rounds toward zero, so without this test a point at -5, reached when a press
  // is dragged out of the viewport, would count as the first row or column.
  if (x < 0 || y < 0) return std::nullopt;
  const int column = x / metrics_.cellWidth;
  const int row = y / metrics_.cellHeight;
  if (row >= model_->rows() || column >= model_->columns()) return std::nullopt;
  return std::pair{row, column};
}

void PlotGridBody::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect exposed = event->rect();
  painter.fillRect(exposed, look_.surface);
  if (model_->rows() == 0 || model_->columns() == 0) return;
  const int sx = horizontalScrollBar()->value();
  const int sy = verticalScrollBar()->value();
  // The exposed rectangle is turned into a span of cells and the rest is skipped. Exposed from 0
  // to 599 with a scroll position of 200 and 180 px cells, columns 200 / 180 = 1 to 799 / 180 = 4
  // are painted.
  const int firstColumn = std::max(0, (exposed.left() + sx) / metrics_.cellWidth);
  const int lastColumn = std::min(model_->columns() - 1, (exposed.right() + sx) / metrics_.cellWidth);
  const int firstRow = std::max(0, (exposed.top() + sy) / metrics_.cellHeight);
  const int lastRow = std::min(model_->rows() - 1, (exposed.bottom() + sy) / metrics_.cellHeight);
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = firstColumn; column <= lastColumn; ++column) {
      const PlotGridCell cell = model_->cellAt(row, column, metrics_);
      const double x = column * metrics_.cellWidth - sx;
      const double y = row * metrics_.cellHeight - sy;
      // Hover items are numbered row by row, the same way as in mouseMoveEvent: row 2, column 1 of
      // 4 columns is item 9. Both places have to use the same formula.
      cell.paint(painter, x, y, look_, hover_->amount(row * model_->columns() + column));
      if (hasFocus() && currentCell() == std::pair{row, column}) {
        paintKeyRing(painter, QRectF(x, y, metrics_.cellWidth, metrics_.cellHeight), look_.primary);
      }
      // An empty pressed_ equals no pair, so nothing is splashed while no cell is held down.
      if (pressed_ == std::pair{row, column}) {
        // The press splash.
        QColor splash = cell.color;
        splash.setAlpha(30);
        painter.fillRect(QRectF(x, y, metrics_.cellWidth - 1, metrics_.cellHeight - 1), splash);
      }
    }
  }
}

// A stored (5, 2) in a grid cut to 3 rows reads as (2, 2). The inner max keeps the upper bound
// from becoming -1, which std::clamp does not allow. An empty grid therefore yields (0, 0), which
// is no real cell, and callers have to check for that.
std::pair<int, int> PlotGridBody::currentCell() const {
  // The model may have shrunk since the cell was chosen.
  return {std::clamp(current_.first, 0, std::max(0, model_->rows() - 1)),
          std::clamp(current_.second, 0, std::max(0, model_->columns() - 1))};
}

// Takes positions one step outside the grid and clamps them, so the arrow keys stop at the edges
// instead of wrapping. It also renews the accessible texts and the ring.
void PlotGridBody::setCurrent(int row, int column, bool reveal) {
  current_ = {row, column};
  current_ = currentCell();
  const auto [r, c] = current_;
  // False when the grid has no rows or no columns, where the clamped position points at nothing.
  if (r < model_->rows() && c < model_->columns()) {
    // Taken once, before scrolling: the sideways scroll shifts left and right alone, so top and
    // bottom still hold for the vertical step. In a 600 px view a cell from 540 to 719 scrolls by
    // 719 - 599 = 120, just enough to bring its right edge in. A cell larger than the view has its
    // near edge tested first.
    const QRect cell = cellRect(r, c);
    const QRect view = viewport()->rect();
    QScrollBar* across = horizontalScrollBar();
    QScrollBar* down = verticalScrollBar();
    // Focus alone never scrolls: a click's focus comes before its press.
    if (reveal && cell.left() < view.left()) across->setValue(across->value() + cell.left() - view.left());
    else if (reveal && cell.right() > view.right()) across->setValue(across->value() + cell.right() - view.right());
    if (reveal && cell.top() < view.top()) down->setValue(down->value() + cell.top() - view.top());
    else if (reveal && cell.bottom() > view.bottom()) down->setValue(down->value() + cell.bottom() - view.bottom());
    const PlotPointEntity* point = model_->pointAt(r, c);
    setAccessibleName(QString::fromStdString(model_->scenes[static_cast<std::size_t>(r)].title) +
                      QStringLiteral(", ") +
                      QString::fromStdString(model_->plotlines[static_cast<std::size_t>(c)].name));
    setAccessibleDescription(point && !point->synopsis.empty() ? QString::fromStdString(point->synopsis)
                                                               : QStringLiteral("Empty"));
  }
  viewport()->update();
}

void PlotGridBody::keyPressEvent(QKeyEvent* event) {
  // Keypad keys such as its Enter carry this flag, so it is masked out before checking that no
  // modifier is held.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (model_->rows() == 0 || model_->columns() == 0 || mods != Qt::NoModifier) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  // Copies of the clamped position, so a tap reports a cell that exists even if the model shrank
  // after the cell was chosen.
  const auto [row, column] = currentCell();
  switch (event->key()) {
    case Qt::Key_Left: setCurrent(row, column - 1, true); break;
    case Qt::Key_Right: setCurrent(row, column + 1, true); break;
    case Qt::Key_Up: setCurrent(row - 1, column, true); break;
    case Qt::Key_Down: setCurrent(row + 1, column, true); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: emit cellTapped(row, column); break;
    // Other keys go to the scroll area, which scrolls by page on Page Up and Page Down.
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

void PlotGridBody::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  const auto [row, column] = currentCell();
  // Stores the clamped cell again and refreshes its accessible texts, since the model may have
  // changed while the focus was elsewhere.
  setCurrent(row, column, false);
}

// The ring is painted while the body has focus, so losing it needs a repaint to take the ring
// away.
void PlotGridBody::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

// The pointer leaves the viewport, not the scroll area around it, so the Leave event is caught
// here to fade the last hover tint. The base class still gets the event.
bool PlotGridBody::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Leave) hover_->hover(-1);
  return QAbstractScrollArea::viewportEvent(event);
}

void PlotGridBody::mouseMoveEvent(QMouseEvent* event) {
  const auto cell = cellAt(event->position().toPoint());
  hover_->hover(cell ? cell->first * model_->columns() + cell->second : -1);
  setCursor(cell ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PlotGridBody::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = cellAt(event->position().toPoint());
  // The keys carry on from the clicked cell. A press outside the cells keeps the earlier one.
  if (pressed_) current_ = *pressed_;
  viewport()->update();
}

void PlotGridBody::mouseReleaseEvent(QMouseEvent* event) {
  // The press is taken and cleared first, so the splash goes away however the release ends and no
  // press is left over while cellTapped is handled.
  const auto pressed = std::exchange(pressed_, std::nullopt);
  viewport()->update();
  if (event->button() != Qt::LeftButton || !pressed) return;
  // A press on one cell released over another taps neither, which lets the user back out by
  // dragging away.
  if (cellAt(event->position().toPoint()) == pressed) emit cellTapped(pressed->first, pressed->second);
}

// --- the header strip ---

PlotGridHeaderStrip::PlotGridHeaderStrip(const PlotGridModel* model, QScrollBar* sideways, QWidget* parent)
    : QWidget(parent), model_(model), sideways_(sideways), hover_(new HoverFade(this)) {
  setObjectName(QStringLiteral("plotGridHeaders"));
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  connect(hover_, &HoverFade::changed, this, qOverload<>(&QWidget::update));
  // The strip has no scroll position of its own. It reads the body's scroll bar while painting, so
  // a repaint is all it needs when that moves.
  connect(sideways, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

// Clamped on reading, as the model may have lost columns since. Without columns it gives 0, which
// is not a real column.
int PlotGridHeaderStrip::currentColumn() const { return std::clamp(current_, 0, std::max(0, model_->columns() - 1)); }

void PlotGridHeaderStrip::setCurrent(int column, bool reveal) {
  current_ = column;
  current_ = currentColumn();
  if (current_ < model_->columns()) {
    // In content coordinates, not those of the strip. Column 4 at 180 px starts at 720; in a 600
    // px strip scrolled to 0 its end at 900 lies outside, so the bar goes to 900 - 600 = 300. The
    // body follows because the bar is its own.
    const int left = current_ * metrics_.cellWidth;
    if (reveal && sideways_) {
      if (left < sideways_->value()) sideways_->setValue(left);
      else if (left + metrics_.cellWidth > sideways_->value() + width())
        sideways_->setValue(left + metrics_.cellWidth - width());
    }
    setAccessibleName(QString::fromStdString(model_->plotlines[static_cast<std::size_t>(current_)].name));
    setAccessibleDescription(QStringLiteral("Plotline %1 of %2").arg(current_ + 1).arg(model_->columns()));
  }
  update();
}

void PlotGridHeaderStrip::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is ignored, so the keypad's Enter works like Return.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (model_->columns() == 0 || mods != Qt::NoModifier) return QWidget::keyPressEvent(event);
  const int column = currentColumn();
  switch (event->key()) {
    case Qt::Key_Left: setCurrent(column - 1, true); break;
    case Qt::Key_Right: setCurrent(column + 1, true); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: emit headerTapped(column); break;
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

void PlotGridHeaderStrip::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // The header is not scrolled into view here, as focus from a click comes before the press and
  // would move the strip under the pointer.
  setCurrent(currentColumn(), false);
}

void PlotGridHeaderStrip::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void PlotGridHeaderStrip::setLook(const PlotGridLook& look, const PlotGridMetrics& metrics) {
  look_ = look;
  metrics_ = metrics;
  setFixedHeight(metrics.headerHeight);
  update();
}

// Gives -1 for a point before the first or past the last column, the same value that HoverFade
// takes as nothing hovered.
int PlotGridHeaderStrip::columnAt(const QPoint& point) const {
  if (metrics_.cellWidth <= 0) return -1;
  // The pointer to the bar turns null when the bar is destroyed, and the strip then acts as if
  // scrolled to 0.
  const int x = point.x() + (sideways_ ? sideways_->value() : 0);
  const int column = x < 0 ? -1 : x / metrics_.cellWidth;
  return column < model_->columns() ? column : -1;
}

void PlotGridHeaderStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), look_.surface);
  const int sx = sideways_ ? sideways_->value() : 0;
  // Goes through all columns and skips those out of sight. Scrolled to 400 with 180 px columns,
  // column 1 ends at -40 and is skipped, while column 2 starts at -40 and is painted in part.
  for (int column = 0; column < model_->columns(); ++column) {
    const int x = column * metrics_.cellWidth - sx;
    if (x + metrics_.cellWidth < 0 || x > width()) continue;
    const PlotlineEntity& line = model_->plotlines[static_cast<std::size_t>(column)];
    PlotGridHeader header{QString::fromStdString(line.name), plotlineColor(line), double(metrics_.cellWidth),
                          double(metrics_.headerHeight)};
    header.paint(painter, x, 0, look_, hover_->amount(column));
    if (hasFocus() && column == currentColumn()) {
      paintKeyRing(painter, QRectF(x, 0, metrics_.cellWidth, metrics_.headerHeight), look_.primary);
    }
  }
}

void PlotGridHeaderStrip::mouseMoveEvent(QMouseEvent* event) {
  const int column = columnAt(event->position().toPoint());
  hover_->hover(column);
  setCursor(column >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PlotGridHeaderStrip::leaveEvent(QEvent*) { hover_->hover(-1); }

void PlotGridHeaderStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = columnAt(event->position().toPoint());
  // The keys go on from the pressed header. A press past the last column leaves pressed_ at -1 and
  // the current header as it was.
  if (pressed_ >= 0) current_ = pressed_;
}

void PlotGridHeaderStrip::mouseReleaseEvent(QMouseEvent* event) {
  // Cleared before the signal goes out, so no press is left over while headerTapped is handled.
  const int pressed = std::exchange(pressed_, -1);
  if (event->button() == Qt::LeftButton && pressed >= 0 && columnAt(event->position().toPoint()) == pressed) {
    emit headerTapped(pressed);
  }
}

void PlotGridHeaderStrip::wheelEvent(QWheelEvent* event) {
  // The strip scrolls sideways with the body it sits above.
  if (!sideways_) return;
  // A wheel that turns sideways is followed as such, and a plain vertical one moves the strip
  // sideways too.
  const QPoint delta = event->angleDelta();
  const int steps = (delta.x() != 0 ? delta.x() : delta.y()) / 120;
  // A wheel notch is 120 units, and three single steps of a third of a cell make about one column
  // per notch. Turning away from the user is positive and lowers the scroll value.
  sideways_->setValue(sideways_->value() - steps * sideways_->singleStep() * 3);
  event->accept();
}

// --- the scene-title column ---

PlotGridSceneColumn::PlotGridSceneColumn(const PlotGridModel* model, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model) {
  setObjectName(QStringLiteral("plotGridScenes"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The bar is hidden but still holds the vertical position and its range, which painting, hit
  // tests and the tie to the body all use.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
}

// Clamped on reading like the body's current cell, with 0 for a column without rows.
int PlotGridSceneColumn::currentRow() const { return std::clamp(current_, 0, std::max(0, model_->rows() - 1)); }

void PlotGridSceneColumn::setCurrent(int row, bool reveal) {
  current_ = row;
  current_ = currentRow();
  if (current_ < model_->rows()) {
    QScrollBar* down = verticalScrollBar();
    // In content coordinates. Row 9 at 60 px ends at 600; with a 400 px viewport scrolled to 0 the
    // bar goes to 600 - 400 = 200, which puts the row at the bottom edge.
    const int top = current_ * metrics_.cellHeight;
    if (reveal && top < down->value()) down->setValue(top);
    else if (reveal && top + metrics_.cellHeight > down->value() + viewport()->height())
      down->setValue(top + metrics_.cellHeight - viewport()->height());
    setAccessibleName(QString::fromStdString(model_->scenes[static_cast<std::size_t>(current_)].title));
    setAccessibleDescription(QStringLiteral("Scene %1 of %2").arg(current_ + 1).arg(model_->rows()));
  }
  viewport()->update();
}

void PlotGridSceneColumn::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  // Ctrl is let through here, unlike in the other two views, because with Up or Down it moves the
  // scene itself.
  if (model_->rows() == 0 || (mods != Qt::NoModifier && mods != Qt::ControlModifier)) {
    return QAbstractScrollArea::keyPressEvent(event);
  }
  const int row = currentRow();
  const bool ctrl = mods == Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_Up:
      // At the top Ctrl+Up moves nothing, yet the key still counts as handled and does not fall
      // through to plain scrolling.
      if (ctrl && row > 0) {
        current_ = row - 1;  // the scene goes up and the keys stay on it
        emit rowMoved(row, row - 1);
      } else if (!ctrl) {
        setCurrent(row - 1, true);
      }
      break;
    case Qt::Key_Down:
      if (ctrl && row + 1 < model_->rows()) {
        // Set before the signal, so that a model reordered while the signal is handled finds the
        // ring's row already on the moved scene.
        current_ = row + 1;
        // The target counts places with the row still in the list: moving row 1 down sends 3, and
        // once it is taken out it lands at index 2. Sending row + 1 would name the row's own lower
        // edge and so no move.
        emit rowMoved(row, row + 2);
      } else if (!ctrl) {
        setCurrent(row + 1, true);
      }
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (ctrl) return QAbstractScrollArea::keyPressEvent(event);
      emit titleTapped(row);
      break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

void PlotGridSceneColumn::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  setCurrent(currentRow(), false);
}

void PlotGridSceneColumn::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void PlotGridSceneColumn::setLook(const PlotGridLook& look, const PlotGridMetrics& metrics) {
  look_ = look;
  metrics_ = metrics;
  setFixedWidth(metrics.titleWidth);
  verticalScrollBar()->setSingleStep(metrics.cellHeight / 3);
  refresh();
}

// Shortens the viewport by the height of the body's sideways bar. Both viewports are then equally
// high and have the same vertical range, so the last rows line up when scrolled to the end.
void PlotGridSceneColumn::setBottomInset(int inset) { setViewportMargins(0, 0, 0, inset); }

// Sets the range as the body does for its rows. The position is kept unless it lies past the new
// end, where the bar pulls it back.
void PlotGridSceneColumn::refresh() {
  const int height = model_->rows() * metrics_.cellHeight;
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
  viewport()->update();
}

void PlotGridSceneColumn::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  refresh();
}

// Gives -1 above the first and below the last row.
int PlotGridSceneColumn::rowAt(const QPoint& p) const {
  if (metrics_.cellHeight <= 0) return -1;
  const int y = p.y() + verticalScrollBar()->value();
  const int row = y < 0 ? -1 : y / metrics_.cellHeight;
  return row < model_->rows() ? row : -1;
}

// Rounds to the nearest row edge, so the middle of a row divides its upper gap from its lower one.
// With 60 px rows, y = 85 gives 1 and y = 95 gives 2. Clamped to 0..rows, so dragging past either
// end means the first or last place.
int PlotGridSceneColumn::gapAt(int viewportY) const {
  const double y = viewportY + verticalScrollBar()->value();
  const int gap = static_cast<int>(y / metrics_.cellHeight + 0.5);
  return std::clamp(gap, 0, model_->rows());
}

void PlotGridSceneColumn::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), look_.surface);
  const int sy = verticalScrollBar()->value();
  // The divisor is held to at least 1, so painting before setLook has given a row height does not
  // divide by zero.
  const int first = std::max(0, (event->rect().top() + sy) / std::max(1, metrics_.cellHeight));
  const int last = std::min(model_->rows() - 1, (event->rect().bottom() + sy) / std::max(1, metrics_.cellHeight));
  const QFontMetricsF numberMetrics(look_.rowNumber);
  for (int row = first; row <= last; ++row) {
    const binder::DocumentEntity& scene = model_->scenes[static_cast<std::size_t>(row)];
    const QRectF box(0, row * metrics_.cellHeight - sy, metrics_.titleWidth, metrics_.cellHeight);
    if (dragging_ && row == pressedRow_) painter.fillRect(box, QColor(look_.primary.red(), look_.primary.green(),
                                                                      look_.primary.blue(), 24));
    painter.setPen(look_.dimmed());
    const QRectF handle(box.left(), box.top(), PlotGridMetrics::handleWidth, box.height());
    fonts::paintIcon(painter, QRectF(handle.center().x() - 8, handle.center().y() - 8, 16, 16),
                     QStringLiteral("drag_indicator"), false);
    const QRectF tap = box.adjusted(PlotGridMetrics::handleWidth, 0, -8, 0);
    const QString number = QString::number(row + 1);
    const double numberWidth = numberMetrics.horizontalAdvance(number);
    fonts::paintIcon(painter, QRectF(tap.left(), tap.center().y() - 7, 14, 14),
                     sceneTypeIcon(QString::fromStdString(binder::documentTypeName(scene.documentType))), false);
    painter.setFont(look_.rowNumber);
    painter.drawText(QRectF(tap.left() + 18, tap.top(), numberWidth + 2, tap.height()), Qt::AlignVCenter, number);
    // The title starts after the icon, the number and a gap, so it shifts with the number's
    // digits: a number 14 px wide puts it 18 + 14 + 8 = 40 px into the tap area.
    const QRectF title = tap.adjusted(18 + numberWidth + 8, 0, 0, 0);
    painter.setPen(look_.onSurface);
    painter.setFont(look_.sceneTitle);
    const QFontMetricsF titleMetrics(look_.sceneTitle);
    // Two lines at most, the second ending with an ellipsis.
    const QString text = QString::fromStdString(scene.title);
    // An empty result marks a title too wide for one line, which is then broken below.
    QString shown = titleMetrics.horizontalAdvance(text) <= title.width() ? text : QString();
    if (shown.isEmpty()) {
      // Shortens the text until the first line fits, then goes back to the last space in it. If
      // "The long ro" is what fits of "The long road home", the cut goes from 11 to 8 and the
      // lines read "The long" and "road home". A first word wider than the line is broken where it
      // stops fitting.
      int cut = text.size();
      while (cut > 0 && titleMetrics.horizontalAdvance(text.left(cut)) > title.width()) --cut;
      const int space = text.left(cut).lastIndexOf(QLatin1Char(' '));
      if (space > 0) cut = space;
      shown = text.left(cut) + QLatin1Char('\n') +
              titleMetrics.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, title.width());
    }
    painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft, shown);
    paintCellBorders(painter, box, look_.divider);
    if (hasFocus() && row == currentRow()) paintKeyRing(painter, box, look_.primary);
  }
  if (dragging_ && dropGap_ >= 0) {
    // A bar 3 px thick, centred on the edge between two rows.
    painter.fillRect(QRectF(0, dropGap_ * metrics_.cellHeight - sy - 1, metrics_.titleWidth, 3), look_.primary);
  }
}

void PlotGridSceneColumn::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  pressedRow_ = rowAt(p);
  if (pressedRow_ >= 0) current_ = pressedRow_;
  // Decides at the press whether this is a drag or a tap: moves reorder if it began on the handle,
  // and a release there does not open the scene.
  onHandle_ = pressedRow_ >= 0 && p.x() < PlotGridMetrics::handleWidth;
  dragY_ = p.y();
}

void PlotGridSceneColumn::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // Without a press on a handle a move just sets the cursor, with an open hand over the handle to
  // show that it can be dragged.
  if (pressedRow_ < 0 || !onHandle_) {
    const int row = rowAt(p);
    viewport()->setCursor(row >= 0 && p.x() < PlotGridMetrics::handleWidth ? Qt::OpenHandCursor
                          : row >= 0                                       ? Qt::PointingHandCursor
                                                                           : Qt::ArrowCursor);
    return;
  }
  // The first 4 px are ignored so that a shaky click does not become a drag. Once begun, the drag
  // goes on even when the pointer returns to where it started.
  if (!dragging_ && std::abs(p.y() - dragY_) < 4) return;
  dragging_ = true;
  viewport()->setCursor(Qt::ClosedHandCursor);
  // Near an edge the column scrolls, and the body with it.
  if (p.y() < 16) verticalScrollBar()->setValue(verticalScrollBar()->value() - metrics_.cellHeight / 4);
  if (p.y() > viewport()->height() - 16) {
    verticalScrollBar()->setValue(verticalScrollBar()->value() + metrics_.cellHeight / 4);
  }
  // Worked out after the edge scrolling above, since the gap depends on the new scroll position.
  dropGap_ = gapAt(p.y());
  viewport()->update();
}

void PlotGridSceneColumn::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The drag state is taken and reset before any signal, so the column is idle again, with its
  // drop line gone, when a handler changes the model.
  const int pressed = std::exchange(pressedRow_, -1);
  const bool dragged = std::exchange(dragging_, false);
  const int gap = std::exchange(dropGap_, -1);
  viewport()->unsetCursor();
  viewport()->update();
  if (pressed < 0) return;
  if (dragged) {
    // The gaps on both sides of the dragged row leave it where it is. For row 2, gaps 2 and 3 send
    // nothing, while gap 4 sends (2, 4) and the row ends up at index 3.
    if (gap != pressed && gap != pressed + 1) emit rowMoved(pressed, gap);
    return;
  }
  if (!onHandle_ && rowAt(event->position().toPoint()) == pressed) emit titleTapped(pressed);
}

}  // namespace tellwick::plotting
