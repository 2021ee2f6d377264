/*
 * Shows a project's plotlines as rows in an in-window dialog and carries out the edits made there.
 * Buttons on a row emit signals that rebuild() ties to the plotline's id, while drags on a row's
 * handle arrive through eventFilter() and end in reorder(). Each operation follows one order:
 * change plotlines_, rebuild the rows from it, then call the matching callback in reports_ if it
 * is set. Callbacks from the nested edit and delete dialogs hold a QPointer to this dialog, so an
 * answer that comes after it is gone leaves it alone.
 */
#include "features/plotting/presentation/widgets/plotline_management_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/in_window_dialog.h"
#include "features/plotting/presentation/widgets/plotline_edit_dialog.h"
#include "features/plotting/utils/color_utils.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"

namespace tellwick::plotting {

namespace {

// The pixmap has 32 device pixels at a ratio of 2, so the painter works in 16 logical units and
// the 16 by 16 ellipse fills it while staying sharp on high-density screens. fromRgba() keeps the
// alpha byte, which the plain QColor(QRgb) constructor would drop.
QLabel* colorDot(std::uint32_t argb, QWidget* parent) {
  QPixmap dot(32, 32);
  dot.setDevicePixelRatio(2);
  dot.fill(Qt::transparent);
  QPainter painter(&dot);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(argb));
  painter.drawEllipse(QRectF(0, 0, 16, 16));
  // Painting has to end before the pixmap is shared with the label, or a painter would still be
  // active on it.
  painter.end();
  auto* label = new QLabel(parent);
  label->setPixmap(dot);
  label->setFixedSize(16, 16);
  return label;
}

IconButton* tileButton(const QString& icon, const QString& tooltip, const ThemeData& theme, QWidget* parent) {
  auto* button = new IconButton(icon, true, tooltip, theme, parent);
  button->setIconSize(20);
  return button;
}

// The window of the delete question. The translucent background leaves the area outside the
// painted panel clear, and the theme is kept by value because painting goes on long after the
// constructor's argument may have gone.
class PlotlineDialogPanel : public QDialog {
 public:
  explicit PlotlineDialogPanel(const ThemeData& theme) : theme_(theme) { setAttribute(Qt::WA_TranslucentBackground); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintInWindowPanel(painter, rect(), theme_);
  }

 private:
  ThemeData theme_;
};

}  // namespace

QString deletePlotlineQuestion(const QString& name) {
  return QStringLiteral("Are you sure you want to delete \"") + name +
         QStringLiteral("\"?\n\nThis will also delete all plot points associated with this plotline. "
                        "This action cannot be undone.");
}

// A tile is a snapshot: nothing updates its labels or icons later, so a changed plotline shows
// only once rebuild() has made a new tile. The index goes into the object name alone; the row
// number used for dragging is set on the handle by rebuild().
PlotlineListTile::PlotlineListTile(const PlotlineEntity& plotline, int index, const ThemeData& theme, QWidget* parent)
    : QFrame(parent), plotline_(plotline) {
  setObjectName(QStringLiteral("plotlineTile%1").arg(index));
  const ColorScheme scheme = projects::schemeOf(theme);
  // A tint of the text colour: the container roles can equal the dialog's own.
  card_ = scheme.onSurface;
  // An alpha of 13 out of 255 is about 5 percent, so the dialog's panel shows through the card.
  card_.setAlpha(13);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 4, 4);
  row->setSpacing(0);
  handle_ = formIconLabel(QStringLiteral("drag_indicator"), 24, this);
  handle_->setCursor(Qt::OpenHandCursor);
  // The handle must receive the mouse itself, since the dialog filters its events; with the
  // attribute on, presses would fall through to the tile behind it.
  handle_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  handle_->setAccessibleName(QStringLiteral("Drag to reorder"));
  row->addWidget(handle_);
  row->addSpacing(8);
  row->addWidget(colorDot(colorFromHex(plotline.color), this));
  row->addSpacing(16);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  name_ = new QLabel(QString::fromStdString(plotline.name), this);
  // Names are the user's text. Without this, QLabel would guess the format and render a name such
  // as <b>x</b> as markup.
  name_->setTextFormat(Qt::PlainText);
  QFont nameFont = toFont(theme.textTheme.bodyLarge);
  // A hidden plotline stays in the list, struck through and in the outline colour, so that it can
  // be shown again from here.
  nameFont.setStrikeOut(!plotline.isVisible);
  name_->setFont(nameFont);
  QPalette namePalette = name_->palette();
  namePalette.setColor(QPalette::WindowText, plotline.isVisible ? scheme.onSurface : scheme.outline);
  name_->setPalette(namePalette);
  auto* type = new QLabel(QString::fromStdString(plotlineTypeLabel(plotline.type)), this);
  projects::styleLabel(type, theme.textTheme.bodySmall, scheme.outline);
  texts->addWidget(name_);
  texts->addWidget(type);
  row->addLayout(texts, 1);
  // The icon tells the present state and the tooltip the action: a visible plotline has the open
  // eye and the word Hide.
  visibility_ = tileButton(plotline.isVisible ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                           plotline.isVisible ? QStringLiteral("Hide") : QStringLiteral("Show"), theme, this);
  edit_ = tileButton(QStringLiteral("edit"), QStringLiteral("Edit"), theme, this);
  delete_ = tileButton(QStringLiteral("delete"), QStringLiteral("Delete"), theme, this);
  delete_->setIconColor(scheme.error);
  row->addWidget(visibility_);
  row->addWidget(edit_);
  row->addWidget(delete_);
  // The signals carry no argument; the dialog's connections in rebuild() supply the id.
  connect(visibility_, &QAbstractButton::clicked, this, &PlotlineListTile::visibilityToggled);
  connect(edit_, &QAbstractButton::clicked, this, &PlotlineListTile::editRequested);
  connect(delete_, &QAbstractButton::clicked, this, &PlotlineListTile::deleteRequested);
}

void PlotlineListTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(card_);
  painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

// The list and the empty state share the column at the same fixed height of 400, and rebuild()
// shows one of the two, so adding the first plotline or deleting the last swaps them in place.
PlotlineManagementDialog::PlotlineManagementDialog(std::string projectId, std::vector<PlotlineEntity> plotlines,
                                                   PlotlineManagementReports reports, const ThemeData& theme,
                                                   QWidget* parent)
    : QDialog(parent),
      projectId_(std::move(projectId)),
      plotlines_(std::move(plotlines)),
      reports_(std::move(reports)),
      theme_(theme) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(QStringLiteral("Manage Plotlines"));
  auto* column = projects::dialogColumn(this);
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(projects::dialogTitle(QStringLiteral("Manage Plotlines"), theme, this), 1);
  add_ = new IconButton(QStringLiteral("add"), false, QStringLiteral("Add Plotline"), theme, this);
  titleRow->addWidget(add_);
  column->addLayout(titleRow);
  connect(add_, &QAbstractButton::clicked, this, &PlotlineManagementDialog::add);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFixedHeight(400);
  // Clears the scroll area and its content widget, so the panel drawn by paintEvent() shows
  // between the cards.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  list_ = new QWidget(scroll);
  list_->setAutoFillBackground(false);
  rows_ = new QVBoxLayout(list_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  scroll->setWidget(list_);
  scroll_ = scroll;
  column->addWidget(scroll, 1);

  const ColorScheme scheme = projects::schemeOf(theme);
  empty_ = new QWidget(this);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setAlignment(Qt::AlignCenter);
  emptyColumn->setSpacing(8);
  auto* icon = formIconLabel(QStringLiteral("timeline"), 48, empty_);
  QPalette iconPalette = icon->palette();
  iconPalette.setColor(QPalette::WindowText, scheme.outline);
  icon->setPalette(iconPalette);
  emptyColumn->addWidget(icon, 0, Qt::AlignHCenter);
  auto* emptyTitle = new QLabel(QStringLiteral("No plotlines yet"), empty_);
  projects::styleLabel(emptyTitle, theme.textTheme.titleMedium, scheme.outline);
  emptyColumn->addWidget(emptyTitle, 0, Qt::AlignHCenter);
  auto* emptyHint = new QLabel(QStringLiteral("Add plotlines to track narrative threads"), empty_);
  projects::styleLabel(emptyHint, theme.textTheme.bodySmall, scheme.outline);
  emptyColumn->addWidget(emptyHint, 0, Qt::AlignHCenter);
  emptyColumn->addSpacing(8);
  auto* emptyAdd = projects::dialogButton(QStringLiteral("Add Plotline"), projects::ButtonLook::filled, theme, empty_,
                                          "add");
  emptyColumn->addWidget(emptyAdd, 0, Qt::AlignHCenter);
  connect(emptyAdd, &QAbstractButton::clicked, this, &PlotlineManagementDialog::add);
  empty_->setFixedHeight(400);
  column->addWidget(empty_, 1);

  // The drop line is a child of list_ but not an item of rows_: it is placed by hand, scrolls with
  // the rows and survives the clearing in rebuild(). It ignores the mouse so that it never gets
  // between the pointer and a row.
  indicator_ = new QWidget(list_);
  indicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
  indicator_->setAutoFillBackground(true);
  QPalette indicatorPalette = indicator_->palette();
  indicatorPalette.setColor(QPalette::Window, scheme.primary);
  indicator_->setPalette(indicatorPalette);
  indicator_->hide();

  auto* actions = projects::dialogActions(column);
  auto* done = projects::dialogButton(QStringLiteral("Done"), projects::ButtonLook::text, theme, this);
  actions->addWidget(done);
  connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
  // This comes last because rebuild() uses rows_, scroll_, empty_ and indicator_, all of which
  // must exist by then.
  rebuild();
}

