/*
 * Shows a cubit's notification state as a header over a loading bar, an empty view or painted
 * rows. Each state enters through `render`, which sets what is visible and hands the entities to
 * the model; the delegate reads them back through the model's roles and paints them. Taps go the
 * other way, to the cubit and the caller's action, and the rows themselves change only when a
 * later state is rendered. The delegate and the widget's size hint share the tile heights and must
 * agree on which rows have a body.
 */
#include "features/notifications/presentation/notification_list.h"

#include "platform/text/outside_text.h"

#include "core/theme/color_style.h"
#include "core/theme/text_theme.h"
#include "core/widgets/form_controls.h"
#include "features/notifications/bloc/notifications_cubit.h"
#include "core/widgets/dialog_parts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

namespace tellwick::notifications {

namespace {

// Tile heights in pixels, used both by the delegate's size hint and by NotificationList::sizeHint;
// a height changed in only one of them would make the list's height disagree with its rows.
constexpr int kTileHeight = 60;
constexpr int kTileHeightWithBody = 84;
constexpr int kMaxListHeight = 400;

ColorScheme schemeOf(const ThemeData& theme) { return theme.colorScheme.resolved(); }

// Up to `lines` lines of `text` in `rect`, the last cut with an ellipsis.
void drawWrapped(QPainter& painter, const QRectF& rect, const QString& text, int lines) {
  // QTextLayout is used only to find the line breaks. The text is drawn by the painter, so that
  // each line can be elided first.
  const QFontMetricsF metrics(painter.font());
  QTextLayout layout(text, painter.font());
  layout.beginLayout();
  double y = rect.top();
  for (int i = 0; i < lines; ++i) {
    QTextLine line = layout.createLine();
    // The line is invalid once the text is used up, so a short text takes fewer than `lines`
    // lines.
    if (!line.isValid()) break;
    // The width must be set before textStart and textLength are read, since it decides how much
    // text the line holds.
    line.setLineWidth(rect.width());
    const bool last = i == lines - 1;
    // The last line takes all the remaining text, not just its wrapped share, so there is
    // something to cut. With two lines and a text that wraps to three, the second drawn line gets
    // the words of lines two and three and ends in an ellipsis.
    const QString part = text.mid(line.textStart(), last ? -1 : line.textLength());
    const QString shown = metrics.elidedText(last ? part.simplified() : part.trimmed(), Qt::ElideRight, rect.width());
    painter.drawText(QRectF(rect.left(), y, rect.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    y += metrics.height();
  }
  layout.endLayout();
}

}  // namespace

NotificationListModel::NotificationListModel(std::function<DateTime()> now, QObject* parent)
    : QAbstractListModel(parent), now_(std::move(now)) {}

void NotificationListModel::setNotifications(std::vector<NotificationEntity> notifications) {
  // A reset makes attached views drop their selection and current row, which is why `render`
  // compares the entities before calling this.
  beginResetModel();
  notifications_ = std::move(notifications);
  endResetModel();
}

int NotificationListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: rows have no children, so a valid parent has none.
  return parent.isValid() ? 0 : static_cast<int>(notifications_.size());
}

QVariant NotificationListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(notifications_.size())) return {};
  const NotificationEntity& n = notifications_[static_cast<std::size_t>(index.row())];
  switch (role) {
    // Written by other people: shown as text, each with its own direction kept inside it.
    case Qt::DisplayRole: return shownOutsideText(QString::fromStdString(n.title));
    // Screen readers get one sentence-like text: an unread "New reply" with the body "Thanks"
    // reads "Unread: New reply. Thanks". An empty body adds no separator.
    case Qt::AccessibleTextRole: {
      QString text = withoutBidiControls(QString::fromStdString(n.title), false);
      if (!n.body.empty()) text += QStringLiteral(". ") + withoutBidiControls(QString::fromStdString(n.body), false);
      return n.isRead ? text : QStringLiteral("Unread: ") + text;
    }
    // An empty string means "no body" to the tile height, the painting and the list's size hint,
    // so an empty body is returned as it is.
    case BodyRole: return n.body.empty() ? QString() : shownOutsideText(QString::fromStdString(n.body));
    // Worked out at each request, so a repainted row shows its current age without a change to the
    // entities.
    case TimestampRole: return formatNotificationTimestamp(n.createdAt, now_ ? now_() : DateTime::now());
    case AvatarRole: return notificationAvatarLetter(n.actorName);
    case UnreadRole: return !n.isRead;
    case EntityIndexRole: return index.row();
    default: return {};
  }
}

