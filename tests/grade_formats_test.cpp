// The formats graded answers go out in and the feedback a student reads:
// spreadsheet cells that cannot run, file names that read back to their
// bytes, feedback in the library's own sentences and escaped for its medium,
// and the program's formats against their goldens.
#include "grade_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "explain.h"
#include "feedback.h"
#include "grade.h"
#include "input.h"
#include "run.h"
#include "sentences.h"

namespace {

const std::string kBin = LOSSLESS_BIN;
const fs::path kGrading = fs::path(LOSSLESS_DATA) / "grading";

assignment task_of(const std::string& text) {
  std::string errors;
  const std::optional<assignment> a = assignment_of(text, errors);
  EXPECT_TRUE(a.has_value()) << errors;
  return a.value_or(assignment{});
}

// The bytes a file name written by file_text stands for: \\ a backslash,
// \xNN a byte, \u{NNNN} a character in UTF-8.
std::string unescaped(std::string_view s) {
  std::string out;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s[k] != '\\' || k + 1 == s.size()) {
      out += s[k];
    } else if (s[k + 1] == '\\') {
      out += '\\';
      ++k;
    } else if (s[k + 1] == 'x') {
      out += static_cast<char>(
          std::stoi(std::string(s.substr(k + 2, 2)), nullptr, 16));
      k += 3;
    } else {
      const std::size_t end = s.find('}', k);
      const auto c = static_cast<unsigned>(
          std::stoul(std::string(s.substr(k + 3, end - k - 3)), nullptr, 16));
      out += static_cast<char>(0xE0U | (c >> 12U));
      out += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
      out += static_cast<char>(0x80U | (c & 0x3FU));
      k = end;
    }
  }
  return out;
}

// Every line of `text`, its blanks at both ends left out.
std::set<std::string> trimmed_lines(const std::string& text) {
  std::set<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    out.emplace(trim(std::string_view(text).substr(at, end - at)));
    at = end + 1;
  }
  return out;
}

// What a spreadsheet would run: a leading =, +, -, @, tab or carriage
// return gets a single quote in front, and quoting still holds.
TEST(GradeFormats, SpreadsheetCellsNeverRun) {
  const struct {
    std::string text, cell;
  } rows[] = {
      {"=1+1", "'=1+1"},
      {"+SUM(A1:A9)", "'+SUM(A1:A9)"},
      {"-2", "'-2"},
      {"@cmd", "'@cmd"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"=HYPERLINK(\"http://x\",\"y\")",
       "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"a=b", "a=b"},
      {"answers/=1.txt", "answers/=1.txt"},
      {"a,b", "\"a,b\""},
      {"", ""},
  };
  for (const auto& [text, cell] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(spreadsheet_cell(text), cell);
  }
}

// A file name comes back as text that reads back to its bytes, and two
// names never as the same text: a literal "\xff" is not the byte 0xFF.
TEST(GradeFormats, FileNamesReadBackToTheirBytes) {
  const std::vector<std::string> names = {"plain.txt",
                                          "\xff.txt",
                                          "\\xff.txt",
                                          "tab\there",
                                          "a\\b",
                                          "caf\xc3\xa9",
                                          std::string("\xe2\x80\xae") + "evil",
                                          "\xc3",
                                          "nl\nname",
                                          "\\\\x41"};
  std::set<std::string> texts;
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    const std::string t = file_text(n);
    EXPECT_EQ(unescaped(t), n) << t;
    EXPECT_EQ(t.find_first_of("\t\n\r"), std::string::npos);
    texts.insert(t);
  }
  EXPECT_EQ(texts.size(), names.size());
}

TEST(GradeFormats, IdentifiersAreTheFileNamesStem) {
  const struct {
    std::string path, id;
  } rows[] = {
      {"answers/jdoe.txt", "jdoe"},
      {"jdoe", "jdoe"},
      {"a/b.c.txt", "b.c"},
      {"s/Ana Ruiz_1234_assignsubmission_file_q2.txt",
       "Ana Ruiz_1234_assignsubmission_file_q2"},
      {".profile", ".profile"},
      {"a/..txt", "..txt_"},
      {"a/\xff.txt", "\\xff"},
  };
  for (const auto& [path, id] : rows) {
    SCOPED_TRACE(path);
    EXPECT_EQ(identifier_of(path), id);
  }
}

