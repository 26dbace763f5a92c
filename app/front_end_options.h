// The player's own options: the scene, the front end and its settings.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vardel {

enum class FrontEnd { Terminal, Window, None };

struct FrontEndOptions {
  std::string scene = "demo";  // "demo" or "launcher"
  FrontEnd frontEnd = FrontEnd::Terminal;
  std::optional<std::string> answers;
  std::string screenshot;
  double screenshotAt = 1;
  std::string logFile;

  // Takes the options from `arguments`; false with `error` for an unknown
  // option or a bad value.
  bool Parse(const std::vector<std::string>& arguments, std::string* error);
};

}  // namespace vardel