NotificationTileDelegate::NotificationTileDelegate(const ThemeData& theme, QObject* parent)
    : QStyledItemDelegate(parent), theme_(theme) {}

QSize NotificationTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Only the presence of a body counts, not its length: a body of one line also gets the taller
  // tile.
  const bool hasBody = !index.data(NotificationListModel::BodyRole).toString().isEmpty();
  return {option.rect.width(), hasBody ? kTileHeightWithBody : kTileHeight};
}

void NotificationTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  const ColorScheme s = schemeOf(theme_);
  const bool unread = index.data(NotificationListModel::UnreadRole).toBool();
  const QRect r = option.rect;
  // The view paints its rows with a shared painter, so the pens, fonts and hints set below must be
  // undone by the restore at the end.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The tints are translucent and laid in order, so hovering over an unread row shows both.
  if (unread) painter->fillRect(r, withOpacity(s.primary, 0.15));
  if (option.state & QStyle::State_MouseOver) painter->fillRect(r, withOpacity(s.onSurface, 0.06));
  if (option.state & QStyle::State_HasFocus) {
    painter->setPen(QPen(s.primary, 2));
    painter->setBrush(Qt::NoBrush);
    // The 2 pixel pen is centred on the outline, so moving it in by 1 keeps the whole stroke
    // inside the row.
    painter->drawRect(QRectF(r).adjusted(1, 1, -1, -1));
  }

  // The initial on a circle of radius 16.
  const QRectF avatar(r.left() + 16, r.top() + 12, 32, 32);
  painter->setPen(Qt::NoPen);
  painter->setBrush(unread ? s.primary : s.surfaceContainerHighest);
  painter->drawEllipse(avatar);
  QFont letter = toFont(theme_.textTheme.labelSmall);
  letter.setPixelSize(12);
  letter.setWeight(QFont::Bold);
  painter->setFont(letter);
  painter->setPen(unread ? s.onPrimary : s.onSurface);
  painter->drawText(avatar, Qt::AlignCenter, index.data(NotificationListModel::AvatarRole).toString());

  // The time at the right and, for unread rows, the dot under it.
  QFont small = toFont(theme_.textTheme.labelSmall);
  painter->setFont(small);
  const QString time = index.data(NotificationListModel::TimestampRole).toString();
  // The time is measured before the title, because its left edge limits the width of the title and
  // the body.
  const double timeWidth = QFontMetricsF(small).horizontalAdvance(time) + 2;
  const QRectF timeRect(r.right() - 16 - timeWidth, r.top() + 12, timeWidth, QFontMetricsF(small).height());
  painter->setPen(s.onSurfaceVariant);
  painter->drawText(timeRect, Qt::AlignRight | Qt::AlignVCenter, time);
  if (unread) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(s.primary);
    // The dot ends 16 pixels from the row's right edge, in line with the time above it.
    painter->drawEllipse(QRectF(r.right() - 16 - 8, timeRect.bottom() + 6, 8, 8));
  }

  // The title on one line, the body under it on at most two.
  const double textLeft = avatar.right() + 16;
  // For a row 360 wide from 0 with a time 30 wide, the time starts at 359 - 16 - 30 = 313 and the
  // text at 48 + 16 = 64, leaving 313 - 12 - 64 = 237. A very narrow row gives 0 instead of a
  // negative width.
  const double textWidth = std::max(0.0, timeRect.left() - 12 - textLeft);
  QFont title = toFont(theme_.textTheme.bodyMedium);
  title.setWeight(unread ? QFont::DemiBold : QFont::Normal);
  painter->setFont(title);
  painter->setPen(s.onSurface);
  const QFontMetricsF titleMetrics(title);
  const QRectF titleRect(textLeft, r.top() + 10, textWidth, titleMetrics.height());
  // Line breaks in the title are folded to spaces before eliding, so it stays on one line and
  // clear of the time.
  painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                    titleMetrics.elidedText(index.data(Qt::DisplayRole).toString().simplified(), Qt::ElideRight,
                                            textWidth));
  const QString body = index.data(NotificationListModel::BodyRole).toString();
  if (!body.isEmpty()) {
    painter->setFont(toFont(theme_.textTheme.bodySmall));
    painter->setPen(s.onSurfaceVariant);
    // The body has the title's width, so it also stays clear of the dot.
    drawWrapped(*painter, QRectF(textLeft, titleRect.bottom() + 2, textWidth, r.bottom() - titleRect.bottom()), body, 2);
  }
  // The thin divider, indented 16 at each side.
  if (index.row() + 1 < index.model()->rowCount()) {
    painter->setPen(QPen(s.outlineVariant, 1));
    // QRect's bottom() is top + height - 1, so adding 0.5 centres the line on the row's last pixel
    // line.
    painter->drawLine(QPointF(r.left() + 16, r.bottom() + 0.5), QPointF(r.right() - 16, r.bottom() + 0.5));
  }
  painter->restore();
}

