// The fuzz target's checks (fuzz/check.h), replayed on every build over the
// seed corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "args.h"
#include "check.h"
#include "run.h"
#include "strict_json.h"

namespace {

std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Fuzz, SeedCorpusPassesEveryCheck) {
  const std::vector<fs::path> files = files_in(LOSSLESS_FUZZ_CORPUS);
  EXPECT_FALSE(files.empty());
  for (const fs::path& file : files) {
    EXPECT_EQ(fuzz::check(slurp(file)), "") << file;
  }
}

// The command line's checks (fuzz/args.h) over their seed corpus, and over
// every list of up to four arguments drawn from options, unknown options,
// "--", "-" and paths.
TEST(FuzzArgs, EveryCommandLineKeepsTheDocumentedRules) {
  const std::vector<fs::path> files = files_in(LOSSLESS_FUZZ_ARGS_CORPUS);
  EXPECT_FALSE(files.empty());
  for (const fs::path& file : files) {
    const std::string bytes = slurp(file);
    EXPECT_EQ(fuzz::check_args(fuzz::arguments(bytes)), "") << file;
  }
  const std::vector<std::string_view> words = {
      "--explain", "--json", "--help",    "-h", "--version", "--",
      "-",         "-x",     "--explian", "a",  "b"};
  std::vector<std::string_view> args;
  const auto every = [&](auto&& self, std::size_t left) -> void {
    ASSERT_EQ(fuzz::check_args(args), "") << ::testing::PrintToString(args);
    if (left == 0) {
      return;
    }
    for (const std::string_view w : words) {
      args.push_back(w);
      self(self, left - 1);
      args.pop_back();
    }
  };
  every(every, 4);
}

// The report's end, and the report the fuzz target expects, on the cases the
// format names, written out by hand.
TEST(Report, TailAndExpectedReportFollowTheFormat) {
  const struct {
    std::string text;
    bool lossless;
    std::string report;
  } cases[] = {
      {"", false, "\nnem vesztes\xE9gmentes"},
      {"P\n", true, "P\n\nvesztes\xE9gmentes"},
      {"P", true, "P\n\nvesztes\xE9gmentes"},
      {"P\r\n", true, "P\r\n\nvesztes\xE9gmentes"},
      {"P\r", true, "P\r\n\nvesztes\xE9gmentes"},
      {"P\n\r", true, "P\n\r\nvesztes\xE9gmentes"},  // "\r" reads as empty
      {"P\n\n", true, "P\n\n\nvesztes\xE9gmentes"},
      // A byte-order mark at the start is echoed but not read: alone, or
      // before a carriage return, it leaves the line empty. Anywhere else it
      // is an ordinary byte.
      {"\xEF\xBB\xBF", false, "\xEF\xBB\xBF\nnem vesztes\xE9gmentes"},
      {"\xEF\xBB\xBF\r", false, "\xEF\xBB\xBF\r\nnem vesztes\xE9gmentes"},
      {"\xEF\xBB\xBF\n", false, "\xEF\xBB\xBF\n\nnem vesztes\xE9gmentes"},
      {"P\n\xEF\xBB\xBF", true, "P\n\xEF\xBB\xBF\n\nvesztes\xE9gmentes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fuzz::expected_report(c.text, c.lossless), c.report);
    const bool lastempty = read(c.text).lastempty;
    EXPECT_EQ(c.text + report_tail(lastempty, c.lossless), c.report);
  }
}

// The strict JSON reader the fuzz target holds --json to: it takes exactly
// RFC 8259's grammar, and refuses what a careless writer lets through.
TEST(StrictJson, TakesTheGrammarAndNothingElse) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      // Every kind of value, with white space between tokens.
      {"{}", true},
      {" \t\r\n[ ]\n", true},
      {"null", true},
      {"true", true},
      {"false", true},
      {R"({"a": [1, -0, 0.5, 1e3, -2.5E-7, 10E+2], "b": {"c": null}})", true},
      {R"(["", "x\"\\\/\b\f\n\r\t", "\u0041\u00e9\uffff"])", true},
      {R"(["\ud83d\ude00"])", true},                         // a surrogate pair
      {"[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"]", true},  // raw UTF-8
      {"[\"\xF4\x8F\xBF\xBF\"]", true},                      // U+10FFFF
      // Nothing, or more than one value.
      {"", false},
      {" ", false},
      {"{} {}", false},
      {"[1] x", false},
      {"1 2", false},
      {"{}\0"s, false},
      // Structure.
      {"[1,]", false},
      {"[,1]", false},
      {"[1 2]", false},
      {"{\"a\":1,}", false},
      {"{\"a\" 1}", false},
      {"{a:1}", false},
      {"{'a':1}", false},
      {"{\"a\":1,\"a\":2}", false},  // a member named twice
      {"[", false},
      {"{\"a\":1", false},
      {"]", false},
      {"nul", false},
      {"True", false},
      // Numbers.
      {"01", false},
      {"-", false},
      {"+1", false},
      {"1.", false},
      {".5", false},
      {"1e", false},
      {"1e+", false},
      {"0x10", false},
      {"NaN", false},
      {"Infinity", false},
      // Strings.
      {"\"abc", false},
      {"\"a\x01\"", false},  // a raw control byte
      {"\"a\nb\"", false},
      {"\"a\tb\"", false},
      {"\"a\0b\""s, false},
      {"\"\x1F\"", false},
      {R"("\x41")", false},  // an escape JSON does not have
      {R"("\a")", false},
      {R"("\')", false},
      {R"("\u12")", false},
      {R"("\u12G4")", false},
      {R"("\ud83d")", false},  // lone halves of a surrogate pair
      {R"("\ude00")", false},
      {R"("\ud83d\u0041")", false},
      {"\"\\", false},
      // Bytes that are not well-formed UTF-8.
      {"\"\xFF\"", false},
      {"\"\x80\"", false},              // a stray continuation byte
      {"\"\xC3\"", false},              // cut short
      {"\"\xC0\xAF\"", false},          // overlong
      {"\"\xE0\x80\xAF\"", false},      // overlong
      {"\"\xED\xA0\x80\"", false},      // a surrogate
      {"\"\xF4\x90\x80\x80\"", false},  // past U+10FFFF
      {"\"\xF5\x80\x80\x80\"", false},
      {"[\"a\"]\xFF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    const json_read r = read_json(c.text);
    EXPECT_EQ(r.value.has_value(), c.valid) << r.error;
    EXPECT_EQ(r.error.empty(), c.valid);
  }
}

