/*
 * Builds the tag manager and its rows. The dialog's constructor lays out a stack of two pages, an
 * empty one and a scrolling list, then subscribes to the bloc and draws its current state at once.
 * Each state goes through render, which discards the old rows and builds new ones, so a row never
 * updates itself. A row only emits signals from its menu; the dialog answers them by opening the
 * rename, colour or delete dialog with the bloc and that row's tag.
 */
#include "features/tags/presentation/tag_manager_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/theme/color_style.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/shell_style.h"
#include "features/tags/bloc/tags_bloc.h"
#include "features/tags/presentation/tag_color_circle.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::tags {

namespace {

constexpr int kTileCircle = 28;

}  // namespace

TagListTile::TagListTile(const TagEntity& tag, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), tag_(tag), theme_(theme) {
  const ColorScheme scheme = theme.colorScheme.resolved();
  setMinimumHeight(48);
  setAccessibleName(QString::fromStdString(tag.name));
  auto* row = new QHBoxLayout(this);
  // No widget stands for the colour circle: paintEvent draws it inside this left margin. The
  // circle spans x 8 to 36 and the name starts at 28 + 16 = 44, so a change to either number has
  // to keep them apart.
  row->setContentsMargins(kTileCircle + 16, 4, 0, 4);
  row->setSpacing(8);
  auto* name = new projects::ElidedLabel(QString::fromStdString(tag.name), 1, this);
  name->setObjectName(QStringLiteral("tagName"));
  name->setFont(projects::homeFont(theme.textTheme.bodyLarge));
  name->setTextColor(scheme.onSurface);
  row->addWidget(name, 1);
  menu_ = new IconButton(QStringLiteral("more_vert"), false, QStringLiteral("Tag actions"), theme, this);
  row->addWidget(menu_);
  connect(menu_, &QAbstractButton::clicked, this, &TagListTile::showMenu);
}

// Builds a new menu on each call and returns while it is still open. The pointer is valid only
// until the menu closes, so callers must not keep it.
QMenu* TagListTile::showMenu() {
  const ColorScheme scheme = theme_.colorScheme.resolved();
  auto* menu = new QMenu(this);
  // The tile is the menu's parent, so without this every closed menu would stay in memory until
  // the tile itself is destroyed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("tagTileMenu"));
  // Captures by reference, which is fine because it is called only before this method returns.
  // `key` becomes the action's object name, so an action can be found without relying on its
  // label.
  auto entry = [&](const char* glyph, const QString& text, const char* key, const QColor& color) {
    QAction* action = menu->addAction(formIcon(QLatin1String(glyph), color, 18), text);
    action->setObjectName(QLatin1String(key));
    return action;
  };
  connect(entry("edit", QStringLiteral("Rename"), "rename", scheme.onSurfaceVariant), &QAction::triggered, this,
          &TagListTile::renameRequested);
  connect(entry("palette", QStringLiteral("Change Color"), "recolor", scheme.onSurfaceVariant), &QAction::triggered,
          this, &TagListTile::recolorRequested);
  menu->addSeparator();
  QAction* remove = entry("delete", QStringLiteral("Delete"), "delete", scheme.error);
  connect(remove, &QAction::triggered, this, &TagListTile::deleteRequested);
  // popup() does not wait for a choice, unlike exec(); the actions reach the signals later through
  // the connections above. The menu opens at the button's bottom left corner, in global
  // coordinates.
  menu->popup(menu_->mapToGlobal(QPoint(0, menu_->height())));
  return menu;
}

void TagListTile::paintEvent(QPaintEvent*) {
  const ColorScheme scheme = theme_.colorScheme.resolved();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Centred vertically: at the minimum height of 48 the top is (48 - 28) / 2 = 10. Dividing by 2.0
  // keeps the half pixel at odd heights, 10.5 for 49.
  const QRectF circle(8, (height() - kTileCircle) / 2.0, kTileCircle, kTileCircle);
  const auto color = tag_.colorValue();
  painter.setPen(Qt::NoPen);
  painter.setBrush(color ? tagQColor(*color) : tagNeutralColor(scheme));
  painter.drawEllipse(circle);
  if (!color) {
    painter.setPen(scheme.onSurfaceVariant);
    // The inset of 7 on each side leaves a 14-pixel square for the mark within the 28-pixel
    // circle.
    fonts::paintIcon(painter, circle.adjusted(7, 7, -7, -7), QStringLiteral("label"), false);
  }
}