// The feedback's sentences are the library's: every line it shows below a
// failed check is a line of --explain's text for the answer, and for a lost
// dependency the preservation line.
TEST(Feedback, SaysWhatExplainSays) {
  const assignment a = task_of("A,B,C,D,E\nA->B\nB->C\nA,D->E\n");
  const std::string answer = "A,B\nB,C\nD,E\n";
  const graded g = grade(a, "lossy.txt", answer);
  const explanation e = answer_explanation(a, answer);
  const std::string text = feedback(g, g.score, g.out_of, &e, medium::text);
  const std::set<std::string> said = trimmed_lines(text_of(e));
  std::size_t details = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.starts_with("  ")) {
      ++details;
      EXPECT_TRUE(said.contains(std::string(trim(line)))) << line;
    }
  }
  EXPECT_GE(details, 6U) << text;
  EXPECT_NE(text.find("  " + preservation_text(e, 2) + "\n"), std::string::npos)
      << text;
  EXPECT_EQ(
      text.substr(0, text.find('\n')),
      points_text(g.score) + " of " + std::to_string(g.max_score) + " points.");
  // A right answer: nothing failed, and no explanation is needed.
  const graded right = grade(a, "right.txt", "A,B\nB,C\nA,D,E\n");
  EXPECT_EQ(feedback(right, right.score, right.out_of, nullptr, medium::text),
            "7 of 7 points.\nevery check passed.\n");
  // An answer that could not be read says so, and nothing else.
  EXPECT_EQ(feedback(unreadable(a, "gone.txt", "can not read the file"), 0, 1,
                     nullptr, medium::html),
            "<p>not graded: can not read the file.</p>\n");
}

// A counterexample shows its first rows and says how many more it has.
TEST(Feedback, ShowsAFewRowsOfALargeCounterexample) {
  const assignment a = task_of("A,B,C,D,E,F,G\nA->B\n");
  const std::string answer = "A\nB\nC\nD\nE\nF\nG\n";
  const graded g = grade(a, "many.txt", answer);
  const explanation e = answer_explanation(a, answer);
  ASSERT_TRUE(e.counter.has_value());
  ASSERT_EQ(e.counter->rows.size(), 7U);
  const std::string html = feedback(g, g.score, g.out_of, &e, medium::html);
  // The counterexample's rows are those led by their number.
  std::size_t rows = 0;
  for (std::size_t at = html.find("<tr><th>"); at != std::string::npos;
       at = html.find("<tr><th>", at + 1)) {
    rows +=
        std::isdigit(static_cast<unsigned char>(html[at + 8])) != 0 ? 1U : 0U;
  }
  EXPECT_EQ(rows, kFeedbackRows) << html;
  EXPECT_NE(html.find("<p>and 2 more rows</p>"), std::string::npos) << html;
}

// Names that are markup in a medium are shown, never obeyed: HTML escapes
// them and sets them in <bdi>, Markdown in code.
TEST(Feedback, EscapesNamesForItsMedium) {
  const assignment a = task_of("A,<b>,C\nA-><b>\n");
  const std::string answer = "A,C\n<b>,C\n";
  const graded g = grade(a, "markup.txt", answer);
  const explanation e = answer_explanation(a, answer);
  const std::string html = feedback(g, g.score, g.out_of, &e, medium::html);
  EXPECT_EQ(html.find("<b>"), std::string::npos) << html;
  EXPECT_NE(html.find("<code><bdi>&lt;b&gt;</bdi></code>"), std::string::npos)
      << html;
  EXPECT_NE(html.find("A-&gt;&lt;b&gt;"), std::string::npos) << html;
  const std::string md = feedback(g, g.score, g.out_of, &e, medium::markdown);
  EXPECT_NE(md.find("| `<b>` |"), std::string::npos) << md;
  EXPECT_EQ(md.find(" <b>"), std::string::npos) << md;
  EXPECT_NE(md.find("A-\\>\\<b\\>"), std::string::npos) << md;
  const std::string text = feedback(g, g.score, g.out_of, &e, medium::text);
  EXPECT_NE(text.find("A-><b>: not preserved"), std::string::npos) << text;
  EXPECT_EQ(html_escaped("<a href='x'>&\"</a>"),
            "&lt;a href=&#39;x&#39;&gt;&amp;&quot;&lt;/a&gt;");
  EXPECT_EQ(markdown_escaped("- *a* [b](c) `d` #e"),
            "\\- \\*a\\* \\[b\\](c) \\`d\\` \\#e");
}

