// The player's command line and config file.
//
//   vardel-player [--platform P] [--data DIR] [--streaming DIR] [--app-data DIR]
//                 [--cache DIR] [--native-libs DIR] [--app-version X.Y.Z] [--identifier ID] [--log FILE]
//                 [--config FILE] [--init-url ADDRESS[,DOMAIN]] [--report-url ADDRESS]
//                 [--signing-public-key HEX]
//                 [--frontend terminal|window|none] [--answer RULES]
//                 [--screenshot FILE] [--screenshot-at SECONDS] [--after-screenshot continue|quit]
//                 [--log-limit BYTES] [--json-depth LEVELS] [--download-concurrency N]
//                 [--download-patches on|off]
//
// --answer RULES answers dialogs without a person: "[TEXT=]ACTION[*N],...",
// ACTION a button number, a caption, quit, or leave (the dialog stays up for a
// key, a click or a screenshot); see platform/frontend/answer_rules.h.
//
// --log-limit is the size at which the log file is renamed to "<file>.1"
// and started anew (0: no limit); --json-depth the deepest nesting of any
// JSON document the player reads; --download-concurrency (config file:
// "download_concurrency") the content files an update keeps in flight at
// once, 1 to 64 (1: one after the other, the list's order).
//
// --init-url and --report-url replace the desktop channel's addresses that
// the package's channel configuration gives; --signing-public-key replaces
// the build's key for module images (64 hex digits of an Ed25519 key).
//
// --help prints the options and --version the player's version. Options
// take "--key value" or "--key=value". A config file holds
// "key=value" lines with the same keys ('#' starts a comment, blank lines are
// skipped), except that it cannot name another config file (and takes
// "version" for app-version, as older files spell it). Later settings
// win, so options after --config override the file.
//
// Each option is one row of the table in player_options.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "platform/files/document_limits.h"
#include "platform/objects/application.h"
#include "platform/system/console_log.h"

namespace vardel::player {

enum class FrontEnd { Terminal, Window, None };

struct PlayerOptions {
  platform::ApplicationConfig application = platform::ApplicationConfig::Defaults();
  std::string logFile;  // empty: stderr
  std::string initUrl;  // empty: the package's
  std::string reportUrl;
  std::string signingPublicKey;  // empty: the build setting
  FrontEnd frontEnd = FrontEnd::Terminal;
  std::optional<std::string> answers;  // answer rules (platform/frontend/answer_rules.h)
  std::string screenshot;              // window front end: a PNG of one frame
  double screenshotAt = 1;             // seconds after start
  bool quitAfterScreenshot = false;    // else the run goes on to its end
  std::uint64_t logLimit = platform::Debug::kDefaultLogFileLimit;
  int jsonDepth = platform::DocumentLimits{}.maxDepth;
  int downloadConcurrency = 1;
  // Changed content files come as patches where the list offers them.
  bool downloadPatches = true;
};

// The player's command line, setting `options` (which must outlive it).
command_line::Command PlayerCommand(PlayerOptions& options);

// Applies `arguments` (without the program name) to `options`. False, with
// `error` naming the option or the file and line, for an unknown option, a
// missing or bad value, or a config file that cannot be read or parsed
// (and for --help, which PlayerCommand's program answers).
bool ParseArguments(const std::vector<std::string>& arguments, PlayerOptions& options, std::string& error);
bool ApplyConfigFile(const std::string& path, PlayerOptions& options, std::string& error);

}  // namespace vardel::player
