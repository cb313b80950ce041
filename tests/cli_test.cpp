// End-to-end: the built program, run as a user would, checked byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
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
      {"lossless", "--json", "in.txt"},
      {"lossless", "in.txt", "--json", "out.txt"},
      // One option at a time.
      {"lossless", "--explain", "--json", "in.txt", "out.txt"},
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

// Every entry under `dir`, with what it is: a file's bytes and link count, a
// link's target, or a folder.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    if (e.is_symlink()) {
      entries[name] = "link to " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      entries[name] = "folder";
    } else {
      entries[name] =
          std::to_string(e.hard_link_count()) + " links: " + slurp(e.path());
    }
  }
  return entries;
}

// Runs one failure case, with `option` before the paths when it is given,
// in a folder of the files the cases name, and checks what it must do:
// afterwards the folder holds exactly what it held before.
void fails(const failure& c, const std::vector<std::string>& option) {
  SCOPED_TRACE(c.name);
  const scratch s;
  spill(s.dir / "in.txt", "P,Q\nP,R\nP->Q\n");
  spill(s.dir / "old.txt", "an older report\n");
  fs::create_directory(s.dir / "folder");
  spill(s.dir / "folder" / "kept.txt", "kept\n");
  fs::create_symlink("in.txt", s.dir / "symlink.txt");
  fs::create_hard_link(s.dir / "in.txt", s.dir / "hardlink.txt");
  const auto before = snapshot(s.dir);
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
  EXPECT_EQ(snapshot(s.dir), before);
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

// Inputs that hand-editing or another program may leave behind. Each runs
// with an existing, longer report in place: status 0, nothing on standard
// output, the warnings expected, the report exactly as given, and the input
// as it was. Each verdict is worked out by hand from the README's rules. CR LF
// line ends throughout, and a last line without a newline, are in kGolden.
struct bad_input {
  const char* name;
  std::string input;
  std::string err;     // expected standard error
  std::string report;  // expected report
};

std::string warning(const std::string& name) {
  return "WARNING: dependency attribute \"" + name + "\" is in no component\n";
}

// What follows the input in the report: the newline after its last line and,
// unless that line is empty (as after a final newline), the separator; then
// the verdict.
const std::string kLosslessAfterEmpty = "\nvesztes\xE9gmentes";
const std::string kLossyAfterEmpty = "\nnem vesztes\xE9gmentes";
const std::string kLosslessAfterLine = "\n\nvesztes\xE9gmentes";
const std::string kLossyAfterLine = "\n\nnem vesztes\xE9gmentes";

// Every byte from 0x80 to 0xFF as a name of its own, separated by commas.
std::string high_names() {
  std::string line;
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (b > 0x80) {
      line += ',';
    }
    line += static_cast<char>(b);
  }
  return line;
}

std::vector<bad_input> small_bad_inputs() {
  using namespace std::string_literals;
  const std::string nul = "P\0,Q\nP\0,R\nP\0->Q\nR->\0Z\n"s;
  const std::string high = high_names() +
                           "\nP,\xA0\xE9\xA0\n\xFF,P\n\xE9->P\n\xFF->P\n"
                           "P->\xA0\xE9\xA0\n";
  const std::string no_blank = high_names() + "\nP,\xA0\xE9\xA0\n\xE9->P\n";
  const std::string blanks = " \t \n\t\n  \t\t  \n";
  return {
      // NUL is a byte of the name like any other: the rows agree on "P\0",
      // so row 2 gains Q and is all distinguished. "\0Z" is no component's.
      {"NUL bytes", nul, warning("\0Z"s), nul + kLosslessAfterEmpty},
      // 0xA0 is no blank, so row 2 holds the name "\xA0\xE9\xA0", not 0xE9.
      // \xE9->P: no two rows agree on 0xE9 (only row 1 holds it). \xFF->P:
      // rows 1 and 3 agree, row 1 gains P. P->\xA0\xE9\xA0: all three agree
      // on P, row 1 gains row 2's name and so holds every column.
      {"bytes 0x80 to 0xFF", high, "", high + kLosslessAfterEmpty},
      // Without the rows that bring P and \xA0\xE9\xA0 to row 1, no two rows
      // agree on 0xE9: not lossless (it would be, were 0xA0 a blank).
      {"0xA0 is no blank", no_blank, "", no_blank + kLossyAfterEmpty},
      // The one line is "\r", read without its carriage return: empty, so no
      // separator, and no component: not lossless.
      {"a lone carriage return", "\r", "", "\r" + kLossyAfterEmpty},
      // Carriage returns alone end no line: this is one dependency line,
      // P,Q\rP,R\rP -> Q, and there is no component.
      {"carriage returns as the only line ends", "P,Q\rP,R\rP->Q\r",
       warning("P") + warning("Q\rP") + warning("R\rP") + warning("Q"),
       "P,Q\rP,R\rP->Q\r" + kLossyAfterLine},
      // Three components of the empty name: one column, which row 1 holds.
      {"lines of only blanks and tabs", blanks, "",
       blanks + kLosslessAfterEmpty},
      // The dependency "" -> "", and no component.
      {"-> alone", "->", warning(""), "->" + kLossyAfterLine},
      // One component holding the empty name twice: the only column.
      {", alone", ",\n", "", ",\n" + kLosslessAfterEmpty},
      // What follows the second arrow is ignored: "" -> "" again.
      {"->->", "->->\n", warning(""), "->->\n" + kLossyAfterEmpty},
      // Four empty names, one column, held by the one row.
      {",,,", ",,,", "", ",,," + kLosslessAfterLine},
      // Now a component holds the empty name: no warning, and the one row
      // holds the only column.
      {", and -> together", ",\n->\n", "", ",\n->\n" + kLosslessAfterEmpty},
  };
}

