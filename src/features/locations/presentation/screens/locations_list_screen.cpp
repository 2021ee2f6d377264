/*
 * Shows the locations as cards, or an invitation to create one when there are none. setLocations()
 * is the single way in for data: it copies the rows, rebuilds the card model in the same order and
 * switches between the two pages. Card signals carry a row number, which is looked up in that
 * copy, so model and copy have to change together. The screen never edits the data itself;
 * creating, opening and deleting go out through optional callbacks, and a deleted card disappears
 * only when the owner passes in new rows.
 */
#include "features/locations/presentation/screens/locations_list_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "core/utils/safe_bottom_padding.h"
#include "core/widgets/entity_card_view.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "features/locations/domain/location_profile_rules.h"
#include "features/locations/presentation/widgets/location_page_parts.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_dialog.h"
#include "core/widgets/home_style.h"

namespace tellwick::locations {

namespace {

// These share the items with EntityCardView's icon and subtitle roles and must differ from them,
// or one value would overwrite another.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kTypeRole = Qt::UserRole + 2;
// Supplies only the title and the question; confirmDelete() adds the buttons and decides what they
// do.
class DeleteLocationDialog : public projects::HomeDialog {
 public:
  DeleteLocationDialog(const QString& name, const ThemeData& theme) : HomeDialog(theme) {
    setObjectName(QStringLiteral("deleteLocationDialog"));
    setTitle(QStringLiteral("Delete Location?"));
    auto* message = new QLabel(QStringLiteral("Are you sure you want to delete \"%1\"?").arg(name), this);
    message->setObjectName(QStringLiteral("deleteLocationMessage"));
    // The name is free text. QLabel's default format would guess, and render a name such as
    // "<b>Inn</b>" as markup instead of showing it literally.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    projects::styleLabel(message, theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant);
    bodyLayout()->addWidget(message);
  }
};

}  // namespace

// Builds both pages and the floating button once; later changes only refill or restyle them.
// Widgets that carry theme colours are kept as members for setTheme().
LocationsListScreen::LocationsListScreen(const ThemeData& theme, LocationsListActions actions, QWidget* parent)
    : QWidget(parent), theme_(theme), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("locationsList"));
  const ColorScheme& s = theme_.colorScheme;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QHBoxLayout* bar = nullptr;
  column->addWidget(locationAppBar(QStringLiteral("Locations"), theme_, this, &title_, &bar));
  help_ = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme_, this);
  bar->addWidget(help_);
  connect(help_, &QAbstractButton::clicked, this, [this] {
    if (actions_.showTutorial) actions_.showTutorial(this);
  });

  body_ = new QStackedWidget(this);
  empty_ = new QWidget(body_);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(24, 24, 24, 24);
  emptyColumn->addStretch(1);
  emptyIcon_ = locationIconLabel(QStringLiteral("place"), withAlpha(s.primary, 128 / 255.0), 64, empty_);
  emptyColumn->addWidget(emptyIcon_, 0, Qt::AlignCenter);
  emptyColumn->addSpacing(16);
  emptyTitle_ = locationTextLabel(QStringLiteral("No locations yet"), theme_.textTheme.headlineSmall, s.onSurface, empty_);
  emptyColumn->addWidget(emptyTitle_);
  emptyColumn->addSpacing(8);
  emptyHint_ = locationTextLabel(QStringLiteral("Create a location to start building your world."),
                                 theme_.textTheme.bodyMedium, s.onSurfaceVariant, empty_);
  emptyColumn->addWidget(emptyHint_);
  emptyColumn->addSpacing(24);
  addButton_ =
      projects::dialogButton(QStringLiteral("Add Location"), projects::ButtonLook::filled, theme_, empty_, "add");
  emptyColumn->addWidget(addButton_, 0, Qt::AlignCenter);
  emptyColumn->addStretch(1);
  connect(addButton_, &QPushButton::clicked, this, [this] {
    if (actions_.create) actions_.create();
  });

  auto* filled = new QWidget(body_);
  auto* filledColumn = new QVBoxLayout(filled);
  // Room below the last card for the floating button.
  filledColumn->setContentsMargins(16, 16, 16, 16 + static_cast<int>(safeBottomPadding(this, true)));
  model_ = new QStandardItemModel(this);
  cards_ = new EntityCardView(theme_, filled);
  cards_->setObjectName(QStringLiteral("locationCards"));
  cards_->setAccessibleName(QStringLiteral("Locations"));
  cards_->setModel(model_);
  filledColumn->addWidget(cards_);
  // The upper bound check drops a row that no longer exists: with three locations, row 3 is
  // ignored.
  connect(cards_, &EntityCardView::openRequested, this, [this](int row) {
    if (actions_.open && row < static_cast<int>(locations_.size())) actions_.open(locations_[row].id);
  });
  connect(cards_, &EntityCardView::deleteRequested, this, [this](int row) {
    if (row < static_cast<int>(locations_.size())) confirmDelete(locations_[row].id);
  });
  // The order of adding fixes the indexes, 0 for the empty page and 1 for the cards, which
  // setLocations() and showsEmptyState() rely on.
  body_->addWidget(empty_);
  body_->addWidget(filled);
  column->addWidget(body_, 1);

  // This button belongs to no layout, so that it can float over the cards; placeFab() has to
  // position it by hand.
  fab_ = new QPushButton(this);
  fab_->setObjectName(QStringLiteral("addLocationFab"));
  fab_->setToolTip(QStringLiteral("Add Location"));
  fab_->setAccessibleName(QStringLiteral("Add Location"));
  fab_->setIconSize({24, 24});
  fab_->setFixedSize(56, 56);
  fab_->setCursor(Qt::PointingHandCursor);
  styleFab();
  connect(fab_, &QPushButton::clicked, this, [this] {
    if (actions_.create) actions_.create();
  });
  // Starts in the empty state. The call uses the model, the stacked pages and the floating button,
  // so it must come after all of them are created.
  setLocations({});
}