// The layout also holds spacers and a stretch, whose widget() is null and which the cast skips.
// The result is in display order, so after a rebuild tile i shows plotlines_[i].
std::vector<PlotlineListTile*> PlotlineManagementDialog::tiles() const {
  std::vector<PlotlineListTile*> found;
  for (int i = 0; i < rows_->count(); ++i) {
    if (auto* tile = qobject_cast<PlotlineListTile*>(rows_->itemAt(i)->widget())) found.push_back(tile);
  }
  return found;
}

// Replaces all rows from plotlines_. Tiles taken out of the layout are no longer seen by tiles(),
// even while they wait to be deleted.
void PlotlineManagementDialog::rebuild() {
  while (QLayoutItem* item = rows_->takeAt(0)) {
    // Often the call comes from a click on a button inside this very tile, so the widget may only
    // die once control is back in the event loop. Deleting the layout item does not delete its
    // widget.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  for (std::size_t i = 0; i < plotlines_.size(); ++i) {
    auto* tile = new PlotlineListTile(plotlines_[i], static_cast<int>(i), theme_, list_);
    // The connections capture the id by value, not a row or a reference, because plotlines_ can be
    // reordered or reallocated while the tile lives.
    const std::string id = plotlines_[i].id;
    connect(tile, &PlotlineListTile::visibilityToggled, this, [this, id] { toggleVisibility(id); });
    connect(tile, &PlotlineListTile::editRequested, this, [this, id] { edit(id); });
    connect(tile, &PlotlineListTile::deleteRequested, this, [this, id] { confirmDelete(id); });
    tile->handle()->installEventFilter(this);
    // This property is how eventFilter() both recognises a handle and learns which row it drags.
    tile->handle()->setProperty("plotlineRow", static_cast<int>(i));
    rows_->addWidget(tile);
    rows_->addSpacing(8);  // the cards' vertical margins of 4
  }
  // The stretch keeps a short list at the top instead of spreading the cards over the height.
  rows_->addStretch(1);
  const bool empty = plotlines_.empty();
  scroll_->setVisible(!empty);
  empty_->setVisible(empty);
  // New tiles are stacked above older siblings, so the drop line has to be lifted over them again.
  indicator_->raise();
}

// newIndex is a gap from 0 to count, where count means the end; anything outside is ignored. With
// A B C D, moving 0 to gap 3 lowers the gap to 2, because taking A out shifts the rest, and gives
// B C A D.
void PlotlineManagementDialog::reorder(int oldIndex, int newIndex) {
  const int count = static_cast<int>(plotlines_.size());
  if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count) return;
  if (oldIndex < newIndex) --newIndex;
  // The entity is copied out first, as erase() invalidates the element it came from.
  PlotlineEntity moved = plotlines_[static_cast<std::size_t>(oldIndex)];
  plotlines_.erase(plotlines_.begin() + oldIndex);
  plotlines_.insert(plotlines_.begin() + newIndex, std::move(moved));
  const DateTime now = DateTime::nowUtc();
  // All plotlines are renumbered so that sortOrder equals position, and all take the same
  // updatedAt, including those that did not move.
  for (std::size_t i = 0; i < plotlines_.size(); ++i) {
    plotlines_[i] = plotlines_[i].copyWith({.sortOrder = static_cast<std::int64_t>(i), .updatedAt = now});
  }
  rebuild();
  if (reports_.reordered) reports_.reordered(plotlines_);
}

