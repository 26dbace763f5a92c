#include "player_options.h"

#include <charconv>
#include <fstream>

#include "command_line/command_line.h"

namespace vardel::player {
namespace {

using platform::ApplicationConfig;

// Sets one option from its text; false with `error` set for a bad value.
using Apply = bool (*)(PlayerOptions& options, const std::string& value, std::string& error);

// One setter per text field, made from a pointer to member so that each fits the plain function
// pointer in the table. Takes any text, empty included.
template <std::string ApplicationConfig::*Field>
bool SetText(PlayerOptions& options, const std::string& value, std::string&) {
  options.application.*Field = value;
  return true;
}

bool SetPlatform(PlayerOptions& options, const std::string& value, std::string& error) {
  if (platform::ParseRuntimePlatform(value, &options.application.platform)) return true;
  error = command_line::UnknownValue("platform", value, {"Android", "IPhonePlayer", "WindowsPlayer", "LinuxPlayer"});
  return false;
}

bool SetLog(PlayerOptions& options, const std::string& value, std::string&) {
  options.logFile = value;
  return true;
}

// rfind at position 0 is a case-sensitive prefix test. What follows the scheme is not examined, so
// the "address,domain" form of --init-url passes.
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
  // 64 digits stand for 32 bytes; the text is kept in the case it was given.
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
    error = command_line::UnknownValue("front end", value, {"terminal", "window", "none"});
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
  // An empty value fails through ec, "1.5s" through ptr, which stops at the s.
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

bool SetDownloadConcurrency(PlayerOptions& options, const std::string& value, std::string& error) {
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, options.downloadConcurrency);
  if (ec != std::errc() || ptr != end || options.downloadConcurrency < 1 || options.downloadConcurrency > 64) {
    error = "--download-concurrency needs a number of files from 1 to 64, not " + value;
    return false;
  }
  return true;
}

bool SetDownloadPatches(PlayerOptions& options, const std::string& value, std::string& error) {
  if (value != "on" && value != "off") {
    error = "--download-patches needs on or off, not " + value;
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
  const char* valueName = nullptr;  // null: "VALUE"
  const char* help = nullptr;
  bool onCommandLine = true;
  const char* configKey = nullptr;  // the config file's name when it differs
};

constexpr Option kOptions[] = {
    {"platform", &SetPlatform, true, "P", "Android, IPhonePlayer, WindowsPlayer or LinuxPlayer"},
    {"data", &SetText<&ApplicationConfig::persistentDataPath>, true, "DIR", "the writable data folder"},
    {"streaming", &SetText<&ApplicationConfig::streamingAssetsPath>, true, "DIR", "the package tree"},
    {"app-data", &SetText<&ApplicationConfig::dataPath>, true, "DIR", "the application's own folder"},
    {"cache", &SetText<&ApplicationConfig::temporaryCachePath>, true, "DIR", "the temporary cache folder"},
    {"native-libs", &SetText<&ApplicationConfig::nativeLibraryPath>, true, "DIR", "the native libraries' folder"},
    {"app-version", &SetText<&ApplicationConfig::version>, true, "X.Y.Z", "the application's version"},
    // Config files written before the setting had its own name.
    {"version", &SetText<&ApplicationConfig::version>, true, nullptr, nullptr, false},
    {"identifier", &SetText<&ApplicationConfig::identifier>, true, "ID", "the application identifier"},
    {"log", &SetLog, true, "FILE", "the console log, appended to (default standard error)"},
    {"config", &SetConfig, false, "FILE", "key=value settings, the same keys"},  // no nesting
    {"init-url", &SetInitUrl, true, "ADDRESS[,DOMAIN]", "the init address"},
    {"report-url", &SetReportUrl, true, "ADDRESS", "the report address"},
    {"signing-public-key", &SetSigningPublicKey, true, "HEX", "module images' key (64 hex digits)"},
    {"frontend", &SetFrontEnd, true, "{terminal|window|none}", "the front end (default terminal)"},
    {"answer", &SetAnswers, true, "RULES", "answers dialogs: [TEXT=]ACTION[*N],..."},
    {"screenshot", &SetScreenshot, false, "FILE", "window front end: a PNG of one frame"},
    {"screenshot-at", &SetScreenshotAt, false, "SECONDS", "when the screenshot is taken (default 1)"},
    {"after-screenshot", &SetAfterScreenshot, false, "{continue|quit}", "what the run does then"},
    {"log-limit", &SetLogLimit, true, "BYTES", "the log file's size before it is renamed (0: no limit)"},
    {"json-depth", &SetJsonDepth, true, "LEVELS", "the deepest JSON nesting read"},
    {"download-concurrency", &SetDownloadConcurrency, true, "N", "files downloaded at once (1-64, default 1)", true,
     "download_concurrency"},
    {"download-patches", &SetDownloadPatches, true, "{on|off}", "changed files as patches where offered (default on)",
     true, "download_patches"},
};

// Exact match; the pointer is into the static table and stays valid. Null for an unknown key.
const Option* Find(const std::string& key) {
  for (const Option& option : kOptions) {
    if (key == option.key) return &option;
  }
  return nullptr;
}

const Option* FindInConfigFile(const std::string& key) {
  for (const Option& option : kOptions) {
    if (option.configKey && key == option.configKey) return &option;
  }
  return Find(key);
}

// Stripping \r lets files with CRLF line ends parse, since getline can leave it on the line.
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
    const Option* option = FindInConfigFile(key);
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

command_line::Command PlayerCommand(PlayerOptions& options) {
  command_line::Command command("", "runs the boot scene of the client layer");
  for (const Option& option : kOptions) {
    if (!option.onCommandLine) continue;
    const Apply apply = option.apply;
    command.Custom(
        option.key, option.valueName ? option.valueName : "VALUE", option.help ? option.help : "",
        [&options, apply](const std::string& value, std::string& error) { return apply(options, value, error); });
  }
  return command;
}

bool ParseArguments(const std::vector<std::string>& arguments, PlayerOptions& options, std::string& error) {
  return PlayerCommand(options).Parse(arguments, error) == command_line::Parsed::Run;
}

}  // namespace vardel::player
