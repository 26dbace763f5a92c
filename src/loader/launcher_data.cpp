#include "loader/launcher_data.h"

#include "platform/objects/player.h"

namespace VardelEngine {

LauncherData* LauncherData::Current() {
  platform::Player* player = platform::Player::Current();
  return player ? &player->Service<LauncherData>() : nullptr;
}

const std::string* LauncherData::FindText(const std::string& key) {
  platform::Player* player = platform::Player::Current();
  const LauncherData* data = player ? player->FindService<LauncherData>() : nullptr;
  if (!data) return nullptr;
  const auto it = data->texts.find(key);
  return it == data->texts.end() ? nullptr : &it->second;
}

}  // namespace VardelEngine
