// The command line as read: which arguments are options, which are the paths,
// and when the line is wrong. What the program then prints is checked end to
// end in cli_test.cpp.
#include "options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct line_case {
  std::vector<std::string_view> args;  // after the program name
  command what;
  std::string input{};
  std::string report{};
  std::string flags{};    // "e" --explain, "s" --status, "u" --utf8
  std::string unknown{};  // the unknown option
};

std::string flags_of(const invocation& r) {
  std::string f;
  f += r.explain ? "e" : "";
  f += r.status ? "s" : "";
  f += r.utf8 ? "u" : "";
  return f;
}

TEST(Options, ReadsOptionsThenTwoPaths) {
  const line_case cases[] = {
      {{"in", "out"}, command::run, "in", "out"},
      {{"--explain", "--status", "--utf8", "in", "out"},
       command::run,
       "in",
       "out",
       "esu"},
      {{"--utf8", "--utf8", "--explain", "in", "out"},
       command::run,
       "in",
       "out",
       "eu"},
      {{"-", "-"}, command::run, "-", "-"},
      {{"--status", "-", "out"}, command::run, "-", "out", "s"},
      // After "--" every argument is a path, "--" and option names included.
      {{"--", "-x", "--explain"}, command::run, "-x", "--explain"},
      {{"--explain", "--", "--", "out"}, command::run, "--", "out", "e"},
      // The first of the last two is the input, whatever it begins with,
      // unless it is an option: then a path is missing (below), and "--"
      // makes it a path.
      {{"--", "--strict", "out"}, command::run, "--strict", "out"},
      {{"--explained", "out"}, command::run, "--explained", "out"},
      {{"--explain", "-x", "out"}, command::run, "-x", "out", "e"},
      {{"in", "-x"}, command::run, "in", "-x"},
      {{"--help"}, command::help},
      {{"-h"}, command::help},
      {{"--version"}, command::version},
      // A wrong count, also for --help and --version with anything else.
      {{}, command::usage},
      {{"in"}, command::usage},
      {{"a", "b", "c"}, command::usage},
      {{"--explain"}, command::usage},
      {{"--explain", "in"}, command::usage},
      {{"--strict", "in"}, command::usage},
      {{"in", "--explain", "out"}, command::usage},
      {{"in", "out", "--explain"}, command::usage},
      {{"--"}, command::usage},
      {{"--", "in"}, command::usage},
      {{"--help", "in", "out"}, command::usage},
      {{"--version", "--help"}, command::usage},
      {{"--explain", "--help"}, command::usage},
      // Unknown: before the last two, or alone.
      {{"--explian", "in", "out"}, command::unknown, "", "", "", "--explian"},
      {{"--explian"}, command::unknown, "", "", "", "--explian"},
      {{"-x", "-y", "in", "out"}, command::unknown, "", "", "", "-x"},
      {{"--EXPLAIN", "a", "b"}, command::unknown, "", "", "", "--EXPLAIN"},
      {{"-hx", "a", "b"}, command::unknown, "", "", "", "-hx"},
      {{"--explain=yes", "a", "b"},
       command::unknown,
       "",
       "",
       "",
       "--explain=yes"},
      {{"--help", "--bogus"}, command::unknown, "", "", "", "--bogus"},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(
        std::vector<std::string>(c.args.begin(), c.args.end())));
    const invocation r = parse(c.args);
    EXPECT_EQ(r.what, c.what);
    EXPECT_EQ(r.input, c.input);
    EXPECT_EQ(r.report, c.report);
    EXPECT_EQ(flags_of(r), c.flags);
    EXPECT_EQ(r.unknown, c.unknown);
  }
}

TEST(Options, TakesTheArgumentsAfterTheProgramName) {
  // The program's own name is never read as an option.
  const char* const argv[] = {"--explain", "--status", "in", "out"};
  const invocation r = parse(4, argv);
  EXPECT_EQ(r.what, command::run);
  EXPECT_EQ(flags_of(r), "s");
  EXPECT_EQ(r.input, "in");
  EXPECT_EQ(r.report, "out");
  EXPECT_EQ(parse(0, nullptr).what, command::usage);
}

std::string text_of(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The roff source as it reads: "\-" is a minus, and font changes vanish.
std::string unroffed(std::string s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, "\\-") == 0) {
      out += '-';
      ++i;
    } else if (s.compare(i, 2, "\\f") == 0 && i + 2 < s.size()) {
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Whether `word` stands in `text` on its own: "-h" is not in "--help".
bool mentions(const std::string& text, std::string_view word) {
  const auto part = [](char c) {
    return c == '-' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  };
  for (std::size_t at = text.find(word); at != std::string::npos;
       at = text.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || !part(text[at - 1])) &&
        (end == text.size() || !part(text[end]))) {
      return true;
    }
  }
  return false;
}

TEST(Options, EveryOptionIsInTheManualPageAndTheReadme) {
  const std::string manual = unroffed(text_of(LOSSLESS_MANUAL));
  const std::string readme = text_of(LOSSLESS_README);
  ASSERT_FALSE(manual.empty());
  ASSERT_FALSE(readme.empty());
  EXPECT_FALSE(mentions(manual, "--no-such-option"));
  for (const option& o : options()) {
    for (const std::string_view word : {o.name, o.alias}) {
      if (!word.empty()) {
        EXPECT_TRUE(mentions(manual, word)) << word << " in lossless.1";
        EXPECT_TRUE(mentions(readme, word)) << word << " in README.md";
      }
    }
  }
}

// Grading: the first path is the assignment, every later one an answer; its
// switches mean nothing without --grade, and --rubric takes the next
// argument.
TEST(Options, ReadsTheGradingCommandLine) {
  struct grading_case {
    std::vector<std::string_view> args;
    std::string input{};
    std::vector<std::string> answers{};
    std::string rubric{};
    command what = command::run;
    bool csv = false;
  };
  const grading_case cases[] = {
      {{"--grade", "task", "a"}, "task", {"a"}},
      {{"--grade", "task", "a", "b", "c"}, "task", {"a", "b", "c"}},
      {{"--csv", "--grade", "--rubric", "r", "task", "a", "b"},
       "task",
       {"a", "b"},
       "r",
       command::run,
       true},
      // The rubric's path is taken as it is, a dash included.
      {{"--grade", "--rubric", "--csv", "task", "a"}, "task", {"a"}, "--csv"},
      {{"--grade", "--", "-task", "-a"}, "-task", {"-a"}},
      {{"--grade", "task"}, "", {}, "", command::usage},
      {{"--grade"}, "", {}, "", command::usage},
      {{"--grade", "--rubric"}, "", {}, "", command::usage},
      {{"--csv", "in", "out"}, "", {}, "", command::usage},
      {{"--rubric", "r", "in", "out"}, "", {}, "", command::usage},
      {{"--grade", "--help", "task", "a"}, "", {}, "", command::usage},
  };
  for (const grading_case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(
        std::vector<std::string>(c.args.begin(), c.args.end())));
    const invocation r = parse(c.args);
    EXPECT_EQ(r.what, c.what);
    if (c.what == command::run) {
      EXPECT_TRUE(r.grade);
      EXPECT_EQ(r.input, c.input);
      EXPECT_EQ(r.answers, c.answers);
      EXPECT_EQ(r.csv, c.csv);
      EXPECT_EQ(r.rubric, c.rubric);
    }
  }
  // Without --grade nothing of it is set.
  const invocation plain = parse(std::vector<std::string_view>{"in", "out"});
  EXPECT_FALSE(plain.grade);
  EXPECT_TRUE(plain.answers.empty());
}

}  // namespace
