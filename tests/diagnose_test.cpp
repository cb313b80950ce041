// Warnings about lines that probably mean something else than they say: what
// each slip prints, that the report, the verdict and the status stay as they
// are, and that --strict refuses the file and leaves the report alone.
#include "diagnose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "explain.h"
#include "explanation.h"
#include "input.h"
#include "run.h"
#include "spelling.h"

namespace {

using namespace std::string_literals;

const std::string kBin = LOSSLESS_BIN;

// "WARNING: line N: " and a sentence about the line `text`, quoted.
std::string on(int n, const std::string& text, const std::string& what) {
  return "WARNING: line " + std::to_string(n) + ": \"" + text + "\" " + what +
         "\n";
}

std::string arrow_like(int n, const std::string& text, const std::string& fix) {
  return on(n, text,
            "holds no \"->\", so it was read as a component (a dependency is "
            "written \"" +
                fix + "\")");
}

std::string comment(int n, const std::string& text, const char* as) {
  return on(
      n, text,
      "looks like a comment, but there are no comments: it was read as "s + as);
}

std::string blank(int n, const std::string& text) {
  return on(n, text,
            "holds only blanks or tabs, so it was read as a component of the "
            "empty name");
}

std::string empty(int n, const std::string& text) {
  return on(n, text,
            "has an empty name at a comma or the arrow, which was read as a "
            "name of its own");
}

std::string label(int n, const std::string& text, const std::string& word,
                  const std::string& name, const std::string& rest) {
  return on(n, text,
            "begins with the label \"" + word +
                "\", which was read as part of the name \"" + name +
                "\" (without the label the line is \"" + rest + "\")");
}

std::string inner_blank(int n, const std::string& text,
                        const std::string& name) {
  return on(n, text,
            "has a blank inside the name \"" + name +
                "\", which was read as part of that name (names are "
                "separated by commas)");
}

std::string twin(int n, const std::string& name, const std::string& other,
                 int m, const std::string& how) {
  return "WARNING: line " + std::to_string(n) + ": the name \"" + name +
         "\" differs from \"" + other + "\" (line " + std::to_string(m) +
         ") only " + how + ", so they were read as two names\n";
}

std::string shorthand(int n, const std::string& name, const std::string& fix) {
  return "WARNING: line " + std::to_string(n) + ": the name \"" + name +
         "\" was read as one name, though the other names are single letters "
         "(for separate names write \"" +
         fix + "\")\n";
}

// The warning about `name`, in no component, on line `n` that first uses it.
std::string outside(const std::string& name, int n) {
  return "WARNING: line " + std::to_string(n) + ": dependency attribute \"" +
         name + "\" is in no component\n";
}

std::string answer(int n, const std::string& text, const char* as) {
  return on(n, text,
            "looks like an answer, but only --grade reads answers (from lines "
            "that begin with \"keys:\", \"cover:\" or \"nf:\"), so it was "
            "read as "s +
                as + " (leave the line out)");
}

std::string brackets(int n, const std::string& text, const std::string& fix) {
  return on(n, text,
            "holds names in braces or brackets, which were read as part of the "
            "names (without them the line is \"" +
                fix + "\")");
}

std::string end_comment(int n, const std::string& text,
                        const std::string& remark, const std::string& fix) {
  return on(n, text,
            "ends with the comment \"" + remark +
                "\", which was read as part of a name, but there are no "
                "comments (without it the line is \"" +
                fix + "\")");
}

std::string final_mark(int n, const std::string& text, const std::string& mark,
                       const std::string& fix) {
  return on(n, text,
            "ends with \"" + mark +
                "\", which was read as part of a name (without it the line is "
                "\"" +
                fix + "\")");
}

std::string semicolon(int n, const std::string& text, const std::string& fix) {
  return on(n, text,
            "has a semicolon between names, which was read as part of a name "
            "(names are separated by commas: the line is then \"" +
                fix + "\")");
}

std::string spaced(int n, const std::string& text, const std::string& name,
                   const std::string& fix) {
  return on(n, text,
            "has a blank inside the name \"" + name +
                "\", which was read as part of that name (names are separated "
                "by commas: the line is then \"" +
                fix + "\")");
}

// A line holding every name the other components hold, as read (`meant`
// false) or once its label or brackets are dropped; `lost`, the names no
// other component holds, if any.
std::string whole(int n, const std::string& text, bool meant,
                  const std::string& lost = "") {
  if (meant) {
    return on(n, text,
              lost.empty()
                  ? "names the whole schema, every name the components hold "
                    "(leave the line out: as meant it would be a component "
                    "that makes any decomposition lossless)"
                  : "names the whole schema, but no other component holds \"" +
                        lost +
                        "\", so the decomposition is not lossless (the input "
                        "holds no schema: the schema is every name the "
                        "components hold)");
  }
  return on(n, text,
            "holds every name the components hold, so it was read as a "
            "component that makes any decomposition lossless (if it names the "
            "schema, " +
                (lost.empty() ? "leave the line out: the schema is every name "
                                "the components hold)"s
                              : "the other components leave out \"" + lost +
                                    "\", so the decomposition is not "
                                    "lossless)"));
}

std::string more(int count, int line) {
  return "WARNING: " + std::to_string(count) +
         " more warnings like the one on line " + std::to_string(line) +
         " are not shown\n";
}

const std::string kNoComponent =
    "WARNING: the input has no component line, so the decomposition cannot be "
    "lossless\n";
const std::string kWide =
    "WARNING: the input looks like UTF-16 text, but it is read as UTF-8, so "
    "its names hold NUL bytes: save it as UTF-8\n";

std::string lines(const std::string& prefix, int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) {
    out += prefix + std::to_string(i) + "\n";
  }
  return out;
}

