/*
 * Lets the user reorder and show or hide outliner columns on a working copy, which becomes a
 * result only on Apply. order_ and visible_ hold that copy as column ids, and rebuildRows()
 * recreates one row per known id after each reset or completed drag. The handles send their mouse
 * events through eventFilter() to beginDrag(), dragTo() and endDrag(), which turn a vertical
 * position into a gap between rows. Ids that are not known columns get no row but stay in order_,
 * so row positions and positions in order_ can differ; moveListedColumn() translates between them.
 */
#include "features/plotting/presentation/widgets/outliner/outliner_column_picker_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/utils/responsive.h"
#include "core/widgets/home_style.h"

namespace tellwick::plotting {

namespace {

constexpr int kRowHeight = 44;

bool isKnown(const std::string& id) { return outlinerColumnFromId(id).has_value(); }

}  // namespace

// Both from and to count known ids only, and to names a gap as it was before the removal. With A,
// x, B, C where x is unknown, moving A (0) to gap 2 makes to 1 after the adjustment; removing A
// leaves x, B, C, and inserting before the second known id gives x, B, A, C.
std::vector<std::string> moveListedColumn(std::vector<std::string> order, int from, int to) {
  std::vector<std::size_t> listed;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (isKnown(order[i])) listed.push_back(i);
  }
  const int count = static_cast<int>(listed.size());
  // An index out of range returns the order unchanged. That includes from == count, which
  // endDrag() passes if the dragged column is no longer listed.
  if (from < 0 || from >= count) return order;
  to = std::clamp(to, 0, count);
  // Taking the item out moves the later gaps down by one. The gaps directly above and below the
  // item therefore both end up equal to from and change nothing.
  if (to > from) --to;
  if (to == from) return order;
  const std::string moved = order[listed[static_cast<std::size_t>(from)]];
  order.erase(order.begin() + static_cast<std::ptrdiff_t>(listed[static_cast<std::size_t>(from)]));
  // The positions are collected again because erasing shifted the indices after the removed item.
  std::vector<std::size_t> rest;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (isKnown(order[i])) rest.push_back(i);
  }
  if (to < static_cast<int>(rest.size())) {
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(rest[static_cast<std::size_t>(to)]), moved);
  } else {
    // The gap after the last known id means the very end, so the item also lands behind any
    // unknown ids there: A, B, x with A moved to gap 2 becomes B, x, A.
    order.push_back(moved);
  }
  return order;
}

