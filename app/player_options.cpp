#include "player_options.h"

#include <charconv>
#include <fstream>

namespace vardel::player {
namespace {

using platform::ApplicationConfig;

// Sets one option from its text; false with `error` set for a bad value.
using Apply = bool (*)(PlayerOptions& options, const std::string& value, std::string& error);

template <std::string ApplicationConfig::*Field>
bool SetText(PlayerOptions& options, const std::string& value, std::string&) {
  options.application.*Field = value;
  return true;
}

bool SetPlatform(PlayerOptions& options, const std::string& value, std::string& error) {
  if (platform::ParseRuntimePlatform(value, &options.application.platform)) return true;
  error = "unknown platform: " + value;
  return false;
}

bool SetLog(PlayerOptions& options, const std::string& value, std::string&) {
  options.logFile = value;
  return true;
}

bool SetUrl(std::string& field, const std::string& name, const std::string& value, std::string& error) {
  if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
    error = "--" + name + " needs an http or https address, not " + value;
    return false;
  }
  field = value;
  return true;
}

bool SetInitUrl(PlayerOptions& options, const std::string& value, std::string& error) {
  return SetUrl(options.initUrl, "init-url", value, error);
}

bool SetReportUrl(PlayerOptions& options, const std::string& value, std::string& error) {
  return SetUrl(options.reportUrl, "report-url", value, error);
}

bool SetSigningPublicKey(PlayerOptions& options, const std::string& value, std::string& error) {
  const bool hex = value.size() == 64 && value.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  if (!hex) {
    error = "--signing-public-key needs 64 hex digits";
    return false;
  }
  options.signingPublicKey = value;
  return true;
}

bool SetFrontEnd(PlayerOptions& options, const std::string& value, std::string& error) {
  if (value == "terminal")
    options.frontEnd = FrontEnd::Terminal;
  else if (value == "window")
    options.frontEnd = FrontEnd::Window;
  else if (value == "none")
    options.frontEnd = FrontEnd::None;
  else {
    error = "unknown front end: " + value;
    return false;
  }
  return true;
}

bool SetAnswers(PlayerOptions& options, const std::string& value, std::string&) {
  options.answers = value;
  return true;
}

bool SetScreenshot(PlayerOptions& options, const std::string& value, std::string&) {
  options.screenshot = value;
  return true;
}

bool SetScreenshotAt(PlayerOptions& options, const std::string& value, std::string& error) {
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, options.screenshotAt);
  if (ec != std::errc() || ptr != end || options.screenshotAt < 0) {
    error = "--screenshot-at needs seconds, not " + value;
    return false;
  }
  return true;
}

bool SetAfterScreenshot(PlayerOptions& options, const std::string& value, std::string& error) {
  if (value != "continue" && value != "quit") {
    error = "--after-screenshot needs continue or quit, not " + value;
    return false;
  }
  options.quitAfterScreenshot = value == "quit";
  return true;
}

bool SetLogLimit(PlayerOptions& options, const std::string& value, std::string& error) {
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, options.logLimit);
  if (ec != std::errc() || ptr != end || value.empty()) {
    error = "--log-limit needs a number of bytes, not " + value;
    return false;
  }
  return true;
}

bool SetJsonDepth(PlayerOptions& options, const std::string& value, std::string& error) {
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, options.jsonDepth);
  if (ec != std::errc() || ptr != end || options.jsonDepth < 1 || options.jsonDepth > 100000) {
    error = "--json-depth needs a number of levels from 1 to 100000, not " + value;
    return false;
  }
  return true;
}

bool SetDownloadPatches(PlayerOptions& options, const std::string& value, std::string& error) {
  if (value != "on" && value != "off") {
    error = "download_patches needs on or off, not " + value;
    return false;
  }
  options.downloadPatches = value == "on";
  return true;
}

bool SetConfig(PlayerOptions& options, const std::string& value, std::string& error) {
  return ApplyConfigFile(value, options, error);
}

struct Option {
  const char* key;
  Apply apply;
  bool inConfigFile;
};

constexpr Option kOptions[] = {
    {"platform", &SetPlatform, true},
    {"data", &SetText<&ApplicationConfig::persistentDataPath>, true},
    {"streaming", &SetText<&ApplicationConfig::streamingAssetsPath>, true},
    {"app-data", &SetText<&ApplicationConfig::dataPath>, true},
    {"cache", &SetText<&ApplicationConfig::temporaryCachePath>, true},
    {"native-libs", &SetText<&ApplicationConfig::nativeLibraryPath>, true},
    {"version", &SetText<&ApplicationConfig::version>, true},
    {"identifier", &SetText<&ApplicationConfig::identifier>, true},
    {"log", &SetLog, true},
    {"config", &SetConfig, false},  // no nesting
    {"init-url", &SetInitUrl, true},
    {"report-url", &SetReportUrl, true},
    {"signing-public-key", &SetSigningPublicKey, true},
    {"frontend", &SetFrontEnd, true},
    {"answer", &SetAnswers, true},
    {"screenshot", &SetScreenshot, false},
    {"screenshot-at", &SetScreenshotAt, false},
    {"after-screenshot", &SetAfterScreenshot, false},
    {"log-limit", &SetLogLimit, true},
    {"json-depth", &SetJsonDepth, true},
    {"download_patches", &SetDownloadPatches, true},
};

const Option* Find(const std::string& key) {
  for (const Option& option : kOptions) {
    if (key == option.key) return &option;
  }
  return nullptr;
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

bool ApplyConfigFile(const std::string& path, PlayerOptions& options, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read config file: " + path;
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = path + ":" + std::to_string(number) + ": ";
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
      error = where + "expected key=value";
      return false;
    }
    const std::string key = Trim(line.substr(0, eq));
    const Option* option = Find(key);
    if (!option || !option->inConfigFile) {
      error = where + "unknown setting: " + key;
      return false;
    }
    if (!option->apply(options, Trim(line.substr(eq + 1)), error)) {
      error = where + error;
      return false;
    }
  }
  return true;
}

bool ParseArguments(const std::vector<std::string>& arguments, PlayerOptions& options, std::string& error) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.rfind("--", 0) != 0) {
      error = "unknown option " + argument;
      return false;
    }
    const auto eq = argument.find('=');
    const std::string key = argument.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    const Option* option = Find(key);
    if (!option) {
      error = "unknown option " + argument;
      return false;
    }
    std::string value;
    if (eq != std::string::npos) {
      value = argument.substr(eq + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      error = "--" + key + " needs a value";
      return false;
    }
    if (!option->apply(options, value, error)) return false;
  }
  return true;
}

}  // namespace vardel::player