// `bloc` is moved into bloc_ here, so the body must use bloc_. It may be null; the dialog then
// opens on the empty page.
TagManagerDialog::TagManagerDialog(std::shared_ptr<TagsBloc> bloc, const ThemeData& theme, QWidget* parent)
    : TagDialog(theme, parent), bloc_(std::move(bloc)) {
  setObjectName(QStringLiteral("tagManagerDialog"));
  setAccessibleName(QStringLiteral("Manage Tags"));
  const ColorScheme scheme = theme.colorScheme.resolved();
  auto* column = projects::dialogColumn(this);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  auto* icon = formIconLabel(QStringLiteral("label"), 24, this);
  titleRow->addWidget(icon);
  titleRow->addWidget(projects::dialogTitle(QStringLiteral("Manage Tags"), theme, this), 1);
  create_ = new IconButton(QStringLiteral("add"), false, QStringLiteral("Create Tag"), theme, this);
  titleRow->addWidget(create_);
  column->addLayout(titleRow);
  connect(create_, &QAbstractButton::clicked, this, &TagManagerDialog::openCreateDialog);

  area_ = new QStackedWidget(this);
  // One fixed height for both pages keeps the dialog from resizing when the first tag appears or
  // the last one goes; a longer list scrolls.
  area_->setFixedHeight(400);
  empty_ = new QWidget(area_);
  {
    auto* c = new QVBoxLayout(empty_);
    c->addStretch();
    c->addWidget(formIconLabel(QStringLiteral("label"), 64, empty_, true), 0, Qt::AlignCenter);
    auto* text = new QLabel(QStringLiteral("No tags yet"), empty_);
    projects::styleLabel(text, theme.textTheme.bodyLarge, scheme.onSurfaceVariant);
    c->addWidget(text, 0, Qt::AlignCenter);
    auto* button = projects::dialogButton(QStringLiteral("Create Tag"), projects::ButtonLook::filled, theme, empty_, "add");
    // Qt makes push buttons in a dialog auto-default, so Enter could press this one without its
    // having been chosen.
    button->setAutoDefault(false);
    emptyCreate_ = button;
    connect(button, &QAbstractButton::clicked, this, &TagManagerDialog::openCreateDialog);
    c->addWidget(button, 0, Qt::AlignCenter);
    c->addStretch();
  }
  auto* scroll = new QScrollArea(area_);
  scroll->setFrameShape(QFrame::NoFrame);
  // The page follows the viewport's width, so rows are fitted to it instead of running off the
  // side, where no scroll bar would reach them.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent because setWidget() below takes ownership.
  listPage_ = new QWidget;
  rows_ = new QVBoxLayout(listPage_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  // The stretch takes the spare height and keeps a short list at the top. It has to stay last,
  // which is why render inserts rows by index instead of appending them.
  rows_->addStretch();
  scroll->setWidget(listPage_);
  // Must come after setWidget(), which turns background filling on for the widget it is given.
  listPage_->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  // The order matters: the empty page is index 0 and the list index 1, the number render switches
  // to.
  area_->addWidget(empty_);
  area_->addWidget(scroll);
  column->addWidget(area_);

  auto* actions = projects::dialogActions(column);
  auto* close = projects::dialogButton(QStringLiteral("Close"), projects::ButtonLook::text, theme, this);
  close->setAutoDefault(false);
  actions->addWidget(close);
  connect(close, &QAbstractButton::clicked, this, &QDialog::accept);

  if (bloc_) {
    // The stream brings later states; the direct render draws the one the bloc already holds, so
    // the dialog need not wait for a change to show its tags.
    subscription_ = bloc_->stream().listen([this](const TagsState& state) { render(state); });
    render(bloc_->state());
  } else {
    render(TagsInitial{});
  }
}

TagManagerDialog* TagManagerDialog::show(QWidget* context, std::shared_ptr<TagsBloc> bloc, const ThemeData& theme) {
  if (!context) return nullptr;
  // Made without a parent and handed to showInWindowDialog, after its size limits are set from
  // `context`.
  auto* dialog = new TagManagerDialog(std::move(bloc), theme);
  applyResponsiveDialogConstraints(dialog, context);
  showInWindowDialog(context, dialog, theme);
  return dialog;
}

bool TagManagerDialog::showsEmptyState() const { return area_->currentWidget() == empty_; }

void TagManagerDialog::openCreateDialog() { showCreateTagDialog(this, bloc_, theme_); }

// Rebuilds the whole list from `state`. Every state other than a loaded one with at least one tag
// ends on the empty page with no tiles.
void TagManagerDialog::render(const TagsState& state) {
  const auto* loaded = std::get_if<TagsLoaded>(&state);
  // deleteLater() rather than delete, since a tile may still be in the middle of emitting a signal
  // when a new state arrives.
  for (TagListTile* tile : tiles_) tile->deleteLater();
  tiles_.clear();
  if (!loaded || loaded->tags.empty()) {
    area_->setCurrentWidget(empty_);
    return;
  }
  // Old tiles stay in the layout until the event loop deletes them. Counting from 0 puts the new
  // rows ahead of them and of the stretch: two tags take places 0 and 1, in the state's order.
  int at = 0;
  for (const TagEntity& tag : loaded->tags) {
    auto* tile = new TagListTile(tag, theme_, listPage_);
    rows_->insertWidget(at++, tile);
    tiles_.push_back(tile);
    // `tag` is copied into each lambda, because the loop variable refers into a state that may be
    // gone by the time the signal fires.
    connect(tile, &TagListTile::renameRequested, this, [this, tag] { showRenameTagDialog(this, bloc_, tag, theme_); });
    connect(tile, &TagListTile::recolorRequested, this,
            [this, tag] { showChooseTagColorDialog(this, bloc_, tag, theme_); });
    connect(tile, &TagListTile::deleteRequested, this, [this, tag] { showDeleteTagDialog(this, bloc_, tag, theme_); });
  }
  area_->setCurrentIndex(1);
}

}  // namespace tellwick::tags
