/*
 * Works out when a deleted project's keep period ends and derives the badge text, the urgency and
 * the purge from that moment. daysRemaining yields the number that daysRemainingText and
 * isDaysRemainingUrgent take, while purgeExpiredProjects asks isDeletedProjectExpired about the
 * exact time. The current time is always passed in, so results depend on the arguments alone,
 * apart from the repository's deletes.
 */
#include "features/shell/presentation/deleted_project_retention.h"

#include "features/projects/data/repositories/project_repository.h"
#include "platform/log/debug_log.h"

#include <algorithm>
#include <array>

namespace tellwick::projects {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
// In microseconds, the unit in which daysRemaining counts the time left.
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;

DateTime expiresAt(const DateTime& deletedAt) { return deletedAt.addSeconds(kDeletedProjectKeepSeconds); }

}  // namespace

int daysRemaining(const std::optional<DateTime>& deletedAt, const DateTime& now) {
  if (!deletedAt) return 0;
  const std::int64_t left = (expiresAt(*deletedAt) - now).count();
  if (left <= 0) return 0;
  // To the nearest whole day: a project deleted a moment ago has the 7 days
  // the delete dialog promised, one in its last hours "Expires today".
  const std::int64_t days = (left + kMicrosPerDay / 2) / kMicrosPerDay;
  // With 36 hours left, adding half a day gives 48 hours, so 2 days; with 11 hours left it gives
  // 23, so 0. A deletion time ahead of now would give more than 7 and is held at 7.
  return static_cast<int>(std::clamp<std::int64_t>(days, 0, 7));
}

QString daysRemainingText(int days) {
  if (days <= 0) return QStringLiteral("Expires today");
  if (days == 1) return QStringLiteral("1 day remaining");
  return QStringLiteral("%1 days remaining").arg(days);
}

// Takes the rounded number, so the switch comes just below 36 hours left.
bool isDaysRemainingUrgent(int days) { return days < 2; }

QString formattedDeletedDate(const std::optional<DateTime>& deletedAt) {
  if (!deletedAt) return {};
  static constexpr std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Keeps the array index within 0 to 11 whatever month is stored.
  const int month = std::clamp(deletedAt->month(), 1, 12);
  return QStringLiteral("%1 %2, %3")
      .arg(QLatin1String(months[static_cast<std::size_t>(month - 1)]))
      .arg(deletedAt->day())
      .arg(deletedAt->year());
}

bool isDeletedProjectExpired(const std::optional<DateTime>& deletedAt, const DateTime& now) {
  // The exact end moment already counts as expired, in step with daysRemaining, which gives 0 from
  // then on.
  return deletedAt && !now.isBefore(expiresAt(*deletedAt));
}

std::vector<std::string> purgeExpiredProjects(ProjectRepository& repository,
                                              const std::vector<ProjectEntity>& deleted, const DateTime& now) {
  std::vector<std::string> removed;
  for (const ProjectEntity& project : deleted) {
    // Unexpired entries are skipped here, so callers can pass the whole deleted list.
    if (!isDeletedProjectExpired(project.deletedAt, now)) continue;
    auto done = repository.permanentlyDeleteProject(project.id);
    if (!done) {
      // Another writer's project waits for its owner's purge: no line each time the list loads.
      if (ProjectRepository::isOwnerOnlyRefusal(done.error())) continue;
      logDebug(QStringLiteral("RecentlyDeletedScreen"),
               QStringLiteral("Purge of an expired project failed: ") + QString::fromStdString(done.error().message()));
      continue;
    }
    removed.push_back(project.id);
  }
  return removed;
}

}  // namespace tellwick::projects
