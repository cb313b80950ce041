// End-to-end: the built program, run as a user would, checked byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "run.h"

namespace {

const std::string kBin = LOSSLESS_BIN;
const fs::path kData = LOSSLESS_DATA;

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> lines(1);
  for (const char ch : s) {
    if (ch == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += ch;
    }
  }
  return lines;
}

// The first line where two texts differ, for a readable failure.
std::string first_difference(const std::string& want, const std::string& got) {
  const auto w = lines_of(want);
  const auto g = lines_of(got);
  for (std::size_t i = 0; i < std::max(w.size(), g.size()); ++i) {
    const std::string a = i < w.size() ? w[i] : "(none)";
    const std::string b = i < g.size() ? g[i] : "(none)";
    if (a != b) {
      return "line " + std::to_string(i + 1) + ": want \"" + a + "\", got \"" +
             b + "\"";
    }
  }
  return "no difference";
}

struct golden {
  const char* name;
  const char* err;  // expected standard error
};

// Each input tests/data/NAME.txt with its expected report NAME.report.
const golden kGolden[] = {
    {"overview", ""},
    {"overview_no_final_newline", ""},
    {"overview_extra_empty_line", ""},
    {"empty", ""},
    {"blanks_and_tabs", ""},
    {"crlf", ""},
    {"crlf_no_final_newline", ""},
    {"three_passes", ""},
    {"cycle", ""},
    {"lossy", ""},
    {"twin_rows", ""},
    {"bcnf", ""},
    {"synthesis", ""},
    {"outside", "WARNING: dependency attribute \"Z\" is in no component\n"},
    {"outside_lossless",
     "WARNING: dependency attribute \"Z\" is in no component\n"},
};

TEST(Report, MatchesGoldenFilesByteForByte) {
  for (const auto& c : kGolden) {
    SCOPED_TRACE(c.name);
    const scratch s;
    const std::string input = slurp(kData / (std::string(c.name) + ".txt"));
    const std::string want = slurp(kData / (std::string(c.name) + ".report"));
    spill(s.dir / "in.txt", input);
    const outcome r = run(kBin, {kBin, "in.txt", "report.txt"}, s.dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    const std::string got = slurp(s.dir / "report.txt");
    EXPECT_EQ(got, want) << first_difference(want, got);
    EXPECT_EQ(slurp(s.dir / "in.txt"), input);
  }
}

TEST(Report, WarnsOnceForEachOutsideNameInOrderOfFirstAppearance) {
  const scratch s;
  spill(s.dir / "in.txt", "P,Q\nY,Q->X\nQ,R\nX->Y\nQ->Z\n");
  const outcome r = run(kBin, {kBin, "in.txt", "out.txt"}, s.dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "WARNING: dependency attribute \"Y\" is in no component\n"
            "WARNING: dependency attribute \"X\" is in no component\n"
            "WARNING: dependency attribute \"Z\" is in no component\n");
}

TEST(Usage, WrongArgumentCountPrintsUsageAndTouchesNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"lossless"},
      {"./some/where/lossless", "in.txt"},
      {"lossless", "in.txt", "out.txt", "extra"},
      // The option needs both paths after it, and only it may come first.
      {"lossless", "--explain"},
      {"lossless", "--explain", "in.txt"},
      {"lossless", "--explain", "in.txt", "out.txt", "extra"},
      {"lossless", "in.txt", "--explain", "out.txt"},
      {"lossless", "in.txt", "out.txt", "--explain"},
      {"lossless", "--explained", "in.txt", "out.txt"},
  };
  for (const auto& argv : cases) {
    SCOPED_TRACE(::testing::PrintToString(argv));
    const scratch s;
    spill(s.dir / "in.txt", "P,Q\n");
    const outcome r = run(kBin, argv, s.dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: invalid number of parameters\n");
    EXPECT_EQ(r.out, "example:\n\t" + argv[0] + " input.txt output.txt\n");
    EXPECT_FALSE(fs::exists(s.dir / "out.txt"));
    EXPECT_EQ(slurp(s.dir / "in.txt"), "P,Q\n");
  }
}

// Every failure: one ERROR line, status 1, no standard output, the input as it
// was, and the report as it was (or absent when it was absent).
struct failure {
  const char* name;
  const char* input;   // path given as the input
  const char* report;  // path given as the report
  const char* err;
};

const failure kFailures[] = {
    {"input missing", "missing.txt", "old.txt",
     "ERROR: can not open input file\n"},
    {"report folder missing", "in.txt", "no/such/folder/out.txt",
     "ERROR: can not open output file\n"},
    {"report is a folder", "in.txt", "folder",
     "ERROR: can not open output file\n"},
    {"same path twice", "in.txt", "in.txt",
     "ERROR: input and output are the same file\n"},
    {"report a symbolic link to the input", "in.txt", "symlink.txt",
     "ERROR: input and output are the same file\n"},
    {"report a hard link to the input", "in.txt", "hardlink.txt",
     "ERROR: input and output are the same file\n"},
    {"input is a folder", "folder", "old.txt",
     "ERROR: can not read input file\n"},
    {"report cannot be written", "in.txt", "/dev/full",
     "ERROR: can not write output file\n"},
};