void PlotlineManagementDialog::toggleVisibility(const std::string& id) {
  auto found = std::find_if(plotlines_.begin(), plotlines_.end(), [&](const PlotlineEntity& p) { return p.id == id; });
  if (found == plotlines_.end()) return;
  *found = found->copyWith({.isVisible = !found->isVisible, .updatedAt = DateTime::nowUtc()});
  // The report gets a copy, so it does not depend on the list staying put while the callback runs.
  const PlotlineEntity changed = *found;
  rebuild();
  if (reports_.changed) reports_.changed(changed);
}

// An unknown id is ignored. The callback looks the plotline up by id again instead of keeping the
// iterator, which later changes to the list would invalidate.
void PlotlineManagementDialog::edit(const std::string& id) {
  auto found = std::find_if(plotlines_.begin(), plotlines_.end(), [&](const PlotlineEntity& p) { return p.id == id; });
  if (found == plotlines_.end()) return;
  const QPointer<PlotlineManagementDialog> self(this);
  showPlotlineEditDialog(this, *found, projectId_, [self](const PlotlineEntity& edited) {
    if (!self) return;
    for (PlotlineEntity& p : self->plotlines_) {
      if (p.id == edited.id) p = edited;
    }
    self->rebuild();
    if (self->reports_.changed) self->reports_.changed(edited);
  }, theme_);
}

void PlotlineManagementDialog::add() {
  const QPointer<PlotlineManagementDialog> self(this);
  showPlotlineEditDialog(this, std::nullopt, projectId_, [self](const PlotlineEntity& created) {
    if (!self) return;
    // The size before the push is the new plotline's position: in an empty list it gets 0. The
    // report receives this numbered copy, not the one the edit dialog made.
    PlotlineEntity added = created.copyWith({.sortOrder = static_cast<std::int64_t>(self->plotlines_.size())});
    self->plotlines_.push_back(added);
    self->rebuild();
    if (self->reports_.added) self->reports_.added(added);
  }, theme_);
}

// Asks first; the list changes only in the handler of the Delete button. Cancel just rejects the
// question.
void PlotlineManagementDialog::confirmDelete(const std::string& id) {
  auto found = std::find_if(plotlines_.begin(), plotlines_.end(), [&](const PlotlineEntity& p) { return p.id == id; });
  if (found == plotlines_.end()) return;
  // A full copy is needed because the deleted report hands over the whole entity after remove()
  // has dropped it from the list.
  const PlotlineEntity plotline = *found;
  auto* confirm = new PlotlineDialogPanel(theme_);
  confirm->setAccessibleName(QStringLiteral("Delete Plotline"));
  auto* column = projects::dialogColumn(confirm);
  column->addWidget(projects::dialogTitle(QStringLiteral("Delete Plotline"), theme_, confirm));
  auto* text = new QLabel(deletePlotlineQuestion(QString::fromStdString(plotline.name)), confirm);
  text->setWordWrap(true);
  projects::styleLabel(text, theme_.textTheme.bodyMedium, projects::schemeOf(theme_).onSurface);
  column->addWidget(text);
  auto* actions = projects::dialogActions(column);
  auto* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme_, confirm);
  cancel->setProperty("initialFocus", true);
  auto* remove = projects::dialogButton(QStringLiteral("Delete"), projects::ButtonLook::filledError, theme_, confirm);
  // Keeps QDialog from picking Delete as the default button that Enter presses.
  remove->setAutoDefault(false);
  actions->addWidget(cancel);
  actions->addWidget(remove);
  connect(cancel, &QAbstractButton::clicked, confirm, &QDialog::reject);
  const QPointer<PlotlineManagementDialog> self(this);
  // The question closes first, then the row goes, then the opener hears of it. The pointer is
  // tested before each use, and the connection belongs to confirm, so it ends with that dialog.
  connect(remove, &QAbstractButton::clicked, confirm, [self, confirm, plotline] {
    confirm->accept();
    if (self) self->remove(plotline.id);
    if (self && self->reports_.deleted) self->reports_.deleted(plotline);
  });
  applyResponsiveDialogConstraints(confirm, this);
  showInWindowDialog(this, confirm, theme_);
}

