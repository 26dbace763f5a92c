// Desktop builds: the channel's init and report addresses given on the
// player's command line. The desktop channel agent answers from fields that
// the local phase fills from the package's channel asset configuration; a
// non-empty address here replaces that answer once the local phase is done,
// before anything asks the channel for it.
//
//   DesktopChannel::initUrl = "http://127.0.0.1:8080/query.php,dev.test";
//   DesktopChannel::Apply();   // called by the boot after the local phase
//
// Thread-safety: main thread only.
#pragma once

#include <string>

#include "platform/system/export.h"

struct VARDEL_API DesktopChannel {
  // "address,domain", as the channel gives it; empty: the package's.
  static inline std::string initUrl;
  static inline std::string reportUrl;

  static void Apply();
};
