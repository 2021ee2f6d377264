#include "features/locations/presentation/screens/locations_list_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/utils/safe_bottom_padding.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "features/locations/domain/location_profile_rules.h"
#include "features/locations/presentation/widgets/location_page_parts.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_dialog.h"
#include "core/widgets/home_style.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::locations {

namespace {

constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kTypeRole = Qt::UserRole + 2;
constexpr int kCardGap = 8;

// One card: a rounded surface with the type's icon in a circle, the name,
// the type as typed and the delete button at the end.
class LocationCardDelegate : public QStyledItemDelegate {
 public:
  LocationCardDelegate(const ThemeData& theme, QObject* parent) : QStyledItemDelegate(parent), theme_(theme) {}
  void setTheme(const ThemeData& theme) { theme_ = theme; }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), LocationCardView::kCardHeight + kCardGap};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ColorScheme& s = theme_.colorScheme;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(0, 0, 0, -kCardGap);
    QPainterPath path;
    path.addRoundedRect(card, 12, 12);
    QColor fill = s.surfaceContainerLow;
    if (option.state & QStyle::State_MouseOver) fill = s.surfaceContainerHigh;
    painter->fillPath(path, fill);
    if (option.state & QStyle::State_HasFocus) {
      painter->setPen(QPen(s.primary, 2));
      painter->drawPath(path);
    }
    const QRectF avatar(card.left() + 16, card.center().y() - 20, 40, 40);
    painter->setPen(Qt::NoPen);
    painter->setBrush(s.primaryContainer);
    painter->drawEllipse(avatar);
    painter->setPen(s.onPrimaryContainer);
    fonts::paintIcon(*painter, avatar.adjusted(10, 10, -10, -10),
                     locationTypeIcon(index.data(kTypeRole).toString().toStdString()), false);
    const QRectF text(avatar.right() + 16, card.top() + 14, card.width() - 16 - 40 - 16 - 64, card.height() - 28);
    QFont title = toFont(theme_.textTheme.titleMedium);
    painter->setFont(title);
    painter->setPen(s.onSurface);
    const QString name = index.data(Qt::DisplayRole).toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter->drawText(text.adjusted(0, 0, 0, -text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(title).elidedText(name, Qt::ElideRight, static_cast<int>(text.width())));
    QFont body = toFont(theme_.textTheme.bodyMedium);
    painter->setFont(body);
    painter->setPen(s.onSurfaceVariant);
    painter->drawText(text.adjusted(0, text.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(body).elidedText(locationTypeLabel(index.data(kTypeRole).toString().toStdString()), Qt::ElideRight,
                                                    static_cast<int>(text.width())));
    painter->setPen(s.onSurfaceVariant);
    fonts::paintIcon(*painter, QRectF(card.right() - 44, card.center().y() - 12, 24, 24), QStringLiteral("delete"),
                     true);
    painter->restore();
  }

 private:
  ThemeData theme_;
};