TEST(StrictJson, ReadsWhatTheTextSays) {
  const json_read r = read_json(
      R"({"s": "a\u00e9\n\ud83d\ude00", "n": -1.5e2, "t": true, "f": false,)"
      R"( "z": null, "l": [[], {}]})");
  ASSERT_TRUE(r.value) << r.error;
  const json_value& v = *r.value;
  EXPECT_EQ(v.names, (std::vector<std::string>{"s", "n", "t", "f", "z", "l"}));
  EXPECT_EQ(v.find("s")->text, "a\xC3\xA9\n\xF0\x9F\x98\x80");
  EXPECT_EQ(v.find("n")->is, json_value::kind::number);
  EXPECT_EQ(v.find("n")->text, "-1.5e2");
  EXPECT_TRUE(v.find("t")->flag);
  EXPECT_EQ(v.find("f")->is, json_value::kind::boolean);
  EXPECT_FALSE(v.find("f")->flag);
  EXPECT_EQ(v.find("z")->is, json_value::kind::null);
  ASSERT_EQ(v.find("l")->elements.size(), 2U);
  EXPECT_EQ(v.find("l")->elements[1].is, json_value::kind::object);
  EXPECT_EQ(v.find("missing"), nullptr);
}

TEST(StrictJson, RefusesNestingDeeperThanItsLimitWithoutRecursingFurther) {
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  EXPECT_TRUE(read_json(nested(kMaxDepth)).value);
  EXPECT_FALSE(read_json(nested(kMaxDepth + 1)).value);
  // Far deeper than any stack would hold, were it read.
  EXPECT_FALSE(read_json(nested(1'000'000)).value);
}

// The fuzz target's test of rendered text: what could act on a terminal.
TEST(Fuzz, ActsOnTerminalFindsControlBytesAndBadUtf8) {
  const struct {
    std::string_view text;
    bool acts;
  } cases[] = {
      {"plain\nlines\n", false},
      {"A\\x01 \\xff", false},       // escapes, as names are shown
      {"\xC3\xA9 \xC2\xA0", false},  // U+00E9, U+00A0 (not a C1 control)
      {"tab\there", true},
      {"\x1B[31m", true},
      {"a\rb", true},
      {"\x7F", true},
      {"\xC2\x9B", true},  // U+009B, a C1 control
      {"\xC2\x80", true},  // U+0080
      {"\xFF", true},
      {"\xC3", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(fuzz::acts_on_terminal(c.text), c.acts);
  }
}

}  // namespace