NotificationList::NotificationList(std::shared_ptr<NotificationsCubit> cubit, TapAction onTap, const ThemeData& theme,
                                   std::function<DateTime()> now, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), onTap_(std::move(onTap)), theme_(theme) {
  setObjectName(QStringLiteral("notificationList"));
  const ColorScheme s = schemeOf(theme_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(16, 4, 8, 8);
  header->setSpacing(8);
  header->addWidget(formIconLabel(QStringLiteral("notifications_none"), 20, this));
  auto* title = new QLabel(QStringLiteral("Notifications"), this);
  projects::styleLabel(title, theme_.textTheme.titleMedium, s.onSurface, 600);
  header->addWidget(title);
  badge_ = new QLabel(this);
  badge_->setObjectName(QStringLiteral("notificationsHeaderBadge"));
  badge_->setTextFormat(Qt::PlainText);
  badge_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; padding: 1px 7px; }")
                            .arg(s.primary.name(), s.onPrimary.name()));
  header->addWidget(badge_);
  header->addStretch(1);
  markAll_ = projects::dialogButton(QStringLiteral("Mark all read"), projects::ButtonLook::text, theme_, this);
  markAll_->setObjectName(QStringLiteral("markAllRead"));
  // Without a cubit the button does nothing.
  connect(markAll_, &QPushButton::clicked, this, [this] {
    if (cubit_) cubit_->markAllAsRead();
  });
  header->addWidget(markAll_);
  column->addLayout(header);

  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(s.outlineVariant.name()));
  column->addWidget(divider);

  progress_ = new QProgressBar(this);
  // An equal minimum and maximum of 0 turns the bar into a busy indicator without a percentage.
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setAccessibleName(QStringLiteral("Loading notifications"));
  column->addWidget(progress_);

  empty_ = new QWidget(this);
  empty_->setObjectName(QStringLiteral("notificationsEmpty"));
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(24, 24, 24, 32);
  emptyColumn->setSpacing(8);
  auto* faded = formIconLabel(QStringLiteral("notifications_none"), 48, empty_);
  faded->setAlignment(Qt::AlignHCenter);
  QPalette fadedPalette = faded->palette();
  fadedPalette.setColor(QPalette::WindowText, withOpacity(s.onSurfaceVariant, 0.5));
  faded->setPalette(fadedPalette);
  emptyColumn->addWidget(faded);
  auto* none = new QLabel(QStringLiteral("No notifications yet"), empty_);
  projects::styleLabel(none, theme_.textTheme.bodyLarge, s.onSurfaceVariant);
  none->setAlignment(Qt::AlignHCenter);
  emptyColumn->addWidget(none);
  auto* hint = new QLabel(QStringLiteral("You'll be notified when someone comments\non your shared documents."), empty_);
  projects::styleLabel(hint, theme_.textTheme.bodySmall, s.onSurfaceVariant);
  hint->setAlignment(Qt::AlignHCenter);
  emptyColumn->addWidget(hint);
  column->addWidget(empty_);

  // `now` may be empty; the model then falls back to the clock.
  model_ = new NotificationListModel(std::move(now), this);
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("notificationRows"));
  list_->setAccessibleName(QStringLiteral("Notifications"));
  list_->setModel(model_);
  // A view does not own its delegate, so the list is passed as the parent that deletes it.
  list_->setItemDelegate(new NotificationTileDelegate(theme_, list_));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMouseTracking(true);
  // Rows come in two heights; with uniform sizes the view would assume one height for them all.
  list_->setUniformItemSizes(false);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { tapRow(index.row()); });
  connect(list_, &QListView::activated, this, [this](const QModelIndex& index) {
    // A click already tapped; activation by the keyboard taps here.
    if (!list_->underMouse()) tapRow(index.row());
  });
  column->addWidget(list_, 1);

  if (cubit_) {
    // `render` touches the badge, the button, the model and all three views, so it may first run
    // only here, after they are built. The current state is shown before listening, so the list
    // does not wait for the next one.
    render(cubit_->state());
    // The QPointer turns null when the widget is destroyed, so a state that arrives later is
    // dropped.
    QPointer<NotificationList> self(this);
    following_ = cubit_->stream().listen([self](const NotificationsState& state) {
      if (self) self->render(state);
    });
  } else {
    // The default state is not loading and has no rows, so a list without a cubit shows the empty
    // view.
    render(NotificationsState{});
  }
}