std::string repeated(int n, const std::string& line) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += line + "\n";
  }
  return out;
}

struct slip_case {
  const char* name;
  std::string input;
  std::string err;  // every console line, exactly
  int problems;     // warnings in all, those not shown included
  bool lossless;    // the verdict of the file as written
};

// The slips whose warning tells the line as it was meant: a label on every
// line, the whole schema among the components, answers, braces, comments after
// the names, final marks, semicolons, blanks for commas in a dependency and
// dependencies on one line.
std::vector<slip_case> meant_slips() {
  return {
      // Every line labelled: "FD1" ends in a digit, so it is a label though
      // "B" is no name of the file as written.
      {"a label on every line", "R1: A,B\nR2: B,C\nFD1: B->C\n",
       label(1, "R1: A,B", "R1", "R1: A", "A,B") +
           label(2, "R2: B,C", "R2", "R2: B", "B,C") +
           label(3, "FD1: B->C", "FD1", "FD1: B", "B->C") +
           outside("FD1: B", 3),
       4, false},
      // The schema above its components: labelled, it is a row of other
      // names ("R(A", "C)"); without a label, a row of every name.
      {"the schema above its components", "R(A,B,C)\nA,B\nB,C\nB->C\n",
       whole(1, "R(A,B,C)", true), 1, false},
      {"the schema as a component", "A,B,C\nA,B\nB,C\n",
       whole(1, "A,B,C", false), 1, true},
      {"a schema with a name no component holds",
       "R = {A,B,C,D}\nA,B\nB,C\nB->C\n", whole(1, "R = {A,B,C,D}", true, "D"),
       1, false},
      {"a number sign inside a name is no comment", "C#,D\nC#,E\nC#->D\n", "",
       0, true},
      // Spread into letters, "ABC" holds every name; the other lines are
      // told as shorthand.
      {"the schema in shorthand", "ABC\nAB\nBC\nB->C\n",
       whole(1, "ABC", true) + shorthand(2, "AB", "A,B") +
           shorthand(3, "BC", "B,C") + outside("B", 4) + outside("C", 4),
       5, false},
      // Read as A->B,B with B->C ignored: lossy, where the two are lossless.
      {"dependencies on one line", "A,B\nB,C\nA->B, B->C\n",
       on(3, "A->B, B->C",
          "holds 2 dependencies, which were read as one up to the second "
          "\"->\" (write each on a line of its own: \"A->B\", \"B->C\")"),
       1, false},
      {"a schema of more lines than one is no slip", "A,B,C\nA,B,C\nA,B\n", "",
       0, true},
      {"answers in an input",
       "A,B\nB,C\nB->C\nKeys: A\nCandidate keys = A\nCover: B->C\n"
       "NF: BCNF\nAnswer: lossless, BCNF\n",
       answer(4, "Keys: A", "a component") +
           answer(5, "Candidate keys = A", "a component") +
           answer(6, "Cover: B->C", "a dependency") + outside("Cover: B", 6) +
           answer(7, "NF: BCNF", "a component") +
           answer(8, "Answer: lossless, BCNF", "a component"),
       6, false},
      {"braces and brackets", "{A,B}\n[B,C]\n{B}->{C}\n(A)->B\n",
       brackets(1, "{A,B}", "A,B") + brackets(2, "[B,C]", "B,C") +
           brackets(3, "{B}->{C}", "B->C") + outside("{B}", 3) +
           outside("{C}", 3) + brackets(4, "(A)->B", "A->B") +
           outside("(A)", 4) + outside("B", 4),
       8, false},
      // Row 2 holds B and "C  # second", which B->C// given cannot reach.
      {"comments after the names",
       "A,B\nB,C  # second\nB->C   // given\nA#1,B\n",
       end_comment(2, "B,C  # second", "# second", "B,C") +
           end_comment(3, "B->C   // given", "// given", "B->C") +
           outside("C   // given", 3),
       3, false},
      {"a final full stop or semicolon", "A,B\nB,C.\nB->C;\nA,B,...\n",
       final_mark(2, "B,C.", ".", "B,C") + final_mark(3, "B->C;", ";", "B->C") +
           outside("C;", 3),
       3, false},
      {"semicolons between names", "A,B\nB;C\nA;B->C\n",
       semicolon(2, "B;C", "B,C") + semicolon(3, "A;B->C", "A,B->C") +
           outside("A;B", 3) + outside("C", 3),
       4, false},
      // "first name" stays one name: neither word is a name or a letter.
      {"blanks for commas in a dependency",
       "A,B,C\nB,C,D\nB C->D\nfirst name,D\nfirst name->D\n",
       spaced(3, "B C->D", "B C", "B,C->D") + outside("B C", 3), 2, false},
  };
}

