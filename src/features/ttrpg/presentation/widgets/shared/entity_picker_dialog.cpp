/*
 * Runs a paused search, paints the hits as a grouped list and hands one chosen hit back through a
 * modal layer. Edits restart the pause, then a numbered search runs; its answer fills results_,
 * which showResults turns into the list or the empty text. Rows carry indexes into results_, so a
 * shown list must be built from the vector as it stands. The free function at the end wires dialog
 * and layer: a pick or close request finishes the layer, whose finished signal shuts the dialog
 * down and calls the caller's callback.
 */
#include "features/ttrpg/presentation/widgets/shared/entity_picker_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/modal_layer.h"
#include "platform/fonts/icon_font.h"
#include "platform/time/timer_source.h"

namespace tellwick::ttrpg {
namespace {

constexpr int kPickerMaxHeight = 480;
constexpr int kSearchPauseMs = 300;
constexpr int kHeaderRowHeight = 32;
constexpr int kHitRowHeight = 40;

// Data slots on the list items. rowHit is the hit's index in results_ and is set, like rowIcon and
// rowBadge, on hit rows alone; headings carry rowIsHit = false and their text.
enum RowRole { rowIsHit = Qt::UserRole, rowHit, rowIcon, rowBadge };

// Rows are painted, not made of widgets: an empty query lists every entry.
class PickerRowDelegate : public QStyledItemDelegate {
 public:
  explicit PickerRowDelegate(QObject* parent) : QStyledItemDelegate(parent), theme_(currentAppTheme()) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {option.rect.width(), index.data(rowIsHit).toBool() ? kHitRowHeight : kHeaderRowHeight};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ColorScheme& s = theme_.colorScheme;
    const QRect r = option.rect;
    painter->save();
    QFont font = option.font;
    if (!index.data(rowIsHit).toBool()) {
      font.setBold(true);
      font.setPixelSize(13);
      painter->setFont(font);
      painter->setPen(s.primary);
      painter->drawText(r.adjusted(16, 8, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
      painter->restore();
      return;
    }
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) {
      QColor hover = s.onSurface;
      hover.setAlphaF(option.state & QStyle::State_Selected ? 0.12 : 0.08);
      painter->fillRect(r, hover);
    }
    const QString icon = index.data(rowIcon).toString();
    painter->drawPixmap(r.left() + 16, r.top() + (r.height() - 24) / 2, iconPixmap(icon));
    font.setPixelSize(14);
    painter->setFont(font);
    const QString badge = index.data(rowBadge).toString();
    QFont badgeFont = font;
    badgeFont.setPixelSize(11);
    const int badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(badge) + 16;
    const QRect badgeRect(r.right() - 16 - badgeWidth, r.top() + (r.height() - 20) / 2, badgeWidth, 20);
    // The name gets the space between the icon column and the badge. In a row from 0 to 399 with
    // badge text 44 wide, the badge is 60 wide and starts at 399 - 16 - 60 = 323, leaving 323 - 8
    // - 56 = 259 pixels for the name.
    const QRect textRect(r.left() + 56, r.top(), badgeRect.left() - 8 - (r.left() + 56), r.height());
    painter->setPen(s.onSurface);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(s.secondaryContainer);
    painter->drawRoundedRect(badgeRect, 8, 8);
    painter->setFont(badgeFont);
    painter->setPen(s.onSecondaryContainer);
    painter->drawText(badgeRect, Qt::AlignCenter, badge);
    painter->restore();
  }

 private:
  // Draws an icon the first time its name comes up and keeps it for later paints. The name alone
  // can be the key because the colour comes from the theme copied at construction. The reference
  // stays valid as icons are added, since std::map does not move its nodes.
  const QPixmap& iconPixmap(const QString& name) const {
    auto found = icons_.find(name);
    if (found == icons_.end()) {
      // The kinds name their outlined glyphs with a suffix.
      const bool outlined = name.endsWith(QLatin1String("_outlined"));
      QPixmap pixmap(24, 24);
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      painter.setPen(theme_.colorScheme.onSurfaceVariant);
      // The suffix is 9 characters long, so "person_outlined" is drawn as "person" with the
      // outlined flag set.
      fonts::paintIcon(painter, QRectF(0, 0, 24, 24), outlined ? name.chopped(9) : name, outlined);
      painter.end();
      found = icons_.emplace(name, pixmap).first;
    }
    return found->second;
  }

