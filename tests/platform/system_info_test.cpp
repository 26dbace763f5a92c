/*
 * Checks the machine's own facts for form and range rather than exact values, which differ between
 * machines.
 */
#include "platform/system/system_info.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SystemInfoTest, DesktopFactsAreRealAndStable) {
  EXPECT_FALSE(SystemInfo::deviceModel().empty());
  EXPECT_FALSE(SystemInfo::operatingSystem().empty());
  // Asked for twice, because the identifier must not change between calls.
  const std::string id = SystemInfo::deviceUniqueIdentifier();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), id);
  const float battery = SystemInfo::batteryLevel();
  EXPECT_TRUE(battery == -1.0f || (battery >= 0.0f && battery <= 1.0f)) << battery;
}

}  // namespace
}  // namespace platform