NotificationList::~NotificationList() = default;

void NotificationList::render(const NotificationsState& state) {
  // Only the loading status shows the bar; initial and error are laid out like loaded, by whether
  // there are rows.
  const bool loading = state.status == NotificationsStatus::loading;
  // The badge and the button follow the state's own count, not the isRead flags of the rows.
  const bool unread = state.unreadCount > 0;
  badge_->setText(QString::number(state.unreadCount));
  badge_->setVisible(unread);
  markAll_->setVisible(unread);
  // An unchanged list is not set again, so a state that differs only in status or count keeps the
  // selection and the current row.
  if (model_->notifications() != state.notifications) model_->setNotifications(state.notifications);
  progress_->setVisible(loading);
  // Together with the bar above, exactly one of the three is shown: the bar while loading, else
  // the empty view or the rows.
  empty_->setVisible(!loading && state.notifications.empty());
  list_->setVisible(!loading && !state.notifications.empty());
  // The size hint depends on the rows and on what is visible, so the surrounding layout is told to
  // ask again.
  updateGeometry();
}

void NotificationList::tapRow(int row) {
  const auto& all = model_->notifications();
  if (row < 0 || row >= static_cast<int>(all.size())) return;
  // This is a copy because markAsRead can lead to a new state, and `render` would then replace the
  // vector a reference points into before the action runs. The action thus gets the entity as it
  // was when tapped, with isRead still false for an unread row.
  const NotificationEntity tapped = all[static_cast<std::size_t>(row)];
  if (!tapped.isRead && cubit_) cubit_->markAsRead(tapped.id);
  if (onTap_) onTap_(tapped);
}

QSize NotificationList::sizeHint() const {
  QSize hint = QWidget::sizeHint();
  // isVisibleTo also holds before the window is shown, as long as the list was not hidden, so the
  // first hint already counts the rows.
  if (list_->isVisible() || list_->isVisibleTo(this)) {
    int rows = 0;
    // Counting stops once the cap is reached, so even a very long list looks at no more than seven
    // rows (7 * 60 = 420).
    for (int i = 0; i < model_->rowCount() && rows < kMaxListHeight; ++i) {
      rows += model_->data(model_->index(i), NotificationListModel::BodyRole).toString().isEmpty() ? kTileHeight
                                                                                                  : kTileHeightWithBody;
    }
    // The view's own hint is swapped for the height of the rows, up to the cap, and the rest of
    // the column stays as it was. One row with a body and two without give 84 + 60 + 60 = 204.
    hint.setHeight(hint.height() - list_->sizeHint().height() + std::min(rows, kMaxListHeight));
  }
  return hint;
}

}  // namespace tellwick::notifications
