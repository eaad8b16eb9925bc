// Runs the benchmarks, then prints each target as a ratio of two measured runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/Ratios.h"

namespace {
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        // With repetitions, the fastest run stands for the benchmark: the least disturbed one.
        std::string name = r.benchmark_name();
        double t = r.GetAdjustedRealTime();
        auto it = mTimes.find(name);
        if (it == mTimes.end() || t < it->second) mTimes[name] = t;
      }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> mTimes;
};
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-52s %10s %8s %s\n", "target", "ratio", "limit", "");
  for (const auto& t : ArboBench::Targets()) {
    auto a = reporter.mTimes.find(t.measured), b = reporter.mTimes.find(t.baseline);
    if (a == reporter.mTimes.end() || b == reporter.mTimes.end() || b->second <= 0) continue;
    double ratio = a->second / b->second;
    if (t.limit <= 0) {
      std::printf("%-52s %10.2f %8s\n", t.label, ratio, "-");
      continue;
    }
    bool ok = ratio <= t.limit;
    std::printf("%-52s %10.2f %8.2f %s\n", t.label, ratio, t.limit, ok ? "ok" : "OVER");
  }
  benchmark::Shutdown();
  return 0;
}
