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
  std::string flags{};    // "e" --explain, "j" --json, "s" --status, ...
  std::string unknown{};  // the unknown option
  std::string problem{};  // the misuse's ERROR line
};

// The one-line errors of a misuse, for the option `o`.
std::string after_path(std::string_view o) {
  return "ERROR: option \"" + std::string(o) +
         "\" comes after a path: options go before the paths\n";
}
std::string alone(std::string_view o) {
  return "ERROR: option \"" + std::string(o) +
         "\" goes alone, without other arguments\n";
}
std::string no_value(std::string_view o) {
  return "ERROR: option \"" + std::string(o) + "\" takes no value after =\n";
}
std::string grade_only(std::string_view o) {
  return "ERROR: option \"" + std::string(o) + "\" goes only with --grade\n";
}
const std::string kNeedsFile =
    "ERROR: option \"--rubric\" needs a file: --rubric FILE or "
    "--rubric=FILE\n";
const std::string kGradeShort =
    "ERROR: --grade needs an assignment and at least one answer\n";

std::string flags_of(const invocation& r) {
  std::string f;
  f += r.explain ? "e" : "";
  f += r.json ? "j" : "";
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
      // INPUT alone under --explain or --json: the explanation, no report.
      {{"--explain", "in"}, command::run, "in", "", "e"},
      {{"--json", "in"}, command::run, "in", "", "j"},
      {{"--status", "--json", "-"}, command::run, "-", "", "js"},
      {{"--strict", "--explain", "in"}, command::run, "in", "", "e"},
      {{"--json", "--", "--strict"}, command::run, "--strict", "", "j"},
      // The last of two paths is REPORT whatever its name, as it always was.
      {{"in", "--explain"}, command::run, "in", "--explain"},
      {{"--json", "in", "--strict"}, command::run, "in", "--strict", "j"},
      // A wrong count of the two-path form.
      {{}, command::usage},
      {{"in"}, command::usage},
      {{"a", "b", "c"}, command::usage},
      {{"--explain"}, command::usage},
      {{"--strict", "in"}, command::usage},
      {{"--utf8", "--status", "in"}, command::usage},
      {{"--"}, command::usage},
      {{"--", "in"}, command::usage},
      {{"--explain", "in", "out", "extra"}, command::usage},
      // "--" after a path is no option, and after "--" every word is a path.
      {{"in", "--", "out"}, command::usage},
      {{"--", "in", "out", "--explain"}, command::usage},
      // An option after a path: the first such, by name or "=" spelling.
      {{"in", "--explain", "out"},
       command::misuse,
       "",
       "",
       "",
       "",
       after_path("--explain")},
      {{"in", "out", "--explain"},
       command::misuse,
       "",
       "",
       "",
       "",
       after_path("--explain")},
      {{"--utf8", "in", "out", "-h", "--json"},
       command::misuse,
       "",
       "",
       "",
       "",
       after_path("--help")},
      {{"in", "out", "--rubric=r"},
       command::misuse,
       "",
       "",
       "",
       "",
       after_path("--rubric")},
      // --help and --version stand alone.
      {{"--help", "in", "out"},
       command::misuse,
       "",
       "",
       "",
       "",
       alone("--help")},
      {{"--version", "--help"},
       command::misuse,
       "",
       "",
       "",
       "",
       alone("--version")},
      {{"--explain", "-h"}, command::misuse, "", "", "", "", alone("--help")},
      // A switch takes no value, not even alone.
      {{"--explain=yes", "a", "b"},
       command::misuse,
       "",
       "",
       "",
       "",
       no_value("--explain")},
      {{"--help=x"}, command::misuse, "", "", "", "", no_value("--help")},
      // Unknown: before the last two, or alone.
      {{"--explian", "in", "out"}, command::unknown, "", "", "", "--explian"},
      {{"--explian"}, command::unknown, "", "", "", "--explian"},
      {{"-x", "-y", "in", "out"}, command::unknown, "", "", "", "-x"},
      {{"--EXPLAIN", "a", "b"}, command::unknown, "", "", "", "--EXPLAIN"},
      {{"-hx", "a", "b"}, command::unknown, "", "", "", "-hx"},
      // "=" makes no option of an alias, of "--" or of an unknown name.
      {{"-h=x", "a", "b"}, command::unknown, "", "", "", "-h=x"},
      {{"--=x", "a", "b"}, command::unknown, "", "", "", "--=x"},
      {{"--explian=1", "a", "b"}, command::unknown, "", "", "", "--explian=1"},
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
    EXPECT_EQ(r.problem, c.problem);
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
    std::string problem{};  // the misuse's ERROR line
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
      {{"--grade", "--", "task", "--csv"}, "task", {"--csv"}},
      // --rubric=FILE: everything after the first "=", taken as it is.
      {{"--rubric=r", "--grade", "task", "a"}, "task", {"a"}, "r"},
      {{"--grade", "--rubric=--csv", "task", "a"}, "task", {"a"}, "--csv"},
      {{"--grade", "--rubric=a=b", "task", "a"}, "task", {"a"}, "a=b"},
      {{"--grade", "--rubric", "r", "--rubric=s", "task", "a"},
       "task",
       {"a"},
       "s"},
      // Short of its paths, of the rubric's file, or without --grade.
      {{"--grade", "task"}, "", {}, "", command::misuse, false, kGradeShort},
      {{"--grade"}, "", {}, "", command::misuse, false, kGradeShort},
      {{"--grade", "--rubric", "r", "task"},
       "",
       {},
       "",
       command::misuse,
       false,
       kGradeShort},
      {{"--grade", "--rubric"}, "", {}, "", command::misuse, false, kNeedsFile},
      {{"--grade", "--rubric=", "t", "a"},
       "",
       {},
       "",
       command::misuse,
       false,
       kNeedsFile},
      {{"--csv", "in", "out"},
       "",
       {},
       "",
       command::misuse,
       false,
       grade_only("--csv")},
      {{"--csv"}, "", {}, "", command::misuse, false, grade_only("--csv")},
      {{"--rubric", "r", "in", "out"},
       "",
       {},
       "",
       command::misuse,
       false,
       grade_only("--rubric")},
      {{"--rubric=r", "in", "out"},
       "",
       {},
       "",
       command::misuse,
       false,
       grade_only("--rubric")},
      {{"--grade", "--help", "task", "a"},
       "",
       {},
       "",
       command::misuse,
       false,
       alone("--help")},
      // Grading's options come anywhere before "--": a long list of answers
      // leaves them at the end.
      {{"--grade", "task", "a", "--csv"},
       "task",
       {"a"},
       "",
       command::run,
       true},
      {{"--grade", "task", "--rubric", "r", "a"}, "task", {"a"}, "r"},
      {{"task", "--grade", "a", "b"}, "task", {"a", "b"}},
      {{"--grade", "task", "a", "--", "--csv"}, "task", {"a", "--csv"}},
      {{"--grade", "task", "a", "--status"}, "task", {"a"}},
      // An unknown option stays unknown, wherever it is.
      {{"--grade", "task", "--nope", "a"}, "", {}, "", command::unknown},
      // The switches of a report do not apply to grading: said, not ignored.
      {{"--grade", "--strict", "task", "a"},
       "",
       {},
       "",
       command::misuse,
       false,
       "ERROR: option \"--strict\" does not apply to --grade\n"},
      {{"--grade", "task", "a", "--json"},
       "",
       {},
       "",
       command::misuse,
       false,
       "ERROR: option \"--json\" does not apply to --grade\n"},
      {{"--mvd", "--grade", "task", "a"},
       "",
       {},
       "",
       command::misuse,
       false,
       "ERROR: option \"--mvd\" does not apply to --grade\n"},
      {{"--grade", "--explain", "task", "a"},
       "",
       {},
       "",
       command::misuse,
       false,
       "ERROR: option \"--explain\" does not apply to --grade\n"},
      // With --files-from the assignment alone will do; without it, not.
      {{"--grade", "--files-from", "list", "task"}, "task", {}},
      {{"--grade", "--files-from", "list"},
       "",
       {},
       "",
       command::misuse,
       false,
       kGradeShort},
      // Grading's own options mean nothing without it.
      {{"--format", "csv", "in", "out"},
       "",
       {},
       "",
       command::misuse,
       false,
       grade_only("--format")},
      {{"--files-from", "l", "in", "out"},
       "",
       {},
       "",
       command::misuse,
       false,
       grade_only("--files-from")},
      {{"--out", "d", "in", "out"},
       "",
       {},
       "",
       command::misuse,
       false,
       grade_only("--out")},
      {{"--feedback=html", "in", "out"},
       "",
       {},
       "",
       command::misuse,
       false,
       grade_only("--feedback")},
  };
  for (const grading_case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(
        std::vector<std::string>(c.args.begin(), c.args.end())));
    const invocation r = parse(c.args);
    EXPECT_EQ(r.what, c.what);
    EXPECT_EQ(r.problem, c.problem);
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