TEST(GradeRun, MatchesTheGoldenOfEachFormat) {
  const scratch s;
  const std::vector<std::string> answers = grading_fixture(s);
  const auto graded_as = [&](std::vector<std::string> head) {
    head.insert(head.begin(), kBin);
    head.insert(head.end(), answers.begin(), answers.end());
    return run(kBin, head, s.dir);
  };
  const outcome sheet = graded_as({"--grade", "--format", "sheet", "--rubric",
                                   "rubric.txt", "assignment.txt"});
  EXPECT_EQ(sheet.status, 2);
  EXPECT_EQ(sheet.out, slurp(kGrading / "expected.sheet.csv"));
  EXPECT_EQ(sheet.err, "graded 18 answers: 2 passed every check\n");
  const outcome html =
      graded_as({"--grade", "--feedback", "html", "assignment.txt"});
  EXPECT_EQ(html.out, slurp(kGrading / "expected.feedback.jsonl"));
  // Options in any order: --csv after the answers is --format csv.
  const outcome csv = run(kBin,
                          {kBin, "--grade", "assignment.txt", answers[0],
                           "--rubric", "rubric.txt", "--csv"},
                          s.dir);
  const std::string want = slurp(kGrading / "expected.csv");
  EXPECT_EQ(csv.out, want.substr(0, want.find('\n', want.find('\n') + 1) + 1));
  EXPECT_EQ(csv.err, "graded 1 answer: 0 passed every check\n");
  for (const std::string format : {"gradescope", "prairielearn"}) {
    SCOPED_TRACE(format);
    const fs::path out = s.dir / format;
    std::vector<std::string> args = {kBin,
                                     "--grade",
                                     "--format",
                                     format,
                                     "--rubric",
                                     "rubric.txt",
                                     "--out",
                                     out.string(),
                                     "assignment.txt",
                                     "answers/lossy.txt"};
    if (format == "gradescope") {
      args.insert(args.begin() + 1, {"--feedback", "markdown"});
    }
    const outcome r = run(kBin, args, s.dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, (out / "results.json").string() + "\n");
    EXPECT_EQ(slurp(out / "results.json"),
              slurp(kGrading / ("expected." + format + ".json")));
  }
}

// Files named as formulas come out as text in CSV and on the grade sheet.
TEST(GradeRun, FileNamesThatAreFormulasDoNotRun) {
  const scratch s;
  spill(s.dir / "task.txt", "A,B,C\nA->B\n");
  const std::vector<std::string> names = {
      "=1+1",     "+1",  "-1",
      "@SUM(A1)", "\tx", "=HYPERLINK(\"http:\\\\x\",\"y\")"};
  for (const std::string& n : names) {
    spill(s.dir / n, "A,B\nA,C\n");
  }
  std::vector<std::string> args = {kBin, "--grade", "--", "task.txt"};
  args.insert(args.end(), names.begin(), names.end());
  const outcome csv = run(
      kBin,
      [&] {
        auto a = args;
        a.insert(a.begin() + 1, "--csv");
        return a;
      }(),
      s.dir);
  EXPECT_EQ(csv.status, 0) << csv.err;
  const std::string row = ",7,7,1,1,1,1,1,1,,1,,,\n";
  EXPECT_EQ(csv.out, csv_header() + "'=1+1" + row + "'+1" + row + "'-1" + row +
                         "'@SUM(A1)" + row + "\\x09x" + row +
                         "\"'=HYPERLINK(\"\"http:\\\\\\\\x\"\",\"\"y\"\")\"" +
                         row);
  const outcome sheet = run(
      kBin,
      [&] {
        auto a = args;
        a.insert(a.begin() + 1, {"--format", "sheet"});
        return a;
      }(),
      s.dir);
  // The identifier and the file cells of each begin with the quote; a
  // tab is escaped before it could lead; no cell begins as a formula.
  EXPECT_EQ(sheet.status, 0) << sheet.err;
  for (const std::string n : {"=1+1", "+1", "-1", "@SUM(A1)"}) {
    EXPECT_NE(sheet.out.find("\n'" + n + ","), std::string::npos) << n;
    EXPECT_NE(sheet.out.find(",'" + n + "\n"), std::string::npos) << n;
  }
  EXPECT_NE(sheet.out.find("\n\\x09x,"), std::string::npos) << sheet.out;
  EXPECT_NE(sheet.out.find("\n\"'=HYPERLINK("), std::string::npos);
  EXPECT_NE(sheet.out.find(",\"'=HYPERLINK("), std::string::npos);
  for (const char lead : {'=', '+', '-', '@', '\t'}) {
    EXPECT_EQ(sheet.out.find(std::string(",") + lead), std::string::npos)
        << lead;
    EXPECT_EQ(sheet.out.find(std::string("\n") + lead), std::string::npos)
        << lead;
  }
}