class DeleteLocationDialog : public projects::HomeDialog {
 public:
  DeleteLocationDialog(const QString& name, const ThemeData& theme) : HomeDialog(theme) {
    setObjectName(QStringLiteral("deleteLocationDialog"));
    setTitle(QStringLiteral("Delete Location?"));
    auto* message = new QLabel(QStringLiteral("Are you sure you want to delete \"%1\"?").arg(name), this);
    message->setObjectName(QStringLiteral("deleteLocationMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    projects::styleLabel(message, theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant);
    bodyLayout()->addWidget(message);
  }
};

}  // namespace

LocationCardView::LocationCardView(const ThemeData& theme, QWidget* parent) : QListView(parent) {
  setObjectName(QStringLiteral("locationCards"));
  setAccessibleName(QStringLiteral("Locations"));
  setItemDelegate(new LocationCardDelegate(theme, this));
  setMouseTracking(true);
  setUniformItemSizes(true);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void LocationCardView::setTheme(const ThemeData& theme) {
  static_cast<LocationCardDelegate*>(itemDelegate())->setTheme(theme);
  viewport()->update();
}

QRect LocationCardView::deleteButtonRect(int row) const {
  const QRect card = visualRect(model()->index(row, 0)).adjusted(0, 0, 0, -kCardGap);
  return {card.right() - 56, card.center().y() - 24, 48, 48};
}

void LocationCardView::mouseReleaseEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  QListView::mouseReleaseEvent(event);
  if (!index.isValid() || event->button() != Qt::LeftButton) return;
  if (deleteButtonRect(index.row()).contains(event->position().toPoint())) {
    emit deleteRequested(index.row());
  } else {
    emit openRequested(index.row());
  }
}

void LocationCardView::keyPressEvent(QKeyEvent* event) {
  const QModelIndex index = currentIndex();
  if (index.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    emit openRequested(index.row());
    return;
  }
  if (index.isValid() && event->key() == Qt::Key_Delete) {
    emit deleteRequested(index.row());
    return;
  }
  QListView::keyPressEvent(event);
}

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
  cards_ = new LocationCardView(theme_, filled);
  cards_->setModel(model_);
  filledColumn->addWidget(cards_);
  connect(cards_, &LocationCardView::openRequested, this, [this](int row) {
    if (actions_.open && row < static_cast<int>(locations_.size())) actions_.open(locations_[row].id);
  });
  connect(cards_, &LocationCardView::deleteRequested, this, [this](int row) {
    if (row < static_cast<int>(locations_.size())) confirmDelete(locations_[row].id);
  });
  body_->addWidget(empty_);
  body_->addWidget(filled);
  column->addWidget(body_, 1);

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
  setLocations({});
}

void LocationsListScreen::styleFab() {
  const ColorScheme& s = theme_.colorScheme;
  fab_->setIcon(projects::homeIcon(QStringLiteral("add"), s.onPrimaryContainer, 24));
  fab_->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 16px; }"
                                     "QPushButton:hover { background: %2; }")
                          .arg(s.primaryContainer.name(), s.primaryContainer.darker(106).name()));
}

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

void LocationsListScreen::setLocations(const std::vector<LocationEntity>& locations) {
  locations_ = locations;
  model_->clear();
  for (const LocationEntity& l : locations_) {
    auto* item = new QStandardItem(QString::fromStdString(l.name));
    item->setData(QString::fromStdString(l.id), kIdRole);
    item->setData(QString::fromStdString(l.type), kTypeRole);
    item->setToolTip(QString::fromStdString(l.name));
    model_->appendRow(item);
  }
  body_->setCurrentIndex(locations_.empty() ? 0 : 1);
  fab_->setVisible(!locations_.empty());
  placeFab();
}

bool LocationsListScreen::showsEmptyState() const { return body_->currentIndex() == 0; }

QWidget* LocationsListScreen::confirmDelete(const std::string& id) {
  const auto found =
      std::find_if(locations_.begin(), locations_.end(), [&](const LocationEntity& l) { return l.id == id; });
  if (found == locations_.end()) return nullptr;
  auto* dialog = new DeleteLocationDialog(QString::fromStdString(found->name), theme_);
  QPushButton* cancel = dialog->addTextButton(QStringLiteral("Cancel"));
  QPushButton* remove = dialog->addFilledButton(QStringLiteral("Delete"));
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  const QPointer<LocationsListScreen> self(this);
  connect(remove, &QPushButton::clicked, dialog, [dialog, self, id] {
    dialog->accept();
    if (self && self->actions_.remove) self->actions_.remove(id);
  });
  return projects::showHomeDialog(this, dialog, theme_);
}

void LocationsListScreen::placeFab() {
  fab_->move(width() - fab_->width() - 16, height() - fab_->height() - 16);
  fab_->raise();
}

void LocationsListScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFab();
}

}  // namespace tellwick::locations