// Both the icon and the style sheet hold fixed colours, so this runs again on a theme change.
// darker(106) divides the colour's brightness by 1.06 for the hover state, for example from 212 to
// 200.
void LocationsListScreen::styleFab() {
  const ColorScheme& s = theme_.colorScheme;
  fab_->setIcon(projects::homeIcon(QStringLiteral("add"), s.onPrimaryContainer, 24));
  fab_->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 16px; }"
                                     "QPushButton:hover { background: %2; }")
                          .arg(s.primaryContainer.name(), s.primaryContainer.darker(106).name()));
}

// theme_ is replaced first because styleFab() reads it. The rows and the visible page are left as
// they are.
void LocationsListScreen::setTheme(const ThemeData& theme) {
  theme_ = theme;
  const ColorScheme& s = theme_.colorScheme;
  projects::styleLabel(title_, theme_.textTheme.titleLarge, s.onSurface);
  help_->setTheme(theme_);
  emptyIcon_->setPixmap(formIcon(QStringLiteral("place"), withAlpha(s.primary, 128 / 255.0), 64).pixmap(64, 64));
  projects::styleLabel(emptyTitle_, theme_.textTheme.headlineSmall, s.onSurface);
  projects::styleLabel(emptyHint_, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
  projects::styleDialogButton(addButton_, projects::ButtonLook::filled, theme_, "add");
  cards_->setTheme(theme_);
  styleFab();
}

// Replaces the whole content; nothing is merged with the earlier rows. Row n of the model must
// stay locations_[n], so filtering or sorting only one of them would make a card open or delete
// the wrong location.
void LocationsListScreen::setLocations(const std::vector<LocationEntity>& locations) {
  locations_ = locations;
  model_->clear();
  for (const LocationEntity& l : locations_) {
    auto* item = new QStandardItem(QString::fromStdString(l.name));
    item->setData(QString::fromStdString(l.id), kIdRole);
    item->setData(QString::fromStdString(l.type), kTypeRole);
    item->setData(locationTypeIcon(l.type), EntityCardView::kIconRole);
    item->setData(locationTypeLabel(l.type), EntityCardView::kSubtitleRole);
    item->setToolTip(QString::fromStdString(l.name));
    // The model takes ownership of the item, and the next clear() deletes it.
    model_->appendRow(item);
  }
  body_->setCurrentIndex(locations_.empty() ? 0 : 1);
  // The empty page has its own "Add Location" button, so the floating one would be a duplicate
  // there.
  fab_->setVisible(!locations_.empty());
  placeFab();
}

bool LocationsListScreen::showsEmptyState() const { return body_->currentIndex() == 0; }

// Returns null without opening anything if the id is not in the current rows. The name is copied
// into the dialog, so a later setLocations() does not alter the question.
QWidget* LocationsListScreen::confirmDelete(const std::string& id) {
  const auto found =
      std::find_if(locations_.begin(), locations_.end(), [&](const LocationEntity& l) { return l.id == id; });
  if (found == locations_.end()) return nullptr;
  auto* dialog = new DeleteLocationDialog(QString::fromStdString(found->name), theme_);
  QPushButton* cancel = dialog->addTextButton(QStringLiteral("Cancel"));
  QPushButton* remove = dialog->addFilledButton(QStringLiteral("Delete"));
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The screen may be destroyed while the dialog is open; the guarded pointer then turns null and
  // confirming merely closes the dialog.
  const QPointer<LocationsListScreen> self(this);
  // The id is captured by value because the argument can refer to an element of locations_, which
  // new rows may replace before the click. The dialog is accepted first, so the removal and any
  // message it causes follow the closing.
  connect(remove, &QPushButton::clicked, dialog, [dialog, self, id] {
    dialog->accept();
    if (self && self->actions_.remove) self->actions_.remove(id);
  });
  return projects::showHomeDialog(this, dialog, theme_);
}

// Keeps 16 pixels from the right and bottom edges: in a 400 by 600 screen the 56 pixel button
// lands at 328, 528. Raising it keeps it above the sibling pages, which would otherwise be able to
// cover it.
void LocationsListScreen::placeFab() {
  fab_->move(width() - fab_->width() - 16, height() - fab_->height() - 16);
  fab_->raise();
}

// No layout moves the floating button, so without this it would stay at its old spot after a
// resize.
void LocationsListScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFab();
}

}  // namespace tellwick::locations
