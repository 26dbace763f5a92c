#include "command_line/command_line.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <iostream>
#include <utility>

namespace command_line {
namespace {

std::string Joined(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& value : values) text += (text.empty() ? "" : ", ") + value;
  return text;
}

bool IsHelp(const std::string& argument) { return argument == "--help" || argument == "-h"; }

}  // namespace

std::string UnknownValue(const std::string& what, const std::string& value, const std::vector<std::string>& valid) {
  return "unknown " + what + ": " + value + " (one of " + Joined(valid) + ")";
}

bool ParseNumber(const std::string& text, std::int64_t min, std::int64_t max, std::int64_t* out) {
  std::int64_t value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;  // from_chars takes no plus sign
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max) return false;
  *out = value;
  return true;
}

const char* Version() { return VARDEL_VERSION; }

Command::Command(std::string name, std::string summary) : name_(std::move(name)), summary_(std::move(summary)) {}

Command& Command::Custom(const std::string& option, const std::string& valueName, const std::string& help, Setter set) {
  options_.push_back({option, valueName, help, std::move(set), nullptr});
  return *this;
}

Command& Command::Text(const std::string& option, const std::string& valueName, const std::string& help,
                       std::string* out) {
  return Custom(option, valueName, help, [out](const std::string& value, std::string&) {
    *out = value;
    return true;
  });
}

Command& Command::Repeated(const std::string& option, const std::string& valueName, const std::string& help,
                           std::vector<std::string>* out) {
  return Custom(option, valueName, help + " (may be repeated)", [out](const std::string& value, std::string&) {
    out->push_back(value);
    return true;
  });
}

Command& Command::Flag(const std::string& option, const std::string& help, bool* out) {
  options_.push_back({option, "", help, {}, out});
  return *this;
}

Command& Command::Number(const std::string& option, const std::string& valueName, const std::string& help,
                         std::int64_t* out, std::int64_t min, std::int64_t max) {
  return Custom(option, valueName, help, [=](const std::string& value, std::string& error) {
    if (ParseNumber(value, min, max, out)) return true;
    error = "--" + option + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
            ", not " + value;
    return false;
  });
}

Command& Command::Number(const std::string& option, const std::string& valueName, const std::string& help, int* out,
                         int min, int max) {
  return Custom(option, valueName, help, [=](const std::string& value, std::string& error) {
    std::int64_t number = 0;
    if (ParseNumber(value, min, max, &number)) {
      *out = static_cast<int>(number);
      return true;
    }
    error = "--" + option + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
            ", not " + value;
    return false;
  });
}

Command& Command::Choice(const std::string& option, const std::string& what, const std::string& help,
                         std::vector<std::string> values, std::string* out) {
  const std::string valueName = "{" + [&] {
    std::string names;
    for (const std::string& value : values) names += (names.empty() ? "" : "|") + value;
    return names;
  }() + "}";
  return Custom(option, valueName, help, [=](const std::string& value, std::string& error) {
    for (const std::string& valid : values) {
      if (value == valid) {
        *out = value;
        return true;
      }
    }
    error = UnknownValue(what, value, values);
    return false;
  });
}

Command& Command::Argument(const std::string& name, const std::string& help, std::string* out, bool required) {
  positionals_.push_back({name, help, out, nullptr, required, 0});
  return *this;
}

Command& Command::Rest(const std::string& name, const std::string& help, std::vector<std::string>* out,
                       std::size_t min) {
  positionals_.push_back({name, help, nullptr, out, min > 0, min});
  return *this;
}

bool Command::HasOption(const std::string& option) const { return Find(option) != nullptr; }

const Command::Option* Command::Find(const std::string& option) const {
  for (const Option& candidate : options_) {
    if (candidate.name == option) return &candidate;
  }
  return nullptr;
}

std::string Command::Synopsis(const std::string& program) const {
  std::string line = program + (name_.empty() ? "" : " " + name_);
  if (!options_.empty()) line += " [options]";
  for (const Positional& positional : positionals_) {
    const std::string word = positional.rest ? positional.name + "..." : positional.name;
    line += positional.required ? " " + word : " [" + word + "]";
  }
  return line;
}

std::string Command::Usage(const std::string& program, bool withVersion) const {
  std::string text = "usage: " + Synopsis(program) + "\n";
  if (!summary_.empty()) text += summary_ + "\n";
  std::vector<std::pair<std::string, std::string>> rows;
  for (const Positional& positional : positionals_) rows.emplace_back(positional.name, positional.help);
  for (const Option& option : options_) {
    rows.emplace_back("--" + option.name + (option.valueName.empty() ? "" : " " + option.valueName), option.help);
  }
  rows.emplace_back("--help, -h", "prints this text");
  if (withVersion) rows.emplace_back("--version", "prints the version");
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.first.size());
  for (const auto& [left, help] : rows) text += "  " + left + std::string(width - left.size() + 2, ' ') + help + "\n";
  return text;
}

