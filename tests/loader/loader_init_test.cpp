/*
 * Checks the hook between InitLoaderCache and a loader registered with SetLoaderInit: without one
 * the call returns false and logs the path, with one the path and flag are passed on.
 */
#include "loader/loader_init.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console_log.h"

namespace VardelEngine {
namespace {

TEST(LoaderInitTest, ForwardsToTheRegisteredLoaderOrReportsItsAbsence) {
  SetLoaderInit(nullptr);
  {
    platform::ScopedLogCapture capture;
    EXPECT_FALSE(InitLoaderCache("/data/cache/", false));
    EXPECT_TRUE(capture.Contains("/data/cache/"));
  }
  std::string seen;
  SetLoaderInit([&](const std::string& path, bool isWebGL) {
    seen = path + (isWebGL ? "+web" : "");
    return true;
  });
  EXPECT_TRUE(InitLoaderCache("/data/cache/", false));
  EXPECT_EQ(seen, "/data/cache/");
  // The hook refers to the local seen, so it must be unregistered before the test ends.
  SetLoaderInit(nullptr);
}

}  // namespace
}  // namespace VardelEngine
