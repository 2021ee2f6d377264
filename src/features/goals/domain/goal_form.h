#pragma once

// What the goal dialog stores: the default period of each goal type in
// calendar dates (so week and month ends hold across daylight-saving
// changes), and the goal built from the form.

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "features/goals/domain/entities/goal_entity.h"

namespace tellwick::goals {

struct GoalPeriod {
  DateTime start;
  DateTime end;
};

// At `now` (local): daily today 00:00 to 23:59:59; weekly Monday 00:00 to
// Sunday 23:59:59; monthly the 1st 00:00 to the last day 23:59:59; project
// now to now + 90 days; custom now to now + 30 days.
GoalPeriod defaultGoalPeriod(GoalType type, DateTime now);

// A picked deadline day, due at its end.
DateTime deadlineAtEndOf(QDate day);
// The first and last day the deadline picker offers, and the day it opens on.
QDate earliestDeadline(DateTime now);
QDate latestDeadline(DateTime now);
QDate initialDeadlinePick(DateTime now, const std::optional<DateTime>& chosen);

// The target field's text as a count above 0 (digits only); none otherwise.
std::optional<std::int64_t> parseGoalTarget(const QString& text);
// The target text a metric sets when chosen; none leaves the text as it is.
std::optional<QString> targetTextForMetric(GoalMetric metric);

struct GoalForm {
  GoalType type = GoalType::daily;
  GoalMetric metric = GoalMetric::words;
  std::int64_t target = 1000;  // in the metric's shown unit
  QString title{};
  std::optional<DateTime> deadline{};
  bool notifications = true;
};

struct GoalFormContext {
  std::string projectId{};
  std::int64_t projectWordCount = 0;
  std::int64_t finalDocCount = 0;
  std::optional<GoalEntity> editing{};
  std::optional<std::string> signedInUserId{};
  DateTime now{};
  std::function<std::string()> newId{};  // unset: random UUIDs
};

// The goal the dialog saves.
GoalEntity buildGoal(const GoalForm& form, const GoalFormContext& context);

}  // namespace tellwick::goals
