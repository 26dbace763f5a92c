// A main for benchmarks that compare against a baseline: runs every
// registered benchmark as usual, then prints each subject's and baseline's
// real time per iteration and their ratio from this same run. With
// repetitions the fastest repetition of each counts, which is the least
// disturbed by other work on the machine, and repetitions are interleaved
// across benchmarks, so a busy spell does not fall on one side only.
// A missed target makes the run fail (except in a smoke run, bench_size.h),
// as does a benchmark that stops with an error;
// each ratio is also a row of scripts/bench's table (ratio_table.h).
//
//   int main(int argc, char** argv) {
//     return bench::RunWithRatios(argc, argv, {{"BM_Ours", "BM_Plain", 1.5}});
//   }
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_size.h"
#include "ratio_table.h"

namespace bench {

struct Ratio {
  std::string subject;  // benchmark function names
  std::string baseline;
  double target = 0;  // the most the ratio may be; 0: none
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: logs stay readable.
  explicit RatioReporter(std::vector<Ratio> ratios)
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) {
        std::printf("%s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
        failed_ = true;
      }
      if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto [figure, fresh] = figures_.try_emplace(run.run_name.function_name, seconds);
      if (!fresh && seconds < figure->second) figure->second = seconds;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-50s %12s %12s %8s %8s\n", "subject / baseline (real time)", "subject ms", "baseline ms", "ratio",
                "target");
    for (const Ratio& ratio : ratios_) {
      const auto subject = figures_.find(ratio.subject);
      const auto baseline = figures_.find(ratio.baseline);
      if (subject == figures_.end() || baseline == figures_.end() || baseline->second <= 0) {
        // A ratio without its figures (a filter, a skipped run) proves nothing.
        std::printf("%-50s %s\n", (ratio.subject + " / " + ratio.baseline).c_str(), "not measured");
        if (ratio.target > 0) missed_ = true;
        continue;
      }
      const double r = subject->second / baseline->second;
      const bool ok = ratio.target <= 0 || r <= ratio.target;
      if (!ok) missed_ = true;
      std::printf("%-50s %12.3f %12.3f %8.3f", (ratio.subject + " / " + ratio.baseline).c_str(), subject->second * 1e3,
                  baseline->second * 1e3, r);
      if (ratio.target > 0) std::printf("   <=%.2f %s", ratio.target, Smoke() ? "(smoke run)" : ok ? "ok" : "MISSED");
      std::printf("\n");
      AppendRatioRow(ratio.subject, ratio.baseline, subject->second * 1e3, baseline->second * 1e3, r, ratio.target, ok);
    }
    std::fflush(stdout);
  }

  bool missed() const { return missed_; }
  bool failed() const { return failed_; }

 private:
  std::vector<Ratio> ratios_;
  std::map<std::string, double> figures_;  // fastest seconds per iteration
  bool missed_ = false;
  bool failed_ = false;  // a benchmark stopped with an error
};

inline int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios) {
  // First, so a flag on the command line still wins.
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Small sizes say nothing about the ratio; an error fails any run.
  return reporter.failed() || (reporter.missed() && !Smoke()) ? 1 : 0;
}

}  // namespace bench