// The slips people make writing exercises, most of them added to the lossless
// A,B / B,C / B->C, and files without any.
std::vector<slip_case> slips() {
  const std::string x58(58, 'x');
  std::vector<slip_case> all = {
      {"a clean file", "A,B\nB,C\nB->C\n", "", 0, true},
      {"hyphens and colons inside names that are not a file's names",
       "first-name,last-name,emp-id:2\nfirst-name->last-name\n", "", 0, true},
      {"dependencies written another way",
       "A,B\nB,C\nB-C\nB=>C\nB=C\nB>C\nB\u2192C\nB\u27F6C\nB - > C\nB:C\n"
       "A,B\u21D2C\n",
       arrow_like(3, "B-C", "B->C") + arrow_like(4, "B=>C", "B->C") +
           arrow_like(5, "B=C", "B->C") + arrow_like(6, "B>C", "B->C") +
           arrow_like(7, "B\u2192C", "B->C") +
           arrow_like(8, "B\u27F6C", "B->C") +
           arrow_like(9, "B - > C", "B->C") + arrow_like(10, "B:C", "B->C") +
           arrow_like(11, "A,B\u21D2C", "A,B->C"),
       9, false},
      {"dashes that look like the arrow's",
       "A,B\nB,C\nB\u2212>C\nB \u2013> C\nB\u2014>C\nB\u2010>C\nB \u2212 > C\n",
       arrow_like(3, "B\u2212>C", "B->C") +
           arrow_like(4, "B \u2013> C", "B->C") +
           arrow_like(5, "B\u2014>C", "B->C") +
           arrow_like(6, "B\u2010>C", "B->C") +
           arrow_like(7, "B \u2212 > C", "B->C"),
       5, false},
      {"a title line and an answer line",
       "Exercise 3\nA,B\nB,C\nB->C\nAnswer: lossless\n",
       inner_blank(1, "Exercise 3", "Exercise 3") +
           answer(5, "Answer: lossless", "a component"),
       2, false},
      // "A B" is one name; "C" and "D" of A->C,D are in no component.
      {"blanks for commas", "A B\nA,C D,E\nB,D\nA->C,D\n",
       inner_blank(1, "A B", "A B") + inner_blank(2, "A,C D,E", "C D") +
           outside("C", 4),
       3, false},
      {"names of several words are not a slip",
       "first name,last name\nfirst name,city\nfirst name->last name\n", "", 0,
       true},
      {"labelled components", "R1: A,B\nR2 = B,C\nR3(C,D)\nR(A,B,C,D)\nB->C\n",
       label(1, "R1: A,B", "R1", "R1: A", "A,B") +
           label(2, "R2 = B,C", "R2", "R2 = B", "B,C") +
           label(3, "R3(C,D)", "R3", "R3(C", "C,D") +
           whole(4, "R(A,B,C,D)", true),
       4, false},
      {"a label alone on its line, and a labelled dependency",
       "R1:\nA,B\nB,C\nFD1: B->C\n",
       on(1, "R1:",
          "holds only a label, which was read as a component of one name "
          "(leave the line out)") +
           label(4, "FD1: B->C", "FD1", "FD1: B", "B->C") +
           outside("FD1: B", 4),
       3, false},
      // Names of the file before ":" or "=" make a dependency, not a label.
      {"a name of the file is no label", "A,B\nB:C\nB = C\n",
       arrow_like(2, "B:C", "B->C") + arrow_like(3, "B = C", "B->C"), 2, false},
      {"comments",
       "# Exercise 3\nA,B\n// b\n-- part b\n% c\n ; d\n# A->B\n"
       "B,C\nB->C\n",
       comment(1, "# Exercise 3", "a component") +
           comment(3, "// b", "a component") +
           comment(4, "-- part b", "a component") +
           comment(5, "% c", "a component") +
           comment(6, " ; d", "a component") +
           comment(7, "# A->B", "a dependency") + outside("# A", 7),
       7, false},
      {"lines of blanks", "A,B\n   \nB,C\n\t \nB->C\n",
       blank(2, "   ") + blank(4, "\\x09 "), 2, false},
      // Row 1 gains the empty name from row 2 (B->) and C (B->C).
      {"empty names", "A,B\nB,C,\n->B\nB->\nA,,C\nB->C\n",
       empty(2, "B,C,") + empty(3, "->B") + empty(4, "B->") + empty(5, "A,,C"),
       4, true},
      {"a second arrow", "A,B\nB,C\nB->C->A\n",
       on(3, "B->C->A",
          "has a second \"->\", and what follows it, \"A\", was ignored"),
       1, true},
      {"names that differ in letter case", "dept,A\nDept,B\ndept->B\n",
       twin(2, "Dept", "dept", 1, "in letter case"), 1, false},
      {"names that differ by invisible or look-alike characters",
       "dept,A\ndept\u00A0,B\nde\u200Bpt,C\n\uFEFFdept,D\n\u0410,E\nA->E\n",
       twin(2, "dept\u00A0", "dept", 1,
            "by invisible or look-alike characters (U+00A0)") +
           twin(3, "de\u200Bpt", "dept", 1,
                "by invisible or look-alike characters (U+200B)") +
           twin(4, "\uFEFFdept", "dept", 1,
                "by invisible or look-alike characters (U+FEFF)") +
           twin(5, "\u0410", "A", 1,
                "by invisible or look-alike characters (U+0410)"),
       4, false},
      {"textbook shorthand", "ABC\nCD\nC->D\n",
       shorthand(1, "ABC", "A,B,C") + shorthand(2, "CD", "C,D") +
           outside("C", 3) + outside("D", 3),
       4, false},
      {"a NUL byte", "A,B\nB\0,C\n"s,
       on(2, "B\\x00,C",
          "holds a NUL byte, which was read "
          "as part of a name"),
       1, false},
      {"UTF-16 with its byte-order mark",
       "\xFF\xFE"
       "A\0,\0B\0\n\0"s,
       kWide, 1, false},
      {"UTF-16 without a byte-order mark", "\0A\0,\0B\0\n"s, kWide, 1, true},
      {"no component", "A->B\n",
       kNoComponent + outside("A", 1) + outside("B", 1), 3, false},
      {"an empty file", "", kNoComponent, 1, false},
      // Ten of a kind are shown, or eleven rather than a count of one.
      {"eleven of a kind", "A\n" + lines("# ", 11),
       [] {
         std::string out;
         for (int i = 1; i <= 11; ++i) {
           out += comment(i + 1, "# " + std::to_string(i), "a component");
         }
         return out;
       }(),
       11, false},
      {"twelve of two kinds", "A\n" + repeated(12, " ") + lines("# ", 12),
       [] {
         std::string out;
         for (int i = 1; i <= 10; ++i) {
           out += blank(i + 1, " ");
         }
         for (int i = 1; i <= 10; ++i) {
           out += comment(i + 13, "# " + std::to_string(i), "a component");
         }
         return out + more(2, 2) + more(2, 14);
       }(),
       24, false},
      // Escapes for control bytes and bytes that are not UTF-8; a long line
      // cut at a character after 60 bytes.
      {"a line that would act on the terminal, and a long line",
       "A\n# \x1B[2J\x1B]0;owned\x07 \xE9t\xE9\n#" + x58 + "\u00E9" + x58 +
           "\n",
       comment(2, "# \\x1b[2J\\x1b]0;owned\\x07 \\xe9t\\xe9", "a component") +
           "WARNING: line 3: \"#" + x58 +
           "\"... looks like a comment, but there are no comments: it was "
           "read as a component\n",
       2, false},
  };
  const std::vector<slip_case> more = meant_slips();
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// Every slip, run as a user would: the warnings on standard error and nothing
// else changed (the report is the one the format gives the verdict of the
// file as written, status 0); under --strict the same warnings, an ERROR
// line, status 1, and an existing report left as it was (a clean file runs
// as without the option).
TEST(Diagnose, EachSlipIsWarnedAboutAndChangesNothingElse) {
  for (const slip_case& c : slips()) {
    SCOPED_TRACE(c.name);
    const scratch s;
    spill(s.dir / "in.txt", c.input);
    const outcome plain = run(kBin, {kBin, "in.txt", "report.txt"}, s.dir);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(plain.err, c.err);
    const std::string report = fuzz::expected_report(c.input, c.lossless);
    EXPECT_TRUE(slurp(s.dir / "report.txt") == report);
    EXPECT_EQ(rendered(diagnose(c.input, read(c.input))), c.err);
    EXPECT_EQ(diagnose(c.input, read(c.input)).size(),
              static_cast<std::size_t>(c.problems));

    spill(s.dir / "old.txt", "an older report\n");
    const outcome strict =
        run(kBin, {kBin, "--strict", "in.txt", "old.txt"}, s.dir);
    EXPECT_EQ(strict.out, "");
    if (c.problems == 0) {
      EXPECT_EQ(strict.status, 0);
      EXPECT_EQ(strict.err, "");
      EXPECT_TRUE(slurp(s.dir / "old.txt") == report);
    } else {
      EXPECT_EQ(strict.status, 1);
      EXPECT_EQ(strict.err, c.err + "ERROR: " + std::to_string(c.problems) +
                                (c.problems == 1 ? " problem" : " problems") +
                                " found, no report written\n");
      EXPECT_EQ(slurp(s.dir / "old.txt"), "an older report\n");
    }
    EXPECT_TRUE(slurp(s.dir / "in.txt") == c.input);
  }
}

// What a warning tells to do with its line: leave it out, write it as
// `lines` (one, or a dependency a line), or nothing (a warning that only
// tells how the line was read).
struct advice {
  enum { none, leave_out, rewrite } what = none;
  std::string lines;  // each ended by a newline
};

advice advice_of(const std::string& text) {
  if (text.ends_with("(leave the line out)") ||
      text.find("leave the line out:") != std::string::npos) {
    return {advice::leave_out, ""};
  }
  const std::string each = "on a line of its own: ";
  if (const std::size_t at = text.rfind(each); at != std::string::npos) {
    advice a{advice::rewrite, ""};
    for (std::size_t from = text.find('"', at); from != std::string::npos;
         from = text.find('"', text.find('"', from + 1) + 1)) {
      const std::size_t to = text.find('"', from + 1);
      a.lines += text.substr(from + 1, to - from - 1) + "\n";
    }
    return a;
  }
  for (const std::string lead : {"the line is \"", "the line is then \"",
                                 "a dependency is written \""}) {
    if (const std::size_t at = text.rfind(lead); at != std::string::npos) {
      const std::size_t from = at + lead.size();
      return {advice::rewrite,
              text.substr(from, text.rfind("\")") - from) + "\n"};
    }
  }
  return {};
}

// The input with every warning's advice followed, as a user would: a line
// told to be left out is, a line told how it is meant is written so. Every
// warning about a line that gives advice gives the same.
std::string advised(const std::string& input) {
  std::vector<std::string> rows;
  std::string row;
  for (const char c : input) {
    if (c == '\n') {
      rows.push_back(row);
      row.clear();
    } else {
      row += c;
    }
  }
  std::vector<std::optional<advice>> told(rows.size());
  for (const warning& w : diagnose(input, read(input))) {
    const advice a = advice_of(w.text);
    if (a.what == advice::none) {
      continue;
    }
    SCOPED_TRACE(w.text);
    EXPECT_GT(w.line, 0U);
    auto& mine = told.at(w.line - 1);
    if (mine.has_value()) {
      EXPECT_EQ(mine->what, a.what);
      EXPECT_EQ(mine->lines, a.lines);
    }
    mine = a;
  }
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!told[i].has_value()) {
      out += rows[i] + "\n";
    } else if (told[i]->what == advice::rewrite) {
      out += told[i]->lines;
    }
  }
  return out;
}

