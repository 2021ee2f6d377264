// Calendar arithmetic and reads. Medians, beside the goals:
//   dayOfWeek of day 1 of the seventh month in the years 1, 2024, 10^6, 10^9
//   and -10^6, in the Gregorian and the 18-month preset (0.01 ms each), and
//   reading 1,000 stored calendars from their rows (20 ms).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/database/tables/calendar_systems_table.h"
#include "features/calendar/data/presets/calendar_presets.h"
#include "median_reporter.h"

namespace {

namespace calendar = tellwick::calendar;

constexpr int kRepetitions = 7;
constexpr int kStoredCalendars = 1000;
constexpr std::int64_t kYears[] = {1, 2024, 1000000, 1000000000, -1000000};
constexpr const char* kYearNames[] = {"1", "2024", "1e6", "1e9", "-1e6"};

struct DayOfWeekCase {
  std::string name;
  calendar::CalendarSystemEntity calendar;
  std::int64_t year;
};

std::vector<DayOfWeekCase>& dayOfWeekCases() {
  static std::vector<DayOfWeekCase> cases = [] {
    std::vector<DayOfWeekCase> made;
    const std::pair<const char*, calendar::CalendarSystemEntity> calendars[] = {
        {"gregorian", calendar::CalendarPresets::gregorian("g", "u")},
        {"festival", calendar::CalendarPresets::festivalReckoning("f", "u")}};
    for (const auto& [label, entity] : calendars) {
      for (std::size_t i = 0; i < std::size(kYears); ++i) {
        made.push_back({std::string("BM_CalendarDayOfWeek/") + label + "/" + kYearNames[i], entity, kYears[i]});
      }
    }
    return made;
  }();
  return cases;
}

void runDayOfWeek(benchmark::State& state, const DayOfWeekCase* c) {
  for (auto _ : state) benchmark::DoNotOptimize(c->calendar.dayOfWeek(c->year, 6, 1));
}

std::vector<tellwick::database::CalendarSystemEntry> storedRows() {
  std::vector<tellwick::database::CalendarSystemEntry> rows;
  const std::vector<calendar::CalendarPresetEntry> presets = calendar::CalendarPresets::all();
  for (int i = 0; i < kStoredCalendars; ++i) {
    calendar::CalendarSystemEntity c =
        presets[static_cast<std::size_t>(i) % presets.size()].create("calendar-" + std::to_string(i), "user", "project");
    // Each calendar its own texts, as a writer's edited calendars are.
    for (calendar::MonthDefinition& month : c.months) month.name += " " + std::to_string(i);
    rows.push_back({.id = c.id,
                    .userId = c.userId,
                    .projectId = c.projectId,
                    .seriesId = c.seriesId,
                    .name = c.name,
                    .description = c.description,
                    .monthsJson = c.monthsJsonString(),
                    .weekdaysJson = c.weekdaysJsonString(),
                    .erasJson = c.erasJsonString(),
                    .hoursPerDay = c.hoursPerDay,
                    .leapRulesJson = c.leapRulesJsonString(),
                    .moonsJson = c.moonsJsonString(),
                    .isDefault = c.isDefault,
                    .createdAt = c.createdAt.toUtc(),
                    .updatedAt = c.updatedAt.toUtc()});
  }
  return rows;
}

void BM_CalendarFromEntry(benchmark::State& state) {
  static const std::vector<tellwick::database::CalendarSystemEntry> rows = storedRows();
  for (auto _ : state) {
    std::vector<calendar::CalendarSystemEntity> read;
    read.reserve(rows.size());
    for (const auto& row : rows) read.push_back(calendar::CalendarSystemEntity::fromEntry(row));
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_CalendarFromEntry)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  for (const DayOfWeekCase& c : dayOfWeekCases()) {
    benchmark::RegisterBenchmark(c.name.c_str(), runDayOfWeek, &c)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
  }
  benchmark::Initialize(&argc, argv);
  tellwick::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-36s %12s %12s\n", "calendar", "median", "goal");
  for (const DayOfWeekCase& c : dayOfWeekCases()) {
    std::printf("%-36s %10.5fms %10.2fms\n", c.name.c_str(), reporter.median(c.name) * 1e3, 0.01);
  }
  std::printf("%-36s %10.3fms %10.0fms\n", "BM_CalendarFromEntry", reporter.median("BM_CalendarFromEntry") * 1e3, 20.0);
  benchmark::Shutdown();
  return 0;
}
