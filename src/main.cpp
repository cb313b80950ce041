// The driver: `lossless [OPTION]... INPUT REPORT` echoes INPUT into REPORT
// and ends it with the verdict, `--explain INPUT` or `--json INPUT` prints
// the explanation alone; `lossless --grade` grades answers. Status 0 after a
// verdict, 1 on error, 2 with --status after a lossy one.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acyclic.h"
#include "diagnose.h"
#include "engine.h"
#include "explain.h"
#include "explanation.h"
#include "files.h"
#include "grade.h"
#include "input.h"
#include "json.h"
#include "mvd_chase.h"
#include "options.h"
#include "report.h"
#include "spelling.h"

namespace {

// Every console text of the driver; the usage and the help are in options.cpp.
constexpr const char* kBadArgs = "ERROR: invalid number of parameters\n";
constexpr const char* kNoInput = "ERROR: can not open input file\n";
constexpr const char* kNoOutput = "ERROR: can not open output file\n";
constexpr const char* kSameFile = "ERROR: input and output are the same file\n";
constexpr const char* kReadFail = "ERROR: can not read input file\n";
constexpr const char* kWriteFail = "ERROR: can not write output file\n";
constexpr const char* kNoMemory = "ERROR: not enough memory\n";
constexpr const char* kStdoutFail = "ERROR: can not write standard output\n";
constexpr const char* kTooBig =
    "ERROR: the input is larger than %s bytes, the most --max-input allows\n";
constexpr const char* kBadSize =
    "ERROR: --max-input takes a size in bytes, such as 1048576, 512K or 1G\n";
// The most bytes an input may have unless --max-input says otherwise: far
// more than any exercise, but a bound on what an endless stream can take.
constexpr std::size_t kMaxInput = std::size_t{256} << 20U;
constexpr std::string_view kUnknownHead = "ERROR: unknown option \"";
constexpr std::string_view kUnknownTail = "\"\n";
constexpr const char* kProblem = "ERROR: 1 problem found, no report written\n";
constexpr const char* kProblems =
    "ERROR: %s problems found, no report written\n";
constexpr const char* kMvdBudget =
    "ERROR: the chase with multivalued dependencies passed its budget of "
    "1000000 rows or 67108864 cells, no report written\n";
constexpr std::string_view kStream = "-";
constexpr const char* kNoAssignment = "ERROR: can not read assignment file\n";
constexpr const char* kBadAssignment =
    "ERROR: the assignment has slips, nothing was graded\n";
constexpr const char* kNoRubric = "ERROR: can not read rubric file\n";
constexpr std::string_view kBadRubric = "ERROR: rubric file: ";
constexpr std::string_view kNoAnswer = "can not read the file";
constexpr const char* kGraded = "graded %s answers: %s passed every check\n";

// The status of a lossy verdict under --status, as diff and grep tell a
// difference or no match from an error.
constexpr int kLossyStatus = 2;

struct closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file = std::unique_ptr<std::FILE, closer>;

int fail(const char* message) {
  std::fputs(message, stderr);
  std::fflush(stderr);
  return 1;
}

// Writes `text` whole (it may hold any byte, NUL included) to standard
// output or standard error, unbuffered; false when it could not.
bool put(const std::string& text, std::FILE* to) {
  std::fflush(to);
  return write_all(fileno(to), text);
}

// Writes `text` to standard output; 0, or the status of the error printed.
// A reader that went away (a closed pipe) ends the run quietly, as it ends
// other filters: SIGPIPE, or status 1 where that signal is ignored.
int show(const std::string& text) {
  if (put(text, stdout)) {
    return 0;
  }
  return errno == EPIPE ? 1 : fail(kStdoutFail);
}

// Why reading an input failed.
enum class unread { no, failed, too_big };

// Reads the whole stream, at most `most` bytes of it.
unread slurp(std::FILE* in, std::string& text, std::size_t most) {
  std::vector<char> buf(1 << 16);
  std::size_t got = 0;
  while ((got = std::fread(buf.data(), 1, buf.size(), in)) > 0) {
    if (got > most - std::min(most, text.size())) {
      return unread::too_big;
    }
    text.append(buf.data(), got);
  }
  return std::ferror(in) == 0 ? unread::no : unread::failed;
}

// The status of a failed read, its error printed.
int unread_fail(unread why, std::size_t most) {
  if (why == unread::too_big) {
    std::fprintf(stderr, kTooBig, std::to_string(most).c_str());
    return fail("");
  }
  return fail(kReadFail);
}

// Whether INPUT and REPORT are one file, so that writing the report would
// change the input. A "-" stands for the standard stream, which counts only
// when it is a regular file (`lossless - in.txt < in.txt`): a terminal or a
// pipe may well be both standard input and standard output.
bool same_file(const std::string& input, const std::string& report) {
  const bool streams = input == kStream || report == kStream;
  const std::filesystem::path a = input == kStream ? "/dev/stdin" : input;
  const std::filesystem::path b = report == kStream ? "/dev/stdout" : report;
  std::error_code ec;
  if (streams && !std::filesystem::is_regular_file(a, ec)) {
    return false;
  }
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Reads INPUT whole into `text`; 0, or the status of the error printed.
int load(const std::string& input, const std::string& report, std::string& text,
         std::size_t most) {
  if (input == kStream) {
    if (same_file(input, report)) {
      return fail(kSameFile);
    }
    const unread why = slurp(stdin, text, most);
    return why == unread::no ? 0 : unread_fail(why, most);
  }
  const file in(std::fopen(input.c_str(), "r"));
  if (!in) {
    return fail(kNoInput);
  }
  // Writing the report would change the input.
  if (same_file(input, report)) {
    return fail(kSameFile);
  }
  // A regular file's size is known: one allocation instead of a copy per
  // doubling. Anything else (a pipe, a device) simply grows as it is read.
  // A file over the bound fails at once, before a byte is read.
  std::error_code ec;
  if (const auto size = std::filesystem::file_size(input, ec); !ec) {
    if (size > most) {
      return unread_fail(unread::too_big, most);
    }
    text.reserve(static_cast<std::size_t>(size));
  }
  const unread why = slurp(in.get(), text, most);
  return why == unread::no ? 0 : unread_fail(why, most);
}

// Writes the report: INPUT's bytes and `tail`, to standard output or to the
// file REPORT (whole or not at all, files.h); 0, or the status of the error
// printed.
int write(const std::string& report, const std::string& text,
          const std::string& tail) {
  if (report == kStream) {
    std::fflush(stdout);
    const bool ok =
        write_all(STDOUT_FILENO, text) && write_all(STDOUT_FILENO, tail);
    // A standard output closed at start fails with EBADF (files.h).
    return ok               ? 0
           : errno == EPIPE ? 1
           : errno == EBADF ? fail(kStdoutFail)
                            : fail(kWriteFail);
  }
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read once, before any thread
  const char* switches = std::getenv("LOSSLESS_TEST_WRITER");
  switch (write_report(report, text, tail, test_switches(switches))) {
    case written::ok:
      return 0;
    case written::not_opened:
      return fail(kNoOutput);
    case written::failed:
      break;
  }
  return fail(kWriteFail);
}

// Reads the file `path` ("-": standard input) whole; false when it cannot.
bool read_whole(const std::string& path, std::string& text, std::size_t most) {
  if (path == kStream) {
    return slurp(stdin, text, most) == unread::no;
  }
  const file in(std::fopen(path.c_str(), "r"));
  return in && slurp(in.get(), text, most) == unread::no;
}

// `lossless --grade`: one result per answer on standard output, a summary on
// standard error. Status 0 when every answer passed every check, 2 when some
// did not, 1 when the assignment or the rubric could not be used.
int grade_run(const invocation& how, std::size_t most) {
  std::string text;
  if (!read_whole(how.input, text, most)) {
    return fail(kNoAssignment);
  }
  std::string errors;
  const std::optional<assignment> task = assignment_of(text, errors);
  if (!task) {
    put(errors, stderr);
    return fail(kBadAssignment);
  }
  rubric weights;
  if (!how.rubric.empty()) {
    std::string rubric_text;
    if (!read_whole(how.rubric, rubric_text, most)) {
      return fail(kNoRubric);
    }
    std::optional<rubric> r = rubric_of(rubric_text, errors);
    if (!r) {
      put(std::string(kBadRubric) + errors + "\n", stderr);
      return 1;
    }
    weights = std::move(*r);
  }
  std::string out = how.csv ? csv_header() : "";
  std::size_t passed = 0;
  for (const std::string& path : how.answers) {
    std::string answer;
    const graded g = read_whole(path, answer, most)
                         ? grade(*task, path, answer, weights)
                         : unreadable(path, kNoAnswer, weights);
    passed += g.passed() ? 1U : 0U;
    out += how.csv ? csv_line(g) : json_line(g);
  }
  if (const int status = show(out); status != 0) {
    return status;
  }
  // A summary nobody can read must not pass for a clean run either.
  std::array<char, 128> summary{};
  std::snprintf(summary.data(), summary.size(), kGraded,
                std::to_string(how.answers.size()).c_str(),
                std::to_string(passed).c_str());
  if (!put(summary.data(), stderr)) {
    return 1;
  }
  return passed == how.answers.size() ? 0 : kLossyStatus;
}

int run(const invocation& how, std::size_t most) {
  // The whole input is read, decided and explained before the report is
  // opened, so that a failed read, or memory running out on the way, leaves
  // an existing report as it was.
  std::string text;
  if (const int status = load(how.input, how.report, text, most); status != 0) {
    return status;
  }
  const model problem = read(text, how.mvd);
  const std::vector<warning> found = diagnose(text, problem);
  // Warnings nobody can read must not pass for a clean run.
  if (!put(rendered(found), stderr)) {
    return 1;
  }
  // Strict: the warnings are the errors, and the report is not opened.
  if (how.strict && !found.empty()) {
    if (found.size() == 1) {
      return fail(kProblem);
    }
    std::fprintf(stderr, kProblems, std::to_string(found.size()).c_str());
    return fail("");
  }
  // Multivalued dependencies need their own chase; without them the fast
  // chase decides.
  bool verdict = false;
  if (problem.mvds.empty()) {
    verdict = decide(problem);
  } else {
    // Acyclic components are decided by their join tree, with no budget.
    const mvd_verdict decided = decide_mvd(problem);
    if (decided == mvd_verdict::over_budget) {
      return fail(kMvdBudget);
    }
    verdict = decided == mvd_verdict::lossless;
  }
  // The report: each line read followed by a newline (so the input and one
  // newline), then a newline unless the last line was empty, then the verdict.
  const std::string tail = report_tail(
      problem.lastempty, verdict, how.utf8 ? accent::utf8 : accent::latin1);
  // After a report on standard output, whose verdict ends without a newline,
  // one empty line parts the explanation from it.
  std::string shown;
  if (how.explain || how.json) {
    explanation e = explained(problem);
    e.warnings = found;
    shown = how.json ? json_of(e) : text_of(e);
    if (how.report == kStream) {
      shown.insert(0, "\n\n");
    }
  }
  // Without REPORT (`--json INPUT`) standard output holds the explanation
  // alone, and no report is written.
  if (!how.report.empty()) {
    if (const int status = write(how.report, text, tail); status != 0) {
      return status;
    }
  }
  // Only a run that wrote its verdict explains it.
  if (const int status = show(shown); status != 0) {
    return status;
  }
  return how.status && !verdict ? kLossyStatus : 0;
}

}  // namespace

int main(int argc, char** argv) {
  settle_streams();
  // The program's name and an unknown option are shown as names are: a
  // control byte in them must not act on the terminal.
  const std::string program =
      escaped(argc > 0 && argv[0] != nullptr ? argv[0] : "");
  // Running out of memory anywhere, be it on an endless input, ends the run
  // like any other error; the report is opened only once nothing more is
  // allocated.
  try {
    const invocation how = parse(argc, argv);
    switch (how.what) {
      case command::help:
        return show(help(program));
      case command::version:
        return show(version());
      case command::usage:
        fail(kBadArgs);
        put(usage(program), stdout);
        return 1;
      case command::unknown:
        put(std::string(kUnknownHead) + escaped(how.unknown) +
                std::string(kUnknownTail),
            stderr);
        put(usage(program), stdout);
        return 1;
      case command::misuse:
        return fail(how.problem.c_str());
      case command::run:
        break;
    }
    std::optional<std::size_t> most = kMaxInput;
    if (!how.max_input.empty()) {
      most = size_of(how.max_input);
    }
    if (!most) {
      return fail(kBadSize);
    }
    return how.grade ? grade_run(how, *most) : run(how, *most);
  } catch (const std::bad_alloc&) {
    return fail(kNoMemory);
  }
}
