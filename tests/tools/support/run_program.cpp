/*
 * Runs a program through the shell with a 60 second limit, collects what it prints and its exit
 * code, and searches such output for the start of a line.
 */
#include "tools/support/run_program.h"

#include <sys/wait.h>

#include <cstdio>

namespace tools_test {
namespace {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // Ends the quoted part, adds an escaped quote and opens a new part: it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

Run RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::string command = "timeout -s KILL 60 " + Quoted(program);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  // Empty input keeps a program that reads from waiting; both output streams share one pipe.
  command += " </dev/null 2>&1";
  Run run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

bool HasLineStartingWith(const std::string& output, const std::string& start) {
  for (std::size_t at = 0; at < output.size();) {
    if (output.compare(at, start.size(), start) == 0) return true;
    const std::size_t end = output.find('\n', at);
    // A last line without a newline has been compared by now.
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

}  // namespace tools_test
