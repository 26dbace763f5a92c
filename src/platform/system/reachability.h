// Network reachability: how this device reaches the internet, from the real
// state of its network interfaces.
//
//   if (platform::Reachability::internetReachability() ==
//       platform::NetworkReachability::ReachableViaCarrierDataNetwork) { ... }
//
// An interface counts when it is up and running, is not loopback and has an
// address that routes beyond the link (IPv4, or IPv6 outside fe80::/10).
// Interfaces of a carrier modem (rmnet*, ccmni*, wwan*, pdp_ip*, ppp*) mean
// the carrier's data network; any other counting interface (Wi-Fi, cable)
// means a local area network, which wins when both are present.
//
// Thread-safety: reentrant; each query reads the interfaces afresh.
#pragma once

#include <string>
#include <vector>

#include "platform/system/export.h"

namespace platform {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

struct VARDEL_API NetworkInterfaceFacts {
  std::string name;
  bool up = false;
  bool running = false;
  bool loopback = false;
  bool routableAddress = false;
};

class VARDEL_API Reachability {
 public:
  static NetworkReachability internetReachability();
  // The rule above, applied to the given interfaces.
  static NetworkReachability Classify(const std::vector<NetworkInterfaceFacts>& interfaces);
  static bool IsCarrierInterface(const std::string& name);
};

}  // namespace platform
