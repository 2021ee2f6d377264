#pragma once

// Where soft-deleted projects wait for seven days: newest deletion first,
// each with its remaining days, "Restore" and "Delete permanently". The list
// follows the projects table live; projects whose seven days are over are
// deleted for good when the list arrives.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/projects/domain/project_entity.h"
#include "features/shell/presentation/shell_services.h"
#include "platform/time/date_time.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace tellwick::projects {

class ModalOverlay;

class RecentlyDeletedScreen : public QWidget {
  Q_OBJECT

 public:
  explicit RecentlyDeletedScreen(ShellServices services, QWidget* parent = nullptr);
  ~RecentlyDeletedScreen() override;

  // The clock the badges and the purge read; tests fix it.
  void setClock(std::function<DateTime()> now);

  enum class Body { loading, empty, list };
  Body body() const { return body_; }
  // The cards on screen, by project id, in list order.
  QStringList shownProjectIds() const;
  QWidget* cardFor(const QString& projectId) const;
  QAbstractButton* restoreButton(const QString& projectId) const;
  QAbstractButton* deleteButton(const QString& projectId) const;
  QAbstractButton* helpButton() const { return help_; }
  QAbstractButton* backButton() const { return back_; }
  // The confirmation layer while it is open.
  ModalOverlay* confirmation() const;

  void restore(const QString& projectId);
  void confirmPermanentDelete(const QString& projectId);

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Card;

  void onProjects(const std::vector<ProjectEntity>& projects);
  void showList();
  void permanentlyDelete(const QString& projectId, const QString& title);
  void refreshTheme();
  void updateMargins();
  QString titleOf(const QString& projectId) const;

  ShellServices services_;
  ThemeData theme_;
  std::function<DateTime()> now_;
  std::vector<ProjectEntity> projects_;
  Body body_ = Body::loading;
  Subscription subscription_;

  QWidget* appBar_ = nullptr;
  QLabel* title_ = nullptr;
  QAbstractButton* back_ = nullptr;
  QAbstractButton* help_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* empty_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* listHost_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  std::vector<Card*> cards_;
  QPointer<ModalOverlay> confirmation_;
};

}  // namespace tellwick::projects