struct advised_case {
  const char* name;
  std::string input;  // as typed
  std::string meant;  // as the one who typed it meant it
};

// Exercises typed as students and assistants type them, each with the file
// it was meant to be. Followed, the warnings' advice gives the verdict of the
// file meant, and a file with nothing more to warn about. Most of them give
// another verdict as typed.
std::vector<advised_case> advised_cases() {
  const std::string meant = "A,B\nB,C\nB->C\n";  // lossless
  return {
      // The first line a teaching assistant types: made a component, it
      // would make this lossy decomposition lossless.
      {"the schema, labelled", "R(A,B,C,D,E)\nA,B,C\nC,D,E\nC->D\n",
       "A,B,C\nC,D,E\nC->D\n"},
      {"the schema in braces", "R = {A,B,C,D}\nA,B\nC,D\n", "A,B\nC,D\n"},
      {"the schema as a component", "A,B,C,D\nA,B\nC,D\n", "A,B\nC,D\n"},
      {"labels in braces", "R1 = {A, B, C}\nR2 = {C, D}\nC->D\n",
       "A,B,C\nC,D\nC->D\n"},
      {"a label on every line", "R1: A,B\nR2: B,C\nFD1: B->C\n", meant},
      {"a label alone on its line", "R1:\nA,B\nR2:\nB,C\nB->C\n", meant},
      // "ABCDE" in textbook shorthand is A,B,C,D,E: the schema again.
      {"the schema in shorthand", "ABCDE\nA,B,C\nC,D,E\nC->D\n",
       "A,B,C\nC,D,E\nC->D\n"},
      // Read as A,B,C beside "R1: A" and "R2: B", it is the whole schema
      // once the labels go.
      {"the schema below labelled components",
       "R1: A,B\nR2: B,C\nA,B,C\nB->C\n", meant},
      {"the schema above labels alone on their lines",
       "R(A,B,C)\nR1:\nA,B\nR2:\nB,C\nB->C\n", meant},
      {"answers", meant + "Answer: lossless, BCNF\nKeys: A\nCover: B->C\n",
       meant},
      {"answers, in the grader's words", meant + "keys: A\nnf: BCNF\n", meant},
      {"comments after the names", "A,B  # R1\nB,C // R2\nB->C   # given\n",
       meant},
      {"final marks", "A,B.\nB,C;\nB->C.\n", meant},
      {"semicolons", "A;B\nB;C\nB->C;\n", meant},
      {"blanks for commas in a dependency", "A,B,C\nB,C,D\nB C->D\n",
       "A,B,C\nB,C,D\nB,C->D\n"},
      {"brackets", "{A,B}\n[B,C]\n{B}->{C}\n", meant},
      {"a dependency written another way", "A,B\nB,C\nB-C\n", meant},
      {"everything at once",
       "R(A,B,C)\nR1 = {A, B};  # first\nR2 = [B, C].\nFD1: B -> C.\n", meant},
      {"a labelled dependency written another way", "A,B\nB,C\nFD1: B=>C\n",
       meant},
      // Unsplit, A->B,B,C: C comes to row 1 from the wrong side.
      {"dependencies on one line", "A,B\nB,C\nF = {A->B, B->C}\n", meant},
      {"labelled dependencies on one line", "A,B\nB,C\nFD1: C->A; FD2: B->C\n",
       "A,B\nB,C\nC->A\nB->C\n"},
  };
}