OutlinerColumnPickerDialog::OutlinerColumnPickerDialog(OutlinerColumnConfig config, const ThemeData& theme,
                                                       QWidget* parent)
    : projects::HomeDialog(theme, parent), config_(std::move(config)) {
  setObjectName(QStringLiteral("outlinerColumnPicker"));
  setTitle(QStringLiteral("Configure Columns"));
  order_ = config_.columnOrder;
  // Known columns missing from the saved order are appended, so each of them gets a row even if
  // the configuration does not mention it. Existing entries keep their places.
  for (const OutlinerColumn column : allOutlinerColumns()) {
    const std::string id = outlinerColumnId(column);
    if (std::find(order_.begin(), order_.end(), id) == order_.end()) order_.push_back(id);
  }
  visible_ = config_.visibleColumns;

  const ColorScheme scheme = projects::resolvedScheme(theme);
  auto* content = new QWidget(this);
  content->setFixedSize(340, 480);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* hint = new QLabel(QStringLiteral("Drag to reorder. Toggle visibility with checkboxes."), content);
  hint->setTextFormat(Qt::PlainText);
  hint->setWordWrap(true);
  hint->setFont(projects::homeFont(theme.textTheme.bodySmall));
  QPalette hintPalette = hint->palette();
  hintPalette.setColor(QPalette::WindowText, scheme.onSurfaceVariant);
  hint->setPalette(hintPalette);
  column->addWidget(hint);
  auto* scroll = new QScrollArea(content);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_ = new QWidget(scroll);
  list_->setObjectName(QStringLiteral("outlinerColumnList"));
  rows_ = new QVBoxLayout(list_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  scroll->setWidget(list_);
  column->addWidget(scroll, 1);
  bodyLayout()->addWidget(content);
  // The drop line is a child of the list but not part of its layout, so dragTo() can place it
  // freely and it scrolls along with the rows.
  dropLine_ = new QWidget(list_);
  dropLine_->setAutoFillBackground(true);
  QPalette linePalette = dropLine_->palette();
  linePalette.setColor(QPalette::Window, scheme.primary);
  dropLine_->setPalette(linePalette);
  dropLine_->hide();

  reset_ = addTextButton(QStringLiteral("Reset"));
  cancel_ = addTextButton(QStringLiteral("Cancel"));
  apply_ = addFilledButton(QStringLiteral("Apply"));
  // Reset only replaces the working copy; the defaults take effect through Apply like any other
  // edit, and Cancel still discards them.
  connect(reset_, &QPushButton::clicked, this, [this] {
    const OutlinerColumnConfig defaults = OutlinerColumnConfig::defaults();
    order_ = defaults.columnOrder;
    visible_ = defaults.visibleColumns;
    rebuildRows();
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(apply_, &QPushButton::clicked, this, [this] {
    std::vector<std::string> visible = visible_;
    // The title column cannot be hidden, so its id is added here when the visible list lacks it.
    // Its locked checkbox alone would not do that, because it never toggles and so never writes to
    // visible_.
    if (std::find(visible.begin(), visible.end(), "title") == visible.end()) visible.emplace_back("title");
    // result_ has to be filled before accept(), which emits finished, the signal on which the
    // caller's callback receives the result.
    result_ = config_.copyWith({.columnOrder = order_, .visibleColumns = visible});
    accept();
  });
  rebuildRows();
}

// The order here matches the rows and the numbering that moveListedColumn() uses, so an index into
// this list can be passed to it directly.
std::vector<OutlinerColumn> OutlinerColumnPickerDialog::listedColumns() const {
  std::vector<OutlinerColumn> out;
  for (const auto& id : order_) {
    if (const auto column = outlinerColumnFromId(id)) out.push_back(*column);
  }
  return out;
}

QWidget* OutlinerColumnPickerDialog::rowFor(OutlinerColumn column) const {
  for (const auto& [c, row] : rowWidgets_) {
    if (c == column) return row;
  }
  return nullptr;
}

QCheckBox* OutlinerColumnPickerDialog::checkBoxFor(OutlinerColumn column) const {
  QWidget* row = rowFor(column);
  return row ? row->findChild<QCheckBox*>() : nullptr;
}

QWidget* OutlinerColumnPickerDialog::handleFor(OutlinerColumn column) const {
  QWidget* row = rowFor(column);
  // The title row has no widget of this name, since its icon is a lock, so the result is null for
  // it as well as for a column without a row.
  return row ? row->findChild<QWidget*>(QStringLiteral("dragHandle")) : nullptr;
}

void OutlinerColumnPickerDialog::rebuildRows() {
  for (const auto& entry : rowWidgets_) delete entry.second;
  rowWidgets_.clear();
  const ThemeData& look = theme();
  const ColorScheme scheme = projects::resolvedScheme(look);
  for (const OutlinerColumn column : listedColumns()) {
    const std::string id = outlinerColumnId(column);
    // The title row is always checked, its box is disabled, and its icon gets neither the handle's
    // name nor the event filter, so it can't start a drag.
    const bool locked = column == OutlinerColumn::title;
    auto* row = new QWidget(list_);
    // The id doubles as the object name because eventFilter() reads it back from the handle's
    // parent to learn which column was grabbed.
    row->setObjectName(QString::fromLatin1(outlinerColumnId(column)));
    row->setFixedHeight(kRowHeight);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 0, 4, 0);
    line->setSpacing(8);
    auto* box = new QCheckBox(row);
    // Set before the signal is connected, so filling in the initial state does not run the handler
    // that edits visible_.
    box->setChecked(locked || std::find(visible_.begin(), visible_.end(), id) != visible_.end());
    box->setEnabled(!locked);
    box->setAccessibleName(QString::fromLatin1(outlinerColumnLabel(column)));
    auto* label = new QLabel(QString::fromLatin1(outlinerColumnLabel(column)), row);
    label->setTextFormat(Qt::PlainText);
    label->setFont(projects::homeFont(look.textTheme.bodyLarge));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, locked ? scheme.onSurfaceVariant : scheme.onSurface);
    label->setPalette(palette);
    line->addWidget(box);
    line->addWidget(label, 1);
    auto* icon = new projects::IconView(locked ? QStringLiteral("lock") : QStringLiteral("drag_indicator"), 24,
                                        scheme.onSurfaceVariant, row, false);
    icon->setFixedSize(32, 32);
    if (!locked) {
      icon->setObjectName(QStringLiteral("dragHandle"));
      icon->setCursor(Qt::OpenHandCursor);
      icon->installEventFilter(this);
    }
    line->addWidget(icon);
    // Edits go straight into visible_, which is why a rebuild after a drag keeps the ticks. A
    // newly ticked id is added at the end, so visible_ doesn't follow the column order.
    connect(box, &QCheckBox::toggled, this, [this, id](bool checked) {
      const auto it = std::find(visible_.begin(), visible_.end(), id);
      if (checked && it == visible_.end()) visible_.push_back(id);
      if (!checked && it != visible_.end()) visible_.erase(it);
    });
    rows_->addWidget(row);
    rowWidgets_.emplace_back(column, row);
  }
  rows_->addStretch(1);
  // The stretch of an earlier build goes with it.
  for (int i = rows_->count() - 2; i >= 0; --i) {
    // Runs backwards from the item before the new stretch, so removing one does not shift the
    // indices still to be visited. Without this, old stretches would pile up above the rows and
    // push them down.
    if (rows_->itemAt(i)->spacerItem()) delete rows_->takeAt(i);
  }
  // Rows made later lie above older siblings, so the line is raised again to stay visible over
  // them.
  dropLine_->raise();
}

// The middle of each row is the dividing point. With rows 44 high, y = 20 lies above the first
// row's centre at 21 and gives gap 0, while y = 30 gives gap 1. Below the last centre the result
// is the row count, meaning the end.
int OutlinerColumnPickerDialog::gapAt(int listY) const {
  for (std::size_t i = 0; i < rowWidgets_.size(); ++i) {
    if (listY < rowWidgets_[i].second->geometry().center().y()) return static_cast<int>(i);
  }
  return static_cast<int>(rowWidgets_.size());
}

void OutlinerColumnPickerDialog::beginDrag(OutlinerColumn column) { dragging_ = column; }

void OutlinerColumnPickerDialog::dragTo(int listY) {
  if (!dragging_ || rowWidgets_.empty()) return;
  const int gap = gapAt(listY);
  // The gap after the last row has no row below it to take a position from, so the last row's
  // lower edge is used; the 1 is added because QRect::bottom() is the last pixel inside.
  const int y = gap < static_cast<int>(rowWidgets_.size()) ? rowWidgets_[static_cast<std::size_t>(gap)].second->y()
                                                           : rowWidgets_.back().second->geometry().bottom() + 1;
  // The line is 2 high and straddles the boundary: for a row starting at 88 it covers 87 and 88.
  // At the top it is held at 0 so that it isn't cut off.
  dropLine_->setGeometry(0, std::max(0, y - 1), list_->width(), 2);
  dropLine_->show();
  dropLine_->raise();
}

void OutlinerColumnPickerDialog::endDrag(int listY) {
  dropLine_->hide();
  if (!dragging_) return;
  // The column is copied out before the drag state is cleared, since it is still needed to find
  // the starting index.
  const OutlinerColumn column = *dragging_;
  dragging_.reset();
  const auto listed = listedColumns();
  const auto from = std::find(listed.begin(), listed.end(), column) - listed.begin();
  // gapAt() reads the geometry of the rows as the user sees them, so it has to run before
  // rebuildRows() replaces them.
  order_ = moveListedColumn(order_, static_cast<int>(from), gapAt(listY));
  rebuildRows();
}

bool OutlinerColumnPickerDialog::eventFilter(QObject* watched, QEvent* event) {
  auto* handle = qobject_cast<QWidget*>(watched);
  if (!handle || handle->objectName() != QLatin1String("dragHandle")) return HomeDialog::eventFilter(watched, event);
  const auto listY = [this, handle](QEvent* e) {
    // The position is mapped into the list, whose coordinates include what is scrolled out of
    // view, so the result can be compared with the row geometry.
    return handle->mapTo(list_, static_cast<QMouseEvent*>(e)->position().toPoint()).y();
  };
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
      if (const auto column = outlinerColumnFromId(handle->parentWidget()->objectName().toStdString())) {
        beginDrag(*column);
      }
      return true;
    case QEvent::MouseMove:
      // Moves and releases count only after a left press has set dragging_; others go on to the
      // base class.
      if (!dragging_) break;
      dragTo(listY(event));
      return true;
    case QEvent::MouseButtonRelease:
      if (!dragging_) break;
      endDrag(listY(event));
      return true;
    default: break;
  }
  return HomeDialog::eventFilter(watched, event);
}

QPointer<OutlinerColumnPickerDialog> showOutlinerColumnPickerDialog(
    QWidget* context, const OutlinerColumnConfig& config, const ThemeData& theme,
    std::function<void(std::optional<OutlinerColumnConfig>)> done) {
  // Without a context no dialog is made and done is not called, so callers can't rely on the
  // callback in that case.
  if (!context) return nullptr;
  auto* dialog = new OutlinerColumnPickerDialog(config, theme);
  // finished is emitted for accepting and rejecting alike, so done runs for Cancel too. The
  // connection is made before the dialog is shown, and an empty callback is allowed.
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int) {
    if (done) done(dialog->result());
  });
  projects::showHomeDialog(context, dialog, theme);
  return dialog;
}

}  // namespace tellwick::plotting
