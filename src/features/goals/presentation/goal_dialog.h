#pragma once

// "New Goal" / "Edit Goal": the goal's type, metric, title, target, deadline
// and notifications. Saving builds the goal (goal_form.h) and hands it to the
// save action; storing it is the caller's business. Enter saves, Escape
// cancels.

#include <QDate>

#include <functional>
#include <optional>
#include <string>

#include "features/goals/domain/goal_form.h"
#include "core/widgets/home_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tellwick::goals {

struct GoalDialogInputs {
  std::string projectId{};
  std::int64_t projectWordCount = 0;
  std::int64_t finalDocCount = 0;
  std::optional<GoalEntity> editing{};
  std::optional<std::string> signedInUserId{};
  std::function<DateTime()> now{};  // unset: the local clock
  // Picks a deadline day between the bounds, opening on `initial`; none
  // when dismissed. Unset: a calendar in the window.
  std::function<std::optional<QDate>(QWidget* context, QDate initial, QDate earliest, QDate latest)> pickDay{};
};

class GoalDialog : public projects::HomeDialog {
  Q_OBJECT

 public:
  GoalDialog(const ThemeData& theme, GoalDialogInputs inputs, std::function<void(const GoalEntity&)> onSave,
             QWidget* parent = nullptr);

  // Refused targets show "Please enter a valid target" and keep the form.
  void save();
  void pickDeadline();

  QComboBox* typeBox() const { return type_; }
  QComboBox* metricBox() const { return metric_; }
  QLineEdit* titleField() const { return title_; }
  QLineEdit* targetField() const { return target_; }
  QLabel* targetLabel() const { return targetLabel_; }
  QLabel* suffixLabel() const { return suffix_; }
  QLabel* explanationLabel() const { return explanation_; }
  QLabel* deadlineText() const { return deadlineText_; }
  QCheckBox* notificationsSwitch() const { return notifications_; }
  QPushButton* saveButton() const { return saveButton_; }
  // The last refusal shown ("Please enter a valid target"), for checks.
  const QString& lastWarning() const { return lastWarning_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void metricChosen(int index);

  GoalDialogInputs inputs_;
  std::function<void(const GoalEntity&)> onSave_;
  std::optional<DateTime> deadline_;
  QComboBox* type_ = nullptr;
  QComboBox* metric_ = nullptr;
  QLineEdit* title_ = nullptr;
  QLineEdit* target_ = nullptr;
  QLabel* targetLabel_ = nullptr;
  QLabel* suffix_ = nullptr;
  QLabel* explanation_ = nullptr;
  QLabel* deadlineText_ = nullptr;
  QCheckBox* notifications_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QString lastWarning_;
};

// Shows the dialog in the window's modal layer.
void showGoalDialog(QWidget* context, const ThemeData& theme, GoalDialogInputs inputs,
                    std::function<void(const GoalEntity&)> onSave);

}  // namespace tellwick::goals