// Whether the built program finds `input` lossless (status 0) or not (2),
// with nothing on standard error.
bool lossless_by_program(const std::string& input) {
  const scratch s;
  spill(s.dir / "in.txt", input);
  const outcome r = run(kBin, {kBin, "--status", "in.txt", "-"}, s.dir);
  EXPECT_TRUE(r.status == 0 || r.status == 2) << r.status;
  EXPECT_EQ(r.err, "");
  return r.status == 0;
}

TEST(Diagnose, FollowingTheAdviceGivesTheVerdictMeant) {
  for (const advised_case& c : advised_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(diagnose(c.input, read(c.input)).empty());
    const std::string followed = advised(c.input);
    EXPECT_TRUE(diagnose(followed, read(followed)).empty())
        << followed << rendered(diagnose(followed, read(followed)));
    EXPECT_EQ(lossless_by_program(followed), lossless_by_program(c.meant))
        << followed;
  }
}

// Where no line of the file can say what was meant, the warning gives no
// advice but the verdict meant: the schema names "E", and no component holds
// it.
TEST(Diagnose, AWholeSchemaWithANameNoComponentHoldsGivesNoAdvice) {
  for (const std::string input :
       {"R(A,B,C,D,E)\nA,B,C\nC,D\nC->D\n", "A,B,C,D,E\nA,B,C\nC,D\nC->D\n"}) {
    SCOPED_TRACE(input);
    const std::vector<warning> found = diagnose(input, read(input));
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].kind, slip::whole_schema);
    EXPECT_EQ(advice_of(found[0].text).what, advice::none);
    EXPECT_NE(found[0].text.find("\"E\""), std::string::npos);
    EXPECT_NE(found[0].text.find("is not lossless"), std::string::npos);
  }
}

