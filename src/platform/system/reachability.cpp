#include "platform/system/reachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <array>
#include <map>
#include <string_view>

namespace platform {

namespace {

bool RoutableAddress(const sockaddr* address) {
  if (!address) return false;
  if (address->sa_family == AF_INET) return true;
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    return !IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
  }
  return false;
}

}  // namespace

bool Reachability::IsCarrierInterface(const std::string& name) {
  static constexpr std::array<std::string_view, 6> kPrefixes = {"rmnet", "ccmni", "wwan", "pdp_ip", "ppp", "v4-rmnet"};
  for (std::string_view prefix : kPrefixes) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

NetworkReachability Reachability::Classify(const std::vector<NetworkInterfaceFacts>& interfaces) {
  NetworkReachability best = NetworkReachability::NotReachable;
  for (const auto& facts : interfaces) {
    if (!facts.up || !facts.running || facts.loopback || !facts.routableAddress) continue;
    if (!IsCarrierInterface(facts.name)) return NetworkReachability::ReachableViaLocalAreaNetwork;
    best = NetworkReachability::ReachableViaCarrierDataNetwork;
  }
  return best;
}

NetworkReachability Reachability::internetReachability() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  // One entry per address; an interface counts when any of its addresses does.
  std::map<std::string, NetworkInterfaceFacts> byName;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_name) continue;
    auto& facts = byName[entry->ifa_name];
    facts.name = entry->ifa_name;
    facts.up = (entry->ifa_flags & IFF_UP) != 0;
    facts.running = (entry->ifa_flags & IFF_RUNNING) != 0;
    facts.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
    facts.routableAddress = facts.routableAddress || RoutableAddress(entry->ifa_addr);
  }
  freeifaddrs(list);
  std::vector<NetworkInterfaceFacts> interfaces;
  interfaces.reserve(byName.size());
  for (auto& [name, facts] : byName) interfaces.push_back(std::move(facts));
  return Classify(interfaces);
}

}  // namespace platform
