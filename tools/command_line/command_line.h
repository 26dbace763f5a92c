// The command line of the player and every tool.
//
//   std::string out;
//   command_line::Command build("build", "builds a bundle");
//   build.Text("out", "FILE", "the bundle written", &out).Argument("folder", "its sources", &folder);
//   command_line::Program program("bundle", "the content bundle tool");
//   program.Add(build, [&] { return Build(out, folder); });
//   return program.Main(argc, argv);
//
// Options take "--name value" or "--name=value"; flags take no value. Every
// program answers --help / -h (usage on standard output, exit 0) and
// --version (exit 0), and so does a lone "help"; a usage error prints one line and the usage on
// standard error and exits 2; an exception that escapes a command prints one
// line and exits 1. Numbers and choices are checked, and a refused choice
// lists the valid ones.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace command_line {

// Sets a value from its text; false with `error` set.
using Setter = std::function<bool(const std::string& value, std::string& error)>;

enum class Parsed { Run, Help, Error };

class Command {
 public:
  // `name` is the word that picks it in a program of several commands ("" for the only one).
  Command(std::string name, std::string summary);

  Command& Text(const std::string& option, const std::string& valueName, const std::string& help, std::string* out);
  // May be given again; each value is appended.
  Command& Repeated(const std::string& option, const std::string& valueName, const std::string& help,
                    std::vector<std::string>* out);
  Command& Flag(const std::string& option, const std::string& help, bool* out);
  // A whole number from `min` to `max`.
  Command& Number(const std::string& option, const std::string& valueName, const std::string& help, std::int64_t* out,
                  std::int64_t min, std::int64_t max);
  Command& Number(const std::string& option, const std::string& valueName, const std::string& help, int* out, int min,
                  int max);
  // One of `values`; `what` names the kind in the error ("unknown front end: gui (one of ...)").
  Command& Choice(const std::string& option, const std::string& what, const std::string& help,
                  std::vector<std::string> values, std::string* out);
  Command& Custom(const std::string& option, const std::string& valueName, const std::string& help, Setter set);
  // A positional argument; required ones come before optional ones.
  Command& Argument(const std::string& name, const std::string& help, std::string* out, bool required = true);
  // The remaining positional arguments, at least `min` of them.
  Command& Rest(const std::string& name, const std::string& help, std::vector<std::string>* out, std::size_t min = 0);

  const std::string& name() const { return name_; }
  const std::string& summary() const { return summary_; }
  bool HasOption(const std::string& option) const;
  std::string Synopsis(const std::string& program) const;  // one "usage" line
  // The synopsis and a line per option; `withVersion` adds the program's --version.
  std::string Usage(const std::string& program, bool withVersion = false) const;

  Parsed Parse(const std::vector<std::string>& arguments, std::string& error) const;

 private:
  struct Option {
    std::string name, valueName, help;
    Setter set;  // empty for a flag
    bool* flag = nullptr;
  };
  struct Positional {
    std::string name, help;
    std::string* out = nullptr;
    std::vector<std::string>* rest = nullptr;
    bool required = true;
    std::size_t min = 0;
  };
  const Option* Find(const std::string& option) const;

  std::string name_, summary_;
  std::vector<Option> options_;
  std::vector<Positional> positionals_;
};

// "unknown <what>: <value> (one of a, b, c)".
std::string UnknownValue(const std::string& what, const std::string& value, const std::vector<std::string>& valid);
// Whole-number text in [min, max]; nothing else (no sign for an unsigned range, no suffix, no blank).
bool ParseNumber(const std::string& text, std::int64_t min, std::int64_t max, std::int64_t* out);

class Program {
 public:
  Program(std::string program, std::string summary);
  // Commands are copied; their outputs must outlive Main.
  Program& Add(const Command& command, std::function<int()> run);
  // Parses argv, runs the chosen command and returns the exit status.
  int Main(int argc, char** argv) const;
  int Main(const std::vector<std::string>& arguments) const;
  std::string Usage() const;

 private:
  int Dispatch(const std::vector<std::string>& arguments) const;
  int UsageError(const std::string& error, const std::string& usage) const;

  std::string program_, summary_;
  std::vector<std::pair<Command, std::function<int()>>> commands_;
};

// The version every program prints.
const char* Version();

}  // namespace command_line
