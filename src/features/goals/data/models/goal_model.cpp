#include "features/goals/data/models/goal_model.h"

#include "core/database/tables/goals_table.h"

namespace tellwick::goals {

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
