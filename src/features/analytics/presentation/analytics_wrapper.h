#pragma once

// The analytics route's view: loads the project's figures and its binder
// tree side by side (the computations on workers), shows a progress view
// until both are in and an error view with "Retry" when either fails, then
// the screen. Leaving cancels the loads, and a result that comes later is
// dropped.

#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/database/tables/database_error.h"
#include "features/analytics/presentation/analytics_screen.h"
#include "features/goals/data/sessions/analytics_repository.h"

class QLabel;
class QStackedWidget;

namespace tellwick::analytics {

using TreeFuture = QFuture<Result<binder::DocumentTree, database::DatabaseError>>;

struct AnalyticsWrapperServices {
  std::shared_ptr<goals::AnalyticsRepository> repository{};
  // The project's binder tree (loadDocumentTreeInWorker over the library).
  std::function<TreeFuture(const std::string& projectId)> loadTree{};
  AnalyticsScreenServices screen{};
};

class AnalyticsWrapper : public QWidget {
  Q_OBJECT

 public:
  AnalyticsWrapper(QString projectId, AnalyticsWrapperServices services, QWidget* parent = nullptr);
  ~AnalyticsWrapper() override;

  void retry();
  // "loading", "error" or "loaded".
  QString view() const;
  QString errorText() const { return error_; }
  AnalyticsScreen* screen() const { return screen_; }

 private:
  void loadData();
  void settle();

  QString projectId_;
  AnalyticsWrapperServices services_;
  int generation_ = 0;
  bool loading_ = true;
  QString error_;
  QFuture<Result<goals::WritingAnalytics, database::DatabaseError>> analyticsFuture_;
  TreeFuture treeFuture_;
  std::optional<Result<goals::WritingAnalytics, database::DatabaseError>> analytics_;
  std::optional<Result<binder::DocumentTree, database::DatabaseError>> tree_;
  QStackedWidget* stack_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  AnalyticsScreen* screen_ = nullptr;
};

}  // namespace tellwick::analytics