// Runs each row in a folder of its own and checks it as above.
void reads_as_given(const std::vector<bad_input>& rows) {
  for (const bad_input& c : rows) {
    SCOPED_TRACE(c.name);
    const scratch s;
    spill(s.dir / "in.txt", c.input);
    spill(s.dir / "report.txt", std::string(c.report.size() + 100, 'x'));
    const outcome r = run(kBin, {kBin, "in.txt", "report.txt"}, s.dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err == c.err) << first_difference(c.err, r.err);
    const std::string got = slurp(s.dir / "report.txt");
    EXPECT_TRUE(got == c.report) << first_difference(c.report, got);
    EXPECT_TRUE(slurp(s.dir / "in.txt") == c.input);
  }
}

TEST(BadInput, OddBytesAndLinesGiveTheVerdictOfTheRules) {
  reads_as_given(small_bad_inputs());
}

// Made at run time, not kept in the repository.
TEST(BadInput, HugeInputsGiveTheVerdictOfTheRules) {
  const std::string head = "P,Q\nP,R\n";
  // One 50 MB line: P->Q with 50 MB of blanks and tabs before the arrow.
  std::string long_line = head + "P";
  long_line.append(50'000'000, ' ');
  for (std::size_t i = head.size() + 2; i < long_line.size(); i += 2) {
    long_line[i] = '\t';
  }
  long_line += "->Q";
  // 1,000,000 empty lines (and one more after the last newline).
  const std::string empty_lines(1'000'000, '\n');
  // 100,000 dependencies P->Zi, with Zi in no component, and Z99999->R.
  std::string outside_deps = head;
  std::string warnings;
  for (int i = 0; i < 100'000; ++i) {
    std::string z = "Z";
    z += std::to_string(i);
    outside_deps += "P->";
    outside_deps += z;
    outside_deps += '\n';
    warnings += warning(z);
  }
  outside_deps += "Z99999->R";
  reads_as_given({
      // Trimmed, the long line is P->Q: rows 1 and 2 agree on P, so row 2
      // gains Q and holds P, Q and R.
      {"one line of 50 MB", long_line, "", long_line + kLosslessAfterLine},
      // No component: not lossless; the last line read is empty.
      {"1,000,000 empty lines", empty_lines, "",
       empty_lines + kLossyAfterEmpty},
      // Both rows hold P, so each P->Zi gives them one symbol in column Zi;
      // then they agree on Z99999 as well, and row 2's distinguished R goes
      // to row 1, which then holds P, Q and R. One warning per Zi, in order.
      {"100,000 dependencies on names outside the components", outside_deps,
       warnings, outside_deps + kLosslessAfterLine},
  });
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
    // Stops before any step: row 1 holds every column; then row 2 does.
    {"win_before_any_step", ""},
    {"win_in_second_row", ""},
    // Smallest counterexamples: 2 of 3 rows, and 2 of the cycle's 4.
    {"two_of_three_rows", ""},
    {"cycle", ""},
    // A,Z->B follows from A->B; Z->Z is trivial: both preserved.
    {"preserved_outside",
     "WARNING: dependency attribute \"Z\" is in no component\n"},
    {"empty_name", ""},  // shown as "", in the header and the steps
    {"utf8", ""},        // columns as wide as their characters
};

// Inputs of tests/data whose standard output under --json is NAME.json.
const char* const kJson[] = {"overview", "lossy"};

TEST(Json, PrintsTheExplanationAsJson) {
  for (const char* name : kJson) {
    SCOPED_TRACE(name);
    const scratch s;
    spill(s.dir / "in.txt", slurp(kData / (std::string(name) + ".txt")));
    const outcome r =
        run(kBin, {kBin, "--json", "in.txt", "report.txt"}, s.dir);
    const std::string want = slurp(kData / (std::string(name) + ".json"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, want) << first_difference(want, r.out);
    EXPECT_EQ(slurp(s.dir / "report.txt"),
              slurp(kData / (std::string(name) + ".report")));
  }
}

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
    for (const std::string option : {"--explain", "--json"}) {
      SCOPED_TRACE(c.name + (" " + option));
      const scratch plain;
      const scratch explained;
      const std::string input = slurp(kData / (std::string(c.name) + ".txt"));
      spill(plain.dir / "in.txt", input);
      spill(explained.dir / "in.txt", input);
      const outcome a = run(kBin, {kBin, "in.txt", "report.txt"}, plain.dir);
      const outcome b =
          run(kBin, {kBin, option, "in.txt", "report.txt"}, explained.dir);
      EXPECT_EQ(b.status, a.status);
      EXPECT_EQ(b.err, a.err);
      EXPECT_EQ(a.out, "");
      EXPECT_NE(b.out, "");
      EXPECT_EQ(slurp(explained.dir / "report.txt"),
                slurp(plain.dir / "report.txt"));
      EXPECT_EQ(slurp(explained.dir / "in.txt"), input);
    }
  }
}

TEST(Explain, ExplainsNothingWhenTheRunFails) {
  for (const auto& c : kFailures) {
    fails(c, {"--explain"});
    fails(c, {"--json"});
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
