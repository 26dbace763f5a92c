// LauncherData: what the launcher UI shows that the update service knows, the
// package's preload texts and whether the loading screen may show its
// progress group. The update writes it, the ui reads it; it lives here, in
// the lowest layer beside config, so neither reaches the other for it. The
// running player owns it: a new player starts with no texts and the switch off.
//
//   if (auto* data = LauncherData::Current()) data->texts = std::move(parsed);
//   const std::string* title = LauncherData::FindText("Title_Tip");
//
// Thread-safety: main thread only.
#pragma once

#include <tsl/ordered_map.h>

#include <string>

#include "platform/objects/player_service.h"

namespace VardelEngine {

using PreLoadTextMap = tsl::ordered_map<std::string, std::string>;

struct LauncherData : platform::PlayerService {
  PreLoadTextMap texts;
  // "update_assets" on and "hide_loading" off in the init reply's switch list.
  bool progressAllowed = false;

  // The running player's, made on first use; null without a player.
  static LauncherData* Current();
  // The package's text of `key`, or null.
  static const std::string* FindText(const std::string& key);
};

}  // namespace VardelEngine
