/*
 * Checks the command line parser in-process. Sample binds a Command to the fields of a Values,
 * Parse writes what it reads into those fields and returns Run, Help or Error, and the tests
 * compare the fields, the result and the error text. The usage text is checked from the same
 * sample command. The last test registers commands in a Program and compares the exit codes that
 * Main returns.
 */
#include "command_line/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace command_line {
namespace {

struct Values {
  std::string text, choice, first, second;
  std::vector<std::string> repeated, rest;
  bool flag = false;
  // Starts at 7, a number no test passes, so reading 80 after a parse shows that the option wrote
  // it.
  std::int64_t number = 7;
};

// The command is handed the addresses of v's fields, so v has to outlive the returned command.
// FROM is required, TO is made optional by the false, and Rest takes the words after those two.
Command Sample(Values& v) {
  Command command("copy", "copies");
  command.Text("name", "N", "a name", &v.text)
      .Repeated("tag", "T", "a tag", &v.repeated)
      .Flag("quiet", "no output", &v.flag)
      .Number("port", "N", "a port", &v.number, 0, 65535)
      .Choice("mode", "mode", "how", {"fast", "slow"}, &v.choice)
      .Argument("FROM", "source", &v.first)
      .Argument("TO", "target", &v.second, false)
      .Rest("MORE", "extra", &v.rest);
  return command;
}

TEST(CommandLine, ParsesEveryKindOfOption) {
  Values v;
  std::string error;
  // Words without dashes fill the arguments in order: src, dst, then m1 into the rest. After the
  // bare "--", "--m2" counts as a plain word as well.
  ASSERT_EQ(Sample(v).Parse({"--name=a=b", "src", "--tag", "x", "--tag=y", "--quiet", "--port", "+80", "--mode", "slow",
                             "dst", "m1", "--", "--m2"},
                            error),
            Parsed::Run)
      << error;
  EXPECT_EQ(v.text, "a=b");  // only the first '=' splits
  EXPECT_EQ(v.repeated, (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(v.flag);
  EXPECT_EQ(v.number, 80);
  EXPECT_EQ(v.choice, "slow");
  EXPECT_EQ(v.first, "src");
  EXPECT_EQ(v.second, "dst");
  EXPECT_EQ(v.rest, (std::vector<std::string>{"m1", "--m2"}));
}

TEST(CommandLine, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // 65536 is one past the upper bound and -1 one below the lower. The empty value and "8 " show
  // that the whole word has to be a number.
  const Case cases[] = {
      {{}, "missing FROM"},
      {{"a", "--port", "abc"}, "--port needs a whole number from 0 to 65535, not abc"},
      {{"a", "--port", "65536"}, "--port needs a whole number from 0 to 65535, not 65536"},
      {{"a", "--port", "-1"}, "--port needs a whole number from 0 to 65535, not -1"},
      {{"a", "--port", ""}, "--port needs a whole number from 0 to 65535, not "},
      {{"a", "--port", "8 "}, "--port needs a whole number from 0 to 65535, not 8 "},
      {{"a", "--mode", "gui"}, "unknown mode: gui (one of fast, slow)"},
      {{"a", "--name"}, "--name needs a value"},
      {{"a", "--quiet=yes"}, "--quiet takes no value"},
      {{"a", "--speed", "2"}, "unknown option --speed"},
      {{"a", "-x"}, "unknown option -x"},
  };
  for (const Case& c : cases) {
    Values v;
    std::string error;
    EXPECT_EQ(Sample(v).Parse(c.arguments, error), Parsed::Error) << c.error;
    EXPECT_EQ(error, c.error);
  }
  Values v;
  std::string error;
  Command two("", "");
  // One argument and no Rest, so the second word has nowhere to go.
  two.Argument("A", "", &v.first);
  EXPECT_EQ(two.Parse({"a", "b"}, error), Parsed::Error);
  EXPECT_EQ(error, "unexpected argument b");
}

TEST(CommandLine, HelpWinsOverErrors) {
  // The third list holds a bad port before -h, and help is still the answer.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"-h"}, {"--port", "abc", "-h"}}) {
    Values v;
    std::string error;
    EXPECT_EQ(Sample(v).Parse(arguments, error), Parsed::Help);
  }
  Values v;
  std::string error;
  // Behind "--", --help is a plain word and fills TO.
  EXPECT_EQ(Sample(v).Parse({"a", "--", "--help"}, error), Parsed::Run);
  EXPECT_EQ(v.second, "--help");
}

TEST(CommandLine, UsageNamesEveryOptionAndArgument) {
  Values v;
  const std::string usage = Sample(v).Usage("tool");
  EXPECT_EQ(usage.substr(0, usage.find('\n')), "usage: tool copy [options] FROM [TO] [MORE...]");
  for (const char* part : {"--name N", "--tag T", "--quiet", "--port N", "--mode {fast|slow}", "--help, -h"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

TEST(CommandLine, ProgramExitCodes) {
  Values v;
  int runs = 0;
  Program program("tool", "a tool");
  // Counts its calls and returns 5, a code used by no other case, so Main must have passed it on.
  program.Add(Sample(v), [&] { return ++runs, 5; });
  program.Add(Command("boom", "throws"), []() -> int { throw std::runtime_error("disk on fire"); });
  struct Case {
    std::vector<std::string> arguments;
    int code;
  };
  const Case cases[] = {
      {{}, 2},       {{"help"}, 0},       {{"--help"}, 0},        {{"--version"}, 0},
      {{"cp"}, 2},   {{"copy", "-h"}, 0}, {{"copy", "--bad"}, 2}, {{"copy", "a"}, 5},
      {{"boom"}, 1},
  };
  for (const Case& c : cases) {
    // Keeps usage and error texts out of the test's own output; the captured text is dropped.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(program.Main(c.arguments), c.code) << (c.arguments.empty() ? "" : c.arguments[0]);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
  }
  // {"copy", "a"} is the one case that reaches the action; help, the bad option and unknown
  // commands stop before it.
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace command_line