  ThemeData theme_;
  mutable std::map<QString, QPixmap> icons_;
};

}  // namespace

EntityPickerDialog::EntityPickerDialog(QStringList kinds, EntitySearch search, const QString& title,
                                       std::shared_ptr<TimerSource> timers, QWidget* parent)
    : QWidget(parent), kinds_(std::move(kinds)), onSearch_(std::move(search)), timers_(std::move(timers)) {
  if (!timers_) timers_ = makeQtTimerSource();
  setObjectName(QStringLiteral("entityPickerDialog"));
  setAccessibleName(title);
  setMaximumHeight(kPickerMaxHeight);
  // With minimum equal to maximum the height is fixed, so the card does not jump when the pages
  // change.
  setMinimumHeight(kPickerMaxHeight);
  const ThemeData theme = currentAppTheme();
  const ColorScheme& s = theme.colorScheme;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 8);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(24, 8, 12, 0);
  QLabel* heading = styledLabel(title, theme.textTheme.headlineSmall, this);
  heading->setTextFormat(Qt::PlainText);
  heading->setObjectName(QStringLiteral("entityPickerTitle"));
  header->addWidget(heading, 1);
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("entityPickerClose"));
  close_->setIcon(formIcon(QStringLiteral("close"), s.onSurfaceVariant, 20));
  close_->setToolTip(QStringLiteral("Close"));
  close_->setAccessibleName(QStringLiteral("Close"));
  close_->setAutoRaise(true);
  connect(close_, &QToolButton::clicked, this, &EntityPickerDialog::closeRequested);
  header->addWidget(close_);
  column->addLayout(header);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("entityPickerSearch"));
  search_->setPlaceholderText(QStringLiteral("Search entities..."));
  search_->setAccessibleName(QStringLiteral("Search entities"));
  search_->addAction(formIcon(QStringLiteral("search"), s.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
  search_->setProperty("initialFocus", true);
  connect(search_, &QLineEdit::textEdited, this, &EntityPickerDialog::onSearchChanged);
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(16, 0, 16, 0);
  searchRow->addWidget(search_);
  column->addLayout(searchRow);

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: %1;").arg(s.outlineVariant.name()));
  column->addWidget(divider);

  area_ = new QStackedWidget(this);
  auto* spinnerPage = new QWidget(area_);
  auto* spinnerColumn = new QVBoxLayout(spinnerPage);
  spinner_ = new LoadingSpinner(s.primary, spinnerPage, 32);
  spinnerColumn->addWidget(spinner_, 0, Qt::AlignCenter);
  area_->addWidget(spinnerPage);
  empty_ = styledLabel(QString(), theme.textTheme.bodyMedium, area_, false, 0.7);
  empty_->setObjectName(QStringLiteral("entityPickerEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  area_->addWidget(empty_);
  list_ = new QListWidget(area_);
  list_->setObjectName(QStringLiteral("entityPickerList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setItemDelegate(new PickerRowDelegate(list_));
  list_->setMouseTracking(true);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
  // Headings can be clicked too, so the hit flag is checked first. The stored index is checked
  // against results_ before use, and nothing is emitted once close() has run.
  const auto pick = [this](QListWidgetItem* item) {
    if (!item || !item->data(rowIsHit).toBool() || closed_) return;
    const int at = item->data(rowHit).toInt();
    if (at >= 0 && at < static_cast<int>(results_.size())) emit picked(results_[at]);
  };
  connect(list_, &QListWidget::itemClicked, this, pick);
  connect(list_, &QListWidget::itemActivated, this, pick);
  area_->addWidget(list_);
  area_->setCurrentWidget(empty_);
  column->addWidget(area_, 1);

  // The first search has an empty query and no pause. It comes last because an answer may arrive
  // within the call and needs the pages built above. Without a search function the blank empty
  // page stays.
  performSearch(QString());
}

// Defined here, where the timer header is included, because the class header only forward-declares
// Timer and unique_ptr needs the full type to delete it.
EntityPickerDialog::~EntityPickerDialog() = default;

// Takes the name of QWidget::close() but neither hides nor deletes the widget. A search already
// started is not recalled; closed_ makes its callback return early.
void EntityPickerDialog::close() {
  closed_ = true;
  pending_.reset();
}

// Restarts the pause with the newest text: "o" followed by "or" 200 ms later searches once, for
// "or", 500 ms after the first key. searchNumber_ does not move until then, so an answer to the
// previous search arriving during the pause is still shown.
void EntityPickerDialog::onSearchChanged(const QString& text) {
  pending_.reset();
  QPointer<EntityPickerDialog> self(this);
  pending_ = timers_->startSingleShot(kSearchPauseMs, [self, text] {
    if (self) self->performSearch(text);
  });
}

void EntityPickerDialog::performSearch(const QString& query) {
  if (closed_ || !onSearch_) return;
  // Answers can come back out of order. If search 2 starts while 1 is running, the late answer to
  // 1 compares 1 with 2 and is dropped.
  const int number = ++searchNumber_;
  loading_ = true;
  // The spinner must be up before the search is called, or it would cover an answer given within
  // the call.
  showResults();
  QPointer<EntityPickerDialog> self(this);
  onSearch_(query, kinds_, [self, number](std::optional<EntitySuggestions> answer) {
    // Closed meanwhile, or replaced by a later search.
    if (!self || self->closed_ || number != self->searchNumber_) return;
    // An answer of nullopt is treated like an empty one, so both end at "No entities found".
    self->results_ = answer ? std::move(*answer) : EntitySuggestions{};
    self->loading_ = false;
    self->searched_ = true;
    self->showResults();
  });
}

void EntityPickerDialog::showResults() {
  if (loading_) {
    area_->setCurrentWidget(spinner_->parentWidget());
    return;
  }
  if (results_.empty()) {
    empty_->setText(searched_ ? QStringLiteral("No entities found") : QString());
    area_->setCurrentWidget(empty_);
    return;
  }
  // Groups by kind text in plain text order, each keeping the search's order.
  std::map<QString, std::vector<int>> groups;
  // Groups hold indexes, not copies, so a row can point back at its hit. Hits of kinds b, a, b
  // give a: [1] and b: [0, 2], and the list reads heading a, hit 1, heading b, hits 0 and 2.
  for (int i = 0; i < static_cast<int>(results_.size()); ++i) groups[results_[i].entityType].push_back(i);
  list_->setUpdatesEnabled(false);
  list_->clear();
  for (const auto& [kind, members] : groups) {
    auto* heading = new QListWidgetItem(entityKindHeading(kind), list_);
    heading->setFlags(Qt::ItemIsEnabled);
    heading->setData(rowIsHit, false);
    for (int at : members) {
      auto* row = new QListWidgetItem(results_[at].displayName, list_);
      row->setData(rowIsHit, true);
      row->setData(rowHit, at);
      row->setData(rowIcon, results_[at].icon);
      row->setData(rowBadge, entityKindBadge(kind));
    }
  }
  list_->setUpdatesEnabled(true);
  area_->setCurrentWidget(list_);
}

QString EntityPickerDialog::shownState() const {
  if (area_->currentWidget() == list_) return QStringLiteral("results");
  if (area_->currentWidget() == empty_) return QStringLiteral("empty");
  return QStringLiteral("loading");
}

QStringList EntityPickerDialog::shownRows() const {
  QStringList rows;
  // list_ keeps its old rows while another page is up, so they are not reported then.
  if (area_->currentWidget() != list_) return rows;
  for (int i = 0; i < list_->count(); ++i) rows << list_->item(i)->text();
  return rows;
}

EntityPickerDialog* showEntityPickerDialog(QWidget* context, const QStringList& kinds, EntitySearch search,
                                           const QString& title,
                                           std::function<void(std::optional<EntitySuggestion>)> done,
                                           std::shared_ptr<TimerSource> timers) {
  auto* dialog = new EntityPickerDialog(kinds, std::move(search), title, std::move(timers));
  auto* layer = new ModalLayer(context, dialog, ModalLayer::Placement::center, currentAppTheme());
  // Shared by the handlers below: a pick fills it before finishing the layer, and the finished
  // handler reads it. It stays empty when the layer ends without a pick.
  auto outcome = std::make_shared<std::optional<EntitySuggestion>>();
  QObject::connect(dialog, &EntityPickerDialog::picked, layer, [layer, outcome](const EntitySuggestion& hit) {
    *outcome = hit;
    layer->finish();
  });
  QObject::connect(dialog, &EntityPickerDialog::closeRequested, layer, &ModalLayer::finish);
  QObject::connect(layer, &ModalLayer::finished, layer, [dialog, outcome, done = std::move(done)] {
    // Closing the dialog first keeps late answers and a second pick from getting through while
    // done runs.
    dialog->close();
    if (done) done(*outcome);
  });
  dialog->searchField()->setFocus(Qt::OtherFocusReason);
  return dialog;
}

}  // namespace tellwick::ttrpg