// Sends no report itself; confirmDelete() does so, as it still holds the entity.
void PlotlineManagementDialog::remove(const std::string& id) {
  std::erase_if(plotlines_, [&](const PlotlineEntity& p) { return p.id == id; });
  rebuild();
}

// Counts the tiles whose centre lies above listY, giving a gap from 0 to the number of tiles. With
// tiles 50 high and 8 apart the centres are at 24, 82 and 140, so a listY of 100 gives gap 2,
// between the second and the third.
int PlotlineManagementDialog::gapAt(int listY) const {
  int gap = 0;
  for (PlotlineListTile* tile : tiles()) {
    if (tile->geometry().center().y() < listY) ++gap;
  }
  return gap;
}

// Between cards the line sits in the middle of the 8 pixel space: for a tile at 58 the space is 50
// to 57 and the line covers 53 and 54. Past the last tile it goes below its bottom, and above the
// first it is clamped to 0, where it would otherwise fall outside the list.
void PlotlineManagementDialog::showDropIndicator(int gap) {
  const auto all = tiles();
  if (all.empty()) return;
  const int y = gap < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(gap)]->geometry().top() - 5
                                                   : all.back()->geometry().bottom() + 3;
  indicator_->setGeometry(0, std::max(0, y), list_->width(), 2);
  indicator_->show();
  indicator_->raise();
}

// Runs the drag as a small state machine: a left press stores the row in dragRow_, a move far
// enough sets dragging_, and the release clears both. dragRow_ is -1 while no handle is held, and
// moves or releases then take the default path.
bool PlotlineManagementDialog::eventFilter(QObject* watched, QEvent* event) {
  auto* handle = qobject_cast<QWidget*>(watched);
  if (!handle || !handle->property("plotlineRow").isValid()) return QDialog::eventFilter(watched, event);
  // Only the three mouse events below are mouse events: a handle also gets
  // paint, enter and tool-tip events.
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
    return QDialog::eventFilter(watched, event);
  }
  auto* mouse = static_cast<QMouseEvent*>(event);
  switch (type) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton) break;
      dragRow_ = handle->property("plotlineRow").toInt();
      dragging_ = false;
      pressY_ = mouse->globalPosition().toPoint().y();
      return true;
    case QEvent::MouseMove: {
      if (dragRow_ < 0) break;
      const int globalY = mouse->globalPosition().toPoint().y();
      // Moves of less than 4 pixels up or down are swallowed, so a shaky click does not become a
      // drag. Once dragging_ is set, coming back near the start does not end it.
      if (!dragging_ && std::abs(globalY - pressY_) < 4) return true;
      dragging_ = true;
      handle->setCursor(Qt::ClosedHandCursor);
      // list_ is the scrolled content, so mapping into it takes the scroll offset into account.
      showDropIndicator(gapAt(list_->mapFromGlobal(mouse->globalPosition().toPoint()).y()));
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (dragRow_ < 0) break;
      // Reads and resets the state together, so the next press starts clean whichever way this
      // release ends.
      const int row = std::exchange(dragRow_, -1);
      const bool dragged = std::exchange(dragging_, false);
      indicator_->hide();
      handle->setCursor(Qt::OpenHandCursor);
      if (!dragged) return true;
      const int gap = gapAt(list_->mapFromGlobal(mouse->globalPosition().toPoint()).y());
      // Handled after this event: the handle is rebuilt with its row.
      QMetaObject::invokeMethod(this, [this, row, gap] {
        // The gaps on both sides of the dragged row leave it where it is: for row 2 these are 2
        // and 3. Skipping them avoids renumbering, new timestamps and a report for nothing.
        if (gap != row && gap != row + 1) reorder(row, gap);
      }, Qt::QueuedConnection);
      return true;
    }
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

void PlotlineManagementDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintInWindowPanel(painter, rect(), theme_);
}

PlotlineManagementDialog* showPlotlineManagementDialog(QWidget* context, std::string projectId,
                                                       std::vector<PlotlineEntity> plotlines,
                                                       PlotlineManagementReports reports, const ThemeData& theme) {
  // Without a context widget there is no window to show the dialog in, so callers must be ready
  // for null.
  if (!context) return nullptr;
  auto* dialog = new PlotlineManagementDialog(std::move(projectId), std::move(plotlines), std::move(reports), theme);
  applyResponsiveDialogConstraints(dialog, context);
  showInWindowDialog(context, dialog, theme);
  return dialog;
}

}  // namespace tellwick::plotting
