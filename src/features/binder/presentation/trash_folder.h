#pragma once

// The "Trash" section under the binder tree: the project's deleted items,
// newest deletion first, to restore one or to delete one or all for good.
// Items 30 days or more in the trash are deleted for good when the list
// arrives, as the rows' countdown promises.

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "core/database/tables/documents_table.h"
#include "core/theme/theme_data.h"
#include "platform/stream/stream.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tellwick::binder {

class BinderDocumentQueries;

inline constexpr int kTrashRetentionDays = 30;

// Days left before an item deleted at `deletedAt` goes for good: 30 less the
// whole days since (no time: deleted now).
int trashDaysLeft(const std::optional<DateTime>& deletedAt, const DateTime& now);

class TrashItem : public QWidget {
  Q_OBJECT

 public:
  TrashItem(const database::DocumentEntry& entry, const DateTime& now, const ThemeData& theme, QWidget* parent);
  const database::DocumentEntry& entry() const { return entry_; }
  // Null when no countdown is shown.
  QLabel* countdown() const { return countdown_; }
  QToolButton* restoreButton() const { return restore_; }
  QToolButton* deleteButton() const { return delete_; }

 private:
  database::DocumentEntry entry_;
  QLabel* countdown_ = nullptr;
  QToolButton* restore_ = nullptr;
  QToolButton* delete_ = nullptr;
};

class TrashFolder : public QWidget {
  Q_OBJECT

 public:
  TrashFolder(std::shared_ptr<BinderDocumentQueries> queries, std::string projectId, const ThemeData& theme,
              QWidget* parent = nullptr);
  ~TrashFolder() override;

  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);
  QLabel* badge() const { return badge_; }
  QLabel* errorText() const { return error_; }
  QToolButton* emptyButton() const { return empty_; }
  const std::vector<TrashItem*>& items() const { return items_; }

  void restore(const database::DocumentEntry& entry);
  void confirmDeleteForever(const database::DocumentEntry& entry);
  void confirmEmptyTrash();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showEntries(std::vector<database::DocumentEntry> entries);
  void showError();

  std::shared_ptr<BinderDocumentQueries> queries_;
  std::string projectId_;
  ThemeData theme_;
  bool expanded_ = false;
  bool purging_ = false;
  std::vector<database::DocumentEntry> entries_;
  QWidget* section_ = nullptr;
  QWidget* header_ = nullptr;
  QLabel* arrow_ = nullptr;
  QLabel* badge_ = nullptr;
  QLabel* error_ = nullptr;
  QToolButton* empty_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listColumn_ = nullptr;
  std::vector<TrashItem*> items_;
  Subscription subscription_;
};

}  // namespace tellwick::binder