Parsed Command::Parse(const std::vector<std::string>& arguments, std::string& error) const {
  // Help is answered even when the rest of the line is wrong.
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (IsHelp(argument)) return Parsed::Help;
  }
  std::size_t nextPositional = 0;
  bool onlyPositionals = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!onlyPositionals && argument == "--") {
      onlyPositionals = true;
      continue;
    }
    const bool looksLikeOption = argument.size() > 1 && argument[0] == '-';
    if (!onlyPositionals && looksLikeOption) {
      const auto eq = argument.find('=');
      const std::string key = argument.rfind("--", 0) == 0
                                  ? argument.substr(2, eq == std::string::npos ? std::string::npos : eq - 2)
                                  : std::string();
      const Option* option = key.empty() ? nullptr : Find(key);
      if (!option) {
        error = "unknown option " + argument;
        return Parsed::Error;
      }
      if (option->flag) {
        if (eq != std::string::npos) {
          error = "--" + key + " takes no value";
          return Parsed::Error;
        }
        *option->flag = true;
        continue;
      }
      std::string value;
      if (eq != std::string::npos) {
        value = argument.substr(eq + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        error = "--" + key + " needs a value";
        return Parsed::Error;
      }
      if (!option->set(value, error)) return Parsed::Error;
      continue;
    }
    if (nextPositional >= positionals_.size()) {
      error = "unexpected argument " + argument;
      return Parsed::Error;
    }
    const Positional& positional = positionals_[nextPositional];
    if (positional.rest) {
      positional.rest->push_back(argument);
    } else {
      *positional.out = argument;
      ++nextPositional;
    }
  }
  for (std::size_t i = nextPositional; i < positionals_.size(); ++i) {
    const Positional& positional = positionals_[i];
    if (positional.required && (!positional.rest || positional.rest->size() < positional.min)) {
      error = "missing " + positional.name;
      return Parsed::Error;
    }
  }
  return Parsed::Run;
}

Program::Program(std::string program, std::string summary)
    : program_(std::move(program)), summary_(std::move(summary)) {}

Program& Program::Add(const Command& command, std::function<int()> run) {
  commands_.emplace_back(command, std::move(run));
  return *this;
}

std::string Program::Usage() const {
  if (commands_.size() == 1 && commands_.front().first.name().empty()) {
    const Command& only = commands_.front().first;
    return only.Usage(program_, !only.HasOption("version"));
  }
  std::string text = "usage: " + program_ + " COMMAND [options] ...\n";
  if (!summary_.empty()) text += summary_ + "\n";
  const std::string version = "--version";
  std::size_t width = version.size();
  for (const auto& [command, run] : commands_) width = std::max(width, command.name().size());
  for (const auto& [command, run] : commands_) {
    text += "  " + command.name() + std::string(width - command.name().size() + 2, ' ') + command.summary() + "\n";
  }
  text += "  " + version + std::string(width - version.size() + 2, ' ') + "prints the version\n";
  text += program_ + " COMMAND --help prints a command's options\n";
  return text;
}

int Program::UsageError(const std::string& error, const std::string& usage) const {
  std::cerr << program_ << ": " << error << "\n" << usage;
  return 2;
}

int Program::Dispatch(const std::vector<std::string>& arguments) const {
  const bool single = commands_.size() == 1 && commands_.front().first.name().empty();
  std::vector<std::string> rest = arguments;
  const std::pair<Command, std::function<int()>>* chosen = single ? &commands_.front() : nullptr;
  if (!single) {
    if (arguments.empty()) return UsageError("no command given", Usage());
    if (IsHelp(arguments[0]) || arguments[0] == "help") {
      std::cout << Usage();
      return 0;
    }
    for (const auto& entry : commands_) {
      if (entry.first.name() == arguments[0]) chosen = &entry;
    }
    if (!chosen && arguments[0] != "--version") {
      std::vector<std::string> names;
      for (const auto& entry : commands_) names.push_back(entry.first.name());
      return UsageError(UnknownValue("command", arguments[0], names), Usage());
    }
    rest.erase(rest.begin());
  }
  // --version belongs to the program unless its command has an option of that name.
  const bool versionAsked = !chosen || (!chosen->first.HasOption("version") &&
                                        std::find(rest.begin(), rest.end(), "--version") != rest.end());
  if (versionAsked) {
    std::cout << program_ << " " << Version() << "\n";
    return 0;
  }
  std::string error;
  const std::string usage = single ? Usage() : chosen->first.Usage(program_);
  if (single && rest.size() == 1 && rest[0] == "help") {
    std::cout << usage;
    return 0;
  }
  switch (chosen->first.Parse(rest, error)) {
    case Parsed::Help:
      std::cout << usage;
      return 0;
    case Parsed::Error:
      return UsageError(error, usage);
    case Parsed::Run:
      break;
  }
  return chosen->second();
}

int Program::Main(const std::vector<std::string>& arguments) const {
  try {
    return Dispatch(arguments);
  } catch (const std::exception& failure) {
    std::cerr << program_ << ": " << failure.what() << "\n";
  } catch (...) {
    std::cerr << program_ << ": unexpected failure\n";
  }
  return 1;
}

int Program::Main(int argc, char** argv) const { return Main(std::vector<std::string>(argv + 1, argv + argc)); }

}  // namespace command_line
