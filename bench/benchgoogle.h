#pragma once
// The Google Benchmark side of the benchmarks: a console reporter that keeps each benchmark's
// time per iteration and the errors of the runs that failed (SkipWithError), so that a failed
// run ends the program non-zero with its message rather than printing a ratio of nothing.
// Header-only.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace KorvenaBench {

class TBenchReporter : public benchmark::ConsoleReporter {
 public:
  // Real time per iteration in s, by function name and arguments ("BM_X", "BM_X/5000").
  std::map<std::string, double> Times;
  std::vector<std::string> Errors;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred)
        Errors.push_back(r.benchmark_name() + ": " + r.error_message);
      else if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        Times[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
            r.real_accumulated_time / double(r.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  double Time(const std::string& name) const {
    const auto it = Times.find(name);
    return it == Times.end() ? 0.0 : it->second;
  }

  // Prints the errors; true when there were none.
  bool Passed() const {
    for (const std::string& e : Errors) std::fprintf(stderr, "benchmark failed: %s\n", e.c_str());
    return Errors.empty();
  }
};

// Runs the registered benchmarks through reporter; true when none failed.
inline bool RunBenchmarks(TBenchReporter& reporter) {
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return reporter.Passed();
}

}  // namespace KorvenaBench
