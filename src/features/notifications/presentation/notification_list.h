#pragma once

// The list the bell opens: a header with the unread count and "Mark all
// read", then the notifications newest first as painted rows (a model and a
// delegate, so ten thousand rows cost no more than the visible ones), or a
// progress indicator while loading, or the empty text. Every text is drawn
// as plain text. Tapping an unread row marks it read without waiting, then
// runs the list's action.

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/notifications/domain/notification_entity.h"
#include "platform/stream/stream.h"

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;

namespace tellwick::notifications {

class NotificationsCubit;

class NotificationListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { EntityIndexRole = Qt::UserRole + 1, BodyRole, TimestampRole, AvatarRole, UnreadRole };

  explicit NotificationListModel(std::function<DateTime()> now, QObject* parent = nullptr);
  void setNotifications(std::vector<NotificationEntity> notifications);
  const std::vector<NotificationEntity>& notifications() const { return notifications_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<NotificationEntity> notifications_;
  std::function<DateTime()> now_;
};

// `_NotificationTile`'s look: the 15 % primary tint of unread rows, the
// round initial, the one-line title, up to two lines of body, the time and
// the unread dot.
class NotificationTileDelegate : public QStyledItemDelegate {
 public:
  NotificationTileDelegate(const ThemeData& theme, QObject* parent);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  ThemeData theme_;
};

class NotificationList : public QWidget {
  Q_OBJECT

 public:
  using TapAction = std::function<void(const NotificationEntity&)>;

  // `now` gives the local time the row times count from; unset, the clock.
  NotificationList(std::shared_ptr<NotificationsCubit> cubit, TapAction onTap, const ThemeData& theme,
                   std::function<DateTime()> now = {}, QWidget* parent = nullptr);
  ~NotificationList() override;

  // For tests and assistive technology: the parts as they are now.
  QListView* listView() const { return list_; }
  NotificationListModel* model() const { return model_; }
  QPushButton* markAllReadButton() const { return markAll_; }
  QLabel* headerBadge() const { return badge_; }
  QWidget* emptyView() const { return empty_; }
  QProgressBar* progress() const { return progress_; }
  // What a tap on the row does.
  void tapRow(int row);

  QSize sizeHint() const override;

 private:
  void render(const NotificationsState& state);

  std::shared_ptr<NotificationsCubit> cubit_;
  TapAction onTap_;
  ThemeData theme_;
  NotificationListModel* model_ = nullptr;
  QListView* list_ = nullptr;
  QLabel* badge_ = nullptr;
  QPushButton* markAll_ = nullptr;
  QWidget* empty_ = nullptr;
  QProgressBar* progress_ = nullptr;
  Subscription following_;
};

}  // namespace tellwick::notifications
