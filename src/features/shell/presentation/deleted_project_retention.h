#pragma once

// How long a project stays in Recently Deleted and how that is shown. One
// rule serves the badge and the purge: a project is kept 604,800 seconds
// (seven days) after its deletion time.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/time/date_time.h"

namespace tellwick::projects {

struct ProjectEntity;
class ProjectRepository;

inline constexpr std::int64_t kDeletedProjectKeepSeconds = 604800;

// Whole days left, rounded toward zero and clamped to 0..7; 0 without a time.
int daysRemaining(const std::optional<DateTime>& deletedAt, const DateTime& now);
// "Expires today", "1 day remaining", "3 days remaining".
QString daysRemainingText(int days);
// Fewer than two days left.
bool isDaysRemainingUrgent(int days);
// "Mar 5, 2025" from the stored wall-clock fields; empty without a time.
QString formattedDeletedDate(const std::optional<DateTime>& deletedAt);

// The keep period is over. A project without a deletion time never expires:
// nothing is deleted on a guess.
bool isDeletedProjectExpired(const std::optional<DateTime>& deletedAt, const DateTime& now);

// Deletes for good every deleted project whose keep period is over and
// returns the ids it removed; a project that fails to delete stays listed.
std::vector<std::string> purgeExpiredProjects(ProjectRepository& repository,
                                              const std::vector<ProjectEntity>& deleted, const DateTime& now);

}  // namespace tellwick::projects
