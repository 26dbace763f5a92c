#include "bridge/network_helper.h"

#include "loader/config.h"
#include "platform/player_prefs.h"

namespace Zad {

std::string NetworkHelper::GetBestIP() {
  std::string ip = platform::PlayerPrefs::GetString("the_best_ip");
  std::string port = platform::PlayerPrefs::GetString("the_best_port");
  if (ip.empty()) ip = config::defaultIP;
  if (port.empty()) port = config::defaultPort;
  return ip + ":" + port;
}

bool NetworkHelper::isLocalAreaNetwork() { return true; }
std::string NetworkHelper::GetNetworkState() { return isLocalAreaNetwork() ? "wifi" : "2g"; }

}  // namespace Zad
