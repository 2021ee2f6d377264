#pragma once

// Between rows of the goals table and goal values.

#include "core/database/tables/goals_table.h"
#include "features/goals/domain/entities/goal_entity.h"

namespace tellwick::goals {

struct GoalModel {
  // The fifteen columns one to one, the three enum texts read leniently.
  static GoalEntity fromRow(const database::GoalRow& row);
  // All fifteen columns present; an absent optional is written as NULL.
  static database::GoalsCompanion toCompanion(const GoalEntity& goal);
};

}  // namespace tellwick::goals