// The text is a view and may end anywhere in a larger buffer (the fuzzer's
// bytes have no terminator): a label that ends the text is told by the
// text alone, whatever bytes lie past it.
TEST(Diagnose, ReadsNothingPastTheEndOfALine) {
  const std::string alone = on(1, "R1:",
                               "holds only a label, which was read as a "
                               "component of one name (leave the line out)");
  for (const std::string past : {"->", "=", ":", ">", ""}) {
    SCOPED_TRACE(past);
    const std::string buffer = "R1:" + past;
    const std::string_view text(buffer.data(), 3);
    EXPECT_EQ(rendered(diagnose(text, read(text))), alone);
  }
  // Exactly as long as the text, for the sanitizers to see a byte past it.
  const std::vector<char> exact = {'A', '\n', 'R', '1', ':'};
  const std::string_view text(exact.data(), exact.size());
  EXPECT_EQ(rendered(diagnose(text, read(text))),
            on(2, "R1:",
               "holds only a label, which was read as a component of one "
               "name (leave the line out)"));
}

// Control bytes, C1 controls and bytes outside well-formed UTF-8 are escaped;
// printable text of any script is kept as it is.
TEST(Shown, EscapesWhatWouldActOnATerminalAndKeepsText) {
  const struct {
    std::string name, shown;
  } cases[] = {
      {"", "\"\""},
      {"P", "P"},
      {"A B", "A B"},
      {"\x1B[31mred\x1B[0m", "\\x1b[31mred\\x1b[0m"},
      {"a\tb\r\x7F\0"s, "a\\x09b\\x0d\\x7f\\x00"},
      {"n\u00E9v \u0410 \u00A0 \U0001F600",
       "n\u00E9v \u0410 \u00A0 \U0001F600"},
      {"\xC2\x9B"
       "2J",
       "\\xc2\\x9b2J"},                              // C1 control: CSI
      {"\xE9t\xE9", "\\xe9t\\xe9"},                  // Latin-1, not UTF-8
      {"\xC0\xAF", "\\xc0\\xaf"},                    // overlong "/"
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"\xE2\x86", "\\xe2\\x86"},                    // cut short
      {"\xE2\x86P", "\\xe2\\x86P"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown(c.name), c.shown);
    EXPECT_EQ(escaped(c.name), c.name.empty() ? "" : c.shown);
  }
}

