// NetworkHelper: network questions answered from the engine's reachability
// state and the persistent key-value store.
//
//   std::string state = Zad::NetworkHelper::GetNetworkState();  // "wifi", "4g" or "2g"
//   std::string address = Zad::NetworkHelper::GetBestIP();      // "ip:port"
//
// Thread-safety: main thread only (the key-value store is main-thread state).
#pragma once

#include <string>

#include "platform/system/export.h"

namespace Zad {

class VARDEL_API NetworkHelper {
 public:
  // "the_best_ip" and "the_best_port" from the key-value store, each falling
  // back to config::defaultIP / config::defaultPort when empty.
  static std::string GetBestIP();
  static bool isNetworkReachable() { return true; }
  // Reachable through a local area network (Wi-Fi or cable).
  static bool isLocalAreaNetwork();
  // "wifi" on a local area network, "4g" on a carrier data network, else "2g".
  static std::string GetNetworkState();
};

}  // namespace Zad
