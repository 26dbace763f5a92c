// The one JVM of a JNI test or benchmark process, with the bridge's jars on
// its class path, installed as the Java bridge's back end on first use.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/jni/jni_backend.h"
#include "platform/java/java_backend.h"

namespace Zad::testing {

// `extraOptions` count only on the first call.
inline std::shared_ptr<JniBackend> StartTestJvm(const std::vector<std::string>& extraOptions = {}) {
  static const auto backend = [&extraOptions] {
    std::vector<std::string> options = {
        std::string("-Djava.class.path=") + VARDEL_JAVA_JAR + ":" + VARDEL_JAVA_TEST_JAR,
        "-Xrs",
        "-Dvardel.channel.id=jni01",
        "-Dvardel.sdk.cldir=cache/",
    };
    options.insert(options.end(), extraOptions.begin(), extraOptions.end());
    auto jni = JniBackend::StartVm(VARDEL_LIBJVM, options);
    platform::JavaBridge::Install(jni);
    return jni;
  }();
  return backend;
}

}  // namespace Zad::testing
