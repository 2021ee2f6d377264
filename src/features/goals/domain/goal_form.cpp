/*
 * Works out the dates, limits and target values of the goal dialog and turns the filled form into
 * a GoalEntity. buildGoal takes the default period of the form's type, uses its end when no
 * deadline was picked, and carries over the identity, project and start of a goal being edited.
 * Daily, weekly and monthly bounds are worked out as local calendar days and only then turned into
 * times.
 */
#include "features/goals/domain/goal_form.h"

#include <QUuid>

namespace tellwick::goals {

namespace {

DateTime startOf(QDate day) { return DateTime::local(day.year(), day.month(), day.day()); }
QDate dayOf(DateTime now) {
  const DateTime local = now.toLocal();
  return QDate(local.year(), local.month(), local.day());
}

}  // namespace

DateTime deadlineAtEndOf(QDate day) { return DateTime::local(day.year(), day.month(), day.day(), 23, 59, 59); }

GoalPeriod defaultGoalPeriod(GoalType type, DateTime now) {
  const QDate today = dayOf(now);
  switch (type) {
    case GoalType::daily:
      return {startOf(today), deadlineAtEndOf(today)};
    case GoalType::weekly: {
      const int weekday = today.dayOfWeek();  // Monday 1 … Sunday 7
      // On a Wednesday (3) this goes back 2 days to Monday and forward 4 to Sunday.
      return {startOf(today.addDays(1 - weekday)), deadlineAtEndOf(today.addDays(7 - weekday))};
    }
    case GoalType::monthly: {
      const QDate first(today.year(), today.month(), 1);
      // The day before the first of the next month, which gives the right month length, leap years
      // included.
      return {startOf(first), deadlineAtEndOf(first.addMonths(1).addDays(-1))};
    }
    case GoalType::project:
      return {now.toLocal(), now.toLocal().addDays(90)};
    case GoalType::custom:
      return {now.toLocal(), now.toLocal().addDays(30)};
  }
  return {now.toLocal(), now.toLocal()};
}

QDate earliestDeadline(DateTime now) { return dayOf(now); }
QDate latestDeadline(DateTime now) { return dayOf(now).addDays(730); }
QDate initialDeadlinePick(DateTime now, const std::optional<DateTime>& chosen) {
  return chosen ? dayOf(*chosen) : dayOf(now).addDays(7);
}

std::optional<std::int64_t> parseGoalTarget(const QString& text) {
  // Nine digits at most keeps the later arithmetic in range: 999999999 pages times 250 words still
  // fits easily in 64 bits.
  if (text.isEmpty() || text.size() > 9) return std::nullopt;
  for (const QChar c : text) {
    // Only the digits 0 to 9 pass, so a sign, a space or a separator as in "1,000" rejects the
    // whole text.
    if (c < u'0' || c > u'9') return std::nullopt;
  }
  const std::int64_t value = text.toLongLong();
  if (value <= 0) return std::nullopt;
  return value;
}

std::optional<QString> targetTextForMetric(GoalMetric metric) {
  switch (metric) {
    case GoalMetric::words: return QStringLiteral("1000");
    // Four pages at 250 words each equal the 1000 offered for words.
    case GoalMetric::pages: return QStringLiteral("4");
    case GoalMetric::scenes: return QStringLiteral("1");
    case GoalMetric::custom: return std::nullopt;
  }
  return std::nullopt;
}

GoalEntity buildGoal(const GoalForm& form, const GoalFormContext& context) {
  // Only a scenes goal counts final documents; words, pages and custom goals all use the project's
  // word count.
  const std::int64_t count = form.metric == GoalMetric::scenes ? context.finalDocCount : context.projectWordCount;
  const DateTime now = context.now.toLocal();
  const GoalPeriod period = defaultGoalPeriod(form.type, now);
  const std::optional<GoalEntity>& old = context.editing;
  GoalEntity goal;
  goal.id = old ? old->id
                : (context.newId ? context.newId()
                                 : QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
  goal.userId = old ? old->userId : context.signedInUserId;
  // A global goal edited from a project stays global.
  goal.projectId = old ? old->projectId : std::optional<std::string>(context.projectId);
  goal.type = form.type;
  // Saving an edit makes a completed, missed or paused goal active again.
  goal.status = GoalStatus::active;
  goal.metric = form.metric;
  // The form holds pages but the goal stores words: 4 pages become 1000.
  goal.targetWords = form.metric == GoalMetric::pages ? form.target * kWordsPerPage : form.target;
  goal.currentWords = count;
  // Another metric counts from its own current count: a words start against
  // a count of final documents could never be reached.
  goal.startingWords = old && old->metric == form.metric ? old->startingWords : count;
  goal.startDate = old ? old->startDate : period.start;
  // Without a picked deadline an edited goal gets the end of a period worked out from now, while
  // its start date stays the old one.
  goal.endDate = form.deadline ? *form.deadline : period.end;
  // An empty title leaves the field unset, so clearing it in an edit removes the old title.
  if (!form.title.isEmpty()) goal.title = form.title.toStdString();
  goal.notificationsEnabled = form.notifications;
  goal.createdAt = old ? old->createdAt : now;
  goal.updatedAt = now;
  return goal;
}

}  // namespace tellwick::goals
