// End-to-end: the built program, run as a user would, checked byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "run.h"

namespace {

const std::string kBin = LOSSLESS_BIN;
const fs::path kData = LOSSLESS_DATA;
const fs::path kExamples = LOSSLESS_EXAMPLES;

// The input NAME.txt of a golden case. The README's examples are golden cases
// too; they are kept once, in examples/, and the expected outputs in
// tests/data.
std::string input_of(const std::string& name) {
  const fs::path own = kData / (name + ".txt");
  return slurp(fs::exists(own) ? own : kExamples / (name + ".txt"));
}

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
      std::string out = "line " + std::to_string(i + 1);
      out.append(": want \"").append(a).append("\", got \"").append(b);
      return out + "\"";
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
    {"empty",
     "WARNING: the input has no component line, so the decomposition cannot "
     "be lossless\n"},
    {"blanks_and_tabs", ""},
    {"crlf", ""},
    {"crlf_no_final_newline", ""},
    // A UTF-8 byte-order mark and CR LF line ends, as Windows editors save:
    // the mark is echoed but is no part of the first name.
    {"bom", ""},
    {"three_passes", ""},
    {"cycle", ""},
    {"lossy", ""},
    {"twin_rows", ""},
    {"bcnf", ""},
    {"synthesis", ""},
    {"normal_forms", ""},
    {"outside",
     "WARNING: line 3: dependency attribute \"Z\" is in no component\n"},
    {"outside_lossless",
     "WARNING: line 3: dependency attribute \"Z\" is in no component\n"},
    // Names holding a backslash, a control byte and a byte that is not UTF-8:
    // the report echoes them as they are.
    {"escaped_names", ""},
};

TEST(Report, MatchesGoldenFilesByteForByte) {
  for (const auto& c : kGolden) {
    SCOPED_TRACE(c.name);
    const scratch s;
    const std::string input = input_of(c.name);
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
            "WARNING: line 2: dependency attribute \"Y\" is in no component\n"
            "WARNING: line 2: dependency attribute \"X\" is in no component\n"
            "WARNING: line 5: dependency attribute \"Z\" is in no component\n");
}

TEST(Usage, WrongArgumentCountPrintsUsageAndTouchesNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"lossless"},
      {"./some/where/lossless", "in.txt"},
      {"lossless", "in.txt", "out.txt", "extra"},
      // The options need both paths after them (--explain and --json at
      // least INPUT), and no more.
      {"lossless", "--explain"},
      {"lossless", "--json", "--"},
      {"lossless", "--explain", "in.txt", "out.txt", "extra"},
      {"lossless", "--strict", "in.txt"},
      {"lossless", "--status", "--utf8", "in.txt"},
      {"lossless", "--", "in.txt"},
      {"lossless", "in.txt", "--", "out.txt"},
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

