// Runs a program with arguments (no shell words), bounded in time, and keeps
// what it printed.
#pragma once

#include <string>
#include <vector>

namespace tools_test {

struct Run {
  int code = -1;       // exit status; 128 + signal when killed
  std::string output;  // standard output and error
};

Run RunProgram(const std::string& program, const std::vector<std::string>& arguments);

// Some line of `output` starts with `start`.
bool HasLineStartingWith(const std::string& output, const std::string& start);

}  // namespace tools_test