// A name holding an escape sequence reaches the console escaped, in the
// warnings and in --explain, and the report keeps its bytes.
TEST(Shown, NamesHoldingEscapeSequencesArePrintedEscaped) {
  const std::string red = "P\x1B[31m";
  const std::string input =
      red + ",Q\n" + red + ",R\n" + red + "->Q\nQ->\x1B[2J\n";
  const scratch s;
  spill(s.dir / "in.txt", input);
  const outcome r =
      run(kBin, {kBin, "--explain", "in.txt", "report.txt"}, s.dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, outside("\\x1b[2J", 4));
  EXPECT_TRUE(slurp(s.dir / "report.txt") ==
              fuzz::expected_report(input, true));
  EXPECT_NE(r.out.find("  pass 1: P\\x1b[31m->Q rows 1,2 agree on P\\x1b[31m:"),
            std::string::npos)
      << r.out;
  EXPECT_NE(
      r.out.find("Q->\\x1b[2J: not preserved: no component holds \\x1b[2J, "
                 "so nothing can reach it"),
      std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find('\x1B'), std::string::npos);
}

// The column headers of --explain show the empty name as "".
TEST(Shown, TheEmptyNameHeadsItsColumnAsQuotes) {
  const std::string out = text_of(explained(read(" ,P\n")));
  EXPECT_NE(out.find("     \"\"  P\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  1  \"\",P\n"), std::string::npos) << out;
}

