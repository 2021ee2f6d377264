#pragma once

// Between rows of the goals table and goal values.

#include "features/goals/domain/entities/goal_entity.h"

namespace tellwick::database {
struct GoalRow;
}

namespace tellwick::goals {

struct GoalModel {
  // The fifteen columns one to one, the three enum texts read leniently.
  static GoalEntity fromRow(const database::GoalRow& row);
};

}  // namespace tellwick::goals