// A folder stands for its files in byte order, not its folders or hidden
// files; --files-from adds its lines after the arguments; several
// results.json files of one identifier are kept apart.
TEST(GradeRun, AnswersFromFoldersAndLists) {
  const scratch s;
  spill(s.dir / "task.txt", "A,B,C\nA->B\n");
  fs::create_directories(s.dir / "in" / "sub");
  spill(s.dir / "in" / "b.txt", "A,B\nA,C\n");
  spill(s.dir / "in" / "a.txt", "A,B\nB,C\n");
  spill(s.dir / "in" / ".hidden", "A,B\nA,C\n");
  spill(s.dir / "in" / "sub" / "c.txt", "A,B\nA,C\n");
  spill(s.dir / "other.txt", "A,B,C\n");
  spill(s.dir / "list.txt", "other.txt\r\n\nin\n");
  const outcome r = run(kBin,
                        {kBin, "--grade", "--format", "sheet", "task.txt",
                         "in/", "--files-from", "list.txt"},
                        s.dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "graded 5 answers: 3 passed every check\n");
  for (const std::string f : {"in/a.txt", "in/b.txt", "other.txt"}) {
    EXPECT_NE(r.out.find("," + f + "\n"), std::string::npos) << r.out;
  }
  EXPECT_LT(r.out.find(",in/a.txt\n"), r.out.find(",in/b.txt\n"));
  EXPECT_LT(r.out.find(",in/b.txt\n"), r.out.find(",other.txt\n"));
  EXPECT_EQ(r.out.find("hidden"), std::string::npos);
  EXPECT_EQ(r.out.find("c.txt"), std::string::npos);

  const outcome apart =
      run(kBin,
          {kBin, "--grade", "--format", "prairielearn", "--out", "res",
           "task.txt", "in/a.txt", "in/sub/../a.txt", "missing/a.txt"},
          s.dir);
  EXPECT_EQ(apart.status, 2);
  EXPECT_EQ(apart.out,
            "res/a/results.json\nres/a~2/results.json\nres/a~3/results.json\n");
  EXPECT_NE(
      slurp(s.dir / "res" / "a~3" / "results.json").find("\"gradable\":false"),
      std::string::npos);
}

// --feedback adds a last column to CSV, a cell of the feedback's text, and
// a last member to JSON Lines.
TEST(GradeRun, FeedbackIsALastColumnOrMember) {
  const scratch s;
  spill(s.dir / "task.txt", "A,B,C\nA->B\n");
  spill(s.dir / "lossy.txt", "A,B\nB,C\n");
  const outcome csv = run(
      kBin,
      {kBin, "--grade", "--csv", "--feedback", "text", "task.txt", "lossy.txt"},
      s.dir);
  EXPECT_EQ(csv.status, 2);
  const std::string header = csv_header();
  EXPECT_EQ(csv.out.substr(0, header.size() + 9),
            header.substr(0, header.size() - 1) + ",feedback\n");
  EXPECT_NE(csv.out.find(",\"6 of 7 points.\nlossless: not lossless"),
            std::string::npos)
      << csv.out;
  EXPECT_TRUE(csv.out.ends_with("\"\n")) << csv.out;
  const outcome md = run(
      kBin, {kBin, "--grade", "--feedback=markdown", "task.txt", "lossy.txt"},
      s.dir);
  EXPECT_NE(md.out.find(",\"gradable\":true,\"feedback\":\"**6 of 7 points.**"),
            std::string::npos)
      << md.out;
}

// Each mistake in grading's options is one ERROR line and status 1, and
// nothing is graded.
TEST(GradeRun, EachMistakeInItsOptionsIsAnError) {
  const scratch s;
  spill(s.dir / "task.txt", "A,B,C\nA->B\n");
  spill(s.dir / "a.txt", "A,B\nA,C\n");
  spill(s.dir / "b.txt", "A,B\nA,C\n");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } rows[] = {
      {{"--format", "xml", "--rubric", "none.txt"},
       "ERROR: --format takes jsonl, csv, sheet, gradescope or prairielearn\n"},
      {{"--feedback", "pdf"},
       "ERROR: --feedback takes text, markdown or html\n"},
      {{"--csv", "--format", "sheet"},
       "ERROR: --csv is --format csv, but --format names another\n"},
      {{"--out", "res"},
       "ERROR: option \"--out\" goes only with --format gradescope or "
       "prairielearn\n"},
      {{"--format", "gradescope", "b.txt"},
       "ERROR: without --out, a results.json goes where the platform reads "
       "it, for one answer; give --out DIR for more\n"},
      {{"--files-from", "none.txt"},
       "ERROR: can not read the list of answers\n"},
      {{"--strict"}, "ERROR: option \"--strict\" does not apply to --grade\n"},
      {{"--utf8"}, "ERROR: option \"--utf8\" does not apply to --grade\n"},
  };
  for (const auto& [args, err] : rows) {
    SCOPED_TRACE(::testing::PrintToString(args));
    std::vector<std::string> argv = {kBin, "--grade", "task.txt", "a.txt"};
    argv.insert(argv.end(), args.begin(), args.end());
    const outcome r = run(kBin, argv, s.dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(s.dir / "res"));
  }
}

}  // namespace