// Every other mistake on the command line has its own one-line ERROR, on
// standard error alone, with status 1, and touches nothing.
TEST(Usage, EachMistakeSaysWhatIsWrongAndTouchesNothing) {
  const std::string option = "ERROR: option \"";
  const std::string after =
      "\" comes after a path: options go before the paths\n";
  const struct {
    std::vector<std::string> args;  // after the program name
    std::string err;
  } cases[] = {
      {{"in.txt", "out.txt", "--explain"}, option + "--explain" + after},
      {{"in.txt", "--explain", "out.txt"}, option + "--explain" + after},
      {{"in.txt", "--strict", "out.txt"}, option + "--strict" + after},
      {{"in.txt", "out.txt", "--strict"}, option + "--strict" + after},
      {{"in.txt", "--json", "out.txt"}, option + "--json" + after},
      {{"--grade", "in.txt", "a.txt", "--strict"},
       option + "--strict\" does not apply to --grade\n"},
      {{"--csv", "in.txt", "out.txt"},
       option + "--csv\" goes only with --grade\n"},
      {{"--rubric", "r.txt", "in.txt", "out.txt"},
       option + "--rubric\" goes only with --grade\n"},
      {{"--grade", "in.txt"},
       "ERROR: --grade needs an assignment and at least one answer\n"},
      {{"--grade"},
       "ERROR: --grade needs an assignment and at least one answer\n"},
      {{"--grade", "--rubric"},
       option + "--rubric\" needs a file: --rubric FILE or --rubric=FILE\n"},
      {{"--explain=yes", "in.txt", "out.txt"},
       option + "--explain\" takes no value after =\n"},
      {{"--help", "in.txt", "out.txt"},
       option + "--help\" goes alone, without other arguments\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const scratch s;
    spill(s.dir / "in.txt", "P,Q\n");
    std::vector<std::string> argv = {"lossless"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const outcome r = run(kBin, argv, s.dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(listing(s.dir), std::vector<std::string>{"in.txt"});
    EXPECT_EQ(slurp(s.dir / "in.txt"), "P,Q\n");
  }
}

// --rubric=FILE grades as --rubric FILE does, and the rubric counts.
TEST(Usage, ReadsTheRubricAfterAnEqualsSign) {
  const fs::path dir = kData / "grading";
  const std::string answer = "answers/changed_dependency.txt";
  const outcome apart = run(kBin,
                            {"lossless", "--grade", "--rubric", "rubric.txt",
                             "assignment.txt", answer},
                            dir);
  const outcome joined = run(
      kBin,
      {"lossless", "--grade", "--rubric=rubric.txt", "assignment.txt", answer},
      dir);
  const outcome none =
      run(kBin, {"lossless", "--grade", "assignment.txt", answer}, dir);
  EXPECT_EQ(apart.status, 2);
  EXPECT_EQ(joined.status, apart.status);
  EXPECT_EQ(joined.out, apart.out);
  EXPECT_EQ(joined.err, apart.err);
  EXPECT_NE(joined.out, none.out) << "the rubric weighs nothing";
}

// --explain INPUT and --json INPUT: standard output holds the explanation
// alone, exactly as it follows the report otherwise, and no report is
// written; warnings, --strict and --status act as with a report.
TEST(Usage, InputAloneExplainsWithoutAReport) {
  const struct {
    std::vector<std::string> args;  // after the program name
    std::string input;
    std::string out;  // the golden file of standard output, or "" for none
    std::string err;
    int status;
  } cases[] = {
      {{"--json", "in.txt"}, input_of("overview"), "overview.json", "", 0},
      {{"--explain", "in.txt"}, input_of("lossy"), "lossy.explain", "", 0},
      {{"--explain", "--json", "in.txt"},
       input_of("lossy"),
       "lossy.json",
       "",
       0},
      {{"--status", "--json", "in.txt"},
       input_of("lossy"),
       "lossy.json",
       "",
       2},
      {{"--json", "--", "-x.txt"},
       input_of("overview"),
       "overview.json",
       "",
       0},
      {{"--strict", "--json", "in.txt"},
       "P,Q\nP,R\nX->Q\n",
       "",
       "WARNING: line 3: dependency attribute \"X\" is in no component\n"
       "ERROR: 1 problem found, no report written\n",
       1},
      {{"--json", "missing.txt"},
       "",
       "",
       "ERROR: can not open input file\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const scratch s;
    spill(s.dir / "in.txt", c.input);
    spill(s.dir / "-x.txt", c.input);
    std::vector<std::string> argv = {"lossless"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const outcome r = run(kBin, argv, s.dir);
    const std::string want = c.out.empty() ? "" : slurp(kData / c.out);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.out == want) << first_difference(want, r.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(listing(s.dir), (std::vector<std::string>{"-x.txt", "in.txt"}));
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

// A report folder nobody may write to, root included: a path that goes on
// below a regular file. A folder without write permission stops all but root.
TEST(Errors, UnwritableReportFolderIsAnOpenError) {
  const scratch s;
  spill(s.dir / "in.txt", "P,Q\n");
  spill(s.dir / "plain", "a regular file\n");
  fs::create_directory(s.dir / "locked");
  fs::permissions(s.dir / "locked",
                  fs::perms::owner_read | fs::perms::owner_exec);
  std::vector<std::string> reports = {"plain/out.txt"};
  if (geteuid() != 0) {
    reports.emplace_back("locked/out.txt");
  }
  for (const std::string& report : reports) {
    SCOPED_TRACE(report);
    const outcome r = run(kBin, {kBin, "in.txt", report}, s.dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: can not open output file\n");
    EXPECT_EQ(slurp(s.dir / "plain"), "a regular file\n");
  }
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

// The warning about `name`, in no component, on line `n` that first uses it.
std::string warning(const std::string& name, int n) {
  return "WARNING: line " + std::to_string(n) + ": dependency attribute \"" +
         name + "\" is in no component\n";
}

// The warnings that say how a line was read: line `n`, quoted, and `what`.
std::string on(int n, const std::string& line, const std::string& what) {
  return "WARNING: line " + std::to_string(n) + ": \"" + line + "\" " + what +
         "\n";
}
const std::string kNul = "holds a NUL byte, which was read as part of a name";
const std::string kBlanks =
    "holds only blanks or tabs, so it was read as a component of the empty "
    "name";
const std::string kEmpty =
    "has an empty name at a comma or the arrow, which was read as a name of "
    "its own";
const std::string kNoComponent =
    "WARNING: the input has no component line, so the decomposition cannot be "
    "lossless\n";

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
      // Warnings show it escaped.
      {"NUL bytes", nul,
       on(1, "P\\x00,Q", kNul) + on(2, "P\\x00,R", kNul) +
           on(3, "P\\x00->Q", kNul) + on(4, "R->\\x00Z", kNul) +
           warning("\\x00Z", 4),
       nul + kLosslessAfterEmpty},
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
      {"a lone carriage return", "\r", kNoComponent, "\r" + kLossyAfterEmpty},
      // Carriage returns alone end no line: this is one dependency line,
      // P,Q\rP,R\rP -> Q, and there is no component.
      {"carriage returns as the only line ends", "P,Q\rP,R\rP->Q\r",
       kNoComponent + warning("P", 1) + warning("Q\\x0dP", 1) +
           warning("R\\x0dP", 1) + warning("Q", 1),
       "P,Q\rP,R\rP->Q\r" + kLossyAfterLine},
      // Three components of the empty name: one column, which row 1 holds.
      {"lines of only blanks and tabs", blanks,
       on(1, " \\x09 ", kBlanks) + on(2, "\\x09", kBlanks) +
           on(3, "  \\x09\\x09  ", kBlanks),
       blanks + kLosslessAfterEmpty},
      // The dependency "" -> "", and no component.
      {"-> alone", "->", kNoComponent + on(1, "->", kEmpty) + warning("", 1),
       "->" + kLossyAfterLine},
      // One component holding the empty name twice: the only column.
      {", alone", ",\n", on(1, ",", kEmpty), ",\n" + kLosslessAfterEmpty},
      // What follows the second arrow is ignored: "" -> "" again.
      {"->->", "->->\n",
       kNoComponent + on(1, "->->", kEmpty) +
           on(1, "->->",
              "has a second \"->\", and what follows it, \"\", was ignored") +
           warning("", 1),
       "->->\n" + kLossyAfterEmpty},
      // Four empty names, one column, held by the one row.
      {",,,", ",,,", on(1, ",,,", kEmpty), ",,," + kLosslessAfterLine},
      // Now a component holds the empty name: no warning, and the one row
      // holds the only column.
      {", and -> together", ",\n->\n", on(1, ",", kEmpty) + on(2, "->", kEmpty),
       ",\n->\n" + kLosslessAfterEmpty},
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
    if (i < 10) {
      warnings += warning(z, i + 3);
    }
  }
  warnings +=
      "WARNING: 99990 more warnings like the one on line 3 are not "
      "shown\n";
  outside_deps += "Z99999->R";
  reads_as_given({
      // Trimmed, the long line is P->Q: rows 1 and 2 agree on P, so row 2
      // gains Q and holds P, Q and R.
      {"one line of 50 MB", long_line, "", long_line + kLosslessAfterLine},
      // No component: not lossless; the last line read is empty.
      {"1,000,000 empty lines", empty_lines, kNoComponent,
       empty_lines + kLossyAfterEmpty},
      // Both rows hold P, so each P->Zi gives them one symbol in column Zi;
      // then they agree on Z99999 as well, and row 2's distinguished R goes
      // to row 1, which then holds P, Q and R. A warning for each of the
      // first ten Zi, and a count of the rest.
      {"100,000 dependencies on names outside the components", outside_deps,
       warnings, outside_deps + kLosslessAfterLine},
  });
}

// Inputs of tests/data whose standard output under --explain is NAME.explain.
const golden kExplained[] = {
    {"overview", ""},
    {"lossy", ""},
    {"three_passes", ""},
    {"outside",
     "WARNING: line 3: dependency attribute \"Z\" is in no component\n"},
    {"outside_lossless",
     "WARNING: line 3: dependency attribute \"Z\" is in no component\n"},
    {"twin_rows", ""},  // equal rows are one tuple of the counterexample
    {"bcnf", ""},       // lossless, and a dependency is not preserved
    {"synthesis", ""},  // lossless, and every dependency is preserved
    // a component in 1NF only, and a repair that is no key of R
    {"normal_forms", ""},
    // Stops before any step: row 1 holds every column; then row 2 does.
    {"win_before_any_step", ""},
    {"win_in_second_row", ""},
    // Smallest counterexamples: 2 of 3 rows, and 2 of the cycle's 4.
    {"two_of_three_rows", ""},
    {"cycle", ""},
    // A,Z->B follows from A->B; Z->Z is trivial: both preserved.
    {"preserved_outside",
     "WARNING: line 3: dependency attribute \"Z\" is in no component\n"},
    // shown as "", in the header and the steps
    {"empty_name",
     "WARNING: line 1: \",P\" has an empty name at a comma or the arrow, "
     "which was read as a name of its own\n"
     "WARNING: line 3: \"->Q\" has an empty name at a comma or the arrow, "
     "which was read as a name of its own\n"
     "WARNING: line 4: \"P->\" has an empty name at a comma or the arrow, "
     "which was read as a name of its own\n"},
    {"utf8", ""},  // columns as wide as their characters
    // A\B, C\x01 and A\xff: the control byte and the byte that is not UTF-8
    // are shown as escapes, the backslash as it is.
    {"escaped_names", ""},
};

// Inputs of tests/data whose standard output under --mvd --explain is
// NAME.explain.
const char* const kExplainedMultivalued[] = {
    // Every multivalued dependency that holds in course,teacher,book; the
    // row the chase adds last wins.
    "mvd_courses",
    // Two of the five rows of the final tableau are a counterexample.
    "mvd_counterexample",
    // The 4NF decomposition splits B,C->D.
    "mvd_lost",
};

TEST(Explain, PrintsTheChaseWithMultivaluedDependencies) {
  for (const char* name : kExplainedMultivalued) {
    SCOPED_TRACE(name);
    const scratch s;
    spill(s.dir / "in.txt", input_of(name));
    const outcome r =
        run(kBin, {kBin, "--mvd", "--explain", "in.txt", "report.txt"}, s.dir);
    const std::string want = slurp(kData / (std::string(name) + ".explain"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, want) << first_difference(want, r.out);
    EXPECT_EQ(slurp(s.dir / "report.txt"),
              slurp(kData / (std::string(name) + ".report")));
  }
}

// Inputs of tests/data whose standard output under --json is NAME.json.
// escaped_names: a byte that is not UTF-8 is written "\\xff", with lowercase
// digits as the text shows it, in every section, the analyses' included.
const char* const kJson[] = {"overview", "lossy", "escaped_names"};

TEST(Json, PrintsTheExplanationAsJson) {
  for (const char* name : kJson) {
    SCOPED_TRACE(name);
    const scratch s;
    spill(s.dir / "in.txt", input_of(name));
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
    spill(s.dir / "in.txt", input_of(c.name));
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
      const std::string input = input_of(c.name);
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

// --strict on a file without warnings changes nothing: the failures are the
// same, and with --explain in either order the run is as without it.
TEST(Strict, OnACleanFileIsARunAsWithoutIt) {
  for (const auto& c : kFailures) {
    fails(c, {"--strict"});
  }
  for (const auto& options : std::vector<std::vector<std::string>>{
           {"--strict", "--explain"}, {"--explain", "--strict"}}) {
    const scratch s;
    spill(s.dir / "in.txt", input_of("overview"));
    std::vector<std::string> argv = {kBin};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"in.txt", "report.txt"});
    const outcome r = run(kBin, argv, s.dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, slurp(kData / "overview.explain"));
    EXPECT_EQ(slurp(s.dir / "report.txt"), slurp(kData / "overview.report"));
  }
}

// A word that is no option, as the first of the two arguments, is the input.
TEST(Explain, AnyOtherFirstOfTwoArgumentsIsTheInput) {
  const scratch s;
  spill(s.dir / "--explained", "P,Q\nP,R\nP->Q\n");
  const outcome r = run(kBin, {kBin, "--explained", "out.txt"}, s.dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(slurp(s.dir / "out.txt"), "P,Q\nP,R\nP->Q\n\nvesztes\xE9gmentes");
}

// The command line's options, end to end. Each row runs in a folder holding
// in.txt (lossless), lossy.txt, -x.txt (lossless, named like an option) and
// report.txt, an older report; afterwards every file but report.txt is as it
// was, and report.txt holds what the row says.
struct command_line {
  const char* name;
  std::vector<std::string> args;  // after the program name, "lossless"
  setting how;                    // standard input and output, memory
  std::string out;
  std::string err;
  int status;
  std::optional<std::string> report;  // none: left as it was
  std::vector<std::pair<std::string, std::string>> files = {};  // extra files
};

const std::string kOlder = "an older report\n";
const std::string kIn = "P,Q\nP,R\nP->Q\n";
const std::string kLossy = "P,Q\nQ,R\nP->Q\n";
const std::string kOdd = "A,B\nB,C\nB->C\n";
const std::string kUsage = "example:\n\tlossless input.txt output.txt\n";

std::string data(const std::string& file) {
  return slurp(kData / file);
}

// The report with its verdict's e acute in UTF-8.
std::string in_utf8(std::string report) {
  return report.replace(report.rfind('\xE9'), 1, "\xC3\xA9");
}

// 400,000 components of two names each, every name new: 7.2 MB to read, and
// a model many times that size.
const std::string& many_names() {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; i < 400'000; ++i) {
      const std::string n = std::to_string(1'000'000 + i);
      t.append("n").append(n).append(",m").append(n).append("\n");
    }
    return t;
  }();
  return text;
}

// A reverse chain of 2,000 links: its explanation takes about 2 million
// steps of the chase, far more than the memory limit allows.
// 5,000 components of one name each: a verdict at once, and an explanation
// whose tableau has 25 million cells.
const std::string& wide_tableau() {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; i < 5'000; ++i) {
      t += 'A' + std::to_string(i) + '\n';
    }
    return t;
  }();
  return text;
}

constexpr rlim_t kLimit = 64 << 20;  // bytes of address space

std::vector<command_line> command_lines() {
  const std::string in = data("overview.report");
  const std::string lossy = data("lossy.report");
  const std::string odd = kOdd + "\nvesztes\xE9gmentes";
  const std::string unknown = "ERROR: unknown option \"--explian\"\n";
  const std::string bad_count = "ERROR: invalid number of parameters\n";
  const std::string same = "ERROR: input and output are the same file\n";
  const std::string memory = "ERROR: not enough memory\n";
  const std::string version =
      std::string("lossless ") + LOSSLESS_VERSION + "\n";
  // The help is built from the option table; Help.ListsTheOptionTable holds
  // it to the table, the documents test to the manual page and the README.
  const std::string helped = help("lossless");
  setting pipe_in;
  pipe_in.feed = kIn;
  setting pipe_out;
  pipe_out.pipe_out = true;
  setting pipes;
  pipes.feed = kLossy;
  pipes.pipe_out = true;
  setting in_from_in;
  in_from_in.from = "in.txt";
  setting out_to_in;
  out_to_in.to = "in.txt";
  setting limited;
  limited.memory = kLimit;
  return {
      {"the two paths", {"in.txt", "report.txt"}, {}, "", "", 0, in},
      {"--help", {"--help"}, {}, helped, "", 0, {}},
      {"-h", {"-h"}, {}, helped, "", 0, {}},
      {"--version", {"--version"}, {}, version, "", 0, {}},
      {"--help with paths",
       {"--help", "in.txt", "report.txt"},
       {},
       "",
       "ERROR: option \"--help\" goes alone, without other arguments\n",
       1,
       {}},
      {"--version and --help",
       {"--version", "--help"},
       {},
       "",
       "ERROR: option \"--version\" goes alone, without other arguments\n",
       1,
       {}},
      {"--status, lossless",
       {"--status", "in.txt", "report.txt"},
       {},
       "",
       "",
       0,
       in},
      {"--status, lossy",
       {"--status", "lossy.txt", "report.txt"},
       {},
       "",
       "",
       2,
       lossy},
      {"lossy without --status",
       {"lossy.txt", "report.txt"},
       {},
       "",
       "",
       0,
       lossy},
      {"--status without a path",
       {"--status", "in.txt"},
       {},
       kUsage,
       bad_count,
       1,
       {}},
      {"--status, an error",
       {"--status", "missing.txt", "report.txt"},
       {},
       "",
       "ERROR: can not open input file\n",
       1,
       {}},
      {"--utf8, lossless",
       {"--utf8", "in.txt", "report.txt"},
       {},
       "",
       "",
       0,
       in_utf8(in)},
      {"--utf8, lossy",
       {"--utf8", "lossy.txt", "report.txt"},
       {},
       "",
       "",
       0,
       in_utf8(lossy)},
      {"all three",
       {"--explain", "--status", "--utf8", "lossy.txt", "report.txt"},
       {},
       data("lossy.explain"),
       "",
       2,
       in_utf8(lossy)},
      {"all three, another order",
       {"--utf8", "--explain", "--status", "lossy.txt", "report.txt"},
       {},
       data("lossy.explain"),
       "",
       2,
       in_utf8(lossy)},
      {"unknown option",
       {"--explian", "in.txt", "report.txt"},
       {},
       kUsage,
       unknown,
       1,
       {}},
      {"unknown option alone", {"--explian"}, {}, kUsage, unknown, 1, {}},
      // Shown as a name is: the escape byte and the backslash escaped.
      {"unknown option holding an escape byte and a backslash",
       {"--\x1b[31m\\x1b", "in.txt", "report.txt"},
       {},
       kUsage,
       "ERROR: unknown option \"--\\x1b[31m\\\\x1b\"\n",
       1,
       {}},
      {"unknown option after a known one",
       {"--status", "--explian", "in.txt", "report.txt"},
       {},
       kUsage,
       unknown,
       1,
       {}},
      {"-- before a path that begins with -",
       {"--", "-x.txt", "report.txt"},
       {},
       "",
       "",
       0,
       odd},
      {"options, then --",
       {"--status", "--utf8", "--", "-x.txt", "report.txt"},
       {},
       "",
       "",
       0,
       in_utf8(odd)},
      {"- as INPUT: a pipe in", {"-", "report.txt"}, pipe_in, "", "", 0, in},
      {"- as REPORT: a pipe out", {"in.txt", "-"}, pipe_out, in, "", 0, {}},
      {"- as both, with --status",
       {"--status", "-", "-"},
       pipes,
       lossy,
       "",
       2,
       {}},
      {"--explain after a report on standard output",
       {"--explain", "--utf8", "in.txt", "-"},
       pipe_out,
       in_utf8(in) + "\n\n" + data("overview.explain"),
       "",
       0,
       {}},
      {"- as INPUT, standard input the report",
       {"-", "in.txt"},
       in_from_in,
       "",
       same,
       1,
       {}},
      {"- as REPORT, standard output the input",
       {"in.txt", "-"},
       out_to_in,
       "",
       same,
       1,
       {}},
      {"out of memory while reading",
       {"--status", "/dev/zero", "report.txt"},
       limited,
       "",
       memory,
       1,
       {}},
      {"out of memory while deciding",
       {"names.txt", "report.txt"},
       limited,
       "",
       memory,
       1,
       {},
       {{"names.txt", many_names()}}},
      {"out of memory while explaining",
       {"--explain", "wide.txt", "report.txt"},
       limited,
       "",
       memory,
       1,
       {},
       {{"wide.txt", wide_tableau()}}},
  };
}

void runs_as_said(const command_line& c) {
  SCOPED_TRACE(c.name);
  const scratch s;
  spill(s.dir / "in.txt", kIn);
  spill(s.dir / "lossy.txt", kLossy);
  spill(s.dir / "-x.txt", kOdd);
  spill(s.dir / "report.txt", kOlder);
  for (const auto& [file, text] : c.files) {
    spill(s.dir / file, text);
  }
  auto before = snapshot(s.dir);
  std::vector<std::string> argv = {"lossless"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const outcome r = run(kBin, argv, s.dir, c.how);
  EXPECT_EQ(r.status, c.status);
  EXPECT_TRUE(r.out == c.out) << first_difference(c.out, r.out);
  EXPECT_EQ(r.err, c.err);
  const std::string report = slurp(s.dir / "report.txt");
  EXPECT_TRUE(report == c.report.value_or(kOlder))
      << first_difference(c.report.value_or(kOlder), report);
  auto after = snapshot(s.dir);
  before.erase("report.txt");
  after.erase("report.txt");
  EXPECT_TRUE(after == before) << "a file other than the report changed";
}

// The program's name in the usage is escaped like a name: a control byte
// cannot act on the terminal, and a backslash is doubled.
TEST(CommandLine, ShowsTheProgramsNameEscaped) {
  const scratch s;
  const outcome r = run(kBin, {"./lo\x1b[2Jss\\", "--help"}, s.dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
            "usage: ./lo\\x1b[2Jss\\\\ [OPTION]... INPUT REPORT\n");
  EXPECT_TRUE(
      r.out.ends_with("example:\n\t./lo\\x1b[2Jss\\\\ input.txt output.txt\n"));
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

// --help from its one source, the option table: after the lines up to
// "options:" (the manual page quotes them; documents_test.cpp compares), each
// option in the table's order: two blanks, its spelling ("-h, --help",
// "--rubric FILE"), blanks up to one column two past the longest spelling,
// and its text, wrapped at blanks onto lines that start in that column; then
// the usage. Every line fits 80 columns, for the installed name and for one
// typed from a build folder.
TEST(Help, ListsTheOptionTableWithin80Columns) {
  for (const std::string_view program : {"lossless", "./build/lossless"}) {
    SCOPED_TRACE(program);
    const std::vector<std::string> lines = lines_of(help(program));
    const auto head = std::find(lines.begin(), lines.end(), "options:");
    ASSERT_NE(head, lines.end());
    std::vector<std::string> spellings;
    std::size_t longest = 0;
    for (const option& o : options()) {
      std::string s = o.alias.empty() ? "" : std::string(o.alias) + ", ";
      s.append(o.name);
      if (o.value != nullptr) {
        s.append(" ").append(o.what);
      }
      longest = std::max(longest, s.size());
      spellings.push_back(std::move(s));
    }
    const std::string column(longest + 4, ' ');
    auto at = head + 1;
    for (std::size_t i = 0; i < options().size(); ++i) {
      ASSERT_NE(at, lines.end());
      const std::string left =
          "  " + spellings[i] +
          std::string(longest + 2 - spellings[i].size(), ' ');
      ASSERT_TRUE(at->starts_with(left)) << *at;
      std::string text = at->substr(left.size());
      for (++at; at != lines.end() && at->starts_with(column) &&
                 (*at)[column.size()] != ' ';
           ++at) {
        text.append(" ").append(at->substr(column.size()));
      }
      EXPECT_EQ(text, options()[i].text);
    }
    EXPECT_EQ(std::vector<std::string>(at, lines.end()),
              lines_of(usage(program)));
    for (std::string line : lines) {
      // The example's tab takes a terminal up to its next multiple of 8.
      for (std::size_t tab = line.find('\t'); tab != std::string::npos;
           tab = line.find('\t')) {
        line.replace(tab, 1, 8 - tab % 8, ' ');
      }
      EXPECT_LE(line.size(), kHelpWidth) << '"' << line << '"';
    }
  }
}

TEST(CommandLine, EachOptionAloneAndCombined) {
  for (const command_line& c : command_lines()) {
    if (c.how.memory == 0) {
      runs_as_said(c);
    }
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define LOSSLESS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOSSLESS_ADDRESS_SANITIZER 1
#endif
#endif

TEST(CommandLine, OutOfMemoryLeavesTheReportAsItWas) {
#ifdef LOSSLESS_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer reserves more address space than a "
                  "memory limit allows";
#endif
  for (const command_line& c : command_lines()) {
    if (c.how.memory != 0) {
      runs_as_said(c);
    }
  }
}

}  // namespace
