/*
 * Reads options strictly as name and value pairs, stopping at the first bad one with a message in
 * error; options before it stay applied.
 */
#include "front_end_options.h"

#include <charconv>

namespace vardel {

bool FrontEndOptions::Parse(const std::vector<std::string>& arguments, std::string* error) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // Runs before the name is looked at, so a known option in last place and an unknown one share
    // this message.
    if (i + 1 >= arguments.size()) {
      *error = "unknown option or missing value: " + option;
      return false;
    }
    const std::string& value = arguments[++i];
    if (option == "--log") {
      logFile = value;
    } else if (option == "--scene" && (value == "demo" || value == "launcher")) {
      scene = value;
    } else if (option == "--frontend" && (value == "terminal" || value == "window" || value == "none")) {
      frontEnd = value == "terminal" ? FrontEnd::Terminal : value == "window" ? FrontEnd::Window : FrontEnd::None;
    } else if (option == "--answer") {
      answers = value;
    } else if (option == "--screenshot") {
      screenshot = value;
    } else if (option == "--screenshot-at") {
      const char* end = value.data() + value.size();
      auto [ptr, ec] = std::from_chars(value.data(), end, screenshotAt);
      // ptr != end rejects trailing text: "2s" parses as 2 but stops at the s.
      if (ec != std::errc() || ptr != end || screenshotAt < 0) {
        *error = "--screenshot-at needs seconds, not " + value;
        return false;
      }
    } else {
      *error = "unknown option " + option + " " + value;
      return false;
    }
  }
  // Checked after the loop so that --screenshot may come before --frontend.
  if (!screenshot.empty() && frontEnd != FrontEnd::Window) {
    *error = "--screenshot needs --frontend window";
    return false;
  }
  return true;
}

}  // namespace vardel
