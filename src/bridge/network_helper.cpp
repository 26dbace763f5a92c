/*
 * Builds an "ip:port" address from stored settings with configured defaults, and reduces the
 * platform's reachability state to a yes or no or a short label.
 */
#include "bridge/network_helper.h"

#include "loader/config.h"
#include "platform/files/player_prefs.h"
#include "platform/system/main_thread.h"
#include "platform/system/reachability.h"

namespace Zad {

std::string NetworkHelper::GetBestIP() {
  VARDEL_MAIN_THREAD_ONLY();
  std::string ip = platform::PlayerPrefs::GetString("the_best_ip");
  std::string port = platform::PlayerPrefs::GetString("the_best_port");
  // Address and port fall back separately, so a stored address without a stored port is joined to
  // the default port.
  if (ip.empty()) ip = config::defaultIP;
  if (port.empty()) port = config::defaultPort;
  return ip + ":" + port;
}

bool NetworkHelper::isLocalAreaNetwork() {
  VARDEL_MAIN_THREAD_ONLY();
  return platform::Reachability::internetReachability() == platform::NetworkReachability::ReachableViaLocalAreaNetwork;
}

std::string NetworkHelper::GetNetworkState() {
  VARDEL_MAIN_THREAD_ONLY();
  switch (platform::Reachability::internetReachability()) {
    case platform::NetworkReachability::ReachableViaLocalAreaNetwork:
      return "wifi";
    case platform::NetworkReachability::ReachableViaCarrierDataNetwork:
      return "4g";
    case platform::NetworkReachability::NotReachable:
      // Leaves the switch to share the final return with values not listed, so being offline has
      // no label of its own.
      break;
  }
  return "2g";
}

}  // namespace Zad
