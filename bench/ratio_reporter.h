#pragma once
// Keeps the best real time per iteration of each benchmark, by its function
// name, so that a benchmark can print ratios against a reference measured in
// the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// Starts Google Benchmark with the runs of the two sides interleaved in a
// random order, so that a busy machine disturbs both alike.
inline void initialize_interleaved(int argc, char** argv) {
  static std::vector<char*> args;
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.assign(argv, argv + argc);
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double each = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto [it, fresh] = seconds.emplace(run.run_name.function_name, each);
      if (!fresh) it->second = std::min(it->second, each);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Prints "<label>, ours / <reference>: <ratio> (target <= <target>)" once
// both sides have a time; a side that failed prints nothing.
inline void print_ratio(RatioReporter& reporter, const std::string& ours, const std::string& reference,
                        const std::string& label, double target) {
  const double a = reporter.seconds[ours];
  const double b = reporter.seconds[reference];
  if (a > 0 && b > 0) std::printf("%s: %.2f (target <= %g)\n", label.c_str(), a / b, target);
}

// Runs a reference command through the shell once per iteration; a failing
// command ends the benchmark with `failure` as its error.
inline void time_command(benchmark::State& state, const std::string& command, const char* failure) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(failure);
      return;
    }
  }
}
