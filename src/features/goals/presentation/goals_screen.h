#pragma once

// "Writing Goals": the goals of a project and the global ones, the project's
// word count, the goal dialog, deleting, and the banner when a goal is
// reached at its creation. Each load stores the refreshed count of the
// project's own goals (only where the count or the status changes); the list
// follows the goals table, so a count the editor's tracker saves shows at once.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/theme/theme_data.h"
#include "features/goals/data/repositories/goal_repository.h"
#include "features/goals/presentation/goal_dialog.h"
#include "platform/time/timer_source.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tellwick::goals {

struct GoalsScreenServices {
  std::shared_ptr<GoalRepository> repository{};
  std::function<ThemeData()> theme{};
  std::function<void()> onBack{};
  std::function<std::optional<std::string>()> signedInUserId{};
  // The goals tutorial: once after the first frame, and from "Help"; either may be unset.
  std::function<void(QWidget*)> showTutorialIfNeeded{};
  std::function<void(QWidget*)> showTutorial{};
  std::function<DateTime()> now{};           // unset: the local clock
  std::shared_ptr<TimerSource> timers{};     // the banner's 5 s; unset: Qt timers
  // Opens the goal dialog; unset, the window's layer (tests answer it here).
  std::function<void(QWidget*, GoalDialogInputs, std::function<void(const GoalEntity&)>)> openDialog{};
  // Asks before deleting; unset, the window's layer.
  std::function<void(QWidget*, const QString& text, std::function<void()> confirmed)> confirmDelete{};
};

// "Daily Goal"… or the title; "1000 words today"…
QString goalCardTitle(const GoalEntity& goal);
QString goalCardSubtitle(const GoalEntity& goal);
// The delete question: Delete "<title>"? or Delete "this goal"?
QString deleteGoalQuestion(const GoalEntity& goal);
// The bar's colour: green reached, red past its deadline, then by share.
QColor goalProgressColor(const GoalEntity& goal, const ColorScheme& scheme, DateTime now);
// "<n> days remaining" / "Due today!" and whether it is orange (3 days or fewer).
QString daysRemainingText(const GoalEntity& goal, DateTime now);
bool daysRemainingUrgent(const GoalEntity& goal, DateTime now);
// The card's type badge: its icon-font name and colour.
QString goalTypeBadgeIcon(GoalType type);
QColor goalTypeBadgeColor(GoalType type, const ColorScheme& scheme);

class GoalsScreen : public QWidget {
  Q_OBJECT

 public:
  GoalsScreen(QString projectId, GoalsScreenServices services, QWidget* parent = nullptr);
  ~GoalsScreen() override;

  // Reads the goals and both counts after the current event, then stores
  // the refreshed counts and shows them; `then` runs after that.
  void reload(std::function<void()> then = {});
  // A load is on its way.
  bool isLoading() const { return pendingLoads_ > 0; }
  void openNewGoal();
  void openEdit(const GoalEntity& goal);
  void askDelete(const GoalEntity& goal);

  // "loading", "error", "empty" or "goals".
  QString view() const;
  QString errorText() const;
  QString bannerText() const;  // empty while no banner shows
  void dismissBanner();
  const GoalList& goals() const { return goals_; }
  std::vector<std::string> activeIds() const;
  std::vector<std::string> completedIds() const;
  std::int64_t projectWordCount() const { return wordCount_; }

 signals:
  // A load has landed: its list (or its failure) is shown.
  void loadFinished();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void build();
  void render();
  void refresh(Result<GoalList, database::DatabaseError> goals, Result<std::int64_t, database::DatabaseError> words,
               Result<std::int64_t, database::DatabaseError> finals);
  void created(const GoalEntity& goal);
  void showBanner(const GoalEntity& goal);
  GoalDialogInputs dialogInputs(std::optional<GoalEntity> editing) const;
  DateTime now() const;

  QString projectId_;
  GoalsScreenServices services_;
  ThemeData theme_;
  GoalList goals_;
  std::int64_t wordCount_ = 0;
  std::int64_t finalCount_ = 0;
  QString error_;
  bool loading_ = true;
  int loadGeneration_ = 0;
  int pendingLoads_ = 0;
  bool tutorialAsked_ = false;
  Subscription watching_;
  QStackedWidget* stack_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  QWidget* banner_ = nullptr;
  QLabel* bannerLabel_ = nullptr;
  std::unique_ptr<Timer> bannerTimer_;
};

}  // namespace tellwick::goals
