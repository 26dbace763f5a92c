/*
 * Checks how a list of network interfaces is reduced to one reachability answer. A table of
 * made-up interfaces goes through Classify; a second test asks the running machine, where the
 * answer can only be expected to be one of the three values.
 */
#include "platform/system/reachability.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using R = NetworkReachability;

// Gives a running interface that is not loopback; a case then changes just the field it is about.
NetworkInterfaceFacts Up(const char* name, bool routable = true) { return {name, true, true, false, routable}; }

TEST(ReachabilityTest, InterfacesAreClassifiedByStateAndKind) {
  NetworkInterfaceFacts loopback = Up("lo");
  loopback.loopback = true;
  NetworkInterfaceFacts down = Up("eth0");
  down.running = false;
  struct Case {
    const char* name;
    std::vector<NetworkInterfaceFacts> interfaces;
    R expected;
  };
  // Modem and wifi appear in both orders, so the local network has to win whichever interface is
  // listed first.
  const std::vector<Case> cases = {
      {"nothing", {}, R::NotReachable},
      {"loopback only", {loopback}, R::NotReachable},
      {"cable down", {down}, R::NotReachable},
      {"link-local address only", {Up("wlan0", false)}, R::NotReachable},
      {"cable", {Up("eth0")}, R::ReachableViaLocalAreaNetwork},
      {"modem", {Up("rmnet_data0")}, R::ReachableViaCarrierDataNetwork},
      {"modem and wifi", {Up("rmnet0"), Up("wlan0")}, R::ReachableViaLocalAreaNetwork},
      {"wifi and modem", {Up("wlan0"), Up("ccmni1")}, R::ReachableViaLocalAreaNetwork},
      {"modem and a down cable", {down, Up("wwan0")}, R::ReachableViaCarrierDataNetwork},
  };
  for (const auto& c : cases) EXPECT_EQ(Reachability::Classify(c.interfaces), c.expected) << c.name;
}

TEST(ReachabilityTest, ThisMachineGivesAnAnswer) {
  const R now = Reachability::internetReachability();
  EXPECT_TRUE(now == R::NotReachable || now == R::ReachableViaCarrierDataNetwork ||
              now == R::ReachableViaLocalAreaNetwork);
}

}  // namespace
}  // namespace platform