// Only one warning of a kind more than the bound is written rather than
// counted; the count names the first line of its kind. Names in no component
// are bounded as every other kind: a right side of thousands of them is not
// thousands of lines.
TEST(Rendered, BoundsEachKindNamesInNoComponentToo) {
  // Built by appending: GCC 12 warns wrongly about "c" + std::to_string(n).
  const auto text = [](char kind, std::uint32_t n) {
    std::string out(1, kind);
    out += std::to_string(n);
    return out;
  };
  std::vector<warning> found;
  for (std::uint32_t n = 1; n <= 5; ++n) {
    found.push_back({n, slip::comment, text('c', n)});
    found.push_back({n, slip::outside, text('o', n)});
  }
  found.push_back({6, slip::blank_line, "b6"});
  EXPECT_EQ(rendered(found, 2),
            "WARNING: line 1: c1\nWARNING: line 1: o1\nWARNING: line 2: c2\n"
            "WARNING: line 2: o2\nWARNING: line 6: b6\n" +
                more(3, 1) + more(3, 1));
  EXPECT_EQ(rendered(found, 4), rendered(found, 5));
  EXPECT_EQ(rendered({}, 2), "");
}

}  // namespace

// Most dependency lines are passed over after one look at their bytes. A
// line one byte away from such a plain line must still be looked at in full
// and warned about; the plain lines themselves warn of nothing.
TEST(Diagnose, PlainDependencyLinesWarnOfNothingAndTheirNeighboursStillWarn) {
  const std::string head = "Alpha,Beta\nBeta,Gamma,Gamma-Delta\n";
  const auto kinds = [&](const std::string& line) {
    const std::string text = head + line + "\n";
    std::vector<slip> out;
    for (const warning& w : diagnose(text, read(text))) {
      if (w.line == 3) {
        out.push_back(w.kind);
      }
    }
    return out;
  };
  for (const std::string line : {"Alpha->Beta", "Alpha,Beta->Gamma",
                                 "Alpha->Beta,Gamma", "Alpha->Gamma-Delta"}) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(kinds(line).empty());
  }
  const struct {
    std::string line;
    slip kind;
  } warned[] = {
      {"Alpha->>Beta", slip::multivalued},
      {"Alpha->Beta->Gamma", slip::second_arrow},
      {"Alpha->", slip::empty_name},
      {"->Beta", slip::empty_name},
      {"Alpha,,Beta->Gamma", slip::empty_name},
      {"%Alpha->Beta", slip::comment},
      {"--Alpha->Beta", slip::comment},
      {"Alpha->Beta\0"s, slip::nul_byte},
      {"Alpha->Beta;", slip::final_mark},
      {"Alpha;Beta->Gamma", slip::semicolon},
      {"{Alpha}->Beta", slip::brackets},
  };
  for (const auto& c : warned) {
    SCOPED_TRACE(c.line);
    const std::vector<slip> found = kinds(c.line);
    EXPECT_NE(std::find(found.begin(), found.end(), c.kind), found.end());
  }
}