// Runs one failure case, with `option` before the paths when it is given,
// in a folder of the files the cases name, and checks what it must do.
void fails(const failure& c, const std::vector<std::string>& option) {
  SCOPED_TRACE(c.name);
  const scratch s;
  spill(s.dir / "in.txt", "P,Q\nP,R\nP->Q\n");
  spill(s.dir / "old.txt", "an older report\n");
  fs::create_directory(s.dir / "folder");
  fs::create_symlink("in.txt", s.dir / "symlink.txt");
  fs::create_hard_link(s.dir / "in.txt", s.dir / "hardlink.txt");
  std::vector<std::string> argv = {kBin};
  argv.insert(argv.end(), option.begin(), option.end());
  argv.insert(argv.end(), {c.input, c.report});
  const outcome r = run(kBin, argv, s.dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(slurp(s.dir / "in.txt"), "P,Q\nP,R\nP->Q\n");
  EXPECT_EQ(slurp(s.dir / "old.txt"), "an older report\n");
  EXPECT_TRUE(fs::is_directory(s.dir / "folder"));
}

TEST(Errors, FailuresSayWhatWentWrongAndLoseNothing) {
  for (const auto& c : kFailures) {
    fails(c, {});
  }
}

TEST(Errors, UnwritableReportFolderIsAnOpenError) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root may write anywhere";
  }
  const scratch s;
  spill(s.dir / "in.txt", "P,Q\n");
  fs::create_directory(s.dir / "locked");
  fs::permissions(s.dir / "locked",
                  fs::perms::owner_read | fs::perms::owner_exec);
  const outcome r = run(kBin, {kBin, "in.txt", "locked/out.txt"}, s.dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR: can not open output file\n");
}

TEST(Report, OverwritesAnExistingReport) {
  const scratch s;
  spill(s.dir / "in.txt", "P,Q\n");
  spill(s.dir / "out.txt", std::string(1000, 'x'));
  const outcome r = run(kBin, {kBin, "in.txt", "out.txt"}, s.dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(slurp(s.dir / "out.txt"), "P,Q\n\nvesztes\xE9gmentes");
}

// Inputs of tests/data whose standard output under --explain is NAME.explain.
const golden kExplained[] = {
    {"overview", ""},
    {"lossy", ""},
    {"three_passes", ""},
    {"outside", "WARNING: dependency attribute \"Z\" is in no component\n"},
    {"outside_lossless",
     "WARNING: dependency attribute \"Z\" is in no component\n"},
    {"twin_rows", ""},  // equal rows are one tuple of the counterexample
    {"bcnf", ""},       // lossless, and a dependency is not preserved
    {"synthesis", ""},  // lossless, and every dependency is preserved
};

TEST(Explain, PrintsTheExplanationOnStandardOutput) {
  for (const auto& c : kExplained) {
    SCOPED_TRACE(c.name);
    const scratch s;
    spill(s.dir / "in.txt", slurp(kData / (std::string(c.name) + ".txt")));
    const outcome r =
        run(kBin, {kBin, "--explain", "in.txt", "report.txt"}, s.dir);
    const std::string want = slurp(kData / (std::string(c.name) + ".explain"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, want) << first_difference(want, r.out);
    EXPECT_EQ(slurp(s.dir / "report.txt"),
              slurp(kData / (std::string(c.name) + ".report")));
  }
}

TEST(Explain, LeavesTheReportAndTheConsoleErrorsAsWithoutIt) {
  for (const auto& c : kGolden) {
    SCOPED_TRACE(c.name);
    const scratch plain;
    const scratch explained;
    const std::string input = slurp(kData / (std::string(c.name) + ".txt"));
    spill(plain.dir / "in.txt", input);
    spill(explained.dir / "in.txt", input);
    const outcome a = run(kBin, {kBin, "in.txt", "report.txt"}, plain.dir);
    const outcome b =
        run(kBin, {kBin, "--explain", "in.txt", "report.txt"}, explained.dir);
    EXPECT_EQ(b.status, a.status);
    EXPECT_EQ(b.err, a.err);
    EXPECT_EQ(a.out, "");
    EXPECT_NE(b.out, "");
    EXPECT_EQ(slurp(explained.dir / "report.txt"),
              slurp(plain.dir / "report.txt"));
    EXPECT_EQ(slurp(explained.dir / "in.txt"), input);
  }
}

TEST(Explain, ExplainsNothingWhenTheRunFails) {
  for (const auto& c : kFailures) {
    fails(c, {"--explain"});
  }
}

// Only "--explain" is an option: any other first word of two is the input.
TEST(Explain, AnyOtherFirstOfTwoArgumentsIsTheInput) {
  const scratch s;
  spill(s.dir / "--explained", "P,Q\nP,R\nP->Q\n");
  const outcome r = run(kBin, {kBin, "--explained", "out.txt"}, s.dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(slurp(s.dir / "out.txt"), "P,Q\nP,R\nP->Q\n\nvesztes\xE9gmentes");
}

}  // namespace