// Every option that takes a value reads "--opt=VALUE" as "--opt VALUE", and
// "--opt=" as no value at all.
TEST(Options, ReadsEveryValueAfterAnEqualsSignAsAfterABlank) {
  std::size_t valued = 0;
  for (const option& o : options()) {
    if (o.value == nullptr) {
      continue;
    }
    ++valued;
    SCOPED_TRACE(std::string(o.name));
    const std::string joined = std::string(o.name) + "=some file";
    const std::vector<std::string_view> apart = {"--grade", o.name, "some file",
                                                 "task", "a"};
    const std::vector<std::string_view> together = {"--grade", joined, "task",
                                                    "a"};
    const invocation a = parse(apart);
    const invocation b = parse(together);
    ASSERT_EQ(a.what, command::run);
    ASSERT_EQ(b.what, command::run);
    EXPECT_EQ(a.*(o.value), "some file");
    EXPECT_EQ(b.*(o.value), "some file");
    EXPECT_EQ(b.input, a.input);
    EXPECT_EQ(b.answers, a.answers);
    const std::string bare = std::string(o.name) + "=";
    const invocation none =
        parse(std::vector<std::string_view>{"--grade", bare, "task", "a"});
    EXPECT_EQ(none.what, command::misuse);
    EXPECT_EQ(none.problem.find(o.name), 15U) << none.problem;
  }
  EXPECT_GE(valued, 1U);
}

}  // namespace
