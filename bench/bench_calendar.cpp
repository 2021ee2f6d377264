// Calendar arithmetic and reads. Medians, beside the goals:
//   dayOfWeek of day 1 of the seventh month in the years 1, 2024, 10^6, 10^9
//   and -10^6, in the Gregorian and the 18-month preset (0.01 ms each);
//   reading 1,000 stored calendars through the repository from an encrypted
//   library (20 ms), and of that, decoding their rows already in memory.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app_library.h"
#include "core/database/tables/calendar_systems_table.h"
#include "features/calendar/data/mappers/calendar_system_mapper.h"
#include "features/calendar/data/presets/calendar_presets.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "median_reporter.h"

namespace {

namespace calendar = tellwick::calendar;

constexpr int kRepetitions = 7;
constexpr int kStoredCalendars = 1000;
// Paired by index with kYearNames: the loop in dayOfWeekCases() is bounded by kYears alone and
// reads both arrays at i, so a year added here needs its name at the same place there.
constexpr std::int64_t kYears[] = {1, 2024, 1000000, 1000000000, -1000000};
constexpr const char* kYearNames[] = {"1", "2024", "1e6", "1e9", "-1e6"};

// The name serves twice: the benchmark is registered under it, and main() looks its median up by
// it after the run.
struct DayOfWeekCase {
  std::string name;
  calendar::CalendarSystemEntity calendar;
  std::int64_t year;
};

// Built on the first call and not changed afterwards. main() registers pointers to the elements,
// so the vector must neither grow nor move until the benchmarks have run. Two calendars by five
// years make ten cases.
std::vector<DayOfWeekCase>& dayOfWeekCases() {
  static std::vector<DayOfWeekCase> cases = [] {
    std::vector<DayOfWeekCase> made;
    const std::pair<const char*, calendar::CalendarSystemEntity> calendars[] = {
        {"gregorian", calendar::CalendarPresets::gregorian("g", "u")},
        {"festival", calendar::CalendarPresets::festivalReckoning("f", "u")}};
    for (const auto& [label, entity] : calendars) {
      for (std::size_t i = 0; i < std::size(kYears); ++i) {
        // For the third year of the first calendar this gives
        // "BM_CalendarDayOfWeek/gregorian/1e6".
        made.push_back({std::string("BM_CalendarDayOfWeek/") + label + "/" + kYearNames[i], entity, kYears[i]});
      }
    }
    return made;
  }();
  return cases;
}

void runDayOfWeek(benchmark::State& state, const DayOfWeekCase* c) {
  // The month counts from 0 and the day from 1, so (6, 1) is day 1 of the seventh month.
  // DoNotOptimize keeps the unused result, and with it the call, from being optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(c->calendar.dayOfWeek(c->year, 6, 1));
}

std::vector<tellwick::database::CalendarSystemEntry> storedRows() {
  std::vector<tellwick::database::CalendarSystemEntry> rows;
  const std::vector<calendar::CalendarPresetEntry> presets = calendar::CalendarPresets::all();
  for (int i = 0; i < kStoredCalendars; ++i) {
    // The presets are taken in turn, i modulo their number, so the rows mix their shapes. The ids
    // run from calendar-0 to calendar-999, and all rows share the project that the repository
    // benchmark later asks for.
    calendar::CalendarSystemEntity c =
        presets[static_cast<std::size_t>(i) % presets.size()].create("calendar-" + std::to_string(i), "user", "project");
    // Each calendar its own texts, as a writer's edited calendars are.
    for (calendar::MonthDefinition& month : c.months) month.name += " " + std::to_string(i);
    // Months, weekdays, eras, leap rules and moons go into the row as JSON text, which is what
    // fromEntry() gets to decode in the benchmarks.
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

// Decoding only: the rows are already in memory.
void BM_CalendarDecodeRows(benchmark::State& state) {
  // Static because the library may enter this function several times, for its repetitions and
  // while it settles the iteration count; the rows are made once, outside the timed loop.
  static const std::vector<tellwick::database::CalendarSystemEntry> rows = storedRows();
  for (auto _ : state) {
    std::vector<calendar::CalendarSystemEntity> read;
    // Room for every row at once, so that no regrowth of the vector is counted as decoding.
    read.reserve(rows.size());
    for (const auto& row : rows) read.push_back(calendar::CalendarSystemMapper::fromEntry(row));
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_CalendarDecodeRows)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// The read a screen makes: the project's 1,000 calendars through the
// repository, from the encrypted library's file.
void BM_CalendarReadThroughRepository(benchmark::State& state) {
  static tellwick::bench::AppLibrary library("calendars.db");
  // Runs once and keeps its answer: later entries reuse the filled library, and a failure to fill
  // it skips them too. The library's error is looked at before db is dereferenced.
  static const bool filled = [] {
    if (!library.error.empty()) return false;
    calendar::CalendarRepository repository(*library.db);
    for (const auto& row : storedRows()) {
      if (!repository.createCalendarFromEntity(calendar::CalendarSystemMapper::fromEntry(row))) return false;
    }
    return true;
  }();
  if (!filled) {
    state.SkipWithError(library.error.empty() ? "the calendars could not be stored" : library.error.c_str());
    return;
  }
  calendar::CalendarRepository repository(*library.db);
  for (auto _ : state) {
    auto read = repository.getCalendarsForProject("project");
    // A short or failed read would pass for a fast one, so the count is checked in each iteration.
    if (!read || read.value().size() != static_cast<std::size_t>(kStoredCalendars)) {
      state.SkipWithError("the repository did not read the 1,000 calendars");
      return;
    }
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_CalendarReadThroughRepository)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  for (const DayOfWeekCase& c : dayOfWeekCases()) {
    // Registration has to come before RunSpecifiedBenchmarks, and &c points into the static
    // vector, not at a loop copy.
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
    // The factor 1e3 turns seconds into milliseconds, whatever unit the benchmark was registered
    // with: a median of 0.000002 prints as 0.00200ms.
    std::printf("%-36s %10.5fms %10.2fms\n", c.name.c_str(), reporter.median(c.name) * 1e3, 0.01);
  }
  std::printf("%-36s %10.3fms %10.0fms\n", "reading 1,000 stored calendars",
              reporter.median("BM_CalendarReadThroughRepository") * 1e3, 20.0);
  std::printf("%-36s %10.3fms %12s\n", "  of it, decoding their rows", reporter.median("BM_CalendarDecodeRows") * 1e3, "-");
  benchmark::Shutdown();
  return 0;
}
