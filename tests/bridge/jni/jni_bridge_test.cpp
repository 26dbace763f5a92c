// The bridges through JNI against the desktop Java classes, in one JVM per
// test process. The Java side records what it was asked (com.zad.bridge.CallLog).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/audio_player.h"
#include "bridge/audio_recorder.h"
#include "bridge/channel_agent.h"
#include "bridge/dialog_manager.h"
#include "bridge/jni/test_jvm.h"
#include "bridge/support/bridge_call_table.h"
#include "core/scheduler.h"
#include "platform/java/java_class.h"
#include "platform/objects/application.h"
#include "platform/objects/player.h"
#include "support/log_capture.h"

namespace Zad {
namespace {

using platform::JavaClass;
using platform::JavaException;

// Takes the recorded calls as one text and splits it into a line per call. An empty record gives
// an empty vector, not one holding an empty line, because the first getline already fails.
std::vector<std::string> DrainJavaRecord() {
  const std::string text = JavaClass("com.zad.bridge.CallLog").CallStatic<std::string>("drain");
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class JniBridgeTest : public ::testing::Test {
 public:
  // The JVM is shared by the tests of the process, so StartTestJvm starts it once and later calls
  // get the same back end.
  void SetUp() override {
    // JNI misuse fails loudly; the process installs signal handlers of its own.
    testing::StartTestJvm({"-Xcheck:jni", "-XX:+AllowUserSignalHandlers"});
    // Tests on delivery compare against this mark, so it must be the thread that ticks the player.
    platform::Application::MarkMainThread();
    Scheduler::CheckInstance();
    // Throws away calls recorded before this test.
    DrainJavaRecord();
  }

  // Steps frames until `done` holds; Java threads answer in their own time.
  bool TickUntil(const std::function<bool()>& done) {
    // The limit turns an answer that never comes into a false result instead of a hang. `done` is
    // tested before the first tick, so a condition that already holds runs no frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      player.Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Must outlive the player, which keeps a pointer to it; members are destroyed in reverse order.
  platform::ManualClock clock;
  platform::Player player{&clock};
};

TEST_F(JniBridgeTest, EachOperationMakesItsJavaCall) {
  test_support::ScopedLogCapture quiet;  // the lines it causes are expected
  for (const auto& c : testing::BridgeCallTable()) {
    DrainJavaRecord();
    c.call();
    const auto lines = DrainJavaRecord();
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines.back(), c.expected) << c.name;
  }
}

TEST_F(JniBridgeTest, TheAgentIsObtainedAndGivenTheListenerOnce) {
  // Two different operations are made so that fetching the agent or setting the listener per call
  // would show up as a total above 1.
  ChannelAgent::GetChannelID();
  ChannelAgent::CommonUToS(ChannelUserInfo{}, "logStartCheckGameVersionClient", "1");
  const JavaClass log("com.zad.bridge.CallLog");
  EXPECT_EQ(log.CallStatic<std::int32_t>("total", "com.zad.channel.ChannelAgent.getInstance"), 1);
  EXPECT_EQ(log.CallStatic<std::int32_t>("total", "com.zad.channel.ChannelAgent.setEventListener"), 1);
}

TEST_F(JniBridgeTest, AnswersAndNullsComeBackAsTexts) {
  // This id and the "cache/" below are the system properties that StartTestJvm passes to the JVM.
  EXPECT_EQ(ChannelAgent::GetChannelID(), "jni01");
  EXPECT_EQ(ChannelAgent::GetSdkInfo("cldir"), "cache/");
  EXPECT_EQ(ChannelAgent::GetSdkInfo("unpackServer"), "");  // null from Java
  // A path that climbs out of the package gives an empty text, not an exception.
  EXPECT_EQ(ChannelAgent::LoadFileForPackage("../../etc/passwd"), "");
  EXPECT_EQ(AudioRecorder::Stop(), "");  // nothing recorded
  EXPECT_TRUE(AudioRecorder::Start());
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(AudioRecorder::Stop().rfind("desktop-recording-", 0), 0u);
  const JavaClass probe("com.zad.testing.Probe");
  EXPECT_EQ(probe.CallStatic<std::string>("nothing"), "");
  EXPECT_FALSE(probe.CallStatic<platform::JavaObject>("noObject"));
  // One call mixes int, long, float, double and boolean arguments. 2^40 does not fit in 32 bits: a
  // long cut down to an int would arrive as 0 and the sum would be 6.
  EXPECT_EQ(probe.CallStatic<std::int64_t>("sum", 1, std::int64_t{1} << 40, 2.5f, 3.5, true),
            (std::int64_t{1} << 40) + 6);
}

TEST_F(JniBridgeTest, TextsBeyondTheBasicPlaneRoundTrip) {
  const JavaClass probe("com.zad.testing.Probe");
  // A character above U+FFFF takes four bytes in UTF-8 but is a surrogate pair in Java, and JNI's
  // modified UTF-8 writes each half separately. Handing one form over as the other would not give
  // back equal text.
  for (const std::string text : {"龙王🐉", "🐉", "a\0b", "", "\xF0\x9F\x98\x80 mixed é"}) {
    EXPECT_EQ(probe.CallStatic<std::string>("echo", text), text);
  }
  EXPECT_EQ(probe.CallStatic<std::int32_t>("length", std::string("🐉")), 2);  // one surrogate pair
}

TEST_F(JniBridgeTest, AJavaExceptionIsOneErrorAndTheNextCallWorks) {
  const JavaClass probe("com.zad.testing.Probe");
  try {
    probe.CallStatic<std::string>("fail", std::string("disk"));
    FAIL() << "no exception";
  } catch (const JavaException& error) {
    // The C++ error carries both the Java class name and its message.
    EXPECT_NE(std::string(error.what()).find("java.lang.IllegalStateException: probe failure: disk"), std::string::npos)
        << error.what();
  }
  // Most JNI calls are not allowed while a Java exception is pending, so a working call shows that
  // the bridge has cleared it.
  EXPECT_EQ(probe.CallStatic<std::string>("echo", std::string("after")), "after");

  EXPECT_THROW(JavaClass("com.zad.testing.Missing"), JavaException);
  // The Java method is looked up by the C++ argument types and the requested return type, so a
  // mismatch in either fails the lookup even though a method of that name exists.
  EXPECT_THROW(probe.CallStatic("echo", 7), JavaException);                       // no echo(int)
  EXPECT_THROW(probe.CallStatic<bool>("echo", std::string("x")), JavaException);  // returns String
  EXPECT_THROW(probe.CallStatic("vanished"), JavaException);
  EXPECT_EQ(probe.CallStatic<std::string>("echo", std::string("still")), "still");
}

TEST_F(JniBridgeTest, OtherThreadsAreAttachedForTheirCalls) {
  std::string answer;
  // A JNI environment belongs to one thread, so the one used by the test thread is of no use here
  // and the bridge must attach the worker itself.
  std::thread worker([&answer] {
    answer = JavaClass("com.zad.testing.Probe").CallStatic<std::string>("echo", std::string("from a worker"));
  });
  // Joining also orders the worker's write to `answer` before the read below.
  worker.join();  // detached from the VM as it ends
  EXPECT_EQ(answer, "from a worker");
}

TEST_F(JniBridgeTest, AProxyIsReleasedOnceJavaDropsIt) {
  auto listener = std::make_shared<DialogManager::DialogListener>(nullptr);
  // Watches the listener without keeping it alive. The strong pointer is moved into the call, as
  // one left here would stop the release from ever showing.
  std::weak_ptr<DialogManager::DialogListener> watch = listener;
  JavaClass("com.zad.testing.Probe").CallStatic("glance", std::move(listener));
  const JavaClass system("java.lang.System");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // System.gc() is a request and the release follows a collection at some later moment, so the
  // loop keeps asking for up to ten seconds.
  while (!watch.expired() && std::chrono::steady_clock::now() < deadline) {
    system.CallStatic("gc");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(watch.expired());
}

TEST_F(JniBridgeTest, NotificationsFromJavaThreadsRunOnTheMainThreadInOrder) {
  constexpr int kCount = 300;
  std::vector<int> a, b, sync;
  int offMain = 0;
  auto onCommon = platform::Delegate<void(const std::string&, const std::string&)>::Lambda(
      [&](const std::string& key, const std::string& value) {
        if (!platform::Application::IsMainThread()) ++offMain;
        (key == "a" ? a : key == "b" ? b : sync).push_back(std::stoi(value));
      });
  ChannelAgent::CommonEvent += onCommon;
  ChannelAgent::GetChannelID();  // the listener is registered
  JavaClass("com.zad.channel.Notifier").CallStatic("fromThreads", kCount);
  EXPECT_TRUE(a.empty() && b.empty() && sync.empty());  // nothing runs inside the Java call
  // One tick must deliver all 601 notifications: 300 for each of the two keys and the single one
  // that lands in `sync`.
  player.Tick();
  // CommonEvent is static and the handler refers to locals of this test, so it is removed before
  // they go out of scope.
  ChannelAgent::CommonEvent -= onCommon;

  EXPECT_EQ(offMain, 0);
  EXPECT_EQ(sync, std::vector<int>{0});
  ASSERT_EQ(a.size(), static_cast<std::size_t>(kCount));
  ASSERT_EQ(b.size(), static_cast<std::size_t>(kCount));
  // Order is checked within each key; how "a" and "b" interleave is left open.
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(a[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(b[static_cast<std::size_t>(i)], i);
  }
}

TEST_F(JniBridgeTest, NullTextsFromJavaAreEmpty) {
  std::vector<std::string> seen;
  auto onCommon = platform::Delegate<void(const std::string&, const std::string&)>::Lambda(
      [&](const std::string& k, const std::string& v) { seen.push_back(k + "|" + v); });
  auto onLogin = platform::Delegate<void(const std::string&)>::Lambda([&](const std::string& j) { seen.push_back(j); });
  ChannelAgent::CommonEvent += onCommon;
  ChannelAgent::LoginEvent += onLogin;
  ChannelAgent::GetChannelID();
  JavaClass("com.zad.channel.Notifier").CallStatic("nulls");
  player.Tick();
  ChannelAgent::CommonEvent -= onCommon;
  ChannelAgent::LoginEvent -= onLogin;
  // A null key and a null value join to "|", and a null login text is an empty string.
  EXPECT_EQ(seen, (std::vector<std::string>{"|", ""}));
}

TEST_F(JniBridgeTest, SdkDialogAndPlaybackAnswersArriveFromJavaThreads) {
  bool initialized = false;
  auto onInit = platform::Delegate<void(bool)>::Lambda([&](bool s) { initialized = s; });
  ChannelAgent::InitializedEvent += onInit;
  ChannelAgent::Initialize();
  // Initialize returns before its answer arrives, so frames are stepped until the event has run.
  EXPECT_TRUE(TickUntil([&] { return initialized; }));
  ChannelAgent::InitializedEvent -= onInit;

  std::string picked;
  DialogManager::ShowConfirm(
      "T", "M", "Yes", [&] { picked = "yes"; }, "No", [&] { picked = "no"; });
  // Index 1 is the second button, so the "No" callback has to run.
  EXPECT_TRUE(JavaClass("com.zad.android.DialogManager").CallStatic<bool>("pick", 1));
  EXPECT_TRUE(TickUntil([&] { return !picked.empty(); }));
  EXPECT_EQ(picked, "no");

  int completions = 0;
  AudioPlayer::Play("file:///voice/2.amr", [&] { ++completions; });
  EXPECT_TRUE(TickUntil([&] { return completions == 1; }));
  // The listener is static while the callback refers to `completions`, so it is dropped before
  // that local ends.
  AudioPlayer::audioPlayerListener->CompleteDelegate = nullptr;
}

}  // namespace
}  // namespace Zad
