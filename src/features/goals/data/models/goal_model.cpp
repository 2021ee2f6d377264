/*
 * Copies a goal field by field between its database row and its domain value, in both directions.
 * Type, status and metric change form on the way: the row holds a name, the value an enum, so the
 * naming and parsing functions for each enum have to agree or a goal would not survive a round
 * trip.
 */
#include "features/goals/data/models/goal_model.h"

#include "core/database/tables/goals_table.h"

namespace tellwick::goals {

// Designated initialisers must follow the order in which GoalEntity declares its fields, and a
// field left out here would silently take its default.
GoalEntity GoalModel::fromRow(const database::GoalRow& row) {
  return GoalEntity{.id = row.id,
                    .userId = row.userId,
                    .projectId = row.projectId,
                    .type = goalTypeFromName(row.type),
                    .status = goalStatusFromName(row.status),
                    .metric = goalMetricFromName(row.metric),
                    .targetWords = row.targetWords,
                    .currentWords = row.currentWords,
                    .startingWords = row.startingWords,
                    .startDate = row.startDate,
                    .endDate = row.endDate,
                    .title = row.title,
                    .notificationsEnabled = row.notificationsEnabled,
                    .createdAt = row.createdAt,
                    .updatedAt = row.updatedAt};
}

}  // namespace tellwick::goals

namespace tellwick::goals {

database::GoalsCompanion GoalModel::toCompanion(const GoalEntity& goal) {
  database::GoalsCompanion c;
  c.id = goal.id;
  c.userId = goal.userId;
  c.projectId = goal.projectId;
  // The name functions are the one source of these texts; updateGoalProgress in the repository
  // takes its status text from goalStatusName too, so both write paths spell a status alike.
  c.type = std::string(goalTypeName(goal.type));
  c.status = std::string(goalStatusName(goal.status));
  c.metric = std::string(goalMetricName(goal.metric));
  c.targetWords = goal.targetWords;
  c.currentWords = goal.currentWords;
  c.startingWords = goal.startingWords;
  c.startDate = goal.startDate;
  c.endDate = goal.endDate;
  c.title = goal.title;
  c.notificationsEnabled = goal.notificationsEnabled;
  c.createdAt = goal.createdAt;
  c.updatedAt = goal.updatedAt;
  return c;
}

}  // namespace tellwick::goals
