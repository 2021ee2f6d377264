#pragma once

// The console report, keeping each benchmark's median wall time per call (seconds) for a
// summary printed beside the goals once every benchmark has run.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace tellwick::bench {

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.aggregate_name != "median") continue;
      const double median = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      medians_[run.run_name.function_name] = median;
      // With its arguments too ("BM_X/3"), for benchmarks run over a range.
      const std::string& args = run.run_name.args;
      fullMedians_[run.run_name.function_name + (args.empty() ? "" : "/" + args)] = median;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // 0 for a benchmark filtered out of this run.
  double median(const std::string& name) const {
    const auto found = medians_.find(name);
    return found == medians_.end() ? 0 : found->second;
  }
  double medianOf(const std::string& fullName) const {
    const auto found = fullMedians_.find(fullName);
    return found == fullMedians_.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, double> fullMedians_;
};

}  // namespace tellwick::bench
