// The Java call each bridge operation makes, as one table that both back ends
// are checked against: the desktop back end's record and the Java side's
// own record must show the same class, method and arguments.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/java/java_value.h"

namespace Zad::testing {

struct BridgeCallCase {
  std::string name;
  std::function<void()> call;
  // "com.zad.channel.ChannelAgent.pay(String:{...}, String:o-1, String:p-9, double:9.99)"
  std::string expected;
};

// The player record the channel cases send, with an emoji role name.
std::string SampleUserJson();

std::vector<BridgeCallCase> BridgeCallTable();

// The recorded form of one call, as the Java side writes it.
std::string FormatCall(const std::string& className, const std::string& method,
                       const std::vector<platform::JavaValue>& args);

}  // namespace Zad::testing
