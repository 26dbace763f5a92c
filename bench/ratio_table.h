// One row of the table scripts/bench prints: appended, tab-separated, to the
// file VARDEL_RATIO_TABLE names (nothing when it is unset). The figures are
// in the unit the benchmark reports (ms for timings, MB for memory).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

inline void AppendRatioRow(const std::string& subject, const std::string& baseline, double subjectFigure,
                           double baselineFigure, double ratio, double target, bool ok) {
  const char* table = std::getenv("VARDEL_RATIO_TABLE");
  if (table == nullptr || *table == '\0') return;
  std::FILE* rows = std::fopen(table, "a");
  if (rows == nullptr) return;
  std::fprintf(rows, "%s\t%s\t%.3f\t%.3f\t%.3f\t%.2f\t%s\n", subject.c_str(), baseline.c_str(), subjectFigure,
               baselineFigure, ratio, target, ok ? "ok" : "MISSED");
  std::fclose(rows);
}

}  // namespace bench
