// The engine's Java bridge through its desktop back end.
#include <gtest/gtest.h>

#include <memory>

#include "platform/java/desktop_java_backend.h"
#include "platform/java/java_class.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"

namespace platform {
namespace {

// Invoke drops whatever it gets: the tests need only a proxy object whose class name turns up in
// formatted values and in the log.
class RecordingProxy : public JavaProxy {
 public:
  RecordingProxy() : JavaProxy("com.example.Listener") {}
  void Invoke(const std::string&, const std::vector<JavaValue>&) override {}
};

// Each row gives a value and its two texts. They differ only for strings: FormatJavaValue shows
// the content and DescribeJavaValue just the length, so "token" becomes String:token in one and
// String(5) in the other.
TEST(JavaBridgeTest, ValuesHaveTheRecordedForm) {
  struct Case {
    JavaValue value;
    const char* formatted;
    const char* described;
  };
  const Case cases[] = {
      {JavaValue{}, "null", "null"},
      {true, "boolean:true", "boolean:true"},
      {std::int32_t{-7}, "int:-7", "int:-7"},
      {std::int64_t{1767225600123}, "long:1767225600123", "long:1767225600123"},
      {0.25f, "float:0.25", "float:0.25"},
      {9.99, "double:9.99", "double:9.99"},
      {std::string("token"), "String:token", "String(5)"},
      {std::make_shared<RecordingProxy>(), "proxy:com.example.Listener", "proxy:com.example.Listener"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatJavaValue(c.value), c.formatted);
    EXPECT_EQ(DescribeJavaValue(c.value), c.described);
  }
}

// Install is a static call, so the back end isn't tied to one test; TearDown takes it out again.
// The fixture keeps its own shared_ptr to read the recorded calls.
class DesktopJavaTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Recording is switched on before the back end is installed, so no call made through the
    // bridge goes unrecorded.
    backend->RecordCalls(true);
    JavaBridge::Install(backend);
  }
  void TearDown() override { JavaBridge::Install(nullptr); }
  std::shared_ptr<DesktopJavaBackend> backend = std::make_shared<DesktopJavaBackend>();
};

TEST_F(DesktopJavaTest, ArgumentsKeepTheirJavaTypes) {
  test_support::ScopedLogCapture capture;
  JavaClass tools("com.example.Tools");
  auto proxy = std::make_shared<RecordingProxy>();
  // The C++ type of each argument decides its Java type: 7 arrives as Int but std::int64_t{8} as
  // Long, 1.5f as Float but 2.5 as Double. A literal and a std::string both become String, and the
  // proxy counts as Object.
  tools.CallStatic("mix", true, 7, std::int64_t{8}, 1.5f, 2.5, "text", std::string("more"), proxy);
  const auto calls = backend->TakeCalls();
  // Both size checks are fatal because the indexing after them would read past the end of a
  // shorter list.
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].args.size(), 8u);
  const JavaType types[] = {JavaType::Boolean, JavaType::Int,    JavaType::Long,   JavaType::Float,
                            JavaType::Double,  JavaType::String, JavaType::String, JavaType::Object};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(JavaTypeOf(calls[0].args[i]), types[i]) << i;
  // The log names the kinds, never the texts.
  EXPECT_TRUE(
      capture.Contains("com.example.Tools.mix(boolean:true, int:7, long:8, float:1.5, double:2.5, String(4), "
                       "String(4), proxy:com.example.Listener)"));
}

TEST_F(DesktopJavaTest, UnansweredCallsGiveEmptyResultsAndSingletonsWork) {
  test_support::ScopedLogCapture capture;
  JavaClass agentClass("com.example.Agent");
  // No answer is set for these methods, so each result type falls back to its empty value: "",
  // false and 0.
  EXPECT_EQ(agentClass.CallStatic<std::string>("name"), "");
  EXPECT_FALSE(agentClass.CallStatic<bool>("flag"));
  EXPECT_EQ(agentClass.CallStatic<std::int32_t>("count"), 0);
  // An object result is the exception: it comes back non-empty and carries the name of the class
  // that was asked, so code that fetches a singleton can go on calling it.
  JavaObject agent = agentClass.CallStatic<JavaObject>("getInstance");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent.ref()->className(), "com.example.Agent");
  agent.Call("go");
  // The call to "go" was the last one made, hence back(); going through an object marks it as not
  // static.
  EXPECT_FALSE(backend->TakeCalls().back().isStatic);
}

TEST_F(DesktopJavaTest, AnswersAndTheirFailuresReachTheCaller) {
  test_support::ScopedLogCapture capture;
  auto previous = DesktopJavaBackend::SetAnswer("com.example.Answers", "text",
                                                [](const JavaCall&) { return JavaValue{std::int32_t{3}}; });
  EXPECT_FALSE(previous);
  JavaClass answers("com.example.Answers");
  EXPECT_EQ(answers.CallStatic<std::int32_t>("text"), 3);
  EXPECT_THROW(answers.CallStatic<std::string>("text"), JavaException);  // an int is not a String
  // This replaces the int answer. An exception thrown inside an answer reaches the caller even
  // when no result type is asked for.
  DesktopJavaBackend::SetAnswer("com.example.Answers", "text",
                                [](const JavaCall&) -> JavaValue { throw JavaException("boom"); });
  EXPECT_THROW(answers.CallStatic("text"), JavaException);
  DesktopJavaBackend::SetAnswer("com.example.Answers", "text", nullptr);
  // A call on an empty object throws, unlike the unanswered calls on real classes, which pass
  // quietly.
  EXPECT_THROW(JavaObject{}.Call("anything"), JavaException);
}

}  // namespace
}  // namespace platform
